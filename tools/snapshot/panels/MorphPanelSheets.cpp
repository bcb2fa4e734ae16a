// Pictures of the morph panel.

#include "EditorSheets.h"

#include "ui/panels/SnapshotComponent.h"
#include "ui/panels/SynthComponent.h"

namespace snapshot
{
void addMorphPanelSheets(Registry& r)
{
    r.add("morph-panel", "the morph panel with its pad, corners and motion controls", 361, 163,
          inEditor([](DravelAudioProcessorEditor& e) -> juce::Component*
                   { return e.getSynthPage()->morphPanel; }));
}
} // namespace snapshot
