// Pictures of the tutorial layer: a shipped tour's intro page and a step pointing at a control.

#include "EditorSheets.h"

#include "ui/panels/OnboardingComp.h"
#include "ui/panels/TutorialFiles.h"

namespace snapshot
{
namespace
{
// A shipped tour shown at step (0-based), the highlight at its brightest.
PickPanel tourAt(int step, juce::String tour = tutorial_files::firstStartTour)
{
    // Both arguments are captured by value, because the callback runs long after tourAt has
    // returned.
    return [step, tour](DravelAudioProcessorEditor& e) -> juce::Component*
    {
        auto* layer = e.getTutorialLayer();
        layer->beginTour(tutorial_files::shippedFolder().getChildFile(tour + tutorial_files::extension));
        // beginTour opens the tour at step 0, so reaching step n takes n advances; tourAt(0) stays
        // on the intro page.
        for (int i = 0; i < step; ++i)
            layer->showNextStep();
        // The timer's callback is called by hand, so the highlight reaches the same state in every
        // run without waiting for real time to pass.
        for (int i = 0; i < 8; ++i)
            layer->timerCallback();
        // No single panel is picked here; the entries that use this are all registered at 1175 by
        // 730.
        return nullptr;
    };
}
} // namespace

void addTutorialSheets(Registry& r)
{
    // With no tour named, the default first-start tour is used, here and in the next entry.
    r.add("tutorial-layer", "the first-start tour's intro page over the editor", 1175, 730,
          inEditor(tourAt(0)));
    r.add("tutorial-step", "a tour step pointing at the parameter display", 1175, 730, inEditor(tourAt(1)));
    // Step numbers follow the order of steps in the shipped tour file. If a step is added or
    // removed ahead of this one, the number here has to change with it, or the picture no longer
    // matches its description.
    r.add("tutorial-morph", "the morph pad tour pointing at the morph point", 1175, 730,
          inEditor(tourAt(3, "Morph Pad")));
    r.add("tutorial-synth", "the SYNTH page tour pointing at the master volume", 1175, 730,
          inEditor(tourAt(6, "Synth Page")));
    r.add("tutorial-sequencer", "the sequencer tour pointing at the step count", 1175, 730,
          inEditor(tourAt(3, "Sequencer")));
    // The three entries on this tour each start it afresh and advance to steps 2, 4 and 6, so none
    // depends on another having run.
    r.add("tutorial-operator-lfo", "the operators tour pointing at operator 1's point LFO speed", 1175, 730,
          inEditor(tourAt(2, "Operators")));
    r.add("tutorial-operator-pd", "the operators tour on operator 1's PD tab", 1175, 730,
          inEditor(tourAt(4, "Operators")));
    r.add("tutorial-fm", "the operators tour pointing at the FM matrix", 1175, 730,
          inEditor(tourAt(6, "Operators")));
    r.add("tutorial-modulator-map", "the modulators tour pointing at the first modulator's curve", 1175, 730,
          inEditor(tourAt(2, "Modulators")));
    r.add("tutorial-modulator-tab", "the modulators tour pointing at a modulator tab", 1175, 730,
          inEditor(tourAt(1, "Modulators")));
}
} // namespace snapshot
