/*
 * Runs one voice's four FM operators: starts and releases them, renders them at the oversampled
 * rate through one decimating filter each, and keeps their pan gains. The scalar path goes from
 * renderSample or renderEngineSample into renderSteps. The lane path asks laneKey or
 * operatorLayout whether the state fits, copies it out with a load method and brings the result
 * back with the matching store method. Pan steps of a quiet voice are postponed as a debt counted
 * on the Instrument's mixClock, which must be settled before the pan targets change.
 */
#include "engine/voice/Synth.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "engine/Instrument.h"
#include "engine/voice/VelocityCurves.h"
#include "engine/voice/Voice.h"

Synth::Synth(Instrument* owner, bool isTemplateSynth) : instrument(owner), isTemplate(isTemplateSynth)
{
    for (int k = 0; k < numOperators; ++k)
    {
        for (auto& s : pans[k])
        {
            s.initSlow();
            // In the recurrence of takePanSteps each step keeps 0.99965 of the state and adds
            // 0.00035 of the target. The shares add up to one, so the gain settles on its target,
            // with a time constant near 2857 steps.
            s.init(0.00035f, -0.99965f);
        }
        panTarget[k][0] = 0.0f;
        panTarget[k][1] = 0.0f;
        operators[k] = std::make_unique<CtrlPtWavetable>(this, k);
        on[k] = false;
        solo[k] = false;
        audible[k] = true;
    }
    designDecimators();
    for (int k = 0; k < numOperators; ++k)
    {
        outputs[k] = 0.0f;
        operators[k]->envelope.listener = this;
        // Each operator can be modulated by all four operators of its own Synth, itself included.
        for (int i = 0; i < numOperators; ++i)
            operators[k]->fmInputs[i].source = operators[i].get();
    }
}

Synth::~Synth() = default;

void Synth::designDecimators()
{
    const PluginApp& tempo = *instrument->app;
    decimatorRate = tempo.sampleRate;
    decimatorFactor = tempo.oversamplingFactor;
    for (auto& d : decimators)
        d.designForOversampling(decimatorRate, decimatorFactor);
}

// Runs for each renderSample, so it designs again only on a change, and only for a factor that
// uses the filter. renderEngineSample skips this check and renders with the design as it stands.
void Synth::designForCurrentRate()
{
    const PluginApp& tempo = *instrument->app;
    const int factor = juce::jlimit(1, 4, (int)tempo.oversamplingFactor);
    if (ButterworthLowpass::isUsedAtFactor(factor) &&
        (factor != decimatorFactor || (double)tempo.sampleRate != decimatorRate))
        designDecimators();
}

void Synth::controlTick()
{
    if (++controlCount >= instrument->controlPeriod)
    {
        updateOperatorMacroControls();
        controlCount = 0;
    }
}

void Synth::updateOperatorMacroControls()
{
    for (auto& op : operators)
        op->updateMacroControls();
}

void Synth::renderSample()
{
    controlTick();
    designForCurrentRate();
    const int factor = juce::jlimit(1, 4, (int)instrument->app->oversamplingFactor);
    renderSteps(factor, instrument->pitchBendRatio, instrument->concertPitchRatio);
}

void Synth::renderEngineSample(int factor, float pitchBend, float concertPitch)
{
    controlTick();
    renderSteps(factor, pitchBend, concertPitch);
}

// Renders one output sample as factor steps at the oversampled rate. An operator that is off or
// stopped is left out of the mix and its filter does not advance, yet another operator may still
// render it as a source.
void Synth::renderSteps(int factor, float pitchBend, float concertPitch)
{
    for (auto& o : outputs)
        o = 0.0f;

    for (int step = 0; step < factor; ++step)
    {
        for (int k = 0; k < numOperators; ++k)
        {
            CtrlPtWavetable& op = *operators[k];
            if (!on[k] || !op.sounding)
                continue;
            float x;
            if (op.rendered)
                x = op.lastOutput; // another operator pulled it in as a source during this step
            else
            {
                float acc = 0.0f;
                op.renderSample(&acc, pitchBend, concertPitch);
                x = acc;
            }
            if (!audible[k])
                x = 0.0f; // muted by solo: it still rendered, so it still modulates
            x = decimators[k].processAtFactor(x, factor);
            // Every step goes through the filter, but one result per sample is kept: at factor 4,
            // steps 0 to 2 only feed it and step 3 gives the output.
            if (step == factor - 1)
                outputs[k] = x;
        }
        // Cleared only after all operators have been through the step; clearing earlier would let
        // one already pulled in as a source render, and advance, twice.
        for (auto& op : operators)
        {
            op->visitCount = 0;
            op->rendered = false;
        }
    }
}

