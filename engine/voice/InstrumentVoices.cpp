// The engine's MIDI entry, controller map and voice settings.

#include <cmath>

#include "engine/Instrument.h"
#include "engine/ParameterRanges.h"
#include "engine/voice/VelocityCurves.h"
#include "engine/filter/FilterFactory.h"

namespace
{
constexpr int sustainPedalParameter = 420;
constexpr int polyphonySizeParameter = 409;
constexpr int cutoffParameter[2] = {284, 287};
constexpr int resonanceParameter[2] = {285, 288};
constexpr float minResonance = 0.70710677f;

// Each operator's parameter defaults: its four control points and its "Wave Type" (item id - 1).
struct OperatorDefaults
{
    float x[4];
    float y[4];
    int waveType;
};
constexpr OperatorDefaults operatorDefaults[4] = {
    {{0.100372f, 0.252788f, 0.501859f, 0.754646f}, {-0.0103092f, 0.7731958f, -0.0515463f, -0.8350515f}, 0},
    {{0.156133f, 0.301115f, 0.602234f, 0.806691f}, {-0.010309f, 0.773195f, -0.030927f, -0.835051f}, 2},
    {{0.156133f, 0.301115f, 0.553903f, 0.806691f}, {0.010309f, 0.752577f, 0.010309f, -0.835051f}, 1},
    {{0.156133f, 0.304832f, 0.550185f, 0.802973f}, {-0.010309f, 0.731958f, -0.092783f, -0.835051f}, 3}};

} // namespace

// ---- MIDI ----

void Instrument::handleMidiMessage(const juce::MidiMessage& message, bool fromSequencer)
{
    noteTracker.handleMidiMessage(message, fromSequencer);
}

void Instrument::resetMidiControllerMap()
{
    for (auto& c : controllerMap)
        c = -1;
    controllerMap[64] = sustainPedalParameter;
}

int Instrument::findSustainPedalController() const
{
    return findControllerOfParameter(sustainPedalParameter);
}

void Instrument::assignSustainPedalController(int controller)
{
    for (auto& c : controllerMap)
        if (c == sustainPedalParameter)
            c = -1;
    if (controller >= 0 && controller < numControllers)
        controllerMap[controller] = sustainPedalParameter;
}

int Instrument::findControllerOfParameter(int parameterIndex) const
{
    for (int c = 0; c < numControllers; ++c)
        if (controllerMap[c] == parameterIndex)
            return c;
    return -1;
}

void Instrument::setCcLearnTarget(int parameterIndex)
{
    controllerLearnTarget = PluginApp::isParameterIndex(parameterIndex) ? parameterIndex : -1;
}

void Instrument::setAftertouchTarget(int parameterIndex)
{
    aftertouchTarget = PluginApp::isParameterIndex(parameterIndex) ? parameterIndex : -1;
}

void Instrument::setKeySwitchLearn(int modulator)
{
    keySwitchLearn = modulator >= 0 && modulator < numKeySwitches ? modulator : -1;
}

void Instrument::setKeySwitchNote(int modulator, int note)
{
    if (modulator >= 0 && modulator < numKeySwitches)
        keySwitchNotes[modulator] = note >= 0 && note < 128 ? note : -1;
}

// ---- voices ----

void Instrument::setPolyphony(int n)
{
    n = juce::jlimit(1, VoicePool::maxVoices, n);
    if (!mono)
        polyphonySize = n;
    polyphonyTarget = n;
    const uint64_t ticket = ++polyphonyRequests;
    if (queuePolyphony(n, ticket))
        return;

    // Another thread building the spare set (two hosts' threads at once): this change runs whole under
    // the lock, as the last request it is.
    if (!voicePool.claimSpare())
    {
        const juce::ScopedLock sl(engineLock);
        catchUpQueuedSettings();
        if (polyphonyApplied < ticket)
        {
            setPolyphonyLocked(n);
            polyphonyApplied = ticket;
        }
        return;
    }

    uint32_t settings = 0;
    int types[2] = {};
    {
        const juce::ScopedLock sl(engineLock);
        catchUpQueuedSettings();
        settings = voiceFilterSettings;
    }
    // The new voices' reset and filters, the bulk of a rebuild, off the lock; redone when a filter
    // setter or a new sample rate overtook them, and done under the lock when that keeps happening.
    for (int attempt = 0;; ++attempt)
    {
        for (int s = 0; s < 2; ++s)
            types[s] = filterTypes[s];
        voicePool.prepareSpare(n, types);
        if (onVoiceSetPrepared)
            onVoiceSetPrepared();

        const juce::ScopedLock sl(engineLock);
        // A later request already took effect: this one is out of date.
        if (polyphonyApplied > ticket)
            break;
        if (settings != voiceFilterSettings)
        {
            settings = voiceFilterSettings;
            if (attempt < 2)
                continue;
            for (int s = 0; s < 2; ++s)
                types[s] = filterTypes[s];
            voicePool.prepareSpare(n, types);
        }
        swapInVoiceSet(n);
        polyphonyApplied = ticket;
        break;
    }
    voicePool.releaseSpare();
}

