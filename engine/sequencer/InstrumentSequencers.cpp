// The Instrument's sequencer operations: the switches, the choice of the active note sequencer and the
// note and mod sequencers' settings.
#include "engine/Instrument.h"

#include "engine/ParameterRanges.h"

namespace
{
bool isNoteSequencer(int index)
{
    return index >= 0 && index < 4;
}

bool isModSequencer(int index)
{
    return index >= 0 && index < 8;
}
} // namespace

void Instrument::setSequencerEnabled(bool on)
{
    changeSetting({QueuedSetting::sequencerEnabled, on ? 1 : 0, 0, 0.0f});
}

void Instrument::applySequencerEnabled(bool on)
{
    sequencerOn = on;
    if (on)
        return;
    // Switched off: nothing may keep sounding from the sequencer's notes.
    getActiveSequencerUnlocked().stop();
    noteTracker.releaseAll();
}

void Instrument::setSequencerHold(bool on)
{
    changeSetting({QueuedSetting::sequencerHold, on ? 1 : 0, 0, 0.0f});
}

void Instrument::applySequencerHold(bool on)
{
    sequencerHold = on;
    if (on)
        return;
    // Released from the hold: the sequencer stops first, then the latched keys and everything they
    // play let go.
    getActiveSequencerUnlocked().stop();
    noteTracker.releaseAll();
    noteTracker.clearPressed();
}

void Instrument::setSequencerInputQuantize(bool on)
{
    sequencerInputQuantize = on;
}

void Instrument::selectSequencer(int index)
{
    if (isNoteSequencer(index))
        changeSetting({QueuedSetting::selectSequencer, index, sequencerInputQuantize ? 1 : 0, 0.0f});
}

void Instrument::applySelectSequencer(int index, bool quantize)
{
    if (index == activeSequencer)
        return;
    DvSequencer& old = getActiveSequencerUnlocked();
    const bool wasRunning = old.isRunning();
    // The old pattern ends with its note-offs: nothing it started is left sounding.
    old.stopAndRelease();
    activeSequencer = index;
    // Keys still held go on playing, now through the new pattern.
    if (wasRunning && sequencerOn && noteTracker.hasPressedKeys())
    {
        DvSequencer& next = getActiveSequencerUnlocked();
        next.start(1.0, next.getStepLength(), app->beatsPerSample, songPosition, !quantize, true);
    }
}

void Instrument::setSequencerSteps(int index, int steps)
{
    if (isNoteSequencer(index))
        sequencers[index]->setNumSteps(steps);
}

void Instrument::setSequencerSwing(int index, float swing)
{
    if (isNoteSequencer(index))
        sequencers[index]->setSwing(swing);
}

void Instrument::setSequencerTime(int index, float units)
{
    if (isNoteSequencer(index))
        sequencers[index]->setStepSeconds(parameter_ranges::sequencerTime(units));
}

void Instrument::setModSequencerSteps(int index, int steps)
{
    if (isModSequencer(index))
        modSequencers[index]->setNumSteps(steps);
}

void Instrument::setModSequencerTime(int index, float units)
{
    if (!isModSequencer(index))
        return;
    const auto& range = index == parameter_ranges::longSeqMod ? parameter_ranges::longSeqModTime
                                                              : parameter_ranges::seqModTime;
    modSequencers[index]->setStepSeconds(range(units));
}

void Instrument::setModSequencerSyncedRate(int index, int rate)
{
    if (isModSequencer(index) && rate >= 0 && rate < DvSequencer::numRates)
        modSequencers[index]->stepLength = DvSequencer::syncedRates[rate];
}

void Instrument::resetSequencerPatterns()
{
    for (auto* s : sequencers)
    {
        s->getMap().resetAll();
        s->rebuildEvents();
    }
}
