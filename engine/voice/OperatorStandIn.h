/*
 * Produces an enveloped sine: CtrlPtWavetable holds the phase, the pitch increment and the FM
 * input slots, and scales its sine by AmpEnvelope, which it ticks once per renderSample call. It
 * reads the sample rate through OperatorHost and reports its end to an EnvelopeListener from
 * stop(). The envelope's coefficients start at zero, so prepare must run before ticks can move the
 * level.
 */
#pragma once

// A small sine operator with the operator's interface, used only until the real operator is in the tree
// (Synth.h picks the real one when its header exists).

#include <cmath>
#include <cstdint>

#include "engine/Relaxed.h"
#include "engine/StandIns.h"

class PluginApp;

class EnvelopeListener
{
public:
    virtual ~EnvelopeListener() = default;
    virtual void envelopeFinished() = 0;
};

class CtrlPtWavetable;

class OperatorHost
{
public:
    virtual ~OperatorHost() = default;
    virtual PluginApp& pluginApp() = 0;
    virtual bool isTemplateSynth() const = 0;
    virtual CtrlPtWavetable* templateOperator(int index) = 0;
    virtual int currentNote() const = 0;
    virtual bool bulkPointEdit() const = 0;
    virtual bool legatoOn() const = 0;
    virtual bool monoMode() const = 0;
    virtual float glideTime() const = 0;
    virtual float pitchBendRatio() const = 0;
    virtual float concertPitchRatio() const = 0;
    virtual void addPlayingMacroControl(MacroControl& slot) = 0;
};

class UnitGen
{
public:
    virtual ~UnitGen() = default;
    int32_t visitCount = 0;
    // The caller clears this and visitCount after every oversampled step; while it is set, the
    // output of the current step stands in lastOutput.
    bool rendered = false;
};

class AmpEnvelope
{
public:
    enum Stage
    {
        attack = 0,
        hold = 1,
        decay = 2,
        sustain = 3,
        release = 4
    };

    void prepare(float r)
    {
        rate = r;
        attackCoefficient = coefficient(attackTime);
        decayCoefficient = coefficient(decayTime);
        releaseCoefficient = coefficient(releaseTime);
        followCoefficient = coefficient(followTime);
        // Decibels become a linear level, -20 giving 0.1, and anything under -97 is taken as
        // silence.
        sustainLevel = sustainDb < -97.0f ? 0.0f : std::pow(10.0f, sustainDb / 20.0f);
    }
    void start()
    {
        value = 0.0f;
        stage = attack;
        fading = false;
    }
    float tick()
    {
        switch (stage)
        {
        case attack:
            // The attack aims at 1.587 and is cut off at 1, which takes ln(1.587 / 0.587), about
            // 0.99 time constants, so attackTime is close to the real rise time.
            value += (1.5873016f - value) * attackCoefficient;
            if (value > 1.0f)
            {
                value = 1.0f;
                stage = decay;
            }
            break;
        case decay:
        case sustain:
            value += (sustainLevel - value) * decayCoefficient;
            break;
        case release:
            // The fall aims below zero, at -0.587, so that it crosses zero in finite time instead
            // of creeping towards it. A held pedal freezes the level unless the envelope is
            // fading.
            if ((!pedalHold || fading) && value > 0.0f)
                value -= (value + 0.5873016f) * releaseCoefficient * releaseStart;
            break;
        default:
            break;
        }
        return value;
    }
    void startRelease()
    {
        releaseStart = value;
        stage = release;
    }
    void fadeOut()
    {
        // Takes the faster of the two rates; prepare later computes the release coefficient from
        // releaseTime again.
        if (followCoefficient > releaseCoefficient)
            releaseCoefficient = (float)followCoefficient;
        fading = true;
        startRelease();
    }
    void setFastRelease(float r)
    {
        // followTime changes too, so that fadeOut keeps the 1 ms rate after a later prepare. The
        // stage is untouched: the release still has to be started.
        followTime = 0.001f;
        const float c = 1.0f - std::exp(-1.0f / (r * 0.001f));
        releaseCoefficient = c;
        followCoefficient = c;
        fading = true;
    }
    void setPedalHold(bool down, float r) { pedalHold = down; }
    bool isReleasing() const { return stage == release; }

    float value = 0.0f;
    int32_t stage = attack;
    Relaxed<float> attackCoefficient{0.0f}, decayCoefficient{0.0f}, sustainLevel{1.0f},
        releaseCoefficient{0.0f}, followCoefficient{0.0f};
    Relaxed<float> attackTime{0.001f}, holdTime{0.0f}, decayTime{0.01f}, sustainDb{0.0f}, releaseTime{0.1f},
        followTime{0.003f};
    Relaxed<bool> pedalHold{false};
    Relaxed<float> rate{44100.0f};
    float releaseStart = 1.0f;
    Relaxed<bool> fading{false};
    EnvelopeListener* listener = nullptr;

private:
    // The share of the remaining distance covered per sample: 0.01 s at 44100 Hz gives about
    // 0.0023.
    float coefficient(float t) const { return 1.0f - std::exp(-1.0f / ((float)rate * t)); }
};

struct FmInput
{
    CtrlPtWavetable* source = nullptr;
    Relaxed<float> amount{0.0f};
    Relaxed<bool> enabled{false};
};

class CtrlPtWavetable : public UnitGen
{
public:
    CtrlPtWavetable(OperatorHost* o, int index) : owner(o), operatorIndex(index) {}

    void renderSample(float* accumulator);
    void startNote(int key, bool retrigger);
    void legatoNote(int key) { setPitch(key); }
    void stop()
    {
        phase = 0.0f;
        increment = 0.0f;
        lastOutput = 0.0f;
        envelope.stage = AmpEnvelope::release;
        envelope.value = 0.0f;
        sounding = false;
        // Told last, with sounding already false, because Synth::envelopeFinished reads that flag
        // to decide whether the voice has ended.
        if (envelope.listener != nullptr)
            envelope.listener->envelopeFinished();
    }
    void updateMacroControls() {}
    void setFmAmount(CtrlPtWavetable*, float) {}
    void setPhaseMapDepth(float) {}
    void setInterpCycle(float) {}
    void setInterpAmp(float) {}
    void setInterpTypeMix(float) {}
    void setWaveTypeMix(float) {}
    void setDetune(int c) { detune = c; }
    void controlPeriodTick() {}
    void tableTick() {}
    void resetPointLfoPhases() {}

    OperatorHost* const owner;
    const int operatorIndex;
    float phase = 0.0f;
    float increment = 0.0f;
    float lastOutput = 0.0f;
    int detune = 0;
    bool sounding = false;
    FmInput fmInputs[4];
    AmpEnvelope envelope;

private:
    void setPitch(int key);
};
