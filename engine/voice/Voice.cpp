#include "engine/voice/Voice.h"

#include "engine/ParameterRanges.h"

#include <atomic>
#include <cmath>

#include "engine/EngineMath.h"
#include "engine/Instrument.h"
#include "engine/voice/Synth.h"
#include "engine/filter/FilterFactory.h"

namespace
{
constexpr float minResonance = 0.70710677f;
constexpr float maxResonance = 6.0f;
} // namespace

Voice::Voice(Instrument* owner) : instrument(owner)
{
    installInitialFilters();
    for (int i = 0; i < numSlots; ++i)
    {
        slots[i].destinationId = i;
        slots[i].owner = this;
    }
}

void Voice::installInitialFilters()
{
    for (int s = 0; s < numFilterSlots; ++s)
        for (int c = 0; c < 2; ++c)
        {
            VxFilter& f = filterSets[s][c].initial();
            f.prepare(44100.0);
            filters[s][c] = &f;
        }
}

void Voice::wake()
{
    cutoffsSettled = false;
    instrument->cutoffsSettled = false;
    if (!quiet)
        return;
    setQuiet(false);
    if (synth != nullptr)
        for (int k = 0; k < Synth::numOperators; ++k)
            synth->on[k] = (bool)instrument->operatorsOn[k];
}

void Voice::restIfSilent(bool beforeMix)
{
    if (active || synth == nullptr)
        return;
    // About -600 dB: far below anything a listener or a 32-bit output can tell from silence. Cleared only
    // where the pans rest, as always: filters that hold zeros already rest whatever the pans do.
    constexpr float inaudible = 1.0e-30f;
    const bool pansAtRest = synth->pansAtRest();
    bool cutoffsRest = true;
    for (auto& pair : filters)
        for (auto* f : pair)
        {
            // Past a filter whose cutoff ramps, tiny states stay for the samples the mix gives them.
            if (pansAtRest && !beforeMix && cutoffsRest)
                f->clearTinyStates(inaudible);
            if (!f->holdsZeros())
                return;
            cutoffsRest = cutoffsRest && f->isCutoffSteady();
        }
    if (!cutoffsRest)
    {
        // Filters that hold zeros give zeros whatever their cutoff: the ramps' steps can wait for the wake,
        // where they stand as the mix would have left them. Only ramps heading where the mix's steps would
        // head them wait so (a target the mix has yet to give keeps the voice in the mix).
        if (!instrument->owesSilentSteps)
            return;
        for (int s = 0; s < numFilterSlots; ++s)
        {
            const float hz = slots[s].enabled ? modulatedCutoffHz(s) : instrument->parameterCutoffHz(s);
            for (auto* f : filters[s])
                if (f->getCutoffRamp().target != hz)
                    return;
        }
        cutoffStepsOwedFrom = instrument->mixClock;
        cutoffStepsOwedRate = hostRate();
    }
    synth->owePanSteps(!beforeMix);
    setQuiet(true);
}

void Voice::settleCutoffSteps()
{
    if (cutoffStepsOwedFrom < 0)
        return;
    const int64_t owed = instrument->mixClock - cutoffStepsOwedFrom;
    cutoffStepsOwedFrom = -1;
    for (auto& pair : filters)
        for (auto* f : pair)
            f->replayCutoffSteps(owed, cutoffStepsOwedRate);
}

void Voice::trackAwakeIn(uint32_t* mask, uint32_t bit)
{
    awakeMask = mask;
    awakeBit = bit;
    setQuiet(quiet);
}

void Voice::setQuiet(bool isQuiet)
{
    if (quiet && !isQuiet)
    {
        settleCutoffSteps();
        if (synth != nullptr)
            synth->settlePanSteps();
    }
    quiet = isQuiet;
    if (awakeMask == nullptr)
        return;
    if (isQuiet)
        *awakeMask &= ~awakeBit;
    else
        *awakeMask |= awakeBit;
}

void Voice::resetToInitialState()
{
    // Its own debts only: the pool's other voices may be the render's.
    cutoffStepsOwedFrom = -1;
    if (quiet && synth != nullptr)
        synth->settlePanSteps(false);
    setQuiet(false);
    cutoffsSettled = false;
    slotHoldsZeros[0] = slotHoldsZeros[1] = false;
    legatoMark = 0;
    active = false;
    currentNote = {};
    synth = nullptr;
    startTime = 0;
    startOrder = 0;
    pending = false;
    pendingNote = {};
    // The engine detaches the slots from every list before and binds them again after.
    for (int i = 0; i < numSlots; ++i)
    {
        slots[i] = MacroControl{};
        slots[i].destinationId = i;
        slots[i].owner = this;
    }
    controlCount = 0;
    installInitialFilters();
}

Voice::~Voice() = default;

void Voice::markStartTime()
{
    static std::atomic<uint32_t> starts{0};
    startTime = (int32_t)engine_math::monotonicMilliseconds();
    startOrder = starts.fetch_add(1, std::memory_order_relaxed) + 1;
}

double Voice::hostRate() const
{
    return instrument->app->sampleRate;
}

float Voice::cutoffHz(float units)
{
    if (!std::isfinite(units))
        return parameter_ranges::filterCutoff.max;
    return parameter_ranges::filterCutoff(units);
}

float Voice::currentCutoffHz(int filterSlot) const
{
    const int s = filterSlot & 1;
    // An unassigned slot holds no modulated value: the parameter's own value is what the filter plays.
    if (slots[s].enabled)
        return cutoffHz(slots[s].realValue);
    return cutoffHz(instrument->filterCutoffUnits[s]);
}

