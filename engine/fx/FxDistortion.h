#pragma once

#include "engine/Relaxed.h"
#include "engine/Smoothing.h"
#include "engine/dsp/Convolver.h"

#include <cstdint>

// First-order low-pass by the bilinear transform with prewarping, single precision.
struct OnePoleLowpass
{
    float a0 = 0.0f, a1 = 0.0f, b0 = 0.0f, b1 = 0.0f;
    float nb0 = 0.0f, nb1 = 0.0f, na1 = 0.0f;
    float x1 = 0.0f, y1 = 0.0f;

    OnePoleLowpass() { design(22050.0f, 44100.0f); }

    void design(float cutoffHz, float sampleRate);

    float process(float x)
    {
        const float y = nb0 * x + nb1 * x1 - na1 * y1;
        x1 = x;
        y1 = y;
        return y;
    }
};

// The overdrive of one output channel: each sample spread over eight steps, an op-amp gain stage whose
// gain follows the amount, a diode-pair curve read from a table, a low-pass at the host's Nyquist
// frequency, and a cabinet convolution the engine runs over each block.
class FxDistortion
{
public:
    static constexpr int32_t oversampling = 8;
    static constexpr float clampLevel = 4.5f;
    static constexpr float defaultOutputGain = 6.2215986f;
    static constexpr int cabinetHeadBlock = 128;

    // The diode pair's static curve: entry i holds y with (i - 5000) / 1000 = y + 0.02 sinh(y / 0.026).
    static constexpr int tableSize = 10001;
    static const float* diodeTable();

    FxDistortion();

    // Moves the amount ramp towards amount and designs the gain stage for the ramp's value at the given
    // host rate, unless that value is the one already designed.
    void setTone(float amount, double sampleRate);
    // setTone without the gain stage's design, for a unit that renders nothing: the ramp and the applied
    // amount move as setTone moves them, the design waits for designIfOwed (or the next setTone or rate).
    void followTone(float amount, double sampleRate);
    // The design followTone left owed, before the unit renders again.
    void designIfOwed()
    {
        if (designOwed)
        {
            designOwed = false;
            designGainStage(appliedAmount, sampleRate);
        }
    }
    // Whether setTone (a) would change nothing: the ramp rests at a and the gain stage is designed for it.
    bool isToneSteadyAt(float a) const
    {
        return amount.remaining == 0 && amount.target == a && appliedAmount == a && a0 != 0.0f;
    }
    void setDrive(float d) { drive.setTarget(d); }
    void setMix(float m) { mix.setTarget(m); }
    // Designs the gain stage and the low-pass for a new host rate; clears the gain stage. A rate that is
    // not finite and above 0 keeps the current one.
    void setSampleRate(double newRate);
    void reset() { x1 = x2 = y1 = y2 = 0.0f; }

    void process(float& sample);
    // Both channels at once, each as process would render it (left and right keep their own states).
    static void processPair(FxDistortion& left, FxDistortion& right, float& l, float& r);
    // Both channels over n samples, each sample as processPair renders it. Takes the per-sample path
    // while a drive ramp moves; otherwise every state stays in registers for the whole run.
    static void processPairBlock(FxDistortion& left, FxDistortion& right, float* l, float* r, int n);

    // x 0.02, the cabinet, x 2.7 over a whole block; nothing while the cabinet is switched off.
    void processCabinet(float* buffer, int numSamples);
    void loadCabinet();

    float getSampleRate() const { return sampleRate; }
    float getAppliedAmount() const { return appliedAmount; }
    float gainStageCoefficient(int i) const; // b0, b1, b2, a0, a1, a2 for i = 0 .. 5
    const fftconvolver::ImprovConv& getCabinet() const { return cabinet; }

    // The diode curve at x, limited to -4.5 .. 4.5, interpolated between table entries.
    static float shape(float x);

    Relaxed<bool> cabinetBypass{false};
    LinearRamp amount, drive, mix;

private:
    void designGainStage(float value, float rate);
    // processPairBlock's run while both drives rest.
    static void pairRun(FxDistortion& left, FxDistortion& right, float* l, float* r, int n);
    // Both channels' filter states, one lane each, as the pair paths carry them.
    struct PairState;
    static void keepPairState(FxDistortion& left, FxDistortion& right, const PairState& state);

    const float* const table = diodeTable();
    float previous = 0.0f;
    float a0 = 0.0f, a1 = 0.0f, a2 = 0.0f, b0 = 0.0f, b1 = 0.0f, b2 = 0.0f;
    // The same divided by a0 once per design, so no step divides.
    float n0 = 0.0f, n1 = 0.0f, n2 = 0.0f, c1 = 0.0f, c2 = 0.0f;
    float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
    OnePoleLowpass lowpass;
    float outputGain = defaultOutputGain;
    float appliedAmount = 0.0f;
    float sampleRate = 44100.0f;
    // The gain stage lags appliedAmount (or sampleRate): followTone moved them.
    bool designOwed = false;
    fftconvolver::ImprovConv cabinet;
    float impulse[4352] = {};
};