bool Instrument::queuePolyphony(int n, uint64_t ticket)
{
    if (!queuesSettings())
        return false;
    QueuedSetting rebuild{QueuedSetting::voiceSetRebuild, n, 0, 0.0f, ticket};
    // With the spare set free, the new voices are prepared here and the block only swaps them in (it
    // prepares them again if a filter setting overtook them); otherwise the block rebuilds the voices
    // itself. Never waiting for the spare set: a host may call from the thread that renders the blocks.
    if (voicePool.claimSpare())
    {
        const int types[2] = {filterTypes[0], filterTypes[1]};
        rebuild.kind = QueuedSetting::voiceSetSwap;
        rebuild.b = (int)voiceFilterSettings.load();
        voicePool.prepareSpare(n, types);
        if (onVoiceSetPrepared)
            onVoiceSetPrepared();
        if (queueSetting(rebuild))
            return true;
        voicePool.releaseSpare();
        return false;
    }
    return queueSetting(rebuild);
}

void Instrument::applyVoiceSet(const QueuedSetting& s)
{
    const bool prepared = s.kind == QueuedSetting::voiceSetSwap;
    // A later request either took effect already or comes after this one: this one is out of date.
    if (polyphonyApplied < s.ticket && polyphonyRequests.load() == s.ticket)
    {
        if (!prepared)
            setPolyphonyLocked(s.a);
        else
        {
            if ((uint32_t)s.b != voiceFilterSettings)
            {
                const int types[2] = {filterTypes[0], filterTypes[1]};
                voicePool.prepareSpare(s.a, types);
            }
            swapInVoiceSet(s.a);
        }
        polyphonyApplied = s.ticket;
    }
    if (prepared)
        voicePool.releaseSpare();
}

// The per-voice modulations (the same in every voice), assigned again to the new voices.
struct Instrument::KeptVoiceSlots
{
    struct Slot
    {
        bool enabled = false;
        int source = -1;
        float depth = 0.5f;
        bool follow = false;
        int sequencer = 0;
    } slots[Voice::numSlots];

    explicit KeptVoiceSlots(const Voice* first)
    {
        if (first != nullptr)
            for (int i = 0; i < Voice::numSlots; ++i)
            {
                const MacroControl& s = first->slots[i];
                slots[i] = {s.enabled && s.source != nullptr, s.getSourceIndex(), s.depth, s.followKeySwitch,
                            s.sequencerIndex};
            }
    }
};

void Instrument::retireVoices()
{
    // The quiet voices' pan debts, paid once for voices alike rather than voice by voice in their reset.
    for (int v = 0; v < voicePool.getSlotCount(); ++v)
        if (Synth* synth = voicePool.getSlot(v)->synth; synth != nullptr && voicePool.getSlot(v)->isQuiet())
            synth->settlePanSteps();
    voicePool.fadeOutAll();
    voicePool.resetAll();
    // No target or playing list may keep a slot of a voice that goes.
    for (int v = 0; v < voicePool.getSlotCount(); ++v)
        for (auto& s : voicePool.getSlot(v)->slots)
        {
            detachSlot(s);
            s.clear();
        }
}

void Instrument::bindNewVoices(const KeptVoiceSlots& kept)
{
    cutoffsSettled = false;
    voicePool.bindSynths(voiceSynths.begin(), voiceSynths.size());
    bindMacroControls();
    // Assigned again on every new voice alike; nothing here allocates.
    for (int i = 0; i < Voice::numSlots; ++i)
        if (kept.slots[i].enabled)
            applyAssignment(kept.slots[i].source, i, true, kept.slots[i].depth, kept.slots[i].follow,
                            kept.slots[i].sequencer);
}

