// The engine's modulation routing: binding slots to their parameters, assigning sources, the update,
// playing and target lists, and what a modulated value of a global destination changes.

#include "engine/Instrument.h"

#include <cmath>

#include "engine/modulation/EngineParameter.h"

namespace md = modulation_destinations;

// A destination id leads to one or more slots through forEachSlotOf, and an assignment ties each
// of them to a source in both directions: the slot points at its modulator and the modulator lists
// the slot. Global slots also enter globalUpdateList and, when a bank modulator drives them, that
// modulator's playing list. Assignments and edits of the global list run under the engine lock;
// routingLock covers the playing lists and is taken inside the engine lock where both are held.
// Modulated values come back through modulationValueChanged, which finds the setter to call from
// the destination table.
static_assert(md::numGlobalDestinations == Instrument::numGlobalSlots);

// Publishes the assignments as its scope ends, inside the engine lock taken before it.
struct PublishesRouting
{
    Instrument& engine;
    // Locals are destroyed in reverse order, so an instance must be declared after the ScopedLock:
    // this call then comes before the lock is released, on an early return too.
    ~PublishesRouting() { engine.routingMayHaveChanged(); }
};

namespace
{

// The velocity modulator and the mod sequencers have no playing list, and a slot without a source
// reports -1, so this test also guards the index into playingLists.
bool isBankModulator(int index)
{
    return index >= 0 && index < ModulatorBank::numModulators;
}

bool isPerVoiceId(int id)
{
    return md::isDestination(id) && md::table[(size_t)id].kind == md::Kind::perVoice;
}

bool isOperatorId(int id)
{
    return md::isDestination(id) && md::table[(size_t)id].kind == md::Kind::perVoiceOperator;
}

// Slot 0, 1 or 2 of an operator for ids 24-35.
int pitchSlotOf(int id)
{
    // The ids run through the four operators before the kind of pitch changes: id 30 gives (30 -
    // 24) / 4 = 1, the continuous pitch, and its table row names operator 2.
    return (id - 24) / 4;
}
} // namespace

// Has to run before slots can modulate: MacroControl::update returns early while the parameter is
// null, and modulationValueChanged ignores a slot whose id is still -1.
void Instrument::bindMacroControls()
{
    const juce::ScopedLock sl(engineLock);
    for (int id = 0; id < md::numDestinations; ++id)
    {
        EngineParameter* p = app->getEngineParameter(md::table[(size_t)id].parameterIndex);
        forEachSlotOf(id,
                      [&](MacroControl& slot)
                      {
                          slot.destinationId = id;
                          slot.bindParameter(p);
                      });
    }
}

// With no active voice this falls back to slot 0 of the pool, so a per-voice destination can still
// be looked up in silence.
Voice* Instrument::getLastActiveVoice()
{
    const juce::ScopedLock sl(engineLock);
    const auto& active = voicePool.getActiveVoices();
    if (!active.isEmpty())
        return active.getLast();
    return voicePool.getSlot(0);
}

// A per-voice destination has a slot in each voice, and this picks the one in the last active
// voice, so the pointer for one id can change as notes start and stop. MacroControl::trigger uses
// it to find the slot whose phase a new voice joins.
MacroControl* Instrument::getMacroControl(int id)
{
    if (!md::isDestination(id))
        return nullptr;
    if (isPerVoiceId(id) || isOperatorId(id))
    {
        Voice* voice = getLastActiveVoice();
        if (voice == nullptr)
            return nullptr;
        if (isPerVoiceId(id))
            return &voice->slots[id];
        if (voice->synth == nullptr)
            return nullptr;
        return &voice->synth->getOperator(md::table[(size_t)id].a)->pitchSlots[pitchSlotOf(id)];
    }
    return getGlobalSlot(id);
}

// Compares the first 40 characters of a parameter's id with the whole of the text passed in, so a
// longer text has to be cut to 40 by the caller to match. The lowest matching destination id wins.
int Instrument::findMacroControlId(const juce::String& parameterId)
{
    for (int id = 0; id < md::numDestinations; ++id)
        if (const MacroControl* slot = getMacroControl(id))
            if (slot->parameter != nullptr &&
                slot->parameter->getParameterId().substring(0, 40) == parameterId)
                return id;
    return -1;
}

