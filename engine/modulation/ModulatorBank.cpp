/*
 * Owns the modulators of one engine, hands parameter changes to them by index and decides which
 * one the key-switch-following slots read. Choosing a modulator moves those slots from the old
 * target list to the new one, then blends a shared curve toward the new modulator's curve over 200
 * samples. Requests for a key switch or a dynamic change go out through the owner, and the apply
 * methods make the change under the engine lock. The selected index ties these paths together, so
 * it must stay within 0 to 7.
 */
#include "engine/modulation/ModulatorBank.h"

#include <cstring>
#include <vector>

#include "engine/Instrument.h"
#include "engine/ParameterRanges.h"

ModulatorBank::ModulatorBank(Instrument* o) : owner(o)
{
    for (int m = 0; m < numModulators; ++m)
        modulators[m] = std::make_unique<Modulator>(o, m);
    velocity = std::make_unique<AtkRlsModulator>(o);
    // Modulator 0 is selected at the start, so its curve is the key-switch curve and no crossfade
    // is pending.
    std::memcpy(keySwitchCurve, modulators[0]->getPlayingCurve(), sizeof(keySwitchCurve));
}

ModulatorBank::~ModulatorBank() = default;

Modulator* ModulatorBank::getModulator(int index)
{
    if (index < 0)
        return nullptr;
    if (index >= numModulators)
        return velocity.get();
    return modulators[index].get();
}

void ModulatorBank::setModulatorLength(int m, float units)
{
    if (isModulator(m) && std::isfinite(units))
        modulators[m]->setLength(parameter_ranges::modulatorLengthTime(units));
}

void ModulatorBank::setModulatorSyncRate(int m, int rateIndex)
{
    if (!isModulator(m))
        return;
    // An index of 12 becomes 7, which is 32 beats. At 0.5 seconds per beat, index 3 gives 2 beats,
    // or 1 second; the result is stored in seconds, so a new tempo needs another call.
    const int r = juce::jlimit(0, Modulator::numSyncRates - 1, rateIndex);
    modulators[m]->setLength((float)(Modulator::syncBeats[r] * (double)owner->app->secondsPerBeat));
}

void ModulatorBank::setModulatorStartOffset(int m, float normalised)
{
    if (isModulator(m))
        modulators[m]->setStartOffset(normalised);
}

void ModulatorBank::setModulatorFreeRun(int m, bool on)
{
    if (isModulator(m))
        modulators[m]->setFreeRun(on);
}

void ModulatorBank::setModulatorRetrigger(int m, bool on)
{
    if (isModulator(m))
        modulators[m]->setRetrigger(on);
}

bool ModulatorBank::isModulatorDynamic(int m) const
{
    return isModulator(m) && modulators[m]->isDynamic();
}

bool ModulatorBank::anyModulatorDynamic() const
{
    for (const auto& m : modulators)
        if (m->isDynamic())
            return true;
    return false;
}

void ModulatorBank::moveSlot(MacroControl& slot, Modulator& next)
{
    Modulator* previous = slot.source;
    if (previous == &next)
        return;
    // Forgetting rather than removing keeps the parameter's own value from being sent to the
    // slot's owner in the middle of a move.
    if (previous != nullptr)
        previous->forgetTarget(&slot);
    slot.source = &next;
    next.addTarget(&slot);
}

void ModulatorBank::moveFollowingSlots(Modulator& from, Modulator& to)
{
    if (&from == &to)
        return;
    // Collected first: moving a slot changes the list being walked. On the stack, as this may run on
    // the audio thread (a key-switch note).
    MacroControl* moving[Modulator::maxTargets];
    int count = 0;
    from.forEachTarget(
        [&](MacroControl& slot)
        {
            if (slot.followKeySwitch && count < Modulator::maxTargets)
                moving[count++] = &slot;
        });
    for (int i = 0; i < count; ++i)
    {
        moveSlot(*moving[i], to);
        owner->movePlayingMacroControl(*moving[i], from.getIndex(), to.getIndex());
    }
}

void ModulatorBank::startCrossfadeTo(const Modulator& m)
{
    const float* target = m.getPlayingCurve();
    // The factor is 1 / crossfadeSamples, so the two must change together: from 0.2 to 1.0 the
    // step is 0.004, and 200 steps add 0.8. Starting from the present curve lets a new fade take
    // over a running one without a jump.
    for (int i = 0; i < Modulator::curveSize; ++i)
        crossfadeStep[i] = (target[i] - keySwitchCurve[i]) * 0.005f;
    crossfadeCounter = 0;
}

void ModulatorBank::selectKeySwitchModulator(int m)
{
    owner->selectKeySwitchModulator(m);
}

void ModulatorBank::applyKeySwitchModulator(int m)
{
    // Asked when the choice is applied: a dynamic switch queued before it counts.
    if (!isModulator(m) || !modulators[m]->isDynamic())
        return;
    // The following slots of the selected modulator move to m; the others stay.
    moveFollowingSlots(*modulators[selected], *modulators[m]);
    // Set only after the move, which needs the old index to find the slots.
    selected = m;
    startCrossfadeTo(*modulators[m]);
}

void ModulatorBank::setModulatorDynamic(int m, bool on)
{
    owner->setModulatorDynamic(m, on);
}

void ModulatorBank::applyModulatorDynamic(int m, bool on)
{
    if (!isModulator(m))
        return;
    modulators[m]->setDynamic(on);
    Modulator& chosen = *modulators[selected];
    if (on)
        moveFollowingSlots(*modulators[m], chosen);
    // The curve is put in place at once and any running fade ended, since its remaining steps
    // would otherwise be added on top of the finished curve.
    std::memcpy(keySwitchCurve, chosen.getPlayingCurve(), sizeof(keySwitchCurve));
    crossfadeCounter = crossfadeSamples;
}

void ModulatorBank::setKeySwitchFollow(MacroControl* slot, bool follow)
{
    if (slot == nullptr)
        return;
    const juce::ScopedLock sl(owner->engineLock);
    owner->catchUpSlotMoves(); // a key switch asked for before this call moves the slot first
    slot->followKeySwitch = follow;
    // A disabled slot only records the flag, and clearing the flag leaves the slot on its present
    // source.
    if (follow && slot->enabled)
    {
        // Read before moveSlot replaces the slot's source.
        const int previous = slot->getSourceIndex();
        moveSlot(*slot, *modulators[selected]);
        owner->movePlayingMacroControl(*slot, previous, selected);
    }
    owner->routingMayHaveChanged();
}

void ModulatorBank::curveReplaced(const Modulator& m)
{
    if (isModulator(m.getIndex()) && m.getIndex() == selected)
        startCrossfadeTo(m);
}

void ModulatorBank::retriggerAll()
{
    for (auto& m : modulators)
        m->retriggerTargets();
    velocity->retriggerTargets();
}

void ModulatorBank::releaseTargets()
{
    for (auto& m : modulators)
        m->releaseTargets();
    velocity->releaseTargets();
}

void ModulatorBank::resetAll()
{
    for (auto& m : modulators)
        m->resetToDefault();
    velocity->resetToDefault();
}