// Packs the switches that shape the render into one number, so that equal keys mean equal
// switches: bits 0 to 3 are on, 4 to 7 sounding, 8 to 11 audible and 12 to 27 the enabled inputs.
// After a false return the key is incomplete and must not be used.
bool Synth::laneKey(uint32_t& key) const
{
    key = 0;
    for (int k = 0; k < numOperators; ++k)
    {
        const CtrlPtWavetable& op = *operators[k];
        // loadLane copies no release fields and no noise flag into operator_lanes::State, so an
        // operator that needs them cannot run in those lanes.
        if (op.noise || op.envelope.stage == AmpEnvelope::release || op.readTable == nullptr ||
            op.readMap == nullptr)
            return false;
        key |= (on[k] ? 1u : 0u) << k;
        key |= (op.sounding ? 1u : 0u) << (4 + k);
        key |= (audible[k] ? 1u : 0u) << (8 + k);
        for (int i = 0; i < numOperators; ++i)
        {
            const FmInput& input = op.fmInputs[i];
            if (input.source != operators[i].get())
                return false;
            // Operator 2 reading operator 1 sets bit 12 + 8 + 1 = 21.
            key |= (input.enabled ? 1u : 0u) << (12 + 4 * k + i);
        }
    }
    return true;
}

// Walks the modulation graph depth first from the mixed operators and records which operators get
// rendered, from which inputs and at which level. On false the layout may be half filled; the
// causes are a loop through several operators, a rewired input, a missing table or map, and a
// stopped source with pitch modulation.
bool Synth::operatorLayout(OperatorLayout& layout) const
{
    layout = {};
    bool inProgress[numOperators] = {};
    bool cyclic = false;
    // The scalar render's visits: a source is rendered before the operator that reads it; a source still
    // in progress would be rendered twice in the step (a loop), which these lanes do not do.
    auto visit = [&](auto& self, int x) -> void
    {
        inProgress[x] = true;
        const CtrlPtWavetable& op = *operators[x];
        layout.noise[x] = op.noise;
        if (!layout.noise[x])
            for (int i = 0; i < numOperators; ++i)
            {
                const FmInput& input = op.fmInputs[i];
                if (!input.enabled || input.source == nullptr)
                    continue;
                // Self-modulation is recorded as an input too, but the next test passes over it:
                // it is no loop and needs no visit.
                layout.inputs[x] |= (uint8_t)(1u << i);
                if (i == x || layout.rendered[i])
                    continue;
                // A loop leaves the lanes: nothing more to visit.
                if (inProgress[i])
                    cyclic = true;
                else
                    self(self, i);
                if (cyclic)
                    return;
            }
        // Every source was visited before: its level stands.
        for (uint32_t sources = layout.inputs[x] & ~(1u << x); sources != 0; sources &= sources - 1)
            layout.level[x] = juce::jmax(layout.level[x], layout.level[std::countr_zero(sources)] + 1);
        // Set once the level is known, since readers of x build on it: with 2 reading 1 and 1
        // reading 0, operators 0, 1 and 2 get levels 0, 1 and 2.
        layout.rendered[x] = true;
        inProgress[x] = false;
    };
    for (int k = 0; k < numOperators; ++k)
    {
        const CtrlPtWavetable& op = *operators[k];
        layout.mixed[k] = on[k] && op.sounding;
        // Bit i of inputs is later read as operator i (loadOperatorLane picks lanes[i] by it), so
        // an input wired elsewhere cannot be described.
        for (int i = 0; i < numOperators; ++i)
            if (op.fmInputs[i].source != operators[i].get())
                return false;
    }
    for (int k = 0; k < numOperators && !cyclic; ++k)
        if (layout.mixed[k] && !layout.rendered[k])
            visit(visit, k);
    if (cyclic)
        return false;
    for (int k = 0; k < numOperators; ++k)
    {
        const CtrlPtWavetable& op = *operators[k];
        if (!layout.rendered[k])
            continue;
        if (op.readTable == nullptr || op.readMap == nullptr)
            return false;
        // A stopped operator that still feeds another stops again every step it renders; that only
        // matters (to the template's tables) when it retriggers a pitch modulation.
        if (!op.sounding)
            for (const auto& slot : op.pitchSlots)
                if (slot.enabled)
                    return false;
    }
    return true;
}

