/*
 * Builds a real editor inside a frame component and moves it so that one chosen part fills the
 * frame. inEditor() wraps a picker function into a build step, and the frame runs the picker once
 * the editor exists. A null pick stands for the whole window.
 */
#include "EditorSheets.h"

#include "core/settings/SettingsStore.h"
#include "ui/toolkit/VxButtons.h"

namespace snapshot
{
namespace
{
// Owns an editor and shows the picked part of it at this component's top left.
class EditorFrame : public juce::Component
{
public:
    // The comma operator makes the first-start mark land in the settings before the editor is
    // constructed.
    EditorFrame(DravelAudioProcessor& processor, const PickPanel& pick)
        : editor((markFirstStartDone(), std::make_unique<DravelAudioProcessorEditor>(processor)))
    {
        addAndMakeVisible(*editor);
        editor->setVisible(true);
        framed = pick(*editor);
        if (framed == nullptr)
            framed = editor.get();
        // A component's bounds are relative to its parent, so a nested panel's are converted to
        // editor coordinates.
        const auto area = framed == editor.get()
                              ? editor->getLocalBounds()
                              : editor->getLocalArea(framed->getParentComponent(), framed->getBounds());
        // A panel at (200, 40) moves the editor to (-200, -40), bringing the panel's corner to the
        // frame's origin.
        editor->setTopLeftPosition(-area.getPosition());
        setSize(area.getWidth(), area.getHeight());
    }
    ~EditorFrame() override
    {
        // The editor goes first, as a host closes it.
        removeChildComponent(editor.get());
        editor.reset();
    }

private:
    // The editor as a returning user opens it: no first-start tour over it.
    static void markFirstStartDone()
    {
        SettingsStore::setValue(SettingsStore::getFile(SettingsStore::userGroup), "FirstStart", "Done");
    }

    std::unique_ptr<DravelAudioProcessorEditor> editor;
    juce::Component* framed = nullptr;
};
} // namespace

Build inEditor(PickPanel pick)
{
    return [pick](Context& c) -> std::unique_ptr<juce::Component>
    { return std::make_unique<EditorFrame>(c.processor, pick); };
}

void addEditorSheets(Registry& r)
{
    constexpr int w = DravelAudioProcessorEditor::editorWidth, h = DravelAudioProcessorEditor::editorHeight;
    r.add("editor", "the whole editor window as it opens, on the SYNTH page", w, h,
          inEditor([](DravelAudioProcessorEditor&) { return nullptr; }));
    r.add("editor-sequencer", "the whole editor window on the SEQUENCER page", w, h,
          inEditor(
              [](DravelAudioProcessorEditor& e) -> juce::Component*
              {
                  // triggerClick() only posts a message, so the queue must run before the picture
                  // is taken.
                  e.getSequencerButton()->triggerClick();
                  dispatchPendingMessages();
                  return nullptr;
              }));
}
} // namespace snapshot
