#pragma once

#include "engine/Relaxed.h"

#include <cstdint>

class EnvelopeListener;

// An operator's amplitude envelope: attack, hold, decay, sustain and release, one tick per
// oversampled step. Times and levels are written from the parameter thread and read whole by
// the audio thread; value, stage and hold count belong to the audio thread.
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

    // The attack aims above 1 (1 / 0.63) and ends when it crosses 1; the release aims as far
    // below 0, so both take about one time constant.
    static constexpr float attackTarget = 1.5873016f;
    static constexpr float releaseUndershoot = 0.5873016f;

    // Coefficients from the times and the sustain level at the given (oversampled) rate.
    void prepare(float sampleRate);
    // Restart from silence in the attack stage.
    void start();
    float tick();

    // Note-off: release from the current value; the sustain pedal may hold it.
    void startRelease();
    // Stolen voice or panic: release at the faster of the follow and release coefficients.
    // The pedal never holds a fade.
    void fadeOut();
    // Makes the next fade last about 1 ms; also the sustain follow from now on.
    void setFastRelease(float sampleRate);
    // Pedal hold on or off; lifting the pedal restores the normal release coefficient unless a
    // fade is running.
    void setPedalHold(bool down, float sampleRate);

    bool isReleasing() const { return stage == release; }

    float value = 0.0f;
    int32_t stage = attack;
    Relaxed<float> attackCoefficient{0.0f};
    int32_t holdCount = 0;
    Relaxed<float> decayCoefficient{0.0f};
    Relaxed<float> sustainLevel{0.0f};
    Relaxed<float> releaseCoefficient{0.0f};
    Relaxed<float> followCoefficient{0.0f};
    Relaxed<float> attackTime{0.001f};
    Relaxed<float> holdTime{0.0f};
    Relaxed<int32_t> holdSamples{0};
    Relaxed<float> decayTime{0.01f};
    Relaxed<float> sustainDb{0.0f};
    Relaxed<float> releaseTime{0.1f};
    Relaxed<float> followTime{0.003f};
    Relaxed<bool> pedalHold{false};
    Relaxed<float> rate{44100.0f};
    float releaseStart = 1.0f;
    // Set by a fade or fast release: the release runs even while the pedal is down.
    Relaxed<bool> fading{false};
    EnvelopeListener* listener = nullptr;
};

// Per oversampled step, so kept where the render can inline it.
inline float AmpEnvelope::tick()
{
    switch (stage)
    {
    case attack:
        value += (attackTarget - value) * attackCoefficient;
        if (value > 1.0f)
        {
            value = 1.0f;
            stage = hold;
        }
        break;
    case hold:
        if (holdCount++ >= holdSamples)
            stage = decay;
        break;
    case decay:
    {
        const float level = sustainLevel;
        value += (level - value) * decayCoefficient;
        if (value == level)
            stage = sustain;
        break;
    }
    case sustain:
    {
        const float level = sustainLevel;
        if (value != level)
            value += (level - value) * followCoefficient;
        break;
    }
    case release:
        if ((!pedalHold || fading) && value > 0.0f)
            value -= (value + releaseUndershoot) * releaseCoefficient * releaseStart;
        break;
    default:
        break;
    }
    return value;
}