namespace
{
// Envelope ticks (at most limit) before a release ends: the tick whose value is at or below FLT_EPSILON
// stops the operator. limit when it does not end within them.
int ticksBeforeStop(const AmpEnvelope& env, int limit)
{
    constexpr float epsilon = 1.1920929e-7f; // FLT_EPSILON
    if (env.stage != AmpEnvelope::release)
        return limit;
    float v = env.value;
    const bool runs = !env.pedalHold || env.fading;
    const float c = env.releaseCoefficient, start = env.releaseStart;
    // The largest drop that a tick will make. With 0.001 here and a limit of 64, the ticks take
    // off at most about 0.065, so a value of 0.5 returns limit without the loop below.
    const float firstDrop = (v + AmpEnvelope::releaseUndershoot) * c * start;
    if (!runs || !(v > 0.0f) || !(firstDrop > 0.0f))
        return v <= epsilon ? 0 : limit; // the value stands
    // Each tick lowers the value by at most its first drop (the drop shrinks with the value), give or take
    // the rounding of the subtraction: far from the end, nothing to count.
    if ((double)v - (double)limit * ((double)firstDrop * 1.01 + 1.0e-7) > (double)epsilon)
        return limit;
    // Replays the envelope's release step in float to find the tick that stops the operator; a
    // result of 0 means the very next tick ends it.
    for (int t = 0; t < limit; ++t)
    {
        if (v > 0.0f)
            v -= (v + AmpEnvelope::releaseUndershoot) * c * start;
        if (v <= epsilon)
            return t;
    }
    return limit;
}
} // namespace

// Gives the number of whole samples before the first rendered operator stops, so a lane run of
// that length holds no stop. The tick count is rounded down: at factor 4, a stop after 10 ticks
// leaves 10 / 4 = 2 samples.
int Synth::samplesBeforeStop(const OperatorLayout& layout, int limit, int factor) const
{
    int samples = limit;
    // An operator that stopped already stops again each step, which changes nothing.
    for (int k = 0; k < numOperators; ++k)
        if (layout.rendered[k] && operators[k]->sounding)
            samples = juce::jmin(samples, ticksBeforeStop(operators[k]->envelope, limit * factor) / factor);
    return samples;
}

// Copies operator k into lane l, where each lane is one operator. lanes[i] tells in which lane
// operator i of this Synth sits and must be set for every other operator the layout reads. Flags
// become masks: -1 has all bits set, 0 none.
void Synth::loadOperatorLane(operator_lanes::OpLaneState& st, int l, int k, const OperatorLayout& layout,
                             const int* lanes) const
{
    const CtrlPtWavetable& op = *operators[k];
    st.phase[l] = op.phase;
    st.increment[l] = op.increment;
    // A stopped operator that still feeds another keeps still: its render stops it again every step.
    st.baseIncrement[l] = op.sounding ? (float)op.baseIncrement : 0.0f;
    st.glideRatio[l] = op.glideRatio;
    st.glideStep[l] = op.glideStep;
    st.glideTarget[l] = op.glideTarget;
    st.lastOutput[l] = op.lastOutput;
    const AmpEnvelope& env = op.envelope;
    st.envValue[l] = env.value;
    st.attackCoefficient[l] = env.attackCoefficient;
    st.decayCoefficient[l] = env.decayCoefficient;
    st.followCoefficient[l] = env.followCoefficient;
    st.sustainLevel[l] = env.sustainLevel;
    st.releaseCoefficient[l] = env.releaseCoefficient;
    st.releaseStart[l] = env.releaseStart;
    st.envStage[l] = env.stage;
    st.holdCount[l] = env.holdCount;
    st.holdSamples[l] = env.holdSamples;
    st.releaseRuns[l] = !env.pedalHold || env.fading ? -1 : 0;
    st.depthCurrent[l] = op.depth.current;
    st.depthTarget[l] = op.depth.target;
    st.depthStep[l] = op.depth.step;
    st.depthRemaining[l] = op.depth.remaining;
    st.mapValid[l] = op.mapMode >= 0 && op.mapMode <= 2 ? -1 : 0;
    for (int i = 0; i < numOperators; ++i)
    {
        const FmInput& input = op.fmInputs[i];
        const bool read = (layout.inputs[k] >> i & 1u) != 0;
        st.fmEnabled[i][l] = read ? -1 : 0;
        st.fmSelf[i][l] = i == k ? -1 : 0;
        st.fmSource[i][l] = read && i != k ? lanes[i] : l;
        st.fmState[i][l] = input.state;
        st.fmAmount[i][l] = input.amount;
        st.fmB0[i][l] = input.b0;
        st.fmA1[i][l] = input.a1;
    }
    const ButterworthLowpass& d = decimators[k];
    for (int i = 0; i < 4; ++i)
    {
        st.decX[i][l] = d.x[i];
        st.decY[i][l] = d.y[i];
    }
    st.audible[l] = audible[k] ? -1 : 0;
    st.noise[l] = layout.noise[k] ? -1 : 0;
    st.mixed[l] = layout.mixed[k] ? -1 : 0;
    st.table[l] = op.readTable;
    st.map[l] = op.readMap;
}

