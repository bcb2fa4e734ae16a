// Pictures of the preset save panel.

#include "EditorSheets.h"

#include "ui/panels/DvPresetSavePanel.h"

namespace snapshot
{
void addSavePanelSheets(Registry& r)
{
    r.add("save-panel", "the save panel open over the editor for a named preset", 350, 340,
          inEditor(
              [](DravelAudioProcessorEditor& e) -> juce::Component*
              {
                  // A reference, so the assignments below change the database's current record
                  // itself and not a copy.
                  auto& record = e.pluginProcessor->presetDatabase.getCurrentRecord();
                  record.name = "Glass Keys";
                  record.author = "Torvex";
                  record.type = "Keys";
                  record.tagNames = {"bright", "bell"};
                  record.description = "Two operators in a bell ratio over a soft sine pad.";
                  // Opened only after the record is complete, so the panel has every field
                  // available when it becomes visible.
                  auto* panel = e.getSavePanel();
                  panel->setVisible(true);
                  return panel;
              }));
}
} // namespace snapshot
