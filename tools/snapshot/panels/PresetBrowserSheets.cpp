// Pictures of the preset browser and its NOTES column, over the factory presets shipped beside the
// tool (the user's own preset folder plays no part, so the pictures are the same everywhere).

#include "EditorSheets.h"

#include "core/presets/PresetFiles.h"
#include "ui/panels/DvPresetComponent.h"

namespace snapshot
{
namespace
{
DvPresetComponent* showFactoryPresets(DravelAudioProcessorEditor& e, const juce::String& search)
{
    e.pluginProcessor->presetDatabase.scan(preset_files::shippedFactoryFolder());
    auto* panel = e.getPresetBrowser();
    panel->setVisible(true);
    panel->refreshAfterSave();
    // The factory folder is read on the library's thread the first time.
    while (!panel->listPresetsIfRead())
        juce::Thread::sleep(2);
    if (search.isNotEmpty())
    {
        panel->getSearchBox()->setText(search);
        dispatchPendingMessages();
    }
    return panel;
}
} // namespace

void addPresetBrowserSheets(Registry& r)
{
    r.add("preset-browser", "the preset browser open over the editor, listing the factory presets", 900, 470,
          inEditor(
              [](DravelAudioProcessorEditor& e) -> juce::Component*
              {
                  auto* panel = showFactoryPresets(e, {});
                  // The second preset selected, so the NOTES column shows it.
                  panel->getPresetList()->selectRow(1);
                  return panel;
              }));
    r.add("preset-browser-reading", "the preset browser open while the first preset list is still being read",
          900, 470,
          inEditor(
              [](DravelAudioProcessorEditor& e) -> juce::Component*
              {
                  // A folder the library has not read: the browser opens before its list is there.
                  const auto unread = juce::File::getSpecialLocation(juce::File::tempDirectory)
                                          .getNonexistentChildFile("torvex-unread-presets", {});
                  e.pluginProcessor->presetDatabase.scan(unread);
                  auto* panel = e.getPresetBrowser();
                  panel->setVisible(true);
                  panel->refreshAfterSave();
                  return panel;
              }));
    r.add("preset-browser-search", "the preset browser searching \"s\", with the first type picked", 900, 470,
          inEditor(
              [](DravelAudioProcessorEditor& e) -> juce::Component*
              {
                  auto* panel = showFactoryPresets(e, "s");
                  panel->getTypeList()->selectRow(1);
                  panel->getPresetList()->selectRow(0);
                  return panel;
              }));
}
} // namespace snapshot