// Writes back just what a run moves; coefficients, targets and steps are left alone, as the
// operator still holds them. l and k must be the pair used for the load.
void Synth::storeOperatorLane(const operator_lanes::OpLaneState& st, int l, int k)
{
    CtrlPtWavetable& op = *operators[k];
    op.phase = st.phase[l];
    op.increment = st.increment[l];
    op.glideRatio = st.glideRatio[l];
    op.lastOutput = st.lastOutput[l];
    AmpEnvelope& env = op.envelope;
    env.value = st.envValue[l];
    env.stage = st.envStage[l];
    env.holdCount = st.holdCount[l];
    op.depth.current = st.depthCurrent[l];
    op.depth.remaining = st.depthRemaining[l];
    for (int i = 0; i < numOperators; ++i)
        if (st.fmEnabled[i][l] != 0)
            op.fmInputs[i].state = st.fmState[i][l];
    // Only a mixed operator's output passes through its filter, as in renderSteps, so a pure
    // source keeps its filter history.
    if (st.mixed[l] != 0)
    {
        ButterworthLowpass& d = decimators[k];
        for (int i = 0; i < 4; ++i)
        {
            d.x[i] = st.decX[i][l];
            d.y[i] = st.decY[i][l];
        }
    }
    if (!op.sounding)
        op.baseIncrement = 0.0f;
}

// Serves a pitch change while the lanes stay loaded: the other fields keep their advanced values,
// which a full load would replace with older ones.
void Synth::reloadOperatorLanePitch(operator_lanes::OpLaneState& st, int l, int k) const
{
    const CtrlPtWavetable& op = *operators[k];
    st.baseIncrement[l] = op.sounding ? (float)op.baseIncrement : 0.0f;
}

bool Synth::hasPitchModulation() const
{
    for (const auto& op : operators)
        for (const auto& slot : op->pitchSlots)
            if (slot.enabled)
                return true;
    return false;
}

// operator_lanes::State holds one table, map, map mode and level per operator for all its lanes,
// so only Synths that agree on them can share it.
bool Synth::sharesLanesWith(const Synth& first) const
{
    for (int k = 0; k < numOperators; ++k)
    {
        const CtrlPtWavetable& a = *operators[k];
        const CtrlPtWavetable& b = *first.operators[k];
        if (a.readTable != b.readTable || a.readMap != b.readMap || a.mapMode != b.mapMode ||
            a.level != b.level)
            return false;
    }
    return true;
}

// Here a lane is a whole Synth, with its operators side by side in the first index. Lane 0 must be
// among those loaded, since the shared table, map, map mode and level come from it alone.
void Synth::loadLane(operator_lanes::State& st, int l) const
{
    for (int k = 0; k < numOperators; ++k)
    {
        const CtrlPtWavetable& op = *operators[k];
        st.phase[k][l] = op.phase;
        st.increment[k][l] = op.increment;
        st.baseIncrement[k][l] = op.baseIncrement;
        st.glideRatio[k][l] = op.glideRatio;
        st.glideStep[k][l] = op.glideStep;
        st.glideTarget[k][l] = op.glideTarget;
        st.lastOutput[k][l] = op.lastOutput;
        const AmpEnvelope& env = op.envelope;
        st.envValue[k][l] = env.value;
        st.attackCoefficient[k][l] = env.attackCoefficient;
        st.decayCoefficient[k][l] = env.decayCoefficient;
        st.followCoefficient[k][l] = env.followCoefficient;
        st.sustainLevel[k][l] = env.sustainLevel;
        st.envStage[k][l] = env.stage;
        st.holdCount[k][l] = env.holdCount;
        st.holdSamples[k][l] = env.holdSamples;
        st.depthCurrent[k][l] = op.depth.current;
        st.depthTarget[k][l] = op.depth.target;
        st.depthStep[k][l] = op.depth.step;
        st.depthRemaining[k][l] = op.depth.remaining;
        for (int i = 0; i < numOperators; ++i)
        {
            const FmInput& input = op.fmInputs[i];
            st.fmState[k][i][l] = input.state;
            st.fmAmount[k][i][l] = input.amount;
            st.fmB0[k][i][l] = input.b0;
            st.fmA1[k][i][l] = input.a1;
        }
        const ButterworthLowpass& d = decimators[k];
        for (int i = 0; i < 4; ++i)
        {
            st.decX[k][i][l] = d.x[i];
            st.decY[k][i][l] = d.y[i];
        }
        for (int i = 0; i < 5; ++i)
        {
            st.decB[k][i][l] = d.b[i];
            st.decA[k][i][l] = d.a[i];
        }
        if (l == 0)
        {
            st.table[k] = op.readTable;
            st.map[k] = op.readMap;
            st.mapMode[k] = op.mapMode;
            st.level[k] = op.level;
        }
    }
}

