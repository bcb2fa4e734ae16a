// Pictures of the operator panels.

#include "EditorSheets.h"

#include "core/DravelAudioProcessor.h"
#include "ui/panels/GenComponent.h"
#include "ui/panels/PDPanel.h"
#include "ui/panels/SynthComponent.h"
#include "ui/toolkit/PDMap.h"

namespace snapshot
{
namespace
{
const char* const tabNames[4] = {"tune", "wave", "pd", "amp"};
} // namespace

void addOperatorPanelSheets(Registry& r)
{
    for (int op = 0; op < 4; ++op)
        r.add("operator-" + juce::String(op + 1),
              "operator " + juce::String(op + 1) + "'s panel on the SYNTH page", 395, 228,
              inEditor([op](DravelAudioProcessorEditor& e) -> juce::Component*
                       { return e.getSynthPage()->operatorPanels[(size_t)op]; }));

    // Each tab of each operator, as a click on the tab shows it.
    for (int op = 0; op < 4; ++op)
        for (int tab = 0; tab < 4; ++tab)
        {
            const juce::String n(op + 1);
            r.add("operator-" + n + "-" + tabNames[tab],
                  "operator " + n + "'s panel with its " + juce::String(tabNames[tab]).toUpperCase() +
                      " tab shown",
                  395, 228,
                  inEditor(
                      [op, tab](DravelAudioProcessorEditor& e) -> juce::Component*
                      {
                          auto* panel = e.getSynthPage()->operatorPanels[(size_t)op];
                          panel->showTab(tab);
                          return panel;
                      }));
        }

    // A drawn phase map: "Customize" with a bent map of five points.
    for (int op = 0; op < 4; op += 3)
    {
        const juce::String n(op + 1);
        r.add("operator-" + n + "-pd-custom", "operator " + n + "'s PD tab with a drawn phase map", 395, 228,
              inEditor(
                  [op](DravelAudioProcessorEditor& e) -> juce::Component*
                  {
                      auto& processor = *e.pluginProcessor;
                      auto* panel = e.getSynthPage()->operatorPanels[(size_t)op];
                      processor.instrument.setPhaseMapPoints(
                          op, {{0.0f, 0.0f}, {0.2f, 0.55f}, {0.45f, 0.35f}, {0.75f, 0.9f}, {1.0f, 1.0f}},
                          {3.0f, 0.4f, 1.0f, 2.5f, 1.0f});
                      // As the host sets them, so the controls show them.
                      processor.setParameter(panel->parameterIndex(PDPanel::typeOffset), 1.0f);
                      processor.setParameter(panel->parameterIndex(PDPanel::depthOffset), 0.7f);
                      // The operator rebuilds its map while it renders, fading to it over a few blocks.
                      processor.prepareToPlay(44100.0, 512);
                      juce::AudioBuffer<float> buffer(2, 512);
                      juce::MidiBuffer midi;
                      for (int block = 0; block < 100; ++block)
                          processor.processBlock(buffer, midi);
                      panel->pdPanel->getMap()->reloadFromListener();
                      panel->pdPanel->updateFromParameter();
                      panel->showTab(GenComponent::pdTab);
                      return panel;
                  }));
    }
}
} // namespace snapshot
