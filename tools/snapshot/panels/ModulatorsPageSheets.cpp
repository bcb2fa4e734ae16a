// Pictures of the modulators page.

#include "EditorSheets.h"

#include "ui/panels/ModComponent.h"
#include "ui/panels/SynthComponent.h"

namespace snapshot
{
void addModulatorsPageSheets(Registry& r)
{
    // The page is returned as the editor made it, with no parameter or tab changed first, so the
    // picture shows its starting state.
    r.add("modulators-page", "the modulators page showing modulator 1", 334, 234,
          inEditor([](DravelAudioProcessorEditor& e) -> juce::Component*
                   { return e.getSynthPage()->modulatorsPage; }));
}
} // namespace snapshot