// Brings back the values that a run advances. The sounding flags are not written: laneKey admits
// no operator in release, so none stops in these lanes.
void Synth::storeLane(const operator_lanes::State& st, int l)
{
    for (int k = 0; k < numOperators; ++k)
    {
        CtrlPtWavetable& op = *operators[k];
        op.phase = st.phase[k][l];
        op.increment = st.increment[k][l];
        op.glideRatio = st.glideRatio[k][l];
        op.lastOutput = st.lastOutput[k][l];
        AmpEnvelope& env = op.envelope;
        env.value = st.envValue[k][l];
        env.stage = st.envStage[k][l];
        env.holdCount = st.holdCount[k][l];
        op.depth.current = st.depthCurrent[k][l];
        op.depth.remaining = st.depthRemaining[k][l];
        for (int i = 0; i < numOperators; ++i)
            op.fmInputs[i].state = st.fmState[k][i][l];
        ButterworthLowpass& d = decimators[k];
        for (int i = 0; i < 4; ++i)
        {
            d.x[i] = st.decX[k][i][l];
            d.y[i] = st.decY[k][i][l];
        }
    }
}

void Synth::reloadLanePitch(operator_lanes::State& st, int l) const
{
    for (int k = 0; k < numOperators; ++k)
        st.baseIncrement[k][l] = operators[k]->baseIncrement;
}

void Synth::startNote(NoteEvent& event, bool retrigger)
{
    note = event.note;
    // The limited value is written back to the event, and it keeps the index into the curve within
    // 0 to 127.
    event.velocity = juce::jlimit(0, 127, (int)event.velocity);

    const float* curve = instrument->velocityCurve;
    if (curve == nullptr)
        curve = VelocityCurves::table(VelocityCurves::linear);
    // A flat curve would make every sequencer step equally loud: the sequencer plays through the linear one.
    if (instrument->sequencerOn && curve == VelocityCurves::table(VelocityCurves::flat))
        curve = VelocityCurves::table(VelocityCurves::linear);
    velocityGain = curve[event.velocity];

    for (auto& op : operators)
    {
        // Detune goes in first because startNote computes the pitch from it.
        op->setDetune(event.detune);
        op->startNote(event.note, retrigger);
    }
    updatePan(event.widthOffset);
}

void Synth::legatoTo(int key)
{
    note = key;
    for (auto& op : operators)
        op->legatoNote(key);
}

void Synth::releaseAll()
{
    for (auto& op : operators)
        op->envelope.startRelease();
}

void Synth::setFastRelease()
{
    const float rate = instrument->app->oversampledRate;
    for (auto& op : operators)
        op->envelope.setFastRelease(rate);
}

// Unlike releaseAll, this also ends notes held by the pedal, since a fading envelope ignores it.
void Synth::fadeOut()
{
    for (auto& op : operators)
        op->envelope.fadeOut();
}

// Lowers the far side linearly and raises the near side by panBoost: p = 50 gives left 0.5 and
// right 1 + 0.5 * panBoost, p = -100 gives left 1 + panBoost and right 0, and p = 0 gives 1 on
// both. Expects p within -100 to 100.
void Synth::panGains(float p, float& left, float& right)
{
    const float a = p / 100.0f;
    if (p > 0.0f)
    {
        left = std::abs(1.0f - a);
        right = 1.0f + panBoost * std::abs(a);
    }
    else
    {
        left = 1.0f + panBoost * std::abs(a);
        right = std::abs(1.0f + a);
    }
}

