#pragma once

#include "engine/Relaxed.h"
#include "engine/modulation/Modulator.h"
#include "engine/sequencer/DvSeqMap.h"
#include "engine/sequencer/VxClock.h"

// A modulation source that steps through one row of values: mod sequencer m reads row 8 + m of the
// first note sequencer's grid and reports the current step's value, scaled to -1..1, to every slot it
// drives.
//
// Everything it keeps is a single scalar: the step runs on the audio thread, parameter threads set the
// step length and count, and the editor reads the playing step, so no lock is needed.
class DvModSequencer : public VxClock, public Modulator
{
public:
    DvModSequencer(Instrument* owner, DvSeqMap* patternMap);
    ~DvModSequencer() override;

    // Row 8 + index of the grid (0..7; another index is ignored).
    void setPattern(int index);
    void setStepSeconds(float seconds);
    void setNumSteps(int steps);

    // value x 2 - 1; the slot is not consulted.
    float advance(MacroControl& slot) override;

    bool step() override;
    void stop() override;

    int getPattern() const { return patternIndex; }
    int getNumSteps() const { return numSteps; }
    int getPreviousStep() const { return previousStep; }
    float getValue() const { return value; }

private:
    DvSeqMap* const patternMap;
    Relaxed<int> patternIndex{0};
    Relaxed<int> numSteps{DvSeqMap::maxSteps};
    int currentStep = 0;
    Relaxed<int> previousStep{0};
    // Until the first step the output sits at the middle: the target keeps its own value.
    Relaxed<float> value{0.5f};
};
