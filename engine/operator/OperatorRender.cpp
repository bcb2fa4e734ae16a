#include "engine/operator/CtrlPtWavetable.h"

#include "engine/PluginApp.h"
#include "engine/operator/EnvelopeListener.h"
#include "engine/operator/TableRead.h"

#include <cfloat>
#include <cmath>

namespace
{
// Brings a table position into [0, size). A single subtraction is not enough: an increment above
// the table length (high notes with a large harmonic) would let the position run away.
float wrapPosition(float p, float size)
{
    if (p >= 0.0f && p < size)
        return p;
    p -= size * std::floor(p / size);
    // Rounding can land exactly on size; a value that is not a number restarts the cycle.
    return p >= 0.0f && p < size ? p : 0.0f;
}

constexpr int parameterSustainPedal = 420;
} // namespace

// ---- pitch ----

void CtrlPtWavetable::updatePitch(int key)
{
    finalNote = juce::jlimit(0, 127, octave * 12 + semitone + key);
    const float ratio =
        std::pow(2.0f, ((float)continuous * 100.0f + (float)cents + (float)detune) / 100.0f / 12.0f);
    float f = (float)(440.0 * std::pow(2.0, (double)(finalNote - 69) / 12.0) * (double)harmonic);
    f = f * ratio;
    setFrequency(f);
}

void CtrlPtWavetable::setFrequency(float hz)
{
    // The template's band limit follows the pitch set last, and a voice's marks the template for a build.
    owner->takeOwedTableSteps();
    const float inc = (float)N * hz / owner->pluginApp().oversampledRate;
    baseIncrement = inc;
    increment = inc;
    bandLimitFrequency = hz;
    if (isTemplate)
        return;
    // The shared table is band limited for the pitch that was set last.
    if (auto* shared = owner->templateOperator(operatorIndex))
    {
        if (shared->bandLimitFrequency != hz)
            shared->setFrequency(hz);
        shared->tableDirty = true;
    }
}

// ---- note start, glide, stop ----

void CtrlPtWavetable::noteOn(int key)
{
    updatePitch(key);
    phase = randomPhase ? (float)(phaseRandom.next() % N) : 0.0f;
    lastOutput = 0.0f;
    envelope.start();
    auto& app = owner->pluginApp();
    const float rate = app.oversampledRate;
    envelope.prepare(rate);
    envelope.rate = rate;
    if (app.getParameterUnits(parameterSustainPedal) > 0.5f)
        envelope.pedalHold = true;
}

void CtrlPtWavetable::startNote(int key, bool retrigger)
{
    previousNote = finalNote != 0 ? (int)finalNote : key;
    finalNote = octave * 12 + semitone + key;
    if (retrigger)
        noteOn(key);
    else
        updatePitch(key);

    const bool glide = owner->legatoOn() ? sounding : owner->monoMode();
    if (glide)
    {
        glideFromPreviousNote();
    }
    else
    {
        glideTarget = 1.0f;
        glideRatio = 1.0f;
    }

    for (auto& slot : pitchSlots)
        if (slot.enabled && slot.getSourceIndex() >= 0 && slot.getSourceIndex() < 8)
            owner->addPlayingMacroControl(slot);
    for (auto& slot : pitchSlots)
        slot.trigger(true);
    sounding = true;
}

// Starts the pitch glide from the previous note to the final one; a running glide goes on from the
// frequency it has reached.
void CtrlPtWavetable::glideFromPreviousNote()
{
    if (glideRatio == glideTarget)
    {
        glideRatio = (float)std::pow(2.0, (double)(previousNote - finalNote) / 12.0);
    }
    else
    {
        const double from = 440.0 * std::pow(2.0, (double)(previousNote - 69) / 12.0);
        const double to = 440.0 * std::pow(2.0, (double)(finalNote - 69) / 12.0);
        glideRatio = (float)(from / to * (double)glideRatio);
    }
    glideTarget = 1.0f;
    const float time = owner->glideTime();
    if (time > 0.0f)
        glideStep = (1.0f - glideRatio) / (time * owner->pluginApp().oversampledRate);
    else
        glideRatio = 1.0f;
}