// Opens a debt at the current mixClock unless one is open or the pans are at rest; a negative
// panStepsOwedFrom means no debt. If this sample's step was taken already, the debt starts one
// later, so that the step is not taken twice.
void Synth::owePanSteps(bool stepTaken)
{
    if (panStepsOwedFrom < 0 && !pansAtRest())
        panStepsOwedFrom = instrument->mixClock + (stepTaken ? 1 : 0);
}

// Takes the postponed steps and closes the debt, whereas payPanDebts reopens it at the current
// clock for a voice not yet at rest.
void Synth::settlePanSteps(bool alike)
{
    if (panStepsOwedFrom < 0)
        return;
    if (alike && instrument->owesSilentSteps)
    {
        // The quiet voices owing the same steps (the ones never played, say) glide alike: they take them
        // together, once, and a wake of the next one has only later steps to take.
        instrument->payPanDebtsAlike(*this);
        panStepsOwedFrom = -1;
        return;
    }
    const int64_t owed = instrument->mixClock - panStepsOwedFrom;
    panStepsOwedFrom = -1;
    Synth* self = this;
    bool resting;
    takePanSteps(&self, 1, owed, &resting);
}

void Synth::payPanDebt()
{
    if (!owesPanSteps())
        return;
    Synth* self = this;
    payPanDebts(&self, 1);
}

int64_t Synth::panStepsOwed() const
{
    return panStepsOwedFrom < 0 ? 0 : instrument->mixClock - panStepsOwedFrom;
}

// Covers what the replay in takePanSteps depends on except the number of steps, so that has to be
// matched separately.
bool Synth::sharesPanSteps(const Synth& other) const
{
    // Bitwise: the same bits in give the same bits out, where equal values of other bits (0 and -0) might
    // not.
    for (int k = 0; k < numOperators; ++k)
        for (int c = 0; c < 2; ++c)
        {
            const OnePoleSmoother& a = pans[k][c];
            const OnePoleSmoother& b = other.pans[k][c];
            if (std::bit_cast<uint32_t>(a.state) != std::bit_cast<uint32_t>(b.state) ||
                std::bit_cast<uint32_t>(a.b0) != std::bit_cast<uint32_t>(b.b0) ||
                std::bit_cast<uint32_t>(a.a1) != std::bit_cast<uint32_t>(b.a1) ||
                std::bit_cast<uint32_t>((float)panTarget[k][c]) !=
                    std::bit_cast<uint32_t>((float)other.panTarget[k][c]))
                return false;
        }
    return true;
}

// All the synths given must owe the same number of steps, as the count is read from the first
// alone.
void Synth::payPanDebts(Synth* const* synths, int count)
{
    if (count <= 0)
        return;
    const int64_t owed = synths[0]->panStepsOwed();
    // Voices that were never played (or went quiet alike) glide alike: the first of each kind replays the
    // steps and the others take its smoothers as they are after them.
    constexpr int chunk = 32;
    for (int start = 0; start < count; start += chunk)
    {
        const int n = std::min(chunk, count - start);
        Synth* const* group = synths + start;
        Synth* replaying[chunk];
        int kind[chunk];
        int kinds = 0;
        // Sorts the group by kind: for pans A, A, B, A, B, replaying holds the first A and the
        // first B, and kind is 0, 0, 1, 0, 1. The comparisons come before the steps, since
        // stepping changes the states compared.
        for (int i = 0; i < n; ++i)
        {
            int j = 0;
            while (j < kinds && !group[i]->sharesPanSteps(*replaying[j]))
                ++j;
            if (j == kinds)
                replaying[kinds++] = group[i];
            kind[i] = j;
        }
        bool resting[chunk];
        // panBatch is 6, as takePanSteps asserts, so 14 kinds go in batches of 6, 6 and 2.
        for (int first = 0; first < kinds; first += panBatch)
            takePanSteps(replaying + first, std::min(panBatch, kinds - first), owed, resting + first);
        for (int i = 0; i < n; ++i)
        {
            Synth& s = *group[i];
            const Synth& replayed = *replaying[kind[i]];
            if (&s != &replayed)
                for (int k = 0; k < numOperators; ++k)
                    for (int c = 0; c < 2; ++c)
                        s.pans[k][c] = replayed.pans[k][c];
            // Steps past the smoothers' rest change nothing, so a voice at rest owes nothing more.
            s.panStepsOwedFrom = resting[kind[i]] ? -1 : s.instrument->mixClock;
        }
    }
}

