#include "engine/Instrument.h"

#include "engine/BlockMidiCursor.h"
#include "engine/PitchTables.h"
#include "engine/dsp/DspAvx2.h"
#include "engine/dsp/NoiseDraw.h"
#include "engine/filter/SvfRuns.h"
#include "engine/voice/VelocityCurves.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <thread>
#include <xmmintrin.h>

namespace
{
// The instrument whose block the calling thread renders: its own setters apply at once.
thread_local const Instrument* renderingInstrument = nullptr;

int64_t steadyMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Parameter indices the sample-rate set-up and the tempo update re-apply.
constexpr int filter1Cutoff = 284, filter1Resonance = 285, filter2Cutoff = 287, filter2Resonance = 288;
constexpr int delayLeftSync = 320, delayRightSync = 321;
constexpr int morphSync = 489;
constexpr int operatorStride = 67;

// One voice's filter slot on one engine sample; a slot that holds and takes zeros is not run.
[[gnu::always_inline]] inline void filterPair(Voice& voice, int slot, float inL, float inR, float& outL,
                                              float& outR)
{
    const bool silent = inL == 0.0f && inR == 0.0f;
    if (silent && voice.slotHoldsZeros[slot])
    {
        outL = outR = 0.0f;
        return;
    }
    VxFilter& fL = *voice.getFilter(slot, 0);
    VxFilter& fR = *voice.getFilter(slot, 1);
    outL = voice_filter::process(fL, inL);
    outR = voice_filter::process(fR, inR);
    voice.slotHoldsZeros[slot] = silent && outL == 0.0f && outR == 0.0f && fL.holdsZeros() && fR.holdsZeros();
}

// Sample j of a voice's segment through both filter slots, in the per-sample mix's order: the slots'
// update, then the sample.
[[gnu::always_inline]] inline void filterSampleOfSegment(Voice& voice, int j, bool series)
{
    const auto& in = voice.filterIn;
    auto& out = voice.filterOut;
    voice.tickSlots();
    float f1L, f1R, f2L, f2R;
    filterPair(voice, 0, in[0][0][j], in[0][1][j], f1L, f1R);
    if (series)
        filterPair(voice, 1, f1L + in[1][0][j], f1R + in[1][1][j], f2L, f2R);
    else
        filterPair(voice, 1, in[1][0][j], in[1][1][j], f2L, f2R);
    out[0][0][j] = f1L;
    out[0][1][j] = f1R;
    out[1][0][j] = f2L;
    out[1][1][j] = f2R;
}

// What every voice's share of the mix follows during one engine sample.
struct VoiceMix
{
    const int* routes;
    const float* gains;
    bool series;
};

// One voice's operators on one engine sample, routed: the terms they add straight to each side (returns
// how many) and the inputs of the two filter slots.
[[gnu::always_inline]] inline int routeVoiceSample(const VoiceMix& mix, const float* outputs,
                                                   float velocityGain, const float* panL, const float* panR,
                                                   float* termsL, float* termsR, float& in1L, float& in1R,
                                                   float& in2L, float& in2R)
{
    // Summed in locals and stored once: the compiler cannot keep sums in memory that may alias the terms.
    float sum1L = 0.0f, sum1R = 0.0f, sum2L = 0.0f, sum2R = 0.0f;
    int terms = 0;
    for (int k = 0; k < 4; ++k)
    {
        const float x = outputs[k] * velocityGain * mix.gains[k];
        switch (mix.routes[k])
        {
        case 0:
            sum1L += panL[k] * x;
            sum1R += panR[k] * x;
            break;
        case 2:
            sum2L += panL[k] * x;
            sum2R += panR[k] * x;
            break;
        default:
            termsL[terms] = panL[k] * x;
            termsR[terms] = panR[k] * x;
            ++terms;
            break;
        }
    }
    in1L = sum1L;
    in1R = sum1R;
    in2L = sum2L;
    in2R = sum2R;
    return terms;
}

// One voice's share of one engine sample of the mix: the terms it adds to each side, in the order they
// are added (operators routed straight out, then the filters); returns how many.
[[gnu::always_inline]] inline int mixVoiceSample(Voice& voice, const VoiceMix& mix, const float* outputs,
                                                 float velocityGain, const float* panL, const float* panR,
                                                 float* termsL, float* termsR)
{
    float in1L, in1R, in2L, in2R;
    const int terms =
        routeVoiceSample(mix, outputs, velocityGain, panL, panR, termsL, termsR, in1L, in1R, in2L, in2R);
    float f1L, f1R, f2L, f2R;
    filterPair(voice, 0, in1L, in1R, f1L, f1R);
    if (!mix.series)
    {
        filterPair(voice, 1, in2L, in2R, f2L, f2R);
        termsL[terms] = f1L + f2L;
        termsR[terms] = f1R + f2R;
    }
    else
    {
        filterPair(voice, 1, f1L + in2L, f1R + in2R, f2L, f2R);
        termsL[terms] = f2L;
        termsR[terms] = f2R;
    }
    return terms + 1;
}
} // namespace

const float* Instrument::linearVelocityCurve()
{
    return VelocityCurves::table(VelocityCurves::linear);
}

Instrument::Instrument(PluginApp* a)
    : app(a), voicePool(this), modulatorBank(this), noteTracker(this), templateSynth(this, true),
      snapshot(this), velocityCurve(linearVelocityCurve())
{
    masterGain.state = 0.0f;
    masterGain.b0 = 1.0f - 0.99988f;
    masterGain.a1 = -0.99988f;
    masterGain.target = 1.0f;

    for (auto& c : controllerMap)
        c = -1;
    controllerMap[64] = 420; // sustain pedal
    for (auto& n : keySwitchNotes)
        n = -1;

    pitch_tables::centsTable(); // filled by the first engine

    voiceSynths.ensureStorageAllocated(numVoiceSynths);
    for (int k = 0; k < numVoiceSynths; ++k)
        voiceSynths.add(new Synth(this, false));
    voicePool.bindSynths(voiceSynths.begin(), voiceSynths.size());

    for (int k = 0; k < 4; ++k)
        sequencers.add(new DvSequencer(this));
    // Every mod sequencer steps through a row of the first note sequencer's grid.
    for (int k = 0; k < 8; ++k)
    {
        modSequencers.add(new DvModSequencer(this, &sequencers[0]->getMap()));
        modSequencers[k]->setPattern(k);
    }

    for (int id = 0; id < modulation_destinations::numDestinations; ++id)
        if (auto* slot = getGlobalSlot(id))
        {
            slot->destinationId = id;
            slot->owner = this;
        }
    songPosition = 0.0;

    applyDefaultVoiceSettings();
}

Instrument::~Instrument()
{
    modSequencers.clear();
    sequencers.clear();
    voiceSynths.clear();
}

void Instrument::wakeAllVoices()
{
    for (int v = 0; v < voicePool.getSlotCount(); ++v)
        voicePool.getSlot(v)->wake();
}

MacroControl* Instrument::getGlobalSlot(int id)
{
    const int i = modulation_destinations::globalSlotIndex(id);
    return i >= 0 ? &globalSlots[i] : nullptr;
}

void Instrument::reapply(std::initializer_list<int> indices)
{
    for (int p : indices)
        app->reapplyParameter(p);
}

void Instrument::prepare()
{
    // The steps owed fell at the old rates.
    takeOwedTableSteps();
    ++voiceFilterSettings;
    if (!app->ready)
        return;

    const double sr = app->sampleRate;
    const auto tenMs = (int32_t)std::floor(sr * 0.01);

    wakeAllVoices();
    for (int v = 0; v < voicePool.getSlotCount(); ++v)
        for (int f = 0; f < 4; ++f)
            voicePool.getSlot(v)->getFilter(f / 2, f % 2)->prepare(sr);
    reapply({filter1Cutoff, filter1Resonance, filter2Cutoff, filter2Resonance});

    prepareEffects(sr);

    controlPeriod = juce::jmax(1, (int)(sr * 10.0 / 1000.0));

    reapply({496, 497});

    for (int k = 0; k < 4; ++k)
    {
        operatorGains[k].setTarget(operatorMixTargets[k]);
        operatorGains[k].setLength(tenMs);
        const int base = operatorStride * k;
        reapply({52 + base, 53 + base, 54 + base, 56 + base});
    }

    tempoChanged();
}

void Instrument::tempoChanged()
{
    for (int m = 0; m < 8; ++m)
        app->reapplyParameter(329 + 10 * m);
    for (int k = 0; k < 4; ++k)
        for (int j = 17; j <= 24; ++j)
            app->reapplyParameter(j + operatorStride * k);
    for (int k = 0; k < 4; ++k)
    {
        app->reapplyParameter(429 + 7 * k);
        // Every sequencer exists for the engine's life: the unchecked access leaves g++ no null
        // pointer to warn about.
        sequencers.getUnchecked(k)->increment = app->beatsPerSample;
        sequencers.getUnchecked(k)->updateRateLabels(app->timeSigDenominator);
    }
    for (int k = 0; k < 8; ++k)
    {
        app->reapplyParameter(455 + 4 * k);
        modSequencers.getUnchecked(k)->increment = app->beatsPerSample;
    }
    snapshot.increment = app->beatsPerSample;
    reapply({morphSync, delayLeftSync, delayRightSync});
}

void Instrument::setSettingsQueued(bool queued)
{
    settingsQueued.store(queued);
}

void Instrument::flushQueuedSettings()
{
    const juce::ScopedLock sl(engineLock);
    applyQueuedSettings();
}

bool Instrument::queuesSettings() const
{
    // Blocks that stop without a word (a host that just stops calling) leave nothing queued for long.
    if (!settingsQueued.load(std::memory_order_relaxed) || renderingInstrument == this)
        return false;
    const int64_t last = lastBlockMs.load(std::memory_order_relaxed);
    return last != 0 && steadyMilliseconds() - last < (int64_t)blocksStopAfterMs;
}

bool Instrument::queueSetting(const QueuedSetting& setting)
{
    if (!queuedSettings.push(setting))
        return false;
    // Pairs with setSettingsQueued(false) and the flush after it: either that flush applies this
    // setting, or this thread sees the switch and applies it.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (!settingsQueued.load())
        flushQueuedSettings();
    return true;
}

void Instrument::changeSetting(const QueuedSetting& setting)
{
    if (queuesSettings() && queueSetting(setting))
        return;
    const juce::ScopedLock sl(engineLock);
    // What was queued before this call comes first; on the thread that renders (MIDI inside a block) the
    // queue waits for the next block, as a host's call waited for the block's end, and is never drained
    // under the locks the MIDI handling holds.
    catchUpQueuedSettings();
    applySetting(setting);
    routingMayHaveChanged();
}

void Instrument::catchUpQueuedSettings()
{
    if (renderingInstrument != this)
        applyQueuedSettings();
}

void Instrument::catchUpSlotMoves()
{
    if (queuedSlotMoves.load() > 0)
        catchUpQueuedSettings();
}

