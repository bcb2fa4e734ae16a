// Pictures of the operator panels.

#include "EditorSheets.h"

#include "ui/panels/CtrlPtLfoComponent.h"
#include "ui/panels/CtrlPtWtComponent.h"
#include "ui/panels/GenComponent.h"
#include "ui/panels/SynthComponent.h"
#include "ui/toolkit/DisplayScale.h"

namespace snapshot
{
namespace
{
// The engine builds an operator's table as it renders: one block of silence, as a host plays it, so
// the wave screen shows the table of the present settings.
void renderOneBlock(DravelAudioProcessor& processor)
{
    // Prepared for the same rate of calls the buffer needs: 512 samples a block. The MIDI buffer
    // is empty, so the block starts no note, and releasing afterwards closes what prepareToPlay
    // opened.
    processor.prepareToPlay(44100.0, 512);
    juce::AudioBuffer<float> buffer(2, 512);
    juce::MidiBuffer midi;
    processor.processBlock(buffer, midi);
    processor.releaseResources();
}
} // namespace

void addOperatorPanelSheets(Registry& r)
{
    // The entry's name counts from 1 and the index from 0: operator-1 shows operatorPanels[0]. The
    // index is captured by value because the build runs after this loop has ended.
    for (int op = 0; op < 4; ++op)
        r.add("operator-" + juce::String(op + 1),
              "operator " + juce::String(op + 1) + "'s panel on the SYNTH page", 395, 228,
              inEditor([op](DravelAudioProcessorEditor& e) -> juce::Component*
                       { return e.getSynthPage()->operatorPanels[(size_t)op]; }));

    for (int op = 0; op < 4; ++op)
    {
        const juce::String n(op + 1);
        r.add("operator-" + n + "-wave-screen",
              "operator " + n + "'s wave screen with its four point handles", 269, 97,
              inEditor(
                  [op](DravelAudioProcessorEditor& e) -> juce::Component*
                  {
                      auto* panel = e.getSynthPage()->operatorPanels[(size_t)op];
                      // Rendered before the screen is created, so the table is already there when
                      // the screen first reads it.
                      renderOneBlock(*e.pluginProcessor);
                      auto* screen =
                          new CtrlPtWtComponent(e.pluginProcessor->instrument.getTemplateOperator(op), panel);
                      panel->addAndMakeVisible(screen);
                      // During a render this reads the scale that render has overridden. The large
                      // bounds begin one pixel further left and higher and are two pixels wider
                      // and one taller, so both versions end at y 103.
                      const bool large = display_scale::wantsDoubleImages(display_scale::current());
                      screen->setBounds(large ? juce::Rectangle<int>(118, 5, 271, 98)
                                              : juce::Rectangle<int>(119, 6, 269, 97));
                      // Highlighted last, once the screen has its size and its parent.
                      screen->highlightPoint(1);
                      return screen;
                  }));
        r.add("operator-" + n + "-point-lfos", "operator " + n + "'s point LFOs, point 2 shown with X synced",
              210, 114,
              inEditor(
                  [op](DravelAudioProcessorEditor& e) -> juce::Component*
                  {
                      auto* panel = e.getSynthPage()->operatorPanels[(size_t)op];
                      // Parameter indices are 67 apart from one operator to the next: for op 2
                      // these three calls write 150, 152 and 139. They come before the component
                      // is built, so it starts from the new values.
                      e.pluginProcessor->setParameterFromEditor(67 * op + 16, 1.0f);
                      e.pluginProcessor->setParameterFromEditor(67 * op + 18, 1.0f);
                      e.pluginProcessor->setParameterFromEditor(67 * op + 5, 0.12f);
                      auto* lfos = new CtrlPtLfoComponent(panel);
                      panel->addAndMakeVisible(lfos);
                      // Same size as the entry, at the place within the operator's panel.
                      lfos->setBounds(177, 106, 210, 114);
                      // Points count from 0 here, so 1 is the point 2 of the description.
                      lfos->selectPoint(1);
                      return lfos;
                  }));
    }
}
} // namespace snapshot
