#include "engine/sequencer/DvModSequencer.h"

#include <cmath>

#include "engine/Instrument.h"

DvModSequencer::DvModSequencer(Instrument* o, DvSeqMap* map)
    : Modulator(o, Modulator::sequencerIndex), patternMap(map)
{
    // The default rate (an eighth); parameters set the real one before any start.
    stepLength = 0.5;
}

DvModSequencer::~DvModSequencer() = default;

void DvModSequencer::setPattern(int index)
{
    if (index >= 0 && index < 8)
        patternIndex = index;
}

void DvModSequencer::setStepSeconds(float seconds)
{
    Instrument* in = getOwner();
    if (in == nullptr)
        return;
    const double beats = (double)seconds * in->app->beatsPerSecond;
    if (std::isfinite(beats) && beats > 0.0)
        stepLength = beats;
}

void DvModSequencer::setNumSteps(int steps)
{
    numSteps = juce::jlimit(1, DvSeqMap::maxSteps, steps);
}

float DvModSequencer::advance(MacroControl&)
{
    return value * 2.0f - 1.0f;
}

bool DvModSequencer::step()
{
    counter += 1.0;
    const int s = currentStep;
    float v = 0.0f;
    if (patternMap != nullptr && DvSeqMap::isStep(s))
        v = DvSeqMap::sanitise(DvSeqMap::firstSeqModRow + patternIndex,
                               patternMap->seqMod[(size_t)patternIndex.get()][(size_t)s]);
    value = v;
    previousStep = s;
    // A count lowered below the current step lets that step play once; the cycle then starts again.
    currentStep = s + 1 >= numSteps ? 0 : s + 1;
    return true;
}

void DvModSequencer::stop()
{
    running = false;
    currentStep = 0;
    previousStep = 0;
}
