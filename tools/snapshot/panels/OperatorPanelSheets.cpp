// Pictures of the operator panels.

#include "EditorSheets.h"

#include "core/DravelAudioProcessor.h"
#include "ui/panels/CtrlPtLfoComponent.h"
#include "ui/panels/CtrlPtWtComponent.h"
#include "ui/panels/GenComponent.h"
#include "ui/panels/PDPanel.h"
#include "ui/panels/SynthComponent.h"
#include "ui/toolkit/PDMap.h"

namespace snapshot
{
namespace
{
const char* const tabNames[4] = {"tune", "wave", "pd", "amp"};

// The engine builds an operator's table and its drawn phase map as it renders: a few blocks of
// silence, as a host plays them, so the screens show what the present settings play.
void renderBlocks(DravelAudioProcessor& processor, int blocks)
{
    processor.prepareToPlay(44100.0, 512);
    juce::AudioBuffer<float> buffer(2, 512);
    juce::MidiBuffer midi;
    for (int i = 0; i < blocks; ++i)
        processor.processBlock(buffer, midi);
    processor.releaseResources();
}

// Sets a parameter in its units as the host does, so its control shows it.
void setAsHost(DravelAudioProcessor& processor, int index, float units)
{
    if (auto* p = processor.getDvParameter(index))
        processor.setParameter(index, p->normalise(units));
}
} // namespace

void addOperatorPanelSheets(Registry& r)
{
    for (int op = 0; op < 4; ++op)
        r.add("operator-" + juce::String(op + 1),
              "operator " + juce::String(op + 1) + "'s panel on the SYNTH page", 395, 228,
              inEditor(
                  [op](DravelAudioProcessorEditor& e) -> juce::Component*
                  {
                      renderBlocks(*e.pluginProcessor, 1);
                      return e.getSynthPage()->operatorPanels[(size_t)op];
                  }));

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
                          renderBlocks(*e.pluginProcessor, 1);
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
                      setAsHost(processor, panel->parameterIndex(PDPanel::typeOffset), 3.0f);
                      setAsHost(processor, panel->parameterIndex(PDPanel::depthOffset), 0.7f);
                      // The map fades to the drawn one over a few blocks.
                      renderBlocks(processor, 100);
                      panel->pdPanel->getMap()->reloadFromListener();
                      panel->pdPanel->updateFromParameter();
                      panel->showTab(GenComponent::pdTab);
                      return panel;
                  }));
    }

    for (int op = 0; op < 4; ++op)
    {
        const juce::String n(op + 1);
        r.add("operator-" + n + "-wave-screen",
              "operator " + n + "'s wave screen with its four point handles", 269, 97,
              inEditor(
                  [op](DravelAudioProcessorEditor& e) -> juce::Component*
                  {
                      auto* panel = e.getSynthPage()->operatorPanels[(size_t)op];
                      renderBlocks(*e.pluginProcessor, 1);
                      panel->waveScreen->highlightPoint(1);
                      return panel->waveScreen;
                  }));
        r.add("operator-" + n + "-point-lfos", "operator " + n + "'s point LFOs, point 2 shown with X synced",
              210, 114,
              inEditor(
                  [op](DravelAudioProcessorEditor& e) -> juce::Component*
                  {
                      auto& processor = *e.pluginProcessor;
                      auto* panel = e.getSynthPage()->operatorPanels[(size_t)op];
                      setAsHost(processor, 67 * op + 16, 1.0f);
                      setAsHost(processor, 67 * op + 18, 1.0f);
                      setAsHost(processor, 67 * op + 5, 0.12f);
                      panel->pointLfoPanel->selectPoint(1);
                      panel->pointLfoPanel->updateSyncEnablement();
                      return panel->pointLfoPanel;
                  }));
    }
}
} // namespace snapshot