void CtrlPtWavetable::legatoNote(int key)
{
    if (!owner->legatoOn())
        return;
    previousNote = finalNote != 0 ? (int)finalNote : key;
    finalNote = octave * 12 + semitone + key;
    updatePitch(key);

    glideFromPreviousNote();

    for (auto& slot : pitchSlots)
        if (slot.enabled && slot.getSourceIndex() >= 0 && slot.getSourceIndex() < 8)
            owner->addPlayingMacroControl(slot);
}

void CtrlPtWavetable::stepGlide()
{
    stepGlide(owner->pitchBendRatio(), owner->concertPitchRatio());
}

void CtrlPtWavetable::stepGlide(float pitchBend, float concertPitch)
{
    if (glideRatio != glideTarget)
    {
        if (std::fabs((double)glideStep) > std::fabs((double)glideTarget - (double)glideRatio))
            glideRatio = glideTarget;
        else
            glideRatio += glideStep;
    }
    increment = baseIncrement * glideRatio * pitchBend * concertPitch;
}

void CtrlPtWavetable::stop()
{
    phase = 0.0f;
    increment = 0.0f;
    baseIncrement = 0.0f;
    lastOutput = 0.0f;
    envelope.stage = AmpEnvelope::release;
    envelope.value = 0.0f;
    sounding = false;
    for (auto& slot : pitchSlots)
        slot.trigger(false);
    if (envelope.listener != nullptr)
        envelope.listener->envelopeFinished();
}

// ---- modulation ----

void CtrlPtWavetable::modulationValueChanged(const MacroControl& slot, float value)
{
    const int id = slot.destinationId;
    if (id >= 24 && id <= 27)
    {
        if (!std::isfinite(value))
            return;
        cents = (int32_t)juce::jlimit(-1.0e6f, 1.0e6f, value);
    }
    else if (id >= 28 && id <= 31)
        continuous = value;
    else if (id >= 32 && id <= 35)
        harmonic = value;
    else
        return;
    updatePitch(owner->currentNote());
}

void CtrlPtWavetable::updateMacroControls()
{
    for (auto& slot : pitchSlots)
        slot.update();
}

void CtrlPtWavetable::setFmAmount(CtrlPtWavetable* source, float amount)
{
    for (auto& input : fmInputs)
    {
        if (input.source != nullptr && input.source == source)
        {
            input.amount = amount;
            if (amount > 0.0f && !input.enabled)
                input.enabled = true;
            return;
        }
    }
}

void CtrlPtWavetable::disableFmInputs()
{
    for (auto& input : fmInputs)
        input.enabled = false;
}

// ---- per-sample step ----

void CtrlPtWavetable::renderSample(float* accumulator)
{
    renderSample(accumulator, owner->pitchBendRatio(), owner->concertPitchRatio());
}

void CtrlPtWavetable::renderSample(float* accumulator, float pitchBend, float concertPitch)
{
    ++visitCount;
    float s;
    if (noise)
    {
        s = noiseGenerator.nextFloat() - 0.5f;
    }
    else
    {
        float fm = 0.0f;
        // Only the first visit of a step reads the inputs; a later visit comes from a modulation
        // cycle back to this operator and must not pull its sources again.
        if (visitCount == 1)
        {
            for (auto& input : fmInputs)
            {
                if (!input.enabled || input.source == nullptr)
                    continue;
                CtrlPtWavetable* source = input.source;
                if (source != this && !source->rendered)
                {
                    float discard = 0.0f;
                    source->renderSample(&discard, pitchBend, concertPitch);
                }
                fm += input.stepAmount() * fmDepth * source->lastOutput;
            }
        }
        const float p = wrapPosition(phase + fm, (float)N);
        const float q = readPhaseMap(p);
        s = readTableLinear(q, readTable, N);
    }

    const float e = envelope.tick();
    if (envelope.stage == AmpEnvelope::release && e <= FLT_EPSILON)
        stop();

    const float out = s * (e * level);
    lastOutput = out;
    *accumulator += out;

    stepGlide(pitchBend, concertPitch);

    if (!rendered)
    {
        rendered = true;
        phase = wrapPosition(phase + increment, (float)N);
    }
}