void Instrument::waitForQueuedSettings(const QueueMark& mark)
{
    // Only a waiting slot move makes a reader apply the queue.
    if (!mark.slotMoves)
        return;
    const int64_t start = steadyMilliseconds();
    while (!queueAppliedUpTo(mark.position))
    {
        if (!queuesSettings() || renderThread.load(std::memory_order_relaxed) == std::this_thread::get_id() ||
            steadyMilliseconds() - start >= (int64_t)queuedSettingsWaitMs)
            return;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

void Instrument::catchUpSlotMovesBefore(const QueueMark& mark)
{
    // Slot moves asked for after the mark came after the reader began: they may wait for the next block.
    if (mark.slotMoves && queuedSlotMoves.load() > 0 && !queueAppliedUpTo(mark.position))
        catchUpQueuedSettings();
}

bool Instrument::queueAssignment(int sourceIndex, int id, bool enable, float depth, bool followKeySwitch,
                                 int sequencerIndex)
{
    QueuedSetting s{QueuedSetting::modulationAssignment, id, sourceIndex, depth};
    s.c = sequencerIndex;
    s.d = (enable ? 1 : 0) | (followKeySwitch ? 2 : 0);
    return madeByNextBlock(s);
}

bool Instrument::madeByNextBlock(const QueuedSetting& s)
{
    // A thread that renders the blocks would wait for itself.
    if (!queuesSettings() || renderThread.load(std::memory_order_relaxed) == std::this_thread::get_id())
        return false;
    // An assignment counts as a slot move: a state save waits for the block that takes it, as for a key
    // switch.
    if (s.kind == QueuedSetting::modulationAssignment)
    {
        ++queuedSlotMoves;
        ++slotMovesAsked;
    }
    size_t position = 0;
    if (!queuedSettings.push(s, &position))
    {
        // A full queue: applied after it under the engine lock, as any setter then is.
        const juce::ScopedLock sl(engineLock);
        catchUpQueuedSettings();
        applySetting(s);
        routingMayHaveChanged();
        return true;
    }
    // Pairs with setSettingsQueued(false) and the flush after it, as queueSetting does.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (!settingsQueued.load())
        flushQueuedSettings();
    // The caller reads back what it set: it waits, with no lock held, for the block that applies it, in
    // its place after every setting queued before it. Blocks that stop or stall leave it to this thread.
    const int64_t start = steadyMilliseconds();
    while ((std::ptrdiff_t)(queueSettled.load(std::memory_order_acquire) - position) <= 0)
    {
        if (!queuesSettings() || steadyMilliseconds() - start >= (int64_t)queuedSettingsWaitMs)
        {
            flushQueuedSettings();
            // Another thread's push before this one may not have finished yet.
            std::this_thread::yield();
        }
        else
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

void Instrument::makeSetting(const QueuedSetting& setting)
{
    if (madeByNextBlock(setting))
        return;
    const juce::ScopedLock sl(engineLock);
    catchUpQueuedSettings();
    applySetting(setting);
    routingMayHaveChanged();
}

void Instrument::resetSnapshots()
{
    makeSetting({QueuedSetting::snapshotReset});
}

void Instrument::clearMorphAndFmInputs()
{
    makeSetting({QueuedSetting::morphAndFmClear});
}

void Instrument::selectKeySwitchModulator(int m)
{
    if (m < 0 || m >= ModulatorBank::numModulators)
        return;
    ++queuedSlotMoves;
    ++slotMovesAsked;
    changeSetting({QueuedSetting::keySwitchModulator, m, 0, 0.0f});
}

void Instrument::setModulatorDynamic(int m, bool on)
{
    if (m < 0 || m >= ModulatorBank::numModulators)
        return;
    ++queuedSlotMoves;
    ++slotMovesAsked;
    changeSetting({QueuedSetting::modulatorDynamic, m, on ? 1 : 0, 0.0f});
}

void Instrument::applyQueuedSettings()
{
    // A setting that re-applies other parameters (a filter type its cutoff) reaches here again.
    if (applyingQueue)
        return;
    const juce::ScopedValueSetter<bool> applying(applyingQueue, true);
    QueuedSetting setting;
    while (queuedSettings.pop(setting))
    {
        applySetting(setting);
        queueSettled.store(queuedSettings.poppedSoFar(), std::memory_order_release);
        // A voice set swapped in, say: the block publishes what its voices hold.
        routingChanged = true;
    }
    installPendingCurves();
    if (routingChanged)
        routingMayHaveChanged();
}

void Instrument::routingMayHaveChanged()
{
    routingChanged = true;
    // A block publishes at its end, with what its MIDI changed; a voice rebuild once it is whole.
    if (renderingInstrument != this && !rebuildingVoices)
        publishRoutingView();
}

void Instrument::publishRoutingView()
{
    routingChanged = false;
    routingDraft.count = 0;
    for (int id = 0; id < modulation_destinations::numDestinations; ++id)
    {
        const MacroControl* slot = getMacroControl(id);
        if (slot != nullptr && slot->enabled)
            routingDraft.add(
                {id, slot->getSourceIndex(), slot->depth, slot->followKeySwitch, slot->sequencerIndex});
    }
    routingView.publish(routingDraft, slotMovesApplied.load());
}

bool Instrument::readRoutingView(const QueueMark& mark, std::vector<RoutingView::Modulation>& out)
{
    // A slot move the blocks took is published at the end of the block that took it: waited for with no
    // lock held, as long as a queued setting is.
    const int64_t start = steadyMilliseconds();
    for (;;)
    {
        if (!queuesSettings() || renderThread.load(std::memory_order_relaxed) == std::this_thread::get_id())
            return false;
        uint64_t applied = 0;
        if (!routingView.read(out, applied))
            return false;
        if ((int64_t)(applied - mark.movesAsked) >= 0)
            return true;
        if (steadyMilliseconds() - start >= (int64_t)queuedSettingsWaitMs)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

void Instrument::installPendingCurves()
{
    // The block never waits for a curve editor's points lock: a curve it finds locked waits for the next.
    const bool tryOnly = renderingInstrument == this;
    for (int m = 0; m <= ModulatorBank::numModulators; ++m)
        modulatorBank.getModulator(m)->installPendingCurve(tryOnly);
    for (auto* s : modSequencers)
        s->installPendingCurve(tryOnly);
}

void Instrument::modulatorCurveStaged()
{
    // Pairs with setSettingsQueued(false) and the flush after it, as a queued setting does.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (queuesSettings())
        return;
    const juce::ScopedLock sl(engineLock);
    installPendingCurves();
}

void Instrument::applySetting(const QueuedSetting& s)
{
    switch (s.kind)
    {
    case QueuedSetting::operatorPan:
        applyOperatorPan(s.a, s.value);
        break;
    case QueuedSetting::operatorSolo:
        applyOperatorSolo(s.a, s.value != 0.0f);
        break;
    case QueuedSetting::phaseMapMode:
        applyPhaseMapMode(s.a, s.b);
        break;
    case QueuedSetting::phaseMapDepth:
        applyPhaseMapDepth(s.a, s.value);
        break;
    case QueuedSetting::filterSeries:
        filterSeries = s.a;
        break;
    case QueuedSetting::filterType:
        applyFilterType(s.a, s.b);
        break;
    case QueuedSetting::filterCutoff:
        applyFilterCutoff(s.a, s.value);
        break;
    case QueuedSetting::filterResonance:
        applyFilterResonance(s.a, s.value);
        break;
    case QueuedSetting::velocityCurve:
        applyVelocityCurve(s.a);
        break;
    case QueuedSetting::eqBand:
        applyEqBand(s.a, s.b, s.value);
        break;
    case QueuedSetting::effectParameter:
        applyEffectParameter(s.value, s.a);
        break;
    case QueuedSetting::sequencerEnabled:
        applySequencerEnabled(s.a != 0);
        break;
    case QueuedSetting::sequencerHold:
        applySequencerHold(s.a != 0);
        break;
    case QueuedSetting::selectSequencer:
        applySelectSequencer(s.a, s.b != 0);
        break;
    case QueuedSetting::keySwitchModulator:
        modulatorBank.applyKeySwitchModulator(s.a);
        --queuedSlotMoves;
        ++slotMovesApplied;
        routingChanged = true;
        break;
    case QueuedSetting::modulatorDynamic:
        modulatorBank.applyModulatorDynamic(s.a, s.b != 0);
        --queuedSlotMoves;
        ++slotMovesApplied;
        routingChanged = true;
        break;
    case QueuedSetting::morphMotionTime:
        snapshot.setMotionTime(s.value);
        break;
    case QueuedSetting::morphMotionSwitch:
        if (s.a == 0)
            snapshot.applyMotionEnabled(s.b != 0);
        else
            snapshot.applyHold(s.b != 0);
        --queuedMotionSwitches;
        break;
    case QueuedSetting::oversampling:
        applyOversampling(s.a);
        break;
    case QueuedSetting::velocityModReverse:
        applyVelocityModReverse(s.a != 0);
        break;
    case QueuedSetting::voiceSetSwap:
    case QueuedSetting::voiceSetRebuild:
        applyVoiceSet(s);
        break;
    case QueuedSetting::fadeOutVoices:
        voicePool.fadeOutAll();
        break;
    case QueuedSetting::modulationAssignment:
        applyAssignment(s.b, s.a, (s.d & 1) != 0, s.value, (s.d & 2) != 0, s.c);
        --queuedSlotMoves;
        ++slotMovesApplied;
        routingChanged = true;
        break;
    case QueuedSetting::snapshotReset:
        snapshot.clearMorphParameters();
        snapshot.clearMotionPoints();
        snapshot.setHaveStoredSnapshots(false);
        snapshot.captureMorphableParameters();
        break;
    case QueuedSetting::morphAndFmClear:
        snapshot.clearForStateLoad();
        clearFmInputs();
        break;
    default:
        break;
    }
}

void Instrument::render(float* const* channels, int numChannels, juce::MidiBuffer& midi, int numSamples)
{
    const juce::ScopedLock sl(engineLock);
    lastBlockMs.store(steadyMilliseconds(), std::memory_order_relaxed);
    renderThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
    const juce::ScopedValueSetter<const Instrument*> rendering(renderingInstrument, this);
    if (tableStepsWanted)
    {
        tableStepsWanted = false;
        replayTableSteps();
    }
    applyQueuedSettings();
    // Idle voices' filters decay towards zero; denormal states would cost far more than the sound.
    const juce::ScopedNoDenormals noDenormals;

    // Voices a setter woke (or a new engine's, awake from the start) leave the mix at once where their
    // filters hold zeros, instead of after a segment's samples of mixing exact zeros.
    if (owesSilentSteps)
        for (uint32_t awake = voicePool.getAwakeSlots(); awake != 0; awake &= awake - 1)
            if (Voice* voice = voicePool.getSlot(std::countr_zero(awake)); !voice->active)
                voice->restIfSilent(true);

    BlockMidiCursor events(midi);
    const double beatsPerSample = app->beatsPerSample;
    const bool stereo = numChannels > 1;
    // The decimators follow the host rate and the oversampling factor; a MIDI event may change the factor.
    designDecimators();
    // Voices render a segment of samples ahead of the mix, up to the next sample where anything that
    // changes what they play may happen: a MIDI event, a sequencer or motion step, a modulation update, a
    // table step while the template's tables move, an operator switched off by its gain, a release ending.
    int segmentStart = 0, segmentEnd = 0;
    // Kept here and handed to the shared value where a segment starts (where events may read it).
    double position = songPosition;
    bool modSequencersRun = false;

    // Set where a segment starts: every voice that sounds was mixed ahead, so up to the segment's last sample
    // the mix only takes their sums.
    bool interiorMixedAhead = false;

    // The clocks every sample steps after the sequencer, in this order; the modulation sequencers only while
    // one runs. Curves are built off the audio thread and put in place whole, so none waits here.
    const auto tickClocks = [&]
    {
        if (modSequencersRun)
            for (auto* m : modSequencers)
                if (m->isRunning())
                    m->tick();
        if (snapshot.isMotionEnabled())
            snapshot.tick();
        modulatorBank.stepKeySwitchCrossfade();
        if (++modulationCounter >= controlPeriod)
        {
            for (auto* slot : globalUpdateList)
                slot->update();
            modulationCounter = 0;
        }
    };

    for (int s = 0; s < numSamples; ++s)
    {
        const bool segmentStarts = s >= segmentEnd;
        if (!segmentStarts && interiorMixedAhead && s + 1 < segmentEnd)
        {
            // The samples between the segment's first and last, with what the per-sample loop below does on
            // them, in its order: no voice renders or finishes with the mix (takeSegmentOutputs and the voice
            // loop have nothing to do), and the cutoff step after each sample finds what the first sample's
            // left (the voices mixed ahead took their steps already, the others are settled or quiet).
            const int last = segmentEnd - 1;
            float* right = stereo ? channels[1] + segmentStart : monoRight;
            for (; s < last; ++s)
            {
                position += beatsPerSample;
                if (sequencerOn && sequencers[activeSequencer]->isRunning())
                    sequencers[activeSequencer]->advanceQuietly();
                tickClocks();
                for (int k = 0; k < 4; ++k)
                    if (operatorGains[k].next() <= 0.0f && !segmentGainModulated[k])
                        operatorsOn[k] = false;
                ++mixClock;
                channels[0][s] = aheadSumLeft[s - segmentStart];
                right[s - segmentStart] = aheadSumRight[s - segmentStart];
                if (++controlCounter >= controlPeriod)
                {
                    templateSynth.controlPeriodMaintenance();
                    controlCounter = 0;
                }
                if (++tableCounter >= 10)
                {
                    if (!tablesStepAhead)
                        templateSynth.tableStep();
                    tableCounter = 0;
                }
            }
        }
        if (segmentStarts)
        {
            songPosition = position;
            bool handled = false;
            events.handleEventsAt(s,
                                  [this, &handled](const juce::MidiMessage& m)
                                  {
                                      noteTracker.handleMidiMessage(m, false);
                                      handled = true;
                                  });
            if (handled)
                designDecimators();
            position = songPosition;
        }
        position += beatsPerSample;

        if (sequencerOn && sequencers[activeSequencer]->isRunning())
        {
            // Inside a segment nothing is due: the sequencer's notes wait for the segment's end.
            if (segmentStarts)
            {
                songPosition = position;
                sequencers[activeSequencer]->tick();
            }
            else
                sequencers[activeSequencer]->advanceQuietly();
        }
        // A stopped clock's tick does nothing: not called, it costs no virtual call. Clocks start and stop
        // only where segments start.
        if (segmentStarts)
        {
            modSequencersRun = false;
            for (auto* m : modSequencers)
                modSequencersRun = modSequencersRun || m->isRunning();
        }
        tickClocks();

        if (segmentStarts)
        {
            segmentStart = s;
            if (idleSegments && voicesRest())
            {
                // Nothing plays: the segment's upkeep in one go, and zeros for the effects.
                interiorMixedAhead = false;
                segmentEnd =
                    s + renderIdleSegment(channels, stereo, s, numSamples, events.nextPositionAfter(s),
                                          beatsPerSample, position, modSequencersRun);
                s = segmentEnd - 1;
                continue;
            }
            segmentEnd = s + startSegment(s, numSamples, events.nextPositionAfter(s));
            interiorMixedAhead = numMixedAhead == voicePool.getActiveVoices().size() &&
                                 (voicePool.getAwakeSlots() & ~aheadSumMask) == 0;
        }
        const int offset = s - segmentStart;
        const bool segmentEnds = s + 1 == segmentEnd;
        takeSegmentOutputs(offset, segmentEnds);

        float g[4];
        bool anySwitchOff = false;
        for (int k = 0; k < 4; ++k)
        {
            // Only the render steps the ramp; a new mix from a setter becomes its target here.
            if (segmentStarts && segmentMix[k] != operatorGains[k].target)
            {
                operatorGains[k].setTarget(segmentMix[k]);
                // The setter switched the operator on too, but a voice mix running at that moment may
                // have switched it off again from the old gain.
                if (segmentMix[k] > 0.0f)
                {
                    operatorsOn[k] = true;
                    forEachSynth([k](Synth& synth) { synth.on[k] = true; });
                }
            }
            g[k] = operatorGains[k].next();
        }

        // The same for every voice: operator k's gain rests at 0 unmodulated, so it stops rendering.
        bool switchOff[4];
        for (int k = 0; k < 4; ++k)
        {
            switchOff[k] = g[k] <= 0.0f && !segmentGainModulated[k];
            if (switchOff[k])
                operatorsOn[k] = false;
            anySwitchOff = anySwitchOff || switchOff[k];
        }

        // The voices mixed ahead at the front of the slot order come summed; the rest in slot order, as
        // the sums were always made (quiet voices would add exact zeros).
        float mixL = aheadSumLeft[offset], mixR = aheadSumRight[offset];
        const VoiceMix voiceMix{segmentRoutes, g, segmentSeries};
        const uint32_t awakeAtMix = voicePool.getAwakeSlots();
        for (uint32_t awake = awakeAtMix & ~aheadSumMask; awake != 0;)
        {
            // A run of voices mixed ahead adds its terms in a loop without calls, so the sums stay in
            // registers.
            {
                float runL = mixL, runR = mixR;
                for (; awake != 0; awake &= awake - 1)
                {
                    const Voice& ahead = *voicePool.getSlot(std::countr_zero(awake));
                    if (!ahead.mixedAhead)
                        break;
                    for (int t = 0; t < ahead.mixTerms; ++t)
                    {
                        runL += ahead.mixLeft[t][offset];
                        runR += ahead.mixRight[t][offset];
                    }
                }
                mixL = runL;
                mixR = runR;
                if (awake == 0)
                    break;
            }
            Voice& voice = *voicePool.getSlot(std::countr_zero(awake));
            awake &= awake - 1;
            Synth& S = *voice.synth;
            if (!voice.active)
                for (auto& o : S.outputs)
                    o = 0.0f;
            float panL[4], panR[4];
            const bool pansResting = S.pansResting;
            for (int k = 0; k < 4; ++k)
            {
                if (switchOff[k] && S.on[k])
                    S.on[k] = false;
                if (pansResting)
                {
                    // A step would leave them as they are.
                    panL[k] = S.pans[k][0].state;
                    panR[k] = S.pans[k][1].state;
                }
                else
                    S.stepPan(k, panL[k], panR[k]);
            }
            if (!pansResting)
                S.pansResting = S.pansAtRest();

            float termsL[Voice::maxMixTerms], termsR[Voice::maxMixTerms];
            const int terms =
                mixVoiceSample(voice, voiceMix, S.outputs, S.velocityGain, panL, panR, termsL, termsR);
            for (int t = 0; t < terms; ++t)
            {
                mixL += termsL[t];
                mixR += termsR[t];
            }
            if (!voice.active)
                voice.restIfSilent();
        }

        ++mixClock;

        // Voices mixed ahead take an operator's switch-off where it matters: a segment ends there.
        if (segmentEnds && anySwitchOff)
            for (uint32_t awake = awakeAtMix; awake != 0; awake &= awake - 1)
                if (Synth* synth = voicePool.getSlot(std::countr_zero(awake))->synth)
                    for (int k = 0; k < 4; ++k)
                        if (switchOff[k])
                            synth->on[k] = false;

        channels[0][s] = mixL;
        (stereo ? channels[1] + segmentStart : monoRight)[offset] = mixR;

        if (++controlCounter >= controlPeriod)
        {
            templateSynth.controlPeriodMaintenance();
            controlCounter = 0;
        }
        if (++tableCounter >= 10)
        {
            if (!tablesStepAhead || segmentEnds)
                templateSynth.tableStep();
            tableCounter = 0;
        }

        // Voices finish only while they render with the mix.
        if (voicesFinished)
        {
            voicesFinished = false;
            voicePool.removeInactive();
        }
        smoothFilterCutoffs();

        // The effects and the master gain take the segment's mix in one go: nothing the voices do
        // reaches them, and what reaches them (modulation, MIDI) comes where segments start.
        if (segmentEnds)
            finishSegment(channels[0] + segmentStart, stereo ? channels[1] + segmentStart : monoRight,
                          segmentEnd - segmentStart, stereo);
    }
    songPosition = position;

    if (!owesSilentSteps)
    {
        // Quiet voices take the pan steps they skipped in this block now. Voices that went quiet at the
        // same sample owe as many steps, and take them side by side.
        Synth* owing[VoicePool::maxVoices];
        int owingCount = 0;
        for (int v = 0; v < voicePool.getSlotCount() && owingCount < VoicePool::maxVoices; ++v)
            if (Voice* voice = voicePool.getSlot(v);
                voice->isQuiet() && voice->synth != nullptr && voice->synth->owesPanSteps())
                owing[owingCount++] = voice->synth;
        while (owingCount > 0)
        {
            const int64_t owed = owing[0]->panStepsOwed();
            Synth* same[VoicePool::maxVoices];
            int sameCount = 0, others = 0;
            for (int i = 0; i < owingCount; ++i)
                (owing[i]->panStepsOwed() == owed ? same[sameCount++] : owing[others++]) = owing[i];
            Synth::payPanDebts(same, sameCount);
            owingCount = others;
        }
    }

    applyCabinets(channels, numChannels, numSamples);

    if (noteTracker.isIdle())
        for (auto* v : voicePool.getActiveVoices())
            if (!v->isReleasing())
                v->release();
    if (routingChanged)
        publishRoutingView();
}

void Instrument::finishSegment(float* left, float* right, int n, bool stereo)
{
    applyEffects(left, right, n, stereo);
    const float volume = masterVolume;
    if (volume != masterGain.target)
    {
        settleMasterGain();
        masterGain.target = volume;
    }
    if (owesSilentSteps && (masterGainStepsOwed > 0 || !masterGain.rests()))
    {
        // Over silence (+0 on both sides) a gain that is not negative changes no bit: its steps can wait
        // for the next sound, which may find them settled long since.
        uint32_t bits = 0;
        for (int i = 0; i < n; ++i)
            bits |= std::bit_cast<uint32_t>(left[i]) | std::bit_cast<uint32_t>(right[i]);
        if (bits == 0 && masterGain.state >= 0.0f && masterGain.target >= 0.0f &&
            std::isfinite(masterGain.state) && std::isfinite(masterGain.target))
        {
            masterGainStepsOwed += n;
            return;
        }
        settleMasterGain();
    }
    if (masterGain.rests())
    {
        // Every step would give the same gain: no chain of steps to wait on.
        const float m = masterGain.state;
        for (int i = 0; i < n; ++i)
        {
            left[i] *= m;
            right[i] *= m;
        }
    }
    else
        for (int i = 0; i < n; ++i)
        {
            const float m = masterGain.step();
            left[i] *= m;
            right[i] *= m;
        }
}

void Instrument::settleMasterGain()
{
    // Once a step changes nothing, none after it would while the target holds: the work is bounded by the
    // glide, however long the silence lasted.
    for (int64_t left = masterGainStepsOwed; left > 0 && !masterGain.rests();)
    {
        const int64_t n = std::min<int64_t>(left, 64);
        for (int64_t i = 0; i < n; ++i)
            masterGain.step();
        left -= n;
    }
    masterGainStepsOwed = 0;
}

// ---- segments where no voice plays ----

bool Instrument::voicesRest() const
{
    return voicePool.getActiveVoices().isEmpty() && voicePool.getAwakeSlots() == 0;
}

int Instrument::renderIdleSegment(float* const* channels, bool stereo, int sample, int numSamples,
                                  int nextEvent, double beatsPerSample, double& position,
                                  bool modSequencersRun)
{
    // Up to the next MIDI event, modulation update, sequencer or motion step: what may start a voice or
    // change a setting. Steps of the template's tables and its control-period upkeep fall inside; with no
    // voice to read them they run in sample order below. A mono host's right channel has a buffer of a
    // segment's size.
    int length = numSamples - sample;
    if (!stereo)
        length = juce::jmin(length, operator_lanes::maxSegment);
    if (nextEvent != std::numeric_limits<int>::max())
        length = juce::jmin(length, nextEvent - sample);
    length = juce::jmin(length, controlPeriod - modulationCounter);
    DvSequencer& sequencer = getActiveSequencerUnlocked();
    const bool sequencerRuns = sequencerOn && sequencer.isRunning();
    if (sequencerRuns)
        length = juce::jmin(length, 1 + sequencer.quietTicks(length - 1));
    const bool motion = snapshot.isMotionEnabled();
    if (motion)
        length = juce::jmin(length, 1 + snapshot.quietTicks(length - 1));
    length = juce::jmax(1, length);

    // The clocks of the segment's later samples (the first one's ran with the render's own).
    for (int j = 1; j < length; ++j)
        position += beatsPerSample;
    if (sequencerRuns)
        for (int j = 1; j < length; ++j)
            sequencer.advanceQuietly();
    if (modSequencersRun)
        for (int j = 1; j < length; ++j)
            for (auto* m : modSequencers)
                if (m->isRunning())
                    m->tick();
    if (motion)
        for (int j = 1; j < length; ++j)
            snapshot.tick();
    for (int j = 1; j < length && modulatorBank.isCrossfading(); ++j)
        modulatorBank.stepKeySwitchCrossfade();
    modulationCounter += length - 1;

    // The operator gains step as the mix would step them; one that rests at 0 unmodulated switches its
    // operator off for the voices to take when they wake.
    for (int k = 0; k < 4; ++k)
    {
        LinearRamp& gain = operatorGains[k];
        segmentMix[k] = operatorMixTargets[k];
        if (segmentMix[k] != gain.target)
        {
            gain.setTarget(segmentMix[k]);
            if (segmentMix[k] > 0.0f)
            {
                operatorsOn[k] = true;
                forEachSynth([k](Synth& synth) { synth.on[k] = true; });
            }
        }
        segmentGainModulated[k] = globalSlots[modulation_destinations::globalSlotIndex(128 + k)].enabled;
        bool reachesZero = false;
        const int moving = juce::jmin(length, (int)gain.remaining);
        for (int j = 0; j < moving; ++j)
            reachesZero = gain.next() <= 0.0f || reachesZero;
        reachesZero = reachesZero || (moving < length && gain.target <= 0.0f);
        if (reachesZero && !segmentGainModulated[k])
            operatorsOn[k] = false;
    }

    float* left = channels[0] + sample;
    float* right = stereo ? channels[1] + sample : monoRight;
    std::fill(left, left + length, 0.0f);
    std::fill(right, right + length, 0.0f);
    mixClock += length;

    // The template's upkeep and table steps at the samples they fall on, upkeep first; a table step while
    // nothing is to be built or faded would change nothing. With no voice to read the tables, their steps
    // are owed (counted) instead, unless point LFOs move them every period anyway; an upkeep that would
    // change what they are built from takes the steps owed before it.
    const bool owesTableSteps = owesSilentSteps && !pointLfosRun();
    bool tablesBusy = tableStepsOwed > 0 || templateTablesBusy();
    for (int j = 0; j < length;)
    {
        const int run =
            juce::jmin(length - j, juce::jmax(1, controlPeriod - controlCounter), 10 - tableCounter);
        controlCounter += run;
        tableCounter += run;
        j += run;
        if (controlCounter >= controlPeriod)
        {
            if (tableStepsOwed > 0 && upkeepTouchesTables() && !oweUpkeepRebuilds())
                replayTableSteps();
            templateSynth.controlPeriodMaintenance();
            controlCounter = 0;
            tablesBusy = tableStepsOwed > 0 || templateTablesBusy();
        }
        if (tableCounter >= 10)
        {
            if (tablesBusy && owesTableSteps)
                tableStepsOwed = tableStepsOwed + 1;
            else if (tablesBusy)
            {
                replayTableSteps();
                templateSynth.tableStep();
                tablesBusy = templateTablesBusy();
            }
            tableCounter = 0;
        }
    }

    if (voicesFinished)
    {
        voicesFinished = false;
        voicePool.removeInactive();
    }
    // Every voice is quiet: the first call settles them all and later ones would return at once.
    smoothFilterCutoffs();

    finishSegment(left, right, length, stereo);
    return length;
}

// ---- voices rendered a segment ahead ----

void Instrument::designDecimators()
{
    for (auto* s : voiceSynths)
        s->designForCurrentRate();
}

int Instrument::startSegment(int sample, int numSamples, int nextEvent)
{
    // Voices read the template's tables from here on.
    replayTableSteps();
    // A voice whose release ends during the segment leaves the lanes: the segment ends where it does.
    stopLimit = juce::jmin(numSamples - sample, operator_lanes::maxSegment);
    groupLanes();
    int length = juce::jmin(stopLimit, chooseSegmentLength(sample, numSamples, nextEvent));
    length = renderVoiceSegment(length);
    for (int k = 0; k < 4; ++k)
        segmentRoutes[k] = operatorRoutes[k];
    segmentSeries = filterSeries != 0;
    mixAhead(length);
    return length;
}

int Instrument::chooseSegmentLength(int sample, int numSamples, int nextEvent)
{
    // Up to the next table step, control period, modulation update or MIDI event: the things that change
    // what the operators read.
    int length = juce::jmin(numSamples - sample, operator_lanes::maxSegment);
    // Where every voice renders ahead, the template's table steps run between the lanes' runs. Otherwise a
    // moving table, or a voice that renders with the mix and may ask the template for a new table (a pitch
    // modulation, a stolen voice starting its note), ends the segment at the next table step.
    tablesStepAhead = numScalarVoices == 0;
    if (!tablesStepAhead && (templateTablesBusy() || scalarVoicesTouchTemplate))
        length = juce::jmin(length, 10 - tableCounter);
    length = juce::jmin(length, controlPeriod - controlCounter, controlPeriod - modulationCounter);
    if (nextEvent != std::numeric_limits<int>::max())
        length = juce::jmin(length, nextEvent - sample);
    // Up to the next sequencer or motion step: its ticks run with the mix, after the voices rendered.
    if (sequencerOn && sequencers[activeSequencer]->isRunning())
        length = juce::jmin(length, 1 + sequencers[activeSequencer]->quietTicks(length - 1));
    if (snapshot.isMotionEnabled())
        length = juce::jmin(length, 1 + snapshot.quietTicks(length - 1));
    // A new mix from a setter becomes its gain ramp's target after the voices' first sample, so that sample
    // is a segment of its own.
    for (int k = 0; k < 4; ++k)
    {
        segmentMix[k] = operatorMixTargets[k];
        if (segmentMix[k] != operatorGains[k].target)
            length = 1;
    }
    length = juce::jmax(1, length);

    // The gains of the segment, as the mix will step them; up to the sample where a gain that reached 0
    // switches its operator off in a voice that renders it.
    bool onSomewhere[4] = {};
    for (uint32_t awake = voicePool.getAwakeSlots(); awake != 0; awake &= awake - 1)
    {
        const Synth* synth = voicePool.getSlot(std::countr_zero(awake))->synth;
        for (int k = 0; synth != nullptr && k < 4; ++k)
            onSomewhere[k] = onSomewhere[k] || synth->on[k];
    }
    for (int k = 0; k < 4; ++k)
    {
        LinearRamp gain = operatorGains[k];
        gain.setTarget(segmentMix[k]);
        const bool modulated = globalSlots[modulation_destinations::globalSlotIndex(128 + k)].enabled;
        segmentGainModulated[k] = modulated;
        const bool switchesOff = !modulated && (operatorsOn[k] || onSomewhere[k]);
        if (gain.remaining == 0)
        {
            // A gain at rest: every sample of the segment has its target.
            const float g = gain.target;
            if (g <= 0.0f && switchesOff)
            {
                segmentGains[k][0] = g;
                length = 1;
            }
            else
                std::fill(segmentGains[k], segmentGains[k] + length, g);
            continue;
        }
        for (int j = 0; j < length; ++j)
        {
            const float g = gain.next();
            segmentGains[k][j] = g;
            if (g <= 0.0f && switchesOff)
            {
                length = j + 1;
                break;
            }
        }
    }
    return length;
}

bool Instrument::takeOwedTableSteps()
{
    if (tableStepsOwed == 0)
        return true;
    if (renderingInstrument == this)
    {
        replayTableSteps();
        return true;
    }
    // While blocks run on another thread, the next block takes the steps: replayed here they would hold
    // the engine lock for a table build the audio thread then waits behind.
    if (renderThread.load(std::memory_order_relaxed) != std::this_thread::get_id())
    {
        const int64_t last = lastBlockMs.load(std::memory_order_relaxed);
        if (last != 0 && steadyMilliseconds() - last < (int64_t)blocksStopAfterMs)
        {
            tableStepsWanted = true;
            return false;
        }
    }
    // The render holds the engine lock over every read of the tables: taken, no block reads them meanwhile
    // (one that starts waits for these steps). Never waited for here.
    const juce::ScopedTryLock sl(engineLock);
    if (!sl.isLocked())
    {
        tableStepsWanted = true;
        return false;
    }
    replayTableSteps();
    return true;
}

void Instrument::replayTableSteps()
{
    // Once the tables stop moving, a step changes nothing, and nothing else reached them while steps were
    // owed but the rebuilds the upkeep asked for: the work is bounded by the builds and crossfades, however
    // long the silence lasted.
    const int64_t owed = tableStepsOwed;
    tableStepsOwed = 0;
    int next = 0;
    for (int64_t i = 0;;)
    {
        for (; next < numOwedRebuilds && owedRebuilds[next].step <= i; ++next)
            templateSynth.getOperator(owedRebuilds[next].op)->rebuildRequested = true;
        if (i >= owed)
            break;
        if (templateTablesBusy())
        {
            templateSynth.tableStep();
            ++i;
        }
        else if (next < numOwedRebuilds)
            i = owedRebuilds[next].step;
        else
            break;
    }
    numOwedRebuilds = 0;
}

bool Instrument::upkeepTouchesTables() const
{
    for (int k = 0; k < Synth::numOperators; ++k)
    {
        const CtrlPtWavetable& op = *templateSynth.getOperator(k);
        if (op.settingsChanged || op.mapPointsDirty || op.lfosOn)
            return true;
    }
    return false;
}

bool Instrument::oweUpkeepRebuilds()
{
    int asking = 0;
    for (int k = 0; k < Synth::numOperators; ++k)
    {
        const CtrlPtWavetable& op = *templateSynth.getOperator(k);
        if (op.mapPointsDirty || op.lfosOn)
            return false;
        asking += op.settingsChanged ? 1 : 0;
    }
    if (numOwedRebuilds + asking > maxOwedRebuilds)
        return false;
    // The upkeep's request, at the step it comes before, in the operators' order as the upkeep takes them.
    for (int k = 0; k < Synth::numOperators; ++k)
        if (CtrlPtWavetable& op = *templateSynth.getOperator(k); op.settingsChanged)
        {
            op.settingsChanged = false;
            owedRebuilds[numOwedRebuilds++] = {k, tableStepsOwed};
        }
    return true;
}

bool Instrument::pointLfosRun() const
{
    for (int k = 0; k < Synth::numOperators; ++k)
        if (templateSynth.getOperator(k)->lfosOn)
            return true;
    return false;
}

bool Instrument::templateTablesBusy() const
{
    for (int k = 0; k < Synth::numOperators; ++k)
    {
        const CtrlPtWavetable& op = *templateSynth.getOperator(k);
        if (op.tableDirty || op.lfoTicked || op.rebuildRequested ||
            op.tableCrossfadeCount < CtrlPtWavetable::tableCrossfadeSteps ||
            op.mapCrossfadeCount < CtrlPtWavetable::mapCrossfadeSteps)
            return true;
    }
    return false;
}

void Instrument::groupLanes()
{
    using namespace operator_lanes;
    numLaneGroups = 0;
    numOperatorVoices = 0;
    numScalarVoices = 0;
    scalarVoicesTouchTemplate = false;
    const int factor = juce::jlimit(1, 4, (int)app->oversamplingFactor);
    for (auto* v : voicePool.getActiveVoices())
    {
        Synth& S = *v->synth;
        S.laneGroup = -1;
        S.inOperatorLanes = false;
        OperatorLayout& layout = operatorVoices[numOperatorVoices].layout;
        if (S.operatorLayout(layout))
        {
            // A release that ends in the segment's first sample ends here, with the mix: the segment is
            // that sample alone. One that ends later ends the segment there.
            const int stop = S.samplesBeforeStop(layout, stopLimit, factor);
            if (stop > 0)
            {
                stopLimit = stop;
                S.inOperatorLanes = true;
                operatorVoices[numOperatorVoices++].synth = &S;
                continue;
            }
            stopLimit = 1;
        }
        else
        {
            uint32_t key = 0;
            if (S.laneKey(key))
            {
                int g = 0;
                for (; g < numLaneGroups; ++g)
                    if (lanePrograms[g]->key == key && laneCounts[g] < maxLanes &&
                        S.sharesLanesWith(*laneMembers[g][0]))
                        break;
                if (g == numLaneGroups && numLaneGroups < maxLaneGroups)
                    if (const Program* program = programCache.find(key, lanePrograms, numLaneGroups))
                    {
                        lanePrograms[g] = program;
                        laneCounts[g] = 0;
                        ++numLaneGroups;
                    }
                if (g < numLaneGroups)
                {
                    S.laneGroup = g;
                    S.laneIndex = laneCounts[g];
                    laneMembers[g][laneCounts[g]++] = &S;
                    continue;
                }
            }
        }
        ++numScalarVoices;
        scalarVoicesTouchTemplate = scalarVoicesTouchTemplate || v->pending || S.hasPitchModulation();
    }
}

void Instrument::loadOperatorLanes(int factor)
{
    using namespace operator_lanes;
    OpLaneState& st = *opLanes;
    numLaneLevels = 0;
    const bool wide = laneKernel == renderAvx2;
    // The rendered operators sorted in one pass: by level, mixed ones first (so that the ones that only
    // modulate share vectors of their own), then operator by operator, voices in list order.
    uint8_t sorted[4][2][4][VoicePool::maxVoices];
    int sortedCount[4][2][4] = {};
    bool levelNoise[4] = {};
    for (int i = 0; i < numOperatorVoices; ++i)
    {
        const OperatorLayout& layout = operatorVoices[i].layout;
        for (int k = 0; k < 4; ++k)
            if (layout.rendered[k])
            {
                const int level = layout.level[k] & 3, unmixed = layout.mixed[k] ? 0 : 1;
                sorted[level][unmixed][k][sortedCount[level][unmixed][k]++] = (uint8_t)i;
                levelNoise[level] = levelNoise[level] || layout.noise[k];
            }
    }
    // Each level's lanes that no operator fills: [from, to) twice.
    int padFrom[4][2] = {}, padTo[4][2] = {};
    int lane = 0;
    for (int level = 0; level < 4; ++level)
    {
        int counts[2] = {};
        for (int m = 0; m < 2; ++m)
            for (int k = 0; k < 4; ++k)
                counts[m] += sortedCount[level][m][k];
        const int count = counts[0] + counts[1];
        if (count == 0)
            continue;
        const int width = wide && count > 4 ? 8 : 4;
        auto vectors = [width](int lanes) { return (lanes + width - 1) / width; };
        // A level's vectors start on their own width: wide loads of a level after a narrow one would
        // otherwise read across an alignment boundary.
        const int first = (lane + width - 1) / width * width;
        const int padded = vectors(count) * width;
        // Mixed and unmixed operators in vectors of their own where that takes no more vectors: vectors of
        // unmixed ones skip the decimators, and none decimates only some of its lanes.
        const bool apart =
            counts[0] > 0 && counts[1] > 0 && vectors(counts[0]) + vectors(counts[1]) == vectors(count);
        lane = first;
        padFrom[numLaneLevels][0] = padTo[numLaneLevels][0] = first;
        for (int m = 0; m < 2; ++m)
        {
            for (int k = 0; k < 4; ++k)
                for (int n = 0; n < sortedCount[level][m][k]; ++n)
                    operatorVoices[sorted[level][m][k][n]].synth->operatorLanes[k] = lane++;
            if (m == 0 && apart)
            {
                padFrom[numLaneLevels][0] = lane;
                lane = first + vectors(counts[0]) * width;
                padTo[numLaneLevels][0] = lane;
            }
        }
        padFrom[numLaneLevels][1] = lane;
        padTo[numLaneLevels][1] = first + padded;
        laneLevels[numLaneLevels++] = {first, padded, width, count, levelNoise[level]};
        lane = first + padded;
    }
    for (int i = 0; i < numOperatorVoices; ++i)
    {
        Synth& S = *operatorVoices[i].synth;
        const OperatorLayout& layout = operatorVoices[i].layout;
        for (int k = 0; k < 4; ++k)
        {
            if (layout.rendered[k])
                S.loadOperatorLane(st, S.operatorLanes[k], k, layout, S.operatorLanes);
            const int column = layout.mixed[k] ? S.operatorLanes[k] : zeroLane;
            S.laneOutputs[k] = &st.out[0][column];
            S.laneMixed[k] = layout.mixed[k];
        }
        S.laneStride = maxOpLanes;
    }
    // The lanes that fill a level's vectors copy the lane before them, so they compute ordinary numbers and
    // their vectors stay mixed or unmixed as they were. Where the copied lane reads other lanes, a copy
    // reads the lanes that continue its row (what they hold matters to no one), so the vector reads its
    // modulation in one load.
    int used = 0;
    for (int i = 0; i < numLaneLevels; ++i)
    {
        const LaneLevel& level = laneLevels[i];
        for (int gap = 0; gap < 2; ++gap)
            for (int l = padFrom[i][gap]; l < padTo[i][gap]; ++l)
            {
                const int from = padFrom[i][gap] - 1;
                copyOperatorLane(st, from, l);
                for (int input = 0; input < 4; ++input)
                    if (st.fmEnabled[input][from] != 0 && st.fmSelf[input][from] == 0 &&
                        st.fmSource[input][from] + (l - from) < maxOpLanes)
                        st.fmSource[input][l] = st.fmSource[input][from] + (l - from);
            }
        used = level.first + level.count;
    }
    jassert(used < zeroLane);
    juce::ignoreUnused(used);
    if (numOperatorVoices > 0)
    {
        const ButterworthLowpass& d = operatorVoices[0].synth->getDecimator(0);
        for (int i = 0; i < 5; ++i)
        {
            st.decB[i] = d.b[i];
            st.decA[i] = d.a[i];
        }
        st.level = operatorVoices[0].synth->getOperator(0)->level;
    }
    st.factor = factor;
}

void Instrument::copyOperatorLane(operator_lanes::OpLaneState& st, int from, int to)
{
    auto copy = [from, to](auto& array) { array[to] = array[from]; };
    for (auto* a : {st.phase, st.increment, st.baseIncrement, st.glideRatio, st.glideStep, st.glideTarget,
                    st.lastOutput, st.envValue, st.attackCoefficient, st.decayCoefficient,
                    st.followCoefficient, st.sustainLevel, st.releaseCoefficient, st.releaseStart,
                    st.depthCurrent, st.depthTarget, st.depthStep})
        a[to] = a[from];
    for (auto* a : {st.envStage, st.holdCount, st.holdSamples, st.releaseRuns, st.depthRemaining, st.mapValid,
                    st.audible, st.noise, st.mixed})
        a[to] = a[from];
    for (int i = 0; i < 4; ++i)
    {
        copy(st.fmEnabled[i]);
        copy(st.fmSelf[i]);
        copy(st.fmSource[i]);
        copy(st.fmState[i]);
        copy(st.fmAmount[i]);
        copy(st.fmB0[i]);
        copy(st.fmA1[i]);
        copy(st.decX[i]);
        copy(st.decY[i]);
    }
    // A copy that reads itself reads its own output.
    for (int i = 0; i < 4; ++i)
        if (st.fmSource[i][to] == from)
            st.fmSource[i][to] = to;
    copy(st.table);
    copy(st.map);
}

void Instrument::drawLaneNoise(int first, int count, int rows, bool wide)
{
    using namespace operator_lanes;
    OpLaneState& st = *opLanes;
    // Each noise operator draws its run's values from its own generator, one per step.
    int lanes[maxOpLanes];
    juce::Random* generators[maxOpLanes];
    int numLanes = 0;
    for (int j = 0; j < numOperatorVoices; ++j)
    {
        Synth& S = *operatorVoices[j].synth;
        for (int k = 0; k < 4; ++k)
        {
            const int l = S.operatorLanes[k];
            if (!operatorVoices[j].layout.rendered[k] || !operatorVoices[j].layout.noise[k] || l < first ||
                l >= first + count)
                continue;
            lanes[numLanes] = l;
            generators[numLanes++] = &S.getOperator(k)->noiseGenerator;
        }
    }
    for (int i = 0; i < numLanes;)
    {
        // Four generators in neighbouring lanes (the same operator of four voices) draw side by side.
        if (wide && i + 4 <= numLanes && lanes[i + 3] == lanes[i] + 3 && lanes[i + 1] == lanes[i] + 1 &&
            lanes[i + 2] == lanes[i] + 2)
        {
            int64_t seeds[4];
            for (int g = 0; g < 4; ++g)
                seeds[g] = generators[i + g]->getSeed();
            dsp_avx2::noiseRowsAvx2(seeds, &st.noiseValues[0][lanes[i]], rows, maxOpLanes);
            for (int g = 0; g < 4; ++g)
                generators[i + g]->setSeed(seeds[g]);
            i += 4;
            continue;
        }
        int64_t seed = generators[i]->getSeed();
        for (int row = 0; row < rows; ++row)
            st.noiseValues[row][lanes[i]] = noise_draw::nextFloat(seed) - 0.5f;
        generators[i]->setSeed(seed);
        ++i;
    }
}

void Instrument::renderOperatorLanes(int sample, int samples)
{
    using namespace operator_lanes;
    OpLaneState& st = *opLanes;
    const int factor = st.factor;
    const int runSamples = runSteps / factor;
    const bool wide = laneKernel == renderAvx2;
    for (int r = sample; r < sample + samples; r += runSamples)
    {
        const int n = juce::jmin(runSamples, sample + samples - r);
        for (int i = 0; i < numLaneLevels; ++i)
        {
            const LaneLevel& level = laneLevels[i];
            if (level.noise)
                drawLaneNoise(level.first, level.count, n * factor, wide);
            // A lone operator renders alone rather than as a vector of its copies.
            const bool single = wide && level.used == 1;
            const auto undecimated = [&]
            {
                if (single)
                    renderOpLanesSinglyUndecimatedAvx2(st, level.first, level.used, r, n);
                else
                    (wide ? renderOpLanesNarrowUndecimatedAvx2
                          : renderOpLanesUndecimatedSse2)(st, level.first, level.count, r, n);
            };
            // Two narrow levels side by side (a voice's modulators and its carrier) decimate in one wide
            // vector once both rendered the run.
            if (wide && level.width == 4 && i + 1 < numLaneLevels && level.first % 8 == 0 &&
                laneLevels[i + 1].width == 4 && laneLevels[i + 1].first == level.first + 4)
                undecimated();
            else if (wide && level.width == 4 && i > 0 && level.first % 8 == 4 &&
                     laneLevels[i - 1].width == 4 && laneLevels[i - 1].first == level.first - 4)
            {
                undecimated();
                decimateOpLanesAvx2(st, level.first - 4, 8, r, n);
            }
            else if (single)
                renderOpLanesSinglyAvx2(st, level.first, level.used, r, n);
            else
                (level.width == 8 ? renderOpLanesAvx2
                 : wide           ? renderOpLanesNarrowAvx2
                                  : renderOpLanesSse2)(st, level.first, level.count, r, n);
        }
    }
}

namespace
{
// Table steps of the template that change nothing the voices read (the operators in read), as far as the
// template knows now.
int quietTemplateSteps(const Synth& templateSynth, const bool* read)
{
    int quiet = CtrlPtWavetable::quietForever;
    for (int k = 0; k < Synth::numOperators; ++k)
        if (read[k])
            quiet = juce::jmin(quiet, templateSynth.getOperator(k)->quietTableSteps(false));
    return quiet;
}
} // namespace

int Instrument::renderVoiceSegment(int length)
{
    using namespace operator_lanes;
    const int factor = juce::jlimit(1, 4, (int)app->oversamplingFactor);
    // Read once: no MIDI event falls inside a segment.
    float bend[maxSegment], concert[maxSegment];
    for (int j = 0; j < length; ++j)
    {
        bend[j] = pitchBendRatio;
        concert[j] = concertPitchRatio;
    }

    const int width = widthOf(laneKernel);
    for (int g = 0; g < numLaneGroups; ++g)
    {
        State& st = laneStates[g];
        for (int l = 0; l < laneCounts[g]; ++l)
        {
            Synth& S = *laneMembers[g][l];
            S.loadLane(st, l);
            for (int k = 0; k < 4; ++k)
            {
                S.laneOutputs[k] = &st.out[k][0][l];
                S.laneMixed[k] = lanePrograms[g]->mixed[k];
            }
            S.laneStride = maxLanes;
        }
        // Unused lanes of the last vector copy lane 0, so they compute ordinary numbers.
        st.lanes = (laneCounts[g] + width - 1) / width * width;
        for (int l = laneCounts[g]; l < st.lanes; ++l)
            laneMembers[g][0]->loadLane(st, l);
        st.factor = factor;
    }
    loadOperatorLanes(factor);
    opLanes->pitchBend = bend[0];
    opLanes->concertPitch = concert[0];

    // The template operators whose tables and maps the lanes read: a table no voice renders may change
    // while they run.
    bool tablesRead[4] = {};
    for (int g = 0; g < numLaneGroups; ++g)
        for (int n = 0; n < lanePrograms[g]->count; ++n)
            if (lanePrograms[g]->code[n].type == Instruction::render)
                tablesRead[lanePrograms[g]->code[n].op & 3] = true;
    for (int i = 0; i < numOperatorVoices; ++i)
        for (int k = 0; k < 4; ++k)
            tablesRead[k] = tablesRead[k] || operatorVoices[i].layout.rendered[k];

    // Offset of the segment's first table step (the template's tables may change there).
    const int firstTableStep = 9 - tableCounter;
    int nextTableStep = firstTableStep;
    for (int j = 0; j < length;)
    {
        // Sample j's pitch modulation, voice by voice in list order.
        bool pitchChanged = false;
        for (int g = 0; g < numLaneGroups; ++g)
            for (int l = 0; l < laneCounts[g]; ++l)
            {
                Synth& S = *laneMembers[g][l];
                if (++S.controlCount >= controlPeriod)
                {
                    S.updateOperatorMacroControls();
                    S.controlCount = 0;
                    pitchChanged = true;
                    S.reloadLanePitch(laneStates[g], l);
                }
            }
        for (int i = 0; i < numOperatorVoices; ++i)
        {
            Synth& S = *operatorVoices[i].synth;
            if (++S.controlCount >= controlPeriod)
            {
                S.updateOperatorMacroControls();
                S.controlCount = 0;
                pitchChanged = true;
                for (int k = 0; k < 4; ++k)
                    if (operatorVoices[i].layout.rendered[k])
                        S.reloadOperatorLanePitch(*opLanes, S.operatorLanes[k], k);
            }
        }
        // A new pitch may ask the template for a table band limited for it: the segment ends at the next
        // table step, where the table may start to change.
        if (pitchChanged && !tablesStepAhead && templateTablesBusy())
        {
            const int step =
                j <= firstTableStep ? firstTableStep : firstTableStep + (j - firstTableStep + 9) / 10 * 10;
            length = juce::jmin(length, step + 1);
        }
        int next = length;
        for (int g = 0; g < numLaneGroups; ++g)
            for (int l = 0; l < laneCounts[g]; ++l)
                next = juce::jmin(next, j + controlPeriod - laneMembers[g][l]->controlCount);
        for (int i = 0; i < numOperatorVoices; ++i)
            next = juce::jmin(next, j + controlPeriod - operatorVoices[i].synth->controlCount);
        // Up to a table step run here (the segment's last sample takes its own with the mix, after the
        // control period's upkeep).
        bool stepsTables = tablesStepAhead && nextTableStep < length - 1 && nextTableStep < next;
        opLanes->numVersions = 0;
        if (stepsTables)
        {
            // A table step while nothing builds or fades changes nothing, and only a pitch change (at the
            // top of this loop) can start a build: the lanes run on past the steps before next.
            if (!templateTablesBusy())
            {
                stepsTables = false;
                while (nextTableStep < next)
                    nextTableStep += 10;
            }
            // Operator lanes read each step's tables from versions the steps taken now leave them, so their
            // run goes on over the steps (lane groups read the live tables alone).
            else if (numLaneGroups == 0)
                stepsTables = stepTablesAhead(nextTableStep, next, length, tablesRead);
            else
            {
                // Steps that change nothing the lanes read (a crossfade that changes no entry, a table no
                // voice renders) run after the lanes' run; it ends at the first step that may.
                const int quiet = quietTemplateSteps(templateSynth, tablesRead);
                if (quiet != CtrlPtWavetable::quietForever && nextTableStep + 10 * quiet < next)
                    next = nextTableStep + 10 * quiet + 1;
            }
        }
        // Up to the next voice's control period.
        for (int g = 0; g < numLaneGroups; ++g)
            for (int l = 0; l < laneCounts[g]; ++l)
                laneMembers[g][l]->controlCount += next - 1 - j;
        for (int i = 0; i < numOperatorVoices; ++i)
            operatorVoices[i].synth->controlCount += next - 1 - j;

        for (int g = 0; g < numLaneGroups; ++g)
            laneKernel(laneStates[g], *lanePrograms[g], bend + j, concert + j, j, next - j);
        if (numOperatorVoices > 0)
            renderOperatorLanes(j, next - j);
        for (; stepsTables && nextTableStep < next && nextTableStep < length - 1; nextTableStep += 10)
            templateSynth.tableStep();
        j = next;
    }

    for (int g = 0; g < numLaneGroups; ++g)
        for (int l = 0; l < laneCounts[g]; ++l)
            laneMembers[g][l]->storeLane(laneStates[g], l);
    for (int i = 0; i < numOperatorVoices; ++i)
    {
        Synth& S = *operatorVoices[i].synth;
        for (int k = 0; k < 4; ++k)
            if (operatorVoices[i].layout.rendered[k])
                S.storeOperatorLane(*opLanes, S.operatorLanes[k], k);
    }
    return length;
}

bool Instrument::stepTablesAhead(int& nextTableStep, int& next, int length, const bool* tablesRead)
{
    using namespace operator_lanes;
    OpLaneState& st = *opLanes;
    constexpr int N = CtrlPtWavetable::N;
    static_assert(N == tableSize);
    for (int k = 0; k < 4; ++k)
    {
        const CtrlPtWavetable& op = *templateSynth.getOperator(k);
        st.versionLive[k] = op.currentTable.get();
        st.versionLive[4 + k] = op.currentMap.get();
    }
    for (; nextTableStep < next && nextTableStep < length - 1; nextTableStep += 10)
    {
        // What the step may change of what the lanes read: a table that fades (unless its fade changes no
        // entry) or may be built and start to fade, a map that fades.
        bool tableMoves[4], mapMoves[4], any = false;
        for (int k = 0; k < 4; ++k)
        {
            const CtrlPtWavetable& op = *templateSynth.getOperator(k);
            const bool changes = tablesRead[k] && op.quietTableSteps(false) == 0;
            tableMoves[k] = changes && (op.tableCrossfadeCount >= CtrlPtWavetable::tableCrossfadeSteps ||
                                        !(op.tableFadeQuiet || op.noiseOnlyTable));
            mapMoves[k] = changes && op.mapCrossfadeCount < CtrlPtWavetable::mapCrossfadeSteps;
            any = any || tableMoves[k] || mapMoves[k];
        }
        if (any)
        {
            if (st.numVersions == OpLaneState::maxTableVersions)
            {
                next = nextTableStep + 1;
                resolveTableVersions();
                return true;
            }
            const int v = st.numVersions++;
            float* copies = tableVersions.get() + (size_t)v * OpLaneState::numVersionSources * N;
            for (int s = 0; s < OpLaneState::numVersionSources; ++s)
            {
                const float* live = st.versionLive[s];
                const bool moves = s < 4 ? tableMoves[s] : mapMoves[s - 4];
                if (moves)
                    std::copy(live, live + N, copies + s * N);
                st.versionSource[v][s] = moves ? copies + s * N : nullptr;
            }
            st.versionEnd[v] = nextTableStep + 1;
        }
        templateSynth.tableStep();
    }
    resolveTableVersions();
    return false;
}

void Instrument::resolveTableVersions()
{
    // A table or map a step left as it was reads, before that step, what it reads after it: the next
    // version's copy, or the live one when no later step changed it.
    operator_lanes::OpLaneState& st = *opLanes;
    for (int v = st.numVersions - 1; v >= 0; --v)
        for (int s = 0; s < operator_lanes::OpLaneState::numVersionSources; ++s)
            if (st.versionSource[v][s] == nullptr)
                st.versionSource[v][s] =
                    v + 1 < st.numVersions ? st.versionSource[v + 1][s] : st.versionLive[s];
}

void Instrument::takeSegmentOutputs(int offset, bool last)
{
    // Voices mixed ahead stay so for the whole segment; only one rendering with the mix may finish during
    // it, which leaves the rest.
    if (!last && numMixedAhead == voicePool.getActiveVoices().size())
        return;
    for (auto* v : voicePool.getActiveVoices())
    {
        Synth& S = *v->synth;
        if (!S.rendersAhead())
        {
            // Renders here, sample by sample, as every voice once did.
            v->tick();
            continue;
        }
        // A voice mixed ahead counted its slots' periods already and needs its outputs only when the
        // segment ends.
        if (v->mixedAhead && !last)
            continue;
        for (int k = 0; k < Synth::numOperators; ++k)
            S.outputs[k] = S.laneOutputs[k][offset * S.laneStride];
        if (!v->mixedAhead)
            v->tickSlots();
    }
}

namespace
{
// Up to four operators' outputs over a segment, with their gains and pans (moving: one per sample; at
// rest: one for the segment).
struct FeedSources
{
    const float* outputs[4];
    const float* gains[4];
    const float* panL[4];
    const float* panR[4];
    float restL[4];
    float restR[4];
};

// Each sample: the operators' x = output x velocity gain x gain, times each side's pan, summed in operator
// order (the first term taken as it is).
template <int n, bool moving>
void feedSummedOf(const FeedSources& f, int step, float velocityGain, float* __restrict outL,
                  float* __restrict outR, int length)
{
    for (int j = 0; j < length; ++j)
    {
        float l = 0.0f, r = 0.0f;
        for (int i = 0; i < n; ++i)
        {
            const float x = f.outputs[i][j * step] * velocityGain * f.gains[i][j];
            const float pl = moving ? f.panL[i][j] : f.restL[i];
            const float pr = moving ? f.panR[i][j] : f.restR[i];
            l = i == 0 ? pl * x : l + pl * x;
            r = i == 0 ? pr * x : r + pr * x;
        }
        outL[j] = l;
        outR[j] = r;
    }
}

void feedSummed(const FeedSources& f, int n, bool moving, int step, float velocityGain, float* outL,
                float* outR, int length)
{
    switch (n * 2 + (moving ? 1 : 0))
    {
    case 2:
        feedSummedOf<1, false>(f, step, velocityGain, outL, outR, length);
        break;
    case 3:
        feedSummedOf<1, true>(f, step, velocityGain, outL, outR, length);
        break;
    case 4:
        feedSummedOf<2, false>(f, step, velocityGain, outL, outR, length);
        break;
    case 5:
        feedSummedOf<2, true>(f, step, velocityGain, outL, outR, length);
        break;
    case 6:
        feedSummedOf<3, false>(f, step, velocityGain, outL, outR, length);
        break;
    case 7:
        feedSummedOf<3, true>(f, step, velocityGain, outL, outR, length);
        break;
    case 8:
        feedSummedOf<4, false>(f, step, velocityGain, outL, outR, length);
        break;
    default:
        feedSummedOf<4, true>(f, step, velocityGain, outL, outR, length);
        break;
    }
}
} // namespace

void Instrument::mixAhead(int length)
{
    const int* routes = segmentRoutes;
    const bool series = segmentSeries;

    for (int v = 0; v < voicePool.getSlotCount(); ++v)
    {
        voicePool.getSlot(v)->mixedAhead = false;
        voicePool.getSlot(v)->cutoffsAhead = false;
    }
    Voice* ahead[VoicePool::maxVoices] = {};
    Voice* ramping[VoicePool::maxVoices];
    int numAhead = 0, numRamping = 0;
    for (auto* v : voicePool.getActiveVoices())
    {
        Voice& voice = *v;
        Synth& S = *voice.synth;
        // Rendered ahead in lanes, and cutoffs that only their ramps and their own slots move during the
        // segment (a parameter moves where a segment starts). A slot update ahead of its sample reads the
        // same: a curve's or the velocity's value follows the slot's own position, unlike a step
        // sequencer's or the key switch's crossfade, which move on with every sample.
        auto updatesAhead = [](const MacroControl& slot)
        {
            const int source = slot.getSourceIndex();
            return !slot.enabled ||
                   (source >= 0 && source <= Modulator::velocityIndex && !slot.followKeySwitch);
        };
        const bool cutoffModulated = voice.slots[0].enabled || voice.slots[1].enabled;
        const bool slotsUpdate = cutoffModulated && voice.slotsUpdateWithin(length);
        if (!S.rendersAhead() || voice.isQuiet() || voice.slots[2].enabled || voice.slots[3].enabled ||
            numAhead + numRamping == VoicePool::maxVoices ||
            (slotsUpdate && !(updatesAhead(voice.slots[0]) && updatesAhead(voice.slots[1]))))
            continue;
        voice.mixedAhead = true;
        if (voice.cutoffsSettled && !slotsUpdate)
        {
            ahead[numAhead++] = &voice;
            // No slot of such a voice updates during the segment: the slots' control periods only count.
            voice.advanceSlotClock(length);
        }
        else
        {
            // Its slots tick with its filters' samples.
            voice.cutoffsAhead = true;
            ramping[numRamping++] = &voice;
        }

        // Pans that still glide take the per-sample mix's steps here, each sample's gains in order (steps of
        // pans at rest change nothing, so every sample steps).
        const bool pansMove = !S.pansResting;
        if (pansMove)
        {
            // After the first sample's steps (which take the targets) the eight smoothers step as one AVX2
            // vector or two SSE2 ones, with the scalar step's own operations (a product and a difference,
            // never fused), so every lane rounds as the scalar step would; blocks of samples go to their
            // rows.
            float first[4][2];
            for (int k = 0; k < 4; ++k)
                S.stepPan(k, first[k][0], first[k][1]);
            static const bool wide = dsp_avx2::available();
            if (wide)
            {
                // All eight in one vector, smoother 2k + c for operator k's channel c.
                float state[8], drive[8], decay[8];
                float* rows[8];
                for (int k = 0; k < 4; ++k)
                    for (int c = 0; c < 2; ++c)
                    {
                        const OnePoleSmoother& pan = S.pans[k][c];
                        state[2 * k + c] = pan.state;
                        drive[2 * k + c] = pan.b0 * pan.target;
                        decay[2 * k + c] = pan.a1;
                        segmentPans[k][c][0] = first[k][c];
                        rows[2 * k + c] = &segmentPans[k][c][1];
                    }
                dsp_avx2::smootherRowsAvx2(state, drive, decay, rows, length - 1);
                for (int k = 0; k < 4; ++k)
                    for (int c = 0; c < 2; ++c)
                        S.pans[k][c].state = state[2 * k + c];
            }
            else
            {
                __m128 state[2], drive[2], decay[2];
                for (int v = 0; v < 2; ++v)
                {
                    float s[4], d[4], a[4];
                    for (int lane = 0; lane < 4; ++lane)
                    {
                        const int k = 2 * v + lane / 2, c = lane % 2;
                        const OnePoleSmoother& pan = S.pans[k][c];
                        s[lane] = pan.state;
                        d[lane] = pan.b0 * pan.target;
                        a[lane] = pan.a1;
                        segmentPans[k][c][0] = first[k][c];
                    }
                    state[v] = _mm_loadu_ps(s);
                    drive[v] = _mm_loadu_ps(d);
                    decay[v] = _mm_loadu_ps(a);
                }
                auto step = [&](int v)
                { return state[v] = _mm_sub_ps(drive[v], _mm_mul_ps(decay[v], state[v])); };
                int j = 1;
                for (; j + 4 <= length; j += 4)
                    for (int v = 0; v < 2; ++v)
                    {
                        __m128 r0 = step(v), r1 = step(v), r2 = step(v), r3 = step(v);
                        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
                        _mm_storeu_ps(&segmentPans[2 * v][0][j], r0);
                        _mm_storeu_ps(&segmentPans[2 * v][1][j], r1);
                        _mm_storeu_ps(&segmentPans[2 * v + 1][0][j], r2);
                        _mm_storeu_ps(&segmentPans[2 * v + 1][1][j], r3);
                    }
                for (; j < length; ++j)
                    for (int v = 0; v < 2; ++v)
                    {
                        float lanes[4];
                        _mm_storeu_ps(lanes, step(v));
                        for (int lane = 0; lane < 4; ++lane)
                            segmentPans[2 * v + lane / 2][lane % 2][j] = lanes[lane];
                    }
                for (int v = 0; v < 2; ++v)
                {
                    float lanes[4];
                    _mm_storeu_ps(lanes, state[v]);
                    for (int lane = 0; lane < 4; ++lane)
                        S.pans[2 * v + lane / 2][lane % 2].state = lanes[lane];
                }
            }
            S.pansResting = S.pansAtRest();
        }
        // Each destination's operators in one pass over the segment, each sample's sums in the order the
        // per-sample mix makes them (operator order). An operator that does not sound adds exact zeros: left
        // out.
        const int step = S.laneStride;
        const float velocityGain = S.velocityGain;
        bool fed[Voice::numFilterSlots] = {};
        int terms = 0;
        int into[Voice::numFilterSlots][4];
        int numInto[Voice::numFilterSlots] = {};
        const auto feed = [&](const int* ops, int n, float* outL, float* outR)
        {
            FeedSources sources;
            for (int i = 0; i < n; ++i)
            {
                const int k = ops[i];
                sources.outputs[i] = S.laneOutputs[k];
                sources.gains[i] = segmentGains[k];
                sources.panL[i] = segmentPans[k][0];
                sources.panR[i] = segmentPans[k][1];
                sources.restL[i] = S.pans[k][0].state;
                sources.restR[i] = S.pans[k][1].state;
            }
            feedSummed(sources, n, pansMove, step, velocityGain, outL, outR, length);
        };
        for (int k = 0; k < 4; ++k)
        {
            if (!S.laneMixed[k])
                continue;
            const int route = routes[k];
            if (route == 0 || route == 2)
                into[route / 2][numInto[route / 2]++] = k;
            else
            {
                feed(&k, 1, voice.mixLeft[terms], voice.mixRight[terms]);
                ++terms;
            }
        }
        for (int slot = 0; slot < Voice::numFilterSlots; ++slot)
            if (numInto[slot] > 0)
            {
                feed(into[slot], numInto[slot], voice.filterIn[slot][0], voice.filterIn[slot][1]);
                fed[slot] = true;
            }
        for (int slot = 0; slot < Voice::numFilterSlots; ++slot)
        {
            voice.filterFed[slot] = fed[slot];
            if (!fed[slot])
                for (auto& channel : voice.filterIn[slot])
                    std::fill(channel, channel + length, 0.0f);
        }
        voice.mixTerms = terms + 1;
    }
    numMixedAhead = numAhead + numRamping;

    // Voices whose cutoffs move take the segment's first samples one by one, up to where their ramps and
    // slots rest; from there on, and for the other voices from the start, each filter slot runs over the
    // rest of the segment, the first before the second (series routing feeds it).
    int from[VoicePool::maxVoices] = {};
    if (numRamping > 0)
    {
        float parameterHz[2];
        mapParameterCutoffs(parameterHz);
        // Held notes of one sound ramp alike: each step is designed once for all of them.
        int rampFrom[VoicePool::maxVoices];
        bool grouped[VoicePool::maxVoices] = {};
        // Voices that ramp alone (notes started apart ramp from cutoffs apart by rounding) wait for
        // partners of their filters' kinds to share the lanes with, each with its own designs.
        constexpr int side = svf_pairs::LaneDesign::slots;
        Voice* lone[side];
        int loneMembers[side];
        int numLone = 0;
        // Voices alike have their left filters' ramps at the same values, bit for bit: a cheaper test first.
        uint64_t rampAt[VoicePool::maxVoices];
        for (int i = 0; i < numRamping; ++i)
            rampAt[i] =
                (uint64_t)std::bit_cast<uint32_t>(ramping[i]->getFilter(0, 0)->getCutoffRamp().current)
                    << 32 |
                std::bit_cast<uint32_t>(ramping[i]->getFilter(1, 0)->getCutoffRamp().current);
        const auto runLone = [&]
        {
            const int start = filterRampingSideBySide(lone, numLone, length, series, parameterHz);
            for (int m = 0; m < numLone; ++m)
                rampFrom[loneMembers[m]] = start;
            numLone = 0;
        };
        for (int i = 0; i < numRamping; ++i)
        {
            if (grouped[i])
                continue;
            Voice* group[VoicePool::maxVoices];
            int members[VoicePool::maxVoices];
            int count = 0;
            group[count] = ramping[i];
            members[count++] = i;
            for (int k = i + 1; k < numRamping; ++k)
                if (!grouped[k] && rampAt[k] == rampAt[i] &&
                    (rampsAlike(*ramping[i], *ramping[k]) || modulatedRampsAlike(*ramping[i], *ramping[k])))
                {
                    grouped[k] = true;
                    group[count] = ramping[k];
                    members[count++] = k;
                }
            if (count == 1 && rampsAloneInLanes(*ramping[i]))
            {
                if (numLone > 0)
                    for (int slot = 0; slot < Voice::numFilterSlots; ++slot)
                        if (lone[0]->getFilter(slot, 0)->kind != ramping[i]->getFilter(slot, 0)->kind)
                        {
                            runLone();
                            break;
                        }
                lone[numLone] = ramping[i];
                loneMembers[numLone++] = i;
                if (numLone == side)
                    runLone();
                continue;
            }
            // A voice alone whose slots are all free ramps as such a group of one.
            const bool modulated = ramping[i]->slots[0].enabled || ramping[i]->slots[1].enabled;
            const int start =
                count == 1
                    ? (slotsFree(*ramping[i]) ? filterRampingAlike(group, count, length, series, parameterHz)
                                              : filterRampingAhead(*ramping[i], length, series, parameterHz))
                : modulated ? filterModulatedAlike(group, count, length, series, parameterHz)
                            : filterRampingAlike(group, count, length, series, parameterHz);
            for (int m = 0; m < count; ++m)
                rampFrom[members[m]] = start;
        }
        if (numLone > 0)
            runLone();
        for (int i = 0; i < numRamping; ++i)
        {
            from[numAhead] = rampFrom[i];
            ahead[numAhead++] = ramping[i];
        }
    }
    filterAhead(ahead, from, numAhead, 0, length, false);
    filterAhead(ahead, from, numAhead, 1, length, series);

    // The voices mixed ahead at the front of the slot order are summed sample by sample as the mix would
    // sum them, and the mix starts from these sums; their filters' term goes straight into the sums. The
    // other voices mixed ahead keep the term for the mix.
    aheadSumMask = 0;
    const Voice* summed[VoicePool::maxVoices];
    int numSummed = 0;
    for (uint32_t awake = voicePool.getAwakeSlots(); awake != 0; awake &= awake - 1)
    {
        const int slot = std::countr_zero(awake);
        const Voice* voice = voicePool.getSlot(slot);
        if (!voice->mixedAhead)
            break;
        aheadSumMask |= 1u << slot;
        summed[numSummed++] = voice;
    }
    for (int i = 0; i < numAhead; ++i)
    {
        Voice& voice = *ahead[i];
        if (std::find(summed, summed + numSummed, &voice) != summed + numSummed)
            continue;
        const auto& out = voice.filterOut;
        float* termL = voice.mixLeft[voice.mixTerms - 1];
        float* termR = voice.mixRight[voice.mixTerms - 1];
        if (series)
            for (int j = 0; j < length; ++j)
            {
                termL[j] = out[1][0][j];
                termR[j] = out[1][1][j];
            }
        else
            for (int j = 0; j < length; ++j)
            {
                termL[j] = out[0][0][j] + out[1][0][j];
                termR[j] = out[0][1][j] + out[1][1][j];
            }
    }

    std::fill(aheadSumLeft, aheadSumLeft + length, 0.0f);
    std::fill(aheadSumRight, aheadSumRight + length, 0.0f);
    float* __restrict sumL = aheadSumLeft;
    float* __restrict sumR = aheadSumRight;
    for (int v = 0; v < numSummed; ++v)
    {
        const Voice& voice = *summed[v];
        for (int t = 0; t < voice.mixTerms - 1; ++t)
        {
            const float* termL = voice.mixLeft[t];
            const float* termR = voice.mixRight[t];
            for (int j = 0; j < length; ++j)
            {
                sumL[j] += termL[j];
                sumR[j] += termR[j];
            }
        }
        const auto& out = voice.filterOut;
        if (series)
            for (int j = 0; j < length; ++j)
            {
                sumL[j] += out[1][0][j];
                sumR[j] += out[1][1][j];
            }
        else
            for (int j = 0; j < length; ++j)
            {
                sumL[j] += out[0][0][j] + out[1][0][j];
                sumR[j] += out[0][1][j] + out[1][1][j];
            }
    }
}

void Instrument::filterAhead(Voice* const* voices, const int* starts, int count, int slot, int length,
                             bool series, const svf_pairs::Design* designs)
{
    // A slot waits for partners of its filters' kind, starting at the same sample, to share the lanes with.
    constexpr int numKinds = 4;
    svf_pairs::Slot waiting[numKinds][svf_pairs::maxSlotsPerRun] = {};
    int waitingFrom[numKinds] = {};
    int numWaiting[numKinds] = {};
    const int perRun = svf_pairs::slotsPerRun();
    auto run = [&](int k)
    {
        svf_pairs::process(waiting[k], numWaiting[k], length - waitingFrom[k], designs);
        numWaiting[k] = 0;
    };
    for (int i = 0; i < count; ++i)
    {
        Voice& voice = *voices[i];
        const int from = starts[i];
        const int n = length - from;
        if (n <= 0)
            continue;
        float* inL = voice.filterIn[slot][0] + from;
        float* inR = voice.filterIn[slot][1] + from;
        float* outL = voice.filterOut[slot][0] + from;
        float* outR = voice.filterOut[slot][1] + from;
        if (series)
            for (int j = 0; j < n; ++j)
            {
                inL[j] = voice.filterOut[0][0][from + j] + inL[j];
                inR[j] = voice.filterOut[0][1][from + j] + inR[j];
            }

        // A slot that holds zeros and takes only zeros gives zeros and stays as it is.
        if (voice.slotHoldsZeros[slot])
        {
            bool takesZeros = !voice.filterFed[slot] && !series;
            if (!takesZeros)
            {
                takesZeros = true;
                for (int j = 0; j < n && takesZeros; ++j)
                    takesZeros = inL[j] == 0.0f && inR[j] == 0.0f;
            }
            if (takesZeros)
            {
                std::fill(outL, outL + n, 0.0f);
                std::fill(outR, outR + n, 0.0f);
                continue;
            }
        }

        VxFilter* left = voice.getFilter(slot, 0);
        VxFilter* right = voice.getFilter(slot, 1);
        if (left->kind == right->kind && svf_pairs::runs(left->kind))
        {
            const int k = (int)left->kind;
            if (numWaiting[k] > 0 && waitingFrom[k] != from)
                run(k);
            waiting[k][numWaiting[k]++] = {left, right, inL, inR, outL, outR, &voice.slotHoldsZeros[slot]};
            waitingFrom[k] = from;
            if (numWaiting[k] == perRun)
                run(k);
        }
        else
        {
            jassert(designs == nullptr);
            for (int j = 0; j < n; ++j)
                filterPair(voice, slot, inL[j], inR[j], outL[j], outR[j]);
        }
    }
    for (int k = 0; k < numKinds; ++k)
        if (numWaiting[k] > 0)
            run(k);
}

int Instrument::steadyFilterHead(Voice* const* voices, int count, int length, bool series,
                                 const float* parameterHz)
{
    // Cutoffs that rest at what the voices play at stay so up to the sample where the slots update (a
    // group's voices update alike): a step before it would change nothing.
    Voice& lead = *voices[0];
    if (!lead.cutoffsSettled || !lead.slotsUpdateWithin(length))
        return 0;
    for (int slot = 0; slot < Voice::numFilterSlots; ++slot)
    {
        const float hz = lead.slots[slot].enabled ? lead.modulatedCutoffHz(slot) : parameterHz[slot];
        if (hz != lead.settledHz[slot])
            return 0;
    }
    const int head = juce::jlimit(0, length, controlPeriod - 1 - lead.controlCount);
    if (head == 0)
        return 0;
    const int starts[VoicePool::maxVoices] = {};
    filterAhead(voices, starts, count, 0, head, false);
    filterAhead(voices, starts, count, 1, head, series);
    for (int i = 0; i < count; ++i)
        voices[i]->advanceSlotClock(head);
    return head;
}

int Instrument::filterRampingAhead(Voice& voice, int length, bool series, const float* parameterHz)
{
    const double rate = app->sampleRate;
    const bool cutoffModulated = voice.slots[0].enabled || voice.slots[1].enabled;
    Voice* const alone[] = {&voice};
    int j = steadyFilterHead(alone, 1, length, series, parameterHz);
    // Up to where the ramps rest and no slot update is left in the segment.
    for (; j < length && !(voice.cutoffsSettled && !(cutoffModulated && voice.slotsUpdateWithin(length - j)));
         ++j)
    {
        // The order of the per-sample mix: the slots' update, the sample, the ramp step.
        filterSampleOfSegment(voice, j, series);
        stepVoiceCutoffs(voice, parameterHz, rate);
    }
    // The rest of the segment's slot periods only count, and its steps would change nothing.
    voice.advanceSlotClock(length - j);
    return j;
}

namespace
{
// The settled cutoffs and every filter's design inputs equal bit for bit.
bool filtersAlike(const Voice& lead, const Voice& follower)
{
    for (int slot = 0; slot < Voice::numFilterSlots; ++slot)
    {
        if (std::bit_cast<uint32_t>(lead.settledHz[slot]) !=
            std::bit_cast<uint32_t>(follower.settledHz[slot]))
            return false;
        for (int c = 0; c < 2; ++c)
            if (!follower.getFilter(slot, c)->designsLike(*lead.getFilter(slot, c)))
                return false;
    }
    return true;
}
} // namespace

bool Instrument::rampsAlike(const Voice& lead, const Voice& follower)
{
    for (int s = 0; s < Voice::numSlots; ++s)
        if (lead.slots[s].enabled || follower.slots[s].enabled)
            return false;
    if (lead.cutoffsSettled != follower.cutoffsSettled)
        return false;
    return filtersAlike(lead, follower);
}

int Instrument::filterRampingAlike(Voice* const* voices, int count, int length, bool series,
                                   const float* parameterHz)
{
    const double rate = app->sampleRate;
    Voice& lead = *voices[0];
    bool inLanes = true;
    for (int slot = 0; slot < Voice::numFilterSlots; ++slot)
    {
        const VxFilter* left = lead.getFilter(slot, 0);
        inLanes = inLanes && left->kind == lead.getFilter(slot, 1)->kind && svf_pairs::runs(left->kind);
    }
    if (inLanes)
        return filterRampingAlikeInLanes(voices, count, length, series, parameterHz);
    // No slot is assigned, so the ramps alone keep the voices in this loop, and they rest together.
    int j = 0;
    for (; j < length && !lead.cutoffsSettled; ++j)
    {
        for (int i = 0; i < count; ++i)
        {
            filterSampleOfSegment(*voices[i], j, series);
        }
        const bool leadSettled = lead.cutoffsSettled;
        const float leadHz[2] = {lead.settledHz[0], lead.settledHz[1]};
        stepVoiceCutoffs(lead, parameterHz, rate);
        // The others stood where the lead stood: a filter the lead's step left alone is steady in them too,
        // and one it moved takes the lead's new design.
        if (leadSettled && leadHz[0] == parameterHz[0] && leadHz[1] == parameterHz[1])
            continue;
        for (int i = 1; i < count; ++i)
        {
            Voice& voice = *voices[i];
            for (int slot = 0; slot < Voice::numFilterSlots; ++slot)
                for (int c = 0; c < 2; ++c)
                {
                    VxFilter* f = voice.getFilter(slot, c);
                    if (!f->isCutoffSteadyAt(parameterHz[slot]))
                        f->setCutoffLike(*lead.getFilter(slot, c), parameterHz[slot], rate);
                }
            voice.cutoffsSettled = lead.cutoffsSettled;
            voice.settledHz[0] = lead.settledHz[0];
            voice.settledHz[1] = lead.settledHz[1];
        }
    }
    for (int i = 0; i < count; ++i)
        voices[i]->advanceSlotClock(length - j);
    return j;
}

int Instrument::filterRampingAlikeInLanes(Voice* const* voices, int count, int length, bool series,
                                          const float* parameterHz)
{
    const double rate = app->sampleRate;
    Voice& lead = *voices[0];
    // The lead's steps as stepVoiceCutoffs takes them (no slot is assigned). A right filter that designs
    // like its left one takes the same steps: the left one steps alone and lends it its ramp at the end.
    VxFilter* left[Voice::numFilterSlots];
    VxFilter* right[Voice::numFilterSlots];
    bool twins[Voice::numFilterSlots];
    for (int slot = 0; slot < Voice::numFilterSlots; ++slot)
    {
        left[slot] = lead.getFilter(slot, 0);
        right[slot] = lead.getFilter(slot, 1);
        twins[slot] = right[slot]->designsLike(*left[slot]);
    }
    const float hz[2] = {parameterHz[0], parameterHz[1]};
    // Sample j runs with the designs the steps before it left: the per-sample mix steps after the sample.
    int j = 0;
    for (; j < length && !lead.cutoffsSettled; ++j)
    {
        bool steady = true;
        for (int slot = 0; slot < Voice::numFilterSlots; ++slot)
        {
            VxFilter& l = *left[slot];
            VxFilter& r = twins[slot] ? l : *right[slot];
            svf_pairs::record(l, r, rampDesigns[slot][j]);
            if (!l.isCutoffSteadyAt(hz[slot]))
            {
                l.setCutoff(hz[slot], rate);
                steady = false;
            }
            if (!twins[slot] && !r.isCutoffSteadyAt(hz[slot]))
            {
                r.setCutoff(hz[slot], rate);
                steady = false;
            }
        }
        lead.cutoffsSettled = steady;
        lead.settledHz[0] = hz[0];
        lead.settledHz[1] = hz[1];
    }
    for (int slot = 0; slot < Voice::numFilterSlots; ++slot)
        if (twins[slot])
            right[slot]->takeRampOf(*left[slot]);
    // The others took the same steps: their filters' inputs were the lead's, bit for bit.
    for (int i = 1; i < count; ++i)
    {
        Voice& voice = *voices[i];
        for (int slot = 0; slot < Voice::numFilterSlots; ++slot)
            for (int c = 0; c < 2; ++c)
                voice.getFilter(slot, c)->takeRampOf(*lead.getFilter(slot, c));
        voice.cutoffsSettled = lead.cutoffsSettled;
        voice.settledHz[0] = lead.settledHz[0];
        voice.settledHz[1] = lead.settledHz[1];
    }
    const int starts[VoicePool::maxVoices] = {};
    filterAhead(voices, starts, count, 0, j, false, rampDesigns[0]);
    filterAhead(voices, starts, count, 1, j, series, rampDesigns[1]);
    // No slot is assigned: their updates change nothing, and the slots' control periods only count.
    for (int i = 0; i < count; ++i)
        voices[i]->advanceSlotClock(length);
    return j;
}

bool Instrument::slotsFree(const Voice& voice)
{
    for (int s = 0; s < Voice::numSlots; ++s)
        if (voice.slots[s].enabled)
            return false;
    return true;
}

bool Instrument::rampsAloneInLanes(const Voice& voice)
{
    if (!slotsFree(voice))
        return false;
    for (int slot = 0; slot < Voice::numFilterSlots; ++slot)
    {
        const VxFilter* left = voice.getFilter(slot, 0);
        if (left->kind != voice.getFilter(slot, 1)->kind || !svf_pairs::runs(left->kind))
            return false;
    }
    return true;
}

int Instrument::filterRampingSideBySide(Voice* const* voices, int count, int length, bool series,
                                        const float* parameterHz)
{
    constexpr int side = svf_pairs::LaneDesign::slots;
    constexpr int slots = Voice::numFilterSlots;
    jassert(count >= 1 && count <= side);
    const double rate = app->sampleRate;
    svf_pairs::LaneDesign* designs[slots];
    for (int slot = 0; slot < slots; ++slot)
        designs[slot] = laneRampDesigns.get() + slot * operator_lanes::maxSegment;

    // Each voice's filters step as filterRampingAlikeInLanes steps them for the voice alone: every filter
    // takes its steps up to the first sample where it is steady, which is the voice's last ramped sample
    // once all are (a right filter that designs like its left one takes the left one's steps afterwards).
    // Filters ramp apart from one another, so each runs through its samples alone.
    bool twins[side][slots];
    int steadyAt[side][slots][2];
    int ends = 0;
    for (int v = 0; v < count; ++v)
    {
        Voice& voice = *voices[v];
        const bool ramps = !voice.cutoffsSettled && length > 0;
        int last = -1;
        for (int slot = 0; slot < slots; ++slot)
        {
            VxFilter& left = *voice.getFilter(slot, 0);
            VxFilter& right = *voice.getFilter(slot, 1);
            twins[v][slot] = right.designsLike(left);
            const int lane = 2 * v;
            if (!ramps)
                steadyAt[v][slot][0] = steadyAt[v][slot][1] = -1;
            else if (twins[v][slot])
                steadyAt[v][slot][0] = steadyAt[v][slot][1] = svf_pairs::recordRamp(
                    left, parameterHz[slot], rate, length, designs[slot], lane, lane + 1);
            else
                for (int c = 0; c < 2; ++c)
                    steadyAt[v][slot][c] =
                        svf_pairs::recordRamp(*voice.getFilter(slot, c), parameterHz[slot], rate, length,
                                              designs[slot], lane + c, lane + c);
            last = juce::jmax(last, steadyAt[v][slot][0], steadyAt[v][slot][1]);
        }
        if (!ramps)
            continue;
        voice.cutoffsSettled = last < length;
        voice.settledHz[0] = parameterHz[0];
        voice.settledHz[1] = parameterHz[1];
        ends = juce::jmax(ends, juce::jmin(length, last + 1));
    }
    // A voice whose ramp rests before the others' runs on with the coefficients it rests at, its filters'
    // own.
    const int j = ends;
    for (int v = 0; v < count; ++v)
        for (int slot = 0; slot < slots; ++slot)
        {
            const int lane = 2 * v;
            if (twins[v][slot])
                svf_pairs::recordSteady(*voices[v]->getFilter(slot, 0), designs[slot],
                                        steadyAt[v][slot][0] + 1, j, lane, lane + 1);
            else
                for (int c = 0; c < 2; ++c)
                    svf_pairs::recordSteady(*voices[v]->getFilter(slot, c), designs[slot],
                                            steadyAt[v][slot][c] + 1, j, lane + c, lane + c);
        }
    // The lanes the run reads past the last voice repeat its own.
    for (int slot = 0; slot < slots; ++slot)
        svf_pairs::repeatLastSlot(designs[slot], j, voices[0]->getFilter(slot, 0)->kind, count);
    for (int v = 0; v < count; ++v)
        for (int slot = 0; slot < slots; ++slot)
            if (twins[v][slot])
                voices[v]->getFilter(slot, 1)->takeRampOf(*voices[v]->getFilter(slot, 0));

    // Both slots over the ramp's samples, each voice in its lanes; a slot that holds and takes zeros gives
    // zeros and keeps its states in the lanes as it would alone.
    for (int slot = 0; slot < slots; ++slot)
    {
        svf_pairs::Slot run[side];
        for (int v = 0; v < count; ++v)
        {
            Voice& voice = *voices[v];
            float* inL = voice.filterIn[slot][0];
            float* inR = voice.filterIn[slot][1];
            if (slot == 1 && series)
                for (int k = 0; k < j; ++k)
                {
                    inL[k] = voice.filterOut[0][0][k] + inL[k];
                    inR[k] = voice.filterOut[0][1][k] + inR[k];
                }
            run[v] = {
                voice.getFilter(slot, 0), voice.getFilter(slot, 1),   inL, inR, voice.filterOut[slot][0],
                voice.filterOut[slot][1], &voice.slotHoldsZeros[slot]};
        }
        if (j > 0)
            svf_pairs::processLanes(run, count, j, designs[slot]);
    }
    // No slot is assigned: their updates change nothing, and the slots' control periods only count.
    for (int v = 0; v < count; ++v)
        voices[v]->advanceSlotClock(length);
    return j;
}

bool Instrument::modulatedRampsAlike(const Voice& lead, const Voice& follower)
{
    if (!(lead.slots[0].enabled || lead.slots[1].enabled) || lead.controlCount != follower.controlCount ||
        lead.cutoffsSettled != follower.cutoffsSettled)
        return false;
    for (int s = 0; s < Voice::numSlots; ++s)
        if (!lead.slots[s].updatesLike(follower.slots[s]))
            return false;
    return filtersAlike(lead, follower);
}

int Instrument::filterModulatedAlike(Voice* const* voices, int count, int length, bool series,
                                     const float* parameterHz)
{
    const double rate = app->sampleRate;
    Voice& lead = *voices[0];
    // Up to where the ramps rest and no slot update is left in the segment, as for a voice alone: the
    // voices' slots update at the same samples, to the same values, so they rest together.
    int j = steadyFilterHead(voices, count, length, series, parameterHz);
    // Filters that run in lanes take the lead's design of each sample, recorded here, and run after the
    // steps: every voice's filters design alike at every sample, and the filtering changes no design.
    bool inLanes = true;
    for (int i = 0; i < count; ++i)
        for (int slot = 0; slot < Voice::numFilterSlots; ++slot)
        {
            const VxFilter* left = voices[i]->getFilter(slot, 0);
            inLanes =
                inLanes && left->kind == voices[i]->getFilter(slot, 1)->kind && svf_pairs::runs(left->kind);
        }
    const int rampFrom = j;
    for (; j < length && !(lead.cutoffsSettled && !lead.slotsUpdateWithin(length - j)); ++j)
    {
        if (inLanes)
        {
            for (int i = 0; i < count; ++i)
                voices[i]->tickSlots();
            for (int slot = 0; slot < Voice::numFilterSlots; ++slot)
                svf_pairs::record(*lead.getFilter(slot, 0), *lead.getFilter(slot, 1),
                                  rampDesigns[slot][j - rampFrom]);
        }
        else
            for (int i = 0; i < count; ++i)
                filterSampleOfSegment(*voices[i], j, series);
        const bool leadSettled = lead.cutoffsSettled;
        const float leadHz[2] = {lead.settledHz[0], lead.settledHz[1]};
        stepVoiceCutoffs(lead, parameterHz, rate);
        // Settled at the cutoffs it plays at: the step changed nothing, in the lead or the others.
        if (leadSettled && leadHz[0] == lead.settledHz[0] && leadHz[1] == lead.settledHz[1])
            continue;
        const float* hz = lead.settledHz;
        for (int i = 1; i < count; ++i)
        {
            Voice& voice = *voices[i];
            for (int slot = 0; slot < Voice::numFilterSlots; ++slot)
                for (int c = 0; c < 2; ++c)
                {
                    VxFilter* f = voice.getFilter(slot, c);
                    if (!f->isCutoffSteadyAt(hz[slot]))
                        f->setCutoffLike(*lead.getFilter(slot, c), hz[slot], rate);
                }
            voice.cutoffsSettled = lead.cutoffsSettled;
            voice.settledHz[0] = hz[0];
            voice.settledHz[1] = hz[1];
        }
    }
    if (inLanes && j > rampFrom)
    {
        int starts[VoicePool::maxVoices];
        std::fill(starts, starts + count, rampFrom);
        filterAhead(voices, starts, count, 0, j, false, rampDesigns[0]);
        filterAhead(voices, starts, count, 1, j, series, rampDesigns[1]);
    }
    for (int i = 0; i < count; ++i)
        voices[i]->advanceSlotClock(length - j);
    return j;
}