void Instrument::swapInVoiceSet(int n)
{
    {
        // The voices' assignments are published once the new voices hold them all again.
        const juce::ScopedValueSetter<bool> rebuilding(rebuildingVoices, true);
        const KeptVoiceSlots kept(voicePool.getSlot(0));
        retireVoices();
        polyphony = n;
        voicePool.swapInSpare(n);
        bindNewVoices(kept);
    }
    routingMayHaveChanged();
}

void Instrument::setPolyphonyLocked(int n)
{
    {
        const juce::ScopedValueSetter<bool> rebuilding(rebuildingVoices, true);
        rebuildVoiceSet(n);
    }
    routingMayHaveChanged();
}

void Instrument::rebuildVoiceSet(int n)
{
    n = juce::jlimit(1, VoicePool::maxVoices, n);
    const KeptVoiceSlots kept(voicePool.getSlot(0));
    retireVoices();
    voicePool.deleteVoices();
    polyphony = n;
    voicePool.createVoices();
    // Each voice's filters take the type, cutoff and resonance the engine holds from the filter
    // parameters' setters, so the parameters need no second pass through the dispatch.
    for (int v = 0; v < voicePool.getSlotCount(); ++v)
    {
        Voice* voice = voicePool.getSlot(v);
        for (int s = 0; s < 2; ++s)
            voice->setFilterType(s, filterTypes[s]);
    }
    bindNewVoices(kept);
}

void Instrument::setVoiceMode(int mode)
{
    mono = mode == 2;
    if (mono)
    {
        setPolyphony(unisonCount);
        return;
    }
    // Back in poly mode: "Master Polyphony Size" as it stands, or the last poly size set here.
    const float size = app->getParameterUnits(polyphonySizeParameter);
    setPolyphony(size >= 2.0f && size <= (float)VoicePool::maxVoices ? (int)size : (int)polyphonySize);
}

void Instrument::setUnison(int which, int value)
{
    switch (which)
    {
    case 0:
        unisonCount = juce::jlimit(1, VoicePool::maxUnison, value);
        // The voice count asked for last: a rebuild may still wait for the next block.
        if (mono && unisonCount != polyphonyTarget)
            setPolyphony(unisonCount);
        break;
    case 1:
        unisonDetune = juce::jlimit(0, 100, value);
        break;
    case 2:
        unisonWidth = juce::jlimit(0, 100, value);
        break;
    default:
        break;
    }
}

void Instrument::setLegato(bool on)
{
    legato = on;
}

void Instrument::setGlide(float units)
{
    glide = parameter_ranges::glide(units);
}

void Instrument::setVelocityCurve(int index)
{
    changeSetting({QueuedSetting::velocityCurve, index, 0, 0.0f});
}

void Instrument::applyVelocityCurve(int index)
{
    velocityCurve = VelocityCurves::table(index);
}

void Instrument::setSustainPedal(bool down)
{
    const float rate = app->oversampledRate;
    forEachSynth(
        [&](Synth& s)
        {
            for (int k = 0; k < Synth::numOperators; ++k)
                s.getOperator(k)->envelope.setPedalHold(down, rate);
        });
}

void Instrument::setOversampling(int index)
{
    // An index outside the table changes nothing: the playing voices go on.
    if (index >= 0 && index <= 2)
        changeSetting({QueuedSetting::oversampling, index, 0, 0.0f});
}

void Instrument::applyOversampling(int index)
{
    static constexpr int factors[3] = {1, 2, 4};
    voicePool.fadeOutAll();
    voicePool.resetAll();
    app->oversamplingFactor = factors[index];
    app->oversampledRate = (float)(factors[index] * (double)app->sampleRate);
}

void Instrument::setFilterType(int slot, int type)
{
    if (slot >= 0 && slot <= 1)
        changeSetting({QueuedSetting::filterType, slot, type, 0.0f});
}

void Instrument::applyFilterType(int slot, int type)
{
    filterTypes[slot] = juce::jlimit(0, Voice::numFilterTypes - 1, type);
    ++voiceFilterSettings;
    for (int v = 0; v < voicePool.getSlotCount(); ++v)
        voicePool.getSlot(v)->setFilterType(slot, filterTypes[slot]);
    reapply({cutoffParameter[slot], resonanceParameter[slot]});
}

void Instrument::setFilterCutoff(int slot, float units)
{
    if (slot >= 0 && slot <= 1 && std::isfinite(units))
        changeSetting({QueuedSetting::filterCutoff, slot, 0, units});
}