// Gives null for a negative source index or a sequencer that does not exist. applyAssignment then
// refuses to enable, but can still disable, because it works from the slot's own source.
Modulator* Instrument::getModulationSource(int sourceIndex, int sequencerIndex)
{
    if (sourceIndex >= 0 && sourceIndex <= Modulator::velocityIndex)
        return modulatorBank.getModulator(sourceIndex);
    // Every index from 9 up is a mod sequencer; which one, the sequencer index says.
    if (sourceIndex >= Modulator::sequencerIndex && sequencerIndex >= 0 &&
        sequencerIndex < modSequencers.size())
        return modSequencers[sequencerIndex];
    return nullptr;
}

// Takes the slot out of the lists that point to it and sends its owner no value. The slot's own
// enabled flag and source stay as they are.
void Instrument::detachSlot(MacroControl& slot)
{
    if (Modulator* s = slot.source)
        s->forgetTarget(&slot);
    removePlayingMacroControl(&slot);
    removeGlobalMacroControl(&slot);
}

void Instrument::assignMacroControl(int sourceIndex, int id, bool enable, float depth, bool followKeySwitch,
                                    int sequencerIndex, const QueueMark* waitedFor)
{
    if (!md::isDestination(id) || sourceIndex < 0)
        return;
    if (queueAssignment(sourceIndex, id, enable, depth, followKeySwitch, sequencerIndex))
        return;
    // The whole assignment under the engine lock: the render never sees a slot half assigned, and
    // the owners' setters reached from here run where the render cannot.
    const juce::ScopedLock sl(engineLock);
    const PublishesRouting publishes{*this};
    // A slot that follows the key switch takes the modulator of the last switch asked for.
    if (followKeySwitch)
    {
        if (waitedFor != nullptr)
            catchUpSlotMovesBefore(*waitedFor);
        else
            catchUpSlotMoves();
    }
    // Comes after the catch-up because the selected modulator is read in there; read earlier, it
    // could bind the slot to the previous switch's modulator.
    applyAssignment(sourceIndex, id, enable, depth, followKeySwitch, sequencerIndex);
}

