/*
 * Pitches, starts and renders the sine operator, one enveloped sample per call, where
 * TORVEX_HAS_OPERATOR is 0.
 */
#include "engine/voice/Synth.h"

#if !TORVEX_HAS_OPERATOR
#include "core/PluginApp.h"

void CtrlPtWavetable::setPitch(int key)
{
    // Key 69 is 440 Hz and detune counts cents, so key 81 without detune gives 880 Hz.
    const double hz = 440.0 * std::pow(2.0, (key - 69 + detune / 100.0) / 12.0);
    increment = (float)(hz / (double)owner->pluginApp().oversampledRate);
}

void CtrlPtWavetable::startNote(int key, bool retrigger)
{
    setPitch(key);
    if (retrigger)
    {
        phase = 0.0f;
        envelope.start();
        envelope.prepare(owner->pluginApp().oversampledRate);
    }
    sounding = true;
}

void CtrlPtWavetable::renderSample(float* accumulator)
{
    ++visitCount;
    const float e = envelope.tick();
    if (envelope.stage == AmpEnvelope::release && e <= 1.1920929e-7f)
    {
        stop();
        return;
    }
    const float out = std::sin(phase * 6.2831855f) * e * 0.222f;
    lastOutput = out;
    *accumulator += out;
    // Several readers may pull the operator in one step; only the first call moves the phase.
    if (!rendered)
    {
        rendered = true;
        phase += increment;
        if (phase >= 1.0f)
            phase -= 1.0f;
    }
}
#endif
