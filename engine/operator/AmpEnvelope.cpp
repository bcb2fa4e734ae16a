/*
 * Turns times and the sustain level into per-tick coefficients and switches stages, while tick()
 * moves the value. Until prepare() runs the attack coefficient is 0, so the value would stay at 0.
 */
#include "engine/operator/AmpEnvelope.h"

#include <cmath>

namespace
{
float onePoleCoefficient(float rate, float seconds)
{
    // At 44100 Hz, 0.01 s is 441 ticks and gives about 0.00227; a time of 0 gives 1, a jump in one
    // tick.
    return 1.0f - std::exp(-1.0f / (rate * seconds));
}
} // namespace

void AmpEnvelope::prepare(float sampleRate)
{
    attackCoefficient = onePoleCoefficient(sampleRate, attackTime);
    holdSamples = (int32_t)(sampleRate * holdTime);
    decayCoefficient = onePoleCoefficient(sampleRate, decayTime);
    sustainLevel = sustainDb < -97.0f ? 0.0f : std::pow(10.0f, sustainDb / 20.0f);
    releaseCoefficient = onePoleCoefficient(sampleRate, releaseTime);
    followCoefficient = onePoleCoefficient(sampleRate, followTime);
}

void AmpEnvelope::start()
{
    value = 0.0f;
    stage = attack;
    holdCount = 0;
    fading = false;
}

void AmpEnvelope::startRelease()
{
    // Scales every release step in tick(): starting from 0.5 halves them.
    releaseStart = value;
    stage = release;
}

void AmpEnvelope::fadeOut()
{
    if (followCoefficient > releaseCoefficient)
        releaseCoefficient = followCoefficient.get();
    releaseStart = value;
    stage = release;
    fading = true;
}

void AmpEnvelope::setFastRelease(float sampleRate)
{
    // Stored so that a later prepare() keeps the fast follow; releaseTime stays unchanged, so
    // prepare() brings the normal release back.
    followTime = 0.001f;
    const float c = onePoleCoefficient(sampleRate, 0.001f);
    releaseCoefficient = c;
    followCoefficient = c;
    fading = true;
}

void AmpEnvelope::setPedalHold(bool down, float sampleRate)
{
    pedalHold = down;
    if (!down && !fading)
        releaseCoefficient = onePoleCoefficient(sampleRate, releaseTime);
}