// The caller holds the engine lock and publishes the routing afterwards; neither is done here. One
// call changes the slots of the id together, so a per-voice destination gets the same assignment
// in each voice.
void Instrument::applyAssignment(int sourceIndex, int id, bool enable, float depth, bool followKeySwitch,
                                 int sequencerIndex)
{
    if (!md::isDestination(id) || sourceIndex < 0)
        return;
    const bool global = md::isGlobal(id);
    // A voice's filter cutoff may now follow another value.
    if (!global)
        wakeAllVoices();
    Modulator* named = getModulationSource(sourceIndex, sequencerIndex);

    if (!enable)
    {
        forEachSlotOf(id,
                      [&](MacroControl& slot)
                      {
                          // Cleared before the source further down, the reverse of the order used
                          // when enabling.
                          slot.enabled = false;
                          // The slot's own source, which a key switch may have changed since it was
                          // assigned.
                          if (Modulator* s = slot.source)
                              s->removeTarget(&slot);
                          // removeTarget sends the owner the parameter's own value, so the
                          // destination returns to its unmodulated setting. For the named
                          // modulator, dropping the pointer is enough.
                          if (named != nullptr && named != slot.source.get())
                              named->forgetTarget(&slot);
                          removePlayingMacroControl(&slot);
                          if (global)
                              removeGlobalMacroControl(&slot);
                          slot.source = nullptr;
                          slot.followKeySwitch = false;
                      });
        return;
    }

    if (named == nullptr)
        return;
    // A NaN would pass through jlimit, since both of its comparisons are false. Infinity is caught
    // here too and becomes 0, not 1.
    if (!std::isfinite(depth))
        depth = 0.0f;
    depth = juce::jlimit(0.0f, 1.0f, depth);
    // For a slot that follows the key switch, the named source only had to exist; the selected
    // modulator is what drives it.
    Modulator* actual =
        followKeySwitch ? modulatorBank.getModulator(modulatorBank.getSelectedModulator()) : named;

    forEachSlotOf(id,
                  [&](MacroControl& slot)
                  {
                      // A slot is in exactly its own source's target list: a new source takes it over.
                      Modulator* previous = slot.source;
                      if (previous != nullptr && previous != actual)
                      {
                          // removeTarget would send the owner the unmodulated value, a jump
                          // between two sources. The playing list belongs to the old source's
                          // index, so the slot has to leave it as well.
                          previous->forgetTarget(&slot);
                          removePlayingMacroControl(&slot);
                      }
                      slot.depth = depth;
                      slot.sequencerIndex = sequencerIndex;
                      if (slot.parameter != nullptr)
                      {
                          const float base = slot.parameter->getNormalisedValue();
                          // The bounds may pass 0 and 1: a base of 0.75 with depth 0.5 gives 0.25
                          // and 1.25. MacroControl::update works them out again and clamps the
                          // value it draws from them.
                          slot.lowBound = base - depth;
                          slot.highBound = base + depth;
                          slot.displayValue = base;
                          // Until its first update a new assignment holds the parameter's own value
                          // (the filters read it every sample).
                          if (!slot.enabled)
                          {
                              slot.normalisedValue = base;
                              slot.realValue = slot.parameter->getUnits();
                          }
                      }
                      slot.followKeySwitch = followKeySwitch;
                      // The source before the flag: whoever sees the slot enabled sees its source.
                      slot.source = actual;
                      actual->addTarget(&slot);
                      slot.enabled = true;
                      if (global)
                      {
                          addGlobalMacroControl(&slot);
                          // A global slot driven by velocity or a mod sequencer is updated from
                          // the global list but has no playing list to join.
                          if (isBankModulator(actual->getIndex()))
                              addPlayingMacroControl(actual->getIndex(), &slot);
                      }
                  });
}

void Instrument::addGlobalMacroControl(MacroControl* slot)
{
    // JUCE's CriticalSection is re-entrant, so applyAssignment can call this with the lock already
    // held.
    const juce::ScopedLock sl(engineLock);
    globalUpdateList.addOnce(slot);
}

void Instrument::removeGlobalMacroControl(MacroControl* slot)
{
    const juce::ScopedLock sl(engineLock);
    globalUpdateList.remove(slot);
}

void Instrument::addPlayingMacroControl(int m, MacroControl* slot)
{
    if (!isBankModulator(m) || slot == nullptr)
        return;
    const juce::ScopedLock sl(routingLock);
    playingLists[m].addOnce(slot);
}

void Instrument::addPlayingMacroControl(MacroControl* slot)
{
    // A slot without a source gives index -1, which the other overload turns away.
    if (slot != nullptr)
        addPlayingMacroControl(slot->getSourceIndex(), slot);
}

void Instrument::removePlayingMacroControl(int m, MacroControl* slot)
{
    if (!isBankModulator(m))
        return;
    const juce::ScopedLock sl(routingLock);
    playingLists[m].remove(slot);
}

// Searches each list instead of going by the slot's source, which a new assignment or key switch
// may have changed since the slot was added.
void Instrument::removePlayingMacroControl(MacroControl* slot)
{
    const juce::ScopedLock sl(routingLock);
    for (auto& list : playingLists)
        list.remove(slot);
}

// Moves a slot only if it is playing on the old modulator; one that is not listed there stays
// unlisted. If the new source has no playing list, the slot just leaves the old one. A single lock
// spans the move, so readers never find the slot in between.
void Instrument::movePlayingMacroControl(MacroControl& slot, int from, int to)
{
    if (!isBankModulator(from) || from == to)
        return;
    const juce::ScopedLock sl(routingLock);
    if (!playingLists[from].contains(&slot))
        return;
    playingLists[from].remove(&slot);
    if (isBankModulator(to))
        playingLists[to].addOnce(&slot);
}

MacroControl* Instrument::getLastPlayingMacroControl(int m)
{
    if (!isBankModulator(m))
        return nullptr;
    const juce::ScopedLock sl(routingLock);
    return playingLists[m].last();
}