namespace
{
using Lanes = float __attribute__((vector_size(16)));

// n steps of `vectors` lanes of pan smoothers; a count known here keeps them in registers through the chain
// of steps instead of a round trip through memory per step.
template <int vectors> void stepPanLanes(Lanes* state, const Lanes* drive, const Lanes* decay, int64_t n)
{
    Lanes s[vectors], d[vectors], a[vectors];
    for (int v = 0; v < vectors; ++v)
    {
        s[v] = state[v];
        d[v] = drive[v];
        a[v] = decay[v];
    }
    for (int64_t t = 0; t < n; ++t)
        for (int v = 0; v < vectors; ++v)
            s[v] = d[v] - a[v] * s[v];
    for (int v = 0; v < vectors; ++v)
        state[v] = s[v];
}
} // namespace

// Advances the pan smoothers by up to steps and reports in resting, for each Synth, whether
// further steps would change nothing. count must be 1 to panBatch, which the arrays are sized for.
void Synth::takePanSteps(Synth* const* synths, int count, int64_t steps, bool* resting)
{
    // Each Synth's eight smoothers step as two vectors of four, and up to panBatch Synths side by side, with
    // the scalar step's own operations (a product and a difference, never fused): every lane rounds as the
    // mix would have. A smoother's step is monotone in its state, so it settles on a fixed point where
    // further steps leave it: the lanes step together until all of them rest.
    constexpr int maxVectors = 2 * panBatch;
    // The switch below has cases for 2 to 10 vectors and leaves 12 to the default; another
    // panBatch needs other cases.
    static_assert(maxVectors == 12);
    Lanes state[maxVectors], drive[maxVectors], decay[maxVectors];
    const int vectors = 2 * count;
    for (int i = 0; i < count; ++i)
        for (int k = 0; k < numOperators; ++k)
            for (int c = 0; c < 2; ++c)
            {
                OnePoleSmoother& p = synths[i]->pans[k][c];
                p.target = synths[i]->panTarget[k][c];
                // Synth 1, operator 2, right channel: lane 8 + 4 + 1 = 13, which is element 1 of
                // vector 3.
                const int lane = 8 * i + 2 * k + c;
                state[lane / 4][lane % 4] = p.state;
                drive[lane / 4][lane % 4] = p.b0 * p.target;
                decay[lane / 4][lane % 4] = p.a1;
            }
    auto rests = [&](int v)
    {
        const Lanes next = drive[v] - decay[v] * state[v];
        for (int j = 0; j < 4; ++j)
            if (next[j] != state[v][j])
                return false;
        return true;
    };
    // Rest is tested once per block, as the test costs about a step itself; steps past a fixed
    // point change nothing. 100 owed steps run as 32, 32, 32 and 4, or fewer once all lanes rest.
    constexpr int64_t stride = 32;
    for (int64_t left = steps; left > 0;)
    {
        const int64_t n = std::min(left, stride);
        switch (vectors)
        {
        case 2:
            stepPanLanes<2>(state, drive, decay, n);
            break;
        case 4:
            stepPanLanes<4>(state, drive, decay, n);
            break;
        case 6:
            stepPanLanes<6>(state, drive, decay, n);
            break;
        case 8:
            stepPanLanes<8>(state, drive, decay, n);
            break;
        case 10:
            stepPanLanes<10>(state, drive, decay, n);
            break;
        default:
            stepPanLanes<2 * panBatch>(state, drive, decay, n);
            break;
        }
        for (int i = 0; i < count; ++i)
            synths[i]->panStepsReplayed += n;
        left -= n;
        bool all = true;
        for (int v = 0; v < vectors && all; ++v)
            all = rests(v);
        if (all)
            break;
    }
    for (int i = 0; i < count; ++i)
    {
        // Vectors 2i and 2i + 1 hold the eight gains of Synth i, so one Synth may rest while
        // another in the batch still glides.
        resting[i] = rests(2 * i) && rests(2 * i + 1);
        for (int k = 0; k < numOperators; ++k)
            for (int c = 0; c < 2; ++c)
            {
                const int lane = 8 * i + 2 * k + c;
                synths[i]->pans[k][c].state = state[lane / 4][lane % 4];
            }
    }
}

void Synth::updatePan(float widthOffset)
{
    // The owed steps belong to the old targets, so they are taken before these are overwritten.
    settlePanSteps();
    for (int k = 0; k < numOperators; ++k)
    {
        const float p = juce::jlimit(-100.0f, 100.0f, widthOffset + (float)instrument->operatorPans[k]);
        float l, r;
        panGains(p, l, r);
        panTarget[k][0] = l;
        panTarget[k][1] = r;
    }
    pansResting = false;
}