void Voice::attachSynth(Synth* s)
{
    synth = s;
    if (s != nullptr)
        s->voice = this;
}

void Voice::jumpFiltersToCurrentCutoff()
{
    float hz[numFilterSlots];
    for (int s = 0; s < numFilterSlots; ++s)
    {
        hz[s] = currentCutoffHz(s);
        for (auto* f : filters[s])
            f->resetCutoff(hz[s]);
    }
    const double rate = hostRate();
    for (int s = 0; s < numFilterSlots; ++s)
        for (auto* f : filters[s])
            f->setCutoff(hz[s], rate);
}

bool Voice::startNote(const NoteEvent& event, bool retrigger)
{
    if (synth == nullptr)
        return false;

    currentNote = event;
    wake();

    if (instrument->legato && !retrigger)
    {
        // Glide only on a voice that sounds; a silent voice has nothing to glide from and must start.
        if (active)
        {
            synth->legatoTo(event.note);
            return active;
        }
        retrigger = true;
    }
    else if (!active)
        retrigger = true;

    synth->startNote(currentNote, retrigger);
    markStartTime();

    for (auto& s : slots)
        if (s.enabled && s.getSourceIndex() >= 0 && s.getSourceIndex() < 8)
            instrument->addPlayingMacroControl(&s);
    for (auto& s : slots)
        s.trigger(true);

    // A stolen voice takes its new note: the filters jump to its cutoff instead of ramping from the old one.
    if (pending)
        jumpFiltersToCurrentCutoff();

    pending = false;
    active = true;
    return true;
}

void Voice::finish()
{
    active = false;
    instrument->voicesFinished = true;
    for (auto& s : slots)
        s.trigger(false);
    if (pending)
    {
        startNote(pendingNote, true);
        pending = false;
    }
}

void Voice::stop()
{
    finish();
}

void Voice::release()
{
    if (synth != nullptr)
        synth->releaseAll();
}

void Voice::fadeOut()
{
    if (synth != nullptr)
        synth->fadeOut();
    for (auto& s : slots)
        s.release();
}

void Voice::setPendingNote(bool isPending, const NoteEvent& event)
{
    pending = isPending;
    markStartTime();
    if (synth != nullptr)
        synth->setFastRelease();
    pendingNote = event;
}

bool Voice::isReleasing() const
{
    return synth != nullptr && synth->getOperator(0)->envelope.isReleasing();
}

bool Voice::tick()
{
    if (!active)
    {
        if (synth != nullptr)
            for (auto& o : synth->outputs)
                o = 0.0f;
        return false;
    }
    if (synth != nullptr)
        synth->renderEngineSample(juce::jlimit(1, 4, (int)instrument->app->oversamplingFactor),
                                  instrument->pitchBendRatio, instrument->concertPitchRatio);
    tickSlots();
    return active;
}

void Voice::tickSlots()
{
    if (++controlCount >= instrument->controlPeriod)
    {
        for (auto& s : slots)
            s.update();
        controlCount = 0;
    }
}

void Voice::advanceSlotClock(int n)
{
    const int period = instrument->controlPeriod;
    if (n <= 0)
        return;
    if (controlCount >= period)
    {
        controlCount = 0;
        --n;
    }
    controlCount = (controlCount + n) % period;
}

bool Voice::slotsUpdateWithin(int n) const
{
    return n > 0 && controlCount + n >= instrument->controlPeriod;
}

void Voice::modulationValueChanged(const MacroControl& slot, float value)
{
    const int id = slot.destinationId;
    const double rate = hostRate();
    wake();
    if (id == 0 || id == 1)
    {
        // The value is the slot's modulated one, or the parameter's own when the modulation goes.
        const float hz = cutoffHz(value);
        for (auto* f : filters[id])
            f->setCutoff(hz, rate);
    }
    else if (id == 2 || id == 3)
        for (auto* f : filters[id - 2])
            f->setResonance(value, rate);
}

void Voice::applyCutoffModulation(const MacroControl& slot, int filterSlot)
{
    const float hz = cutoffHz(slot.realValue);
    const double rate = hostRate();
    wake();
    for (auto* f : filters[filterSlot & 1])
        f->setCutoff(hz, rate);
}

void Voice::jumpFilterCutoff(int filterSlot, float hz)
{
    if (!std::isfinite(hz))
        return;
    wake();
    for (auto& f : filters[filterSlot & 1])
        f->resetCutoff(hz);
}

void Voice::setFilterType(int filterSlot, int type)
{
    wake();
    installFilterType(filterSlot, type);
}

void Voice::installFilterType(int filterSlot, int type)
{
    const int s = filterSlot & 1;
    const int t = juce::jlimit(0, numFilterTypes - 1, type);
    const double rate = hostRate();
    float resonance = instrument->filterResonance[s];
    if (!std::isfinite(resonance))
        resonance = minResonance;
    resonance = juce::jlimit(minResonance, maxResonance, resonance);
    const float hz = cutoffHz(instrument->filterCutoffUnits[s]);
    for (int c = 0; c < 2; ++c)
    {
        slotHoldsZeros[s] = false;
        VxFilter& f = filterSets[s][c].select(t);
        f.prepare(rate);
        // Every filter gets a cutoff and a resonance before its first sample; the engine then re-applies both
        // parameters through their setters.
        f.setResonance(resonance, rate);
        f.setCutoff(hz, rate);
        filters[s][c] = &f;
    }
}
