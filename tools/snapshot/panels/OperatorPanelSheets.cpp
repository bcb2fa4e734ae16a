// Pictures of the operator panels.

#include "EditorSheets.h"

#include "ui/panels/GenComponent.h"
#include "ui/panels/SynthComponent.h"

namespace snapshot
{
void addOperatorPanelSheets(Registry& r)
{
    for (int op = 0; op < 4; ++op)
        r.add("operator-" + juce::String(op + 1),
              "operator " + juce::String(op + 1) + "'s panel on the SYNTH page", 395, 228,
              inEditor([op](DravelAudioProcessorEditor& e) -> juce::Component*
                       { return e.getSynthPage()->operatorPanels[(size_t)op]; }));
}
} // namespace snapshot
