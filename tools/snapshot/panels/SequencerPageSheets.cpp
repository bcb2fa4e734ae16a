// Pictures of the SEQUENCER page.

#include "EditorSheets.h"

#include "ui/panels/DvSeqComponent.h"

namespace snapshot
{
void addSequencerPageSheets(Registry& r)
{
    r.add("sequencer-page", "the SEQUENCER page with the first sequencer active", 1175, 730,
          inEditor(
              [](DravelAudioProcessorEditor& e) -> juce::Component*
              {
                  auto* page = e.getSequencerPage();
                  page->setVisible(true);
                  return page;
              }));
}
} // namespace snapshot