bool Instrument::isPlayingMacroControl(int m, const MacroControl* slot)
{
    if (!isBankModulator(m))
        return false;
    const juce::ScopedLock sl(routingLock);
    return playingLists[m].contains(slot);
}

// Takes no lock, so the caller must hold the engine lock. Passing true marks a note start; false
// would take the slots out of the playing lists.
void Instrument::retriggerGlobalMacroControls()
{
    for (auto* slot : globalUpdateList)
        slot->trigger(true);
}

void Instrument::clearAllModulations()
{
    const juce::ScopedLock sl(engineLock);
    const PublishesRouting publishes{*this};
    wakeAllVoices();
    globalUpdateList.clear();
    {
        // Released before the modulators are reset: resetToDefault takes this lock while holding
        // targetsLock, and keeping it here would reverse that order.
        const juce::ScopedLock rl(routingLock);
        for (auto& list : playingLists)
            list.clear();
    }
    modulatorBank.resetAll();
    for (auto* s : modSequencers)
        s->resetToDefault();
    // A modulator's reset clears the slots in its own target list; this pass also reaches slots
    // that were in none.
    for (int id = 0; id < md::numDestinations; ++id)
        forEachSlotOf(id,
                      [](MacroControl& slot)
                      {
                          slot.enabled = false;
                          slot.source = nullptr;
                          slot.followKeySwitch = false;
                      });
}

void Instrument::setModulatorFreeRun(int m, bool on)
{
    modulatorBank.setModulatorFreeRun(m, on);
}

// The value is in the parameter's units, not 0 to 1. It comes from MacroControl::update, or from
// Modulator::removeTarget with the unmodulated setting. Ids owned by voices and operators are
// ignored.
void Instrument::modulationValueChanged(const MacroControl& slot, float value)
{
    const int id = slot.destinationId;
    if (!md::isGlobal(id) || !std::isfinite(value))
        return;
    const md::Destination d = md::table[(size_t)id];
    using E = md::Effect;
    switch (d.effect)
    {
    case E::effectParameter:
        setEffectParameter(value, d.a);
        break;
    case E::eqFrequency:
        setEqBand(0, d.a, value);
        break;
    case E::eqGain:
        setEqBand(1, d.a, value);
        break;
    case E::interpAmp:
        setInterpAmp(d.a, value);
        break;
    case E::interpCycle:
        setInterpCycle(d.a, (double)value);
        break;
    case E::phaseMapDepth:
        setPhaseMapDepth(d.a, value);
        break;
    case E::fmAmount:
        // The target operator comes first, then the source: id 54 is j = 6 in the table, so target
        // 2 and source 1.
        setFmAmount(d.a, d.b, value);
        break;
    case E::pointLfoSpeedX:
    case E::pointLfoSpeedY:
        // A synced point LFO keeps the speed its tempo gives it.
        if ((int)app->getParameterUnits(md::syncSwitchOf(id)) == 1)
            break;
        // The first argument is the axis, 0 for X and 1 for Y. Id 70 is the X speed of operator 1,
        // point 2, and its sync switch is parameter 67 + 17 + 2 = 86.
        setPointLfoSpeed(d.effect == E::pointLfoSpeedX ? 0 : 1, d.a, d.b, value);
        break;
    case E::pointLfoRangeX:
    case E::pointLfoRangeY:
        setPointLfoRange(d.effect == E::pointLfoRangeX ? 0 : 1, d.a, d.b, value);
        break;
    case E::operatorMix:
        setOperatorMix(d.a, value);
        break;
    case E::operatorPan:
        setOperatorPan(d.a, value);
        break;
    case E::waveTypeMix:
        setWaveTypeMix(d.a, value);
        break;
    case E::interpTypeMix:
        setInterpTypeMix(d.a, value);
        break;
    case E::modulatorOffset:
        modulatorBank.setModulatorStartOffset(d.a, value);
        break;
    // The effects without a case are the filter and pitch ones, whose ids are per voice and were
    // turned away above.
    default:
        break;
    }
}
