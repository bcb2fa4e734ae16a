// Pictures of the about box.

#include "EditorSheets.h"

#include "ui/panels/DvAboutPanel.h"

namespace snapshot
{
void addAboutPanelSheets(Registry& r)
{
    r.add("about-panel", "the about box open over the editor", 300, 240,
          inEditor(
              [](DravelAudioProcessorEditor& e) -> juce::Component*
              {
                  // The callback opens the box itself before returning it, so the picture does not
                  // depend on the box being visible when the editor starts.
                  auto* panel = e.getAboutPanel();
                  panel->setVisible(true);
                  return panel;
              }));
}
} // namespace snapshot