void Synth::setOperatorPan(int op, float pan)
{
    // A non-finite pan must not get through: each smoother step builds on the last state, so it
    // would stay there for good.
    if (op < 0 || op >= numOperators || !std::isfinite(pan))
        return;
    settlePanSteps();
    float l, r;
    panGains(pan, l, r);
    panTarget[op][0] = l;
    panTarget[op][1] = r;
    pansResting = false;
    if (voice != nullptr)
        voice->wake();
}

void Synth::setSolo(int op, bool isOn)
{
    if (op < 0 || op >= numOperators)
        return;
    const juce::ScopedLock sl(instrument->engineLock);
    solo[op] = isOn;
    bool any = false;
    for (auto& s : solo)
        any = any || s;
    // With solo on 1 and 3 only those two are audible; once the last solo is lifted, all four are
    // again.
    for (int k = 0; k < numOperators; ++k)
        audible[k] = any ? (bool)solo[k] : true;
}

void Synth::setEnvelopeStage(int op, int stage, float value)
{
    if (op < 0 || op >= numOperators || !std::isfinite(value))
        return;
    AmpEnvelope& env = operators[op]->envelope;
    switch (stage)
    {
    case 0:
        env.attackTime = juce::jmax(value, 0.001f);
        break;
    case 1:
        env.holdTime = value;
        break;
    case 2:
        // Times of 0.01 and below all become 0.001: 0.005 gives 0.001, while 0.02 stays.
        env.decayTime = value > 0.01f ? value : 0.001f;
        break;
    case 3:
        if (value >= -99.0f && value <= 0.0f)
            env.sustainDb = value;
        break;
    case 4:
        env.releaseTime = juce::jmax(value, 0.001f);
        break;
    default:
        break;
    }
    env.prepare(instrument->app->oversampledRate);
}

void Synth::setFmAmount(int target, int source, float amount)
{
    if (target < 0 || target >= numOperators || source < 0 || source >= numOperators)
        return;
    operators[target]->setFmAmount(operators[source].get(), amount);
}

void Synth::setPhaseMapDepth(int op, float v)
{
    // The mask wraps an index into 0 to 3: 5 reaches operator 1 and -1 operator 3.
    operators[op & 3]->setPhaseMapDepth(v);
}

void Synth::setInterpCycle(int op, float v)
{
    operators[op & 3]->setInterpCycle(v);
}

void Synth::setInterpAmp(int op, float v)
{
    operators[op & 3]->setInterpAmp(v);
}

void Synth::setInterpTypeMix(int op, float v)
{
    operators[op & 3]->setInterpTypeMix(v);
}

void Synth::setWaveTypeMix(int op, float v)
{
    operators[op & 3]->setWaveTypeMix(v);
}

bool Synth::isSounding() const
{
    for (auto& op : operators)
        if (op->sounding)
            return true;
    return false;
}

// Called from an operator's stop after it has cleared its own sounding flag. The voice ends with
// the last operator that is both on and sounding; one that sounds but is switched off does not
// hold it.
void Synth::envelopeFinished()
{
    for (int k = 0; k < numOperators; ++k)
        if (operators[k]->sounding && on[k])
            return; // the voice still sounds

    if (voice != nullptr)
        voice->finish();

    // Emptied so that the next note does not begin with the tail of this one in the filters.
    for (auto& d : decimators)
        d.reset();
}

// From here to addPlayingMacroControl the host methods go to the Instrument at each call, so a
// changed setting shows at an operator's next query.
PluginApp& Synth::pluginApp()
{
    return *instrument->app;
}

CtrlPtWavetable* Synth::templateOperator(int index)
{
    return instrument->templateSynth.getOperator(index);
}

bool Synth::takeOwedTableSteps()
{
    return instrument->takeOwedTableSteps();
}

bool Synth::bulkPointEdit() const
{
    return instrument->bulkPointUpdate;
}

bool Synth::legatoOn() const
{
    return instrument->legato;
}

bool Synth::monoMode() const
{
    return instrument->mono;
}

float Synth::glideTime() const
{
    return instrument->glide;
}

float Synth::pitchBendRatio() const
{
    return instrument->pitchBendRatio;
}

float Synth::concertPitchRatio() const
{
    return instrument->concertPitchRatio;
}

void Synth::addPlayingMacroControl(MacroControl& slot)
{
    instrument->addPlayingMacroControl(&slot);
}

void Synth::controlPeriodMaintenance()
{
    for (auto& op : operators)
        op->controlPeriodTick();
}

// Passes the step to every operator, whether or not it is on or sounding.
void Synth::tableStep()
{
    for (auto& op : operators)
        op->tableTick();
}
