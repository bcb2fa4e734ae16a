// Pictures of the SYNTH page.

#include "EditorSheets.h"

#include "ui/panels/SynthComponent.h"

namespace snapshot
{
void addSynthPageSheets(Registry& r)
{
    r.add("synth-page", "the SYNTH page with every section at its parameters' defaults", 1175, 730,
          inEditor([](DravelAudioProcessorEditor& e) -> juce::Component* { return e.getSynthPage(); }));
}
} // namespace snapshot
