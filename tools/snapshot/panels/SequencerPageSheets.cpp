// Pictures of the SEQUENCER page.

#include "EditorSheets.h"

#include "engine/sequencer/DvSeqMap.h"
#include "ui/panels/DvSeqComponent.h"
#include "ui/panels/DvSeqMapComponent.h"
#include "ui/toolkit/VxButtons.h"

namespace snapshot
{
namespace
{
// A pattern as a user draws one: a rising and falling velocity line, a few steps off, a linked run,
// and a seq-mod row of a slow wave.
void drawPattern(DravelAudioProcessorEditor& e)
{
    // Only the first sequencer gets the pattern; the others are left as they are.
    auto& engine = e.pluginProcessor->instrument;
    DvSeqMap& map = engine.sequencers[0]->getMap();
    for (int s = 0; s < 32; ++s)
    {
        // The absolute value turns the wave into humps between 0.35 and 0.95: step 0 gives 0.35
        // and step 5 nearly 0.95.
        map.velocity[(size_t)s] = 0.35f + 0.6f * std::abs(std::sin((float)s * 0.31f));
        // The remainder runs from 0 to 12, so the values stay within -6 to 6. Step 3 gives 15 % 13
        // - 6, which is -4.
        map.semitone[(size_t)s] = (float)((s * 5) % 13 - 6);
        // Stays within 0.05 and 0.95.
        map.seqMod[0][(size_t)s] = 0.5f + 0.45f * std::sin((float)s * 0.4f);
    }
    for (int s : {3, 11, 19, 27})
        map.onOff[(size_t)s] = false;
    for (int s : {6, 7, 22})
        map.link[(size_t)s] = true;
    // The map was written directly, so the events are rebuilt from it once all the edits are done.
    engine.sequencers[0]->rebuildEvents();
}

juce::Component* showPage(DravelAudioProcessorEditor& e, int row)
{
    // The pattern goes in before the page is shown, so the page opens on finished data.
    drawPattern(e);
    auto* page = e.getSequencerPage();
    page->setVisible(true);
    // triggerClick only posts the click, so the messages must be run before the row has changed.
    page->rowTabs[(size_t)row]->triggerClick();
    dispatchPendingMessages();
    // Set by hand, as no mouse is over the page, and after the click has been handled. Steps count
    // from 0, so 9 is the description's step 10.
    page->seqMap->hoveredStep = 9;
    return page;
}
} // namespace

void addSequencerPageSheets(Registry& r)
{
    r.add("sequencer-page", "the SEQUENCER page with the first sequencer active", 1175, 730,
          inEditor(
              [](DravelAudioProcessorEditor& e) -> juce::Component*
              {
                  // Shown without drawPattern, so this is the sequencer as the processor starts
                  // with it.
                  auto* page = e.getSequencerPage();
                  page->setVisible(true);
                  return page;
              }));
    r.add("sequencer-velocity",
          "the SEQUENCER page with a drawn pattern on the Velocity row, step 10 hovered", 1175, 730,
          inEditor([](DravelAudioProcessorEditor& e) { return showPage(e, 1); }));
    r.add("sequencer-semitone", "the SEQUENCER page with a drawn pattern on the Semitone row", 1175, 730,
          inEditor([](DravelAudioProcessorEditor& e) { return showPage(e, 3); }));
}
} // namespace snapshot
