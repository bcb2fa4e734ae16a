// Pictures of the utility panel and its recorder.

#include "EditorSheets.h"

#include "ui/panels/DvUtilityPanel.h"

namespace snapshot
{
void addUtilityPanelSheets(Registry& r)
{
    r.add("utility-panel", "the utility panel with the recorder", 350, 280,
          inEditor(
              [](DravelAudioProcessorEditor& e) -> juce::Component*
              {
                  auto* panel = e.getUtilityPanel();
                  panel->setVisible(true);
                  return panel;
              }));
}
} // namespace snapshot
