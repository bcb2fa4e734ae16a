// Pictures of the preset browser and its NOTES column.

#include "EditorSheets.h"

#include "ui/panels/DvPresetComponent.h"

namespace snapshot
{
void addPresetBrowserSheets(Registry& r)
{
    r.add("preset-browser", "the preset browser open over the editor", 900, 470,
          inEditor(
              [](DravelAudioProcessorEditor& e) -> juce::Component*
              {
                  auto* panel = e.getPresetBrowser();
                  panel->setVisible(true);
                  return panel;
              }));
}
} // namespace snapshot