void Instrument::applyFilterCutoff(int slot, float units)
{
    filterCutoffUnits[slot] = units;
    ++voiceFilterSettings;
    wakeAllVoices();
    const float hz = Voice::cutoffHz(units);
    const double rate = app->sampleRate;
    for (int v = 0; v < voicePool.getSlotCount(); ++v)
        for (int c = 0; c < 2; ++c)
            voicePool.getSlot(v)->getFilter(slot, c)->setCutoff(hz, rate);
}

void Instrument::setFilterResonance(int slot, float value)
{
    if (slot >= 0 && slot <= 1 && std::isfinite(value))
        changeSetting({QueuedSetting::filterResonance, slot, 0, value});
}

void Instrument::applyFilterResonance(int slot, float value)
{
    filterResonance[slot] = juce::jmax(minResonance, value);
    ++voiceFilterSettings;
    wakeAllVoices();
    const double rate = app->sampleRate;
    for (int v = 0; v < voicePool.getSlotCount(); ++v)
        for (int c = 0; c < 2; ++c)
            voicePool.getSlot(v)->getFilter(slot, c)->setResonance(filterResonance[slot], rate);
}

void Instrument::mapParameterCutoffs(float* hz)
{
    for (int slot = 0; slot < 2; ++slot)
    {
        // Mapped once per change of the parameter, not per sample.
        const float units = filterCutoffUnits[slot];
        if (units != mappedCutoffUnits[slot])
        {
            mappedCutoffUnits[slot] = units;
            mappedCutoffHz[slot] = Voice::cutoffHz(units);
        }
        hz[slot] = mappedCutoffHz[slot];
    }
}

float Instrument::parameterCutoffHz(int slot)
{
    float hz[2];
    mapParameterCutoffs(hz);
    return hz[slot & 1];
}

void Instrument::payPanDebtsAlike(Synth& synth)
{
    if (!synth.owesPanSteps())
        return;
    const int64_t owed = synth.panStepsOwed();
    Synth* same[VoicePool::maxVoices + 1];
    int count = 0;
    same[count++] = &synth;
    for (int v = 0; v < voicePool.getSlotCount() && count <= VoicePool::maxVoices; ++v)
        if (const Voice* voice = voicePool.getSlot(v);
            voice->isQuiet() && voice->synth != nullptr && voice->synth != &synth &&
            voice->synth->owesPanSteps() && voice->synth->panStepsOwed() == owed)
            same[count++] = voice->synth;
    Synth::payPanDebts(same, count);
}

bool Instrument::stepVoiceCutoffs(Voice& voice, const float* parameterHz, double rate)
{
    // A modulated slot's cutoff changes only where its slot updates, which wakes the voice.
    float hz[2];
    for (int slot = 0; slot < 2; ++slot)
        hz[slot] = voice.slots[slot].enabled ? voice.modulatedCutoffHz(slot) : parameterHz[slot];
    if (voice.cutoffsSettled && voice.settledHz[0] == hz[0] && voice.settledHz[1] == hz[1])
        return true;
    bool steady = true;
    for (int slot = 0; slot < 2; ++slot)
    {
        // A steady filter is left alone: setCutoff would change nothing. The right channel's filter
        // usually matches the left one's design inputs, and then takes its new design.
        VxFilter* left = voice.getFilter(slot, 0);
        VxFilter* right = voice.getFilter(slot, 1);
        if (!left->isCutoffSteadyAt(hz[slot]))
        {
            const bool twins = right->designsLike(*left);
            left->setCutoff(hz[slot], rate);
            steady = false;
            if (twins)
            {
                right->setCutoffLike(*left, hz[slot], rate);
                continue;
            }
        }
        if (!right->isCutoffSteadyAt(hz[slot]))
        {
            right->setCutoff(hz[slot], rate);
            steady = false;
        }
    }
    voice.cutoffsSettled = steady;
    voice.settledHz[0] = hz[0];
    voice.settledHz[1] = hz[1];
    return steady;
}

void Instrument::updateFilterCutoffs()
{
    const double rate = app->sampleRate;
    float parameterHz[2];
    mapParameterCutoffs(parameterHz);
    if (cutoffsSettled && settledCutoffHz[0] == parameterHz[0] && settledCutoffHz[1] == parameterHz[1])
        return;
    bool allSettled = true;
    const int count = voicePool.getSlotCount();
    for (int v = 0; v < count; ++v)
    {
        Voice* voice = voicePool.getSlot(v);
        // A quiet voice's filters rest at their cutoff: anything that moves it wakes the voice.
        if (voice->isQuiet())
            continue;
        // Its segment's steps were taken where it was mixed.
        if (voice->cutoffsAhead)
        {
            allSettled = allSettled && voice->cutoffsSettled;
            continue;
        }
        stepVoiceCutoffs(*voice, parameterHz, rate);
        allSettled = allSettled && voice->cutoffsSettled;
    }
    cutoffsSettled = allSettled;
    settledCutoffHz[0] = parameterHz[0];
    settledCutoffHz[1] = parameterHz[1];
}

