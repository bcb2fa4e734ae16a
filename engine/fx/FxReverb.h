#pragma once

#include "engine/Smoothing.h"
#include "engine/fx/FxBiquad.h"

#include <cstdint>
#include <memory>

// One circular line of the reverb. Its first `mirrored` positions are kept a second time right after its
// end, so a run of up to `mirrorLength` samples reads and writes the line as one stretch wherever it
// starts; `advance` then brings the two copies together again.
struct ReverbLine
{
    static constexpr int32_t mirrorLength = 64;

    std::unique_ptr<float[]> buffer;
    int32_t size = 0;
    int32_t index = 0;
    int32_t mirrored = 0; // min(size, mirrorLength)

    // Reallocates (and restarts the index) only when the size changes; zeroes the line in every case.
    void setSize(int32_t n);
    void clear();
    // One sample's write at the index (the index stays).
    void write(float v)
    {
        buffer[(size_t)index] = v;
        if (index < mirrored)
            buffer[(size_t)(size + index)] = v;
    }
    // After a run of n samples (at most `mirrored`) written from buffer + index on: each position written
    // in one copy is copied to the other, and the index moves on by n.
    void advance(int32_t n);
};

// A damped comb line: it also keeps the last value of its damping low-pass.
struct ReverbComb : ReverbLine
{
    float last = 0.0f;

    void setSize(int32_t n)
    {
        ReverbLine::setSize(n);
        last = 0.0f;
    }
    void clear()
    {
        ReverbLine::clear();
        last = 0.0f;
    }
};

using ReverbAllpass = ReverbLine;

// The stereo reverb: per channel eight damped combs in parallel and four allpasses in series, the right
// channel's lines 23 samples longer; ramps on damping, feedback and the output gains; a three-band
// equaliser on the wet signal.
class FxReverb
{
public:
    struct Parameters
    {
        float roomSize = 0.5f;
        float damping = 0.5f;
        float wetLevel = 0.33f;
        float dryLevel = 0.4f;
        float width = 1.0f;
        float freezeMode = 0.0f;
    };

    static constexpr int numCombs = 8, numAllpasses = 4, stereoSpread = 23;
    static constexpr int combTunings[numCombs] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    static constexpr int allpassTunings[numAllpasses] = {556, 441, 341, 225};

    FxReverb();

    void setParameters(const Parameters& p);
    const Parameters& getParameters() const { return parameters; }
    // Sizes every line for the rate (reallocating only lines whose size changes) and zeroes them.
    void setSampleRate(double sampleRate);
    // Zeroes every line and the wet equaliser's state; indices stay.
    void reset();
    void setDampingAndFeedback(float damping, float feedback);

    void processStereoSample(float& left, float& right);
    void processBlock(float* left, float* right, int n);

    FxEq wetEq;

    // Read access for tests and displays.
    const ReverbComb& comb(int channel, int j) const { return combs[channel][j]; }
    const ReverbAllpass& allpass(int channel, int j) const { return allpasses[channel][j]; }
    float getInputGain() const { return gain; }
    const LinearRamp& dampingRamp() const { return damping; }
    const LinearRamp& feedbackRamp() const { return feedback; }
    const LinearRamp& dryRamp() const { return dryGain; }
    const LinearRamp& wetRamp(int i) const { return i == 0 ? wetGain1 : wetGain2; }

private:
    Parameters parameters;
    float gain = 0.015f;
    ReverbComb combs[2][numCombs];
    ReverbAllpass allpasses[2][numAllpasses];
    LinearRamp damping, feedback, dryGain, wetGain1, wetGain2;
};
