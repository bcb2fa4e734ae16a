// Pictures of the preset save panel.

#include "EditorSheets.h"

#include "ui/panels/DvPresetSavePanel.h"

namespace snapshot
{
void addSavePanelSheets(Registry& r)
{
    r.add("save-panel", "the save panel open over the editor", 350, 340,
          inEditor(
              [](DravelAudioProcessorEditor& e) -> juce::Component*
              {
                  auto* panel = e.getSavePanel();
                  panel->setVisible(true);
                  return panel;
              }));
}
} // namespace snapshot