void Instrument::setOperatorPan(int op, float pan)
{
    // The mix reads the voices' pan targets and their rest marks under the engine lock.
    if (op >= 0 && op < Synth::numOperators && std::isfinite(pan))
        changeSetting({QueuedSetting::operatorPan, op, 0, pan});
}

void Instrument::applyOperatorPan(int op, float pan)
{
    operatorPans[op] = pan;
    forEachSynth([&](Synth& s) { s.setOperatorPan(op, pan); });
}

void Instrument::setOperatorSolo(int op, bool on)
{
    if (op >= 0 && op < Synth::numOperators)
        changeSetting({QueuedSetting::operatorSolo, op, 0, on ? 1.0f : 0.0f});
}

void Instrument::applyOperatorSolo(int op, bool on)
{
    forEachSynth([&](Synth& s) { s.setSolo(op, on); });
}

void Instrument::setOperatorMix(int op, float value)
{
    if (op < 0 || op >= Synth::numOperators || !std::isfinite(value))
        return;
    operatorMixTargets[op] = value;
    if (value > 0.0f)
    {
        operatorsOn[op] = true;
        forEachSynth([&](Synth& s) { s.on[op] = true; });
    }
}

void Instrument::setEnvelopeStage(int op, int stage, float units)
{
    if (stage < 0 || stage > 4)
        return;
    const float value = parameter_ranges::envelope[stage](units);
    forEachSynth([&](Synth& s) { s.setEnvelopeStage(op, stage, value); });
}

void Instrument::fadeOutAllVoices()
{
    // The editor's PANIC: while blocks run, the next one fades the voices out before its first sample,
    // so the message thread never holds the engine lock a block would wait for.
    changeSetting({QueuedSetting::fadeOutVoices, 0, 0, 0.0f});
}

void Instrument::resetPointLfoPhases()
{
    forEachSynth(
        [](Synth& s)
        {
            for (int k = 0; k < Synth::numOperators; ++k)
                s.getOperator(k)->resetPointLfoPhases();
        });
}

void Instrument::applyDefaultVoiceSettings()
{
    // "Osc1 Mix" 1, the other three 0.
    static constexpr float mixes[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    // "Osc1 AmpEnv Attack" .. "Osc1 AmpEnv Release" defaults, in units.
    static constexpr float envelope[5] = {0.001f, 0.001f, 0.001f, 0.0f, 0.01f};
    for (int k = 0; k < Synth::numOperators; ++k)
    {
        setOperatorMix(k, mixes[k]);
        for (int stage = 0; stage < 5; ++stage)
            setEnvelopeStage(k, stage, envelope[stage]);
    }
    for (int slot = 0; slot < 2; ++slot)
    {
        filterCutoffUnits[slot] = 18000.0f;
        filterResonance[slot] = minResonance;
    }

    for (int k = 0; k < Synth::numOperators; ++k)
    {
        const auto& d = operatorDefaults[k];
        CurvePointList points{{0.0f, 0.0f}};
        for (int i = 0; i < 4; ++i)
            points.push_back({d.x[i], d.y[i]});
        points.push_back({1.0f, 0.0f});
        forEachSynth(
            [&](Synth& s)
            {
                CtrlPtWavetable& op = *s.getOperator(k);
                op.setControlPoints(points, true);
                if (s.isTemplate)
                {
                    op.setWaveType(d.waveType);
                    op.setDestWaveType(0);
                }
                else
                {
                    // Voice copies build no table, and their setters would tell the editor while the
                    // plug-in around this engine is still being built.
                    op.waveType = d.waveType;
                    op.destWaveType = 0;
                    op.noise = false;
                }
                op.setWaveTypeMix(0.0f);
                op.setInterpType(1);
                op.setDestInterpType(1);
                op.setInterpTypeMix(0.0f);
                op.setInterpWindow(0);
                op.setInterpCycle(1.0f);
                op.setInterpAmp(0.0f);
                op.setPhaseMapMode(0);
                op.octave = 0;
                op.semitone = 0;
                op.cents = 0;
                op.continuous = 0.0f;
                op.harmonic = 1.0f;
                op.setRandomPhase(false);
            });
    }
}
