#pragma once

#include "engine/Smoothing.h"

#include <cstdint>
#include <memory>

// A sine oscillator of the chorus's sweeps.
struct SineOsc
{
    float period = 6.2831855f;
    bool bypass = false;
    float frequency = 0.0f;
    float phase = 0.0f;
    float sampleRate = 44100.0f;
    float increment = 0.0f;

    float tick();
    // The next n values of tick (n at most 64) into out.
    void sines(float* out, int n);
    void setFrequency(float hz);
    void setSampleRate(double rate);
    void updateIncrement() { increment = frequency * period / sampleRate; }
};

// An owned float array used as a circular line.
struct FloatBuffer
{
    int32_t position = 0;
    int32_t size = 0;
    std::unique_ptr<float[]> data;

    // Reallocates and zeroes n samples; the position carries over, folded into the new size.
    void setSize(int32_t n);
    void release();
};

// Stereo chorus: two short lines read at positions two sines of slightly different rates sweep, each
// line fed with the other's echo.
struct FxChorus
{
    static constexpr float lineSeconds = 0.1f;
    // The sweeps reach about 311 samples back: the lines never get shorter than this, whatever the rate.
    static constexpr int32_t minLineLength = 1024;

    FxChorus();

    LinearRamp depth, mix;
    float base = 0.5f;
    float feedback = 0.45f;
    float delayLeft = 0.0f, delayRight = 0.0f;
    SineOsc lfoLeft, lfoRight;
    FloatBuffer lineLeft, lineRight;

    // Allocates both lines for the rate (int(rate x 0.1) samples, zeroed) and sets the sweeps to 0.7 and
    // 0.9 Hz at that rate.
    void prepare(float sampleRate);
    // The left sweep at hz, the right one 1.2 times faster.
    void setRate(float hz);
    void process(float& left, float& right);
    // One sample with its sweeps' sines and ramp values given.
    void step(float& left, float& right, float sineLeft, float sineRight, float depthValue, float mixValue);
    void processBlock(float* left, float* right, int n);
};

// Both channels' phasers over a stretch whose sweep is taken ahead: each sample's coefficient, then the
// chains' states (left in lane 0, right in lane 1), which the stretch's steps move on. Plain data, so a
// kernel compiled for another instruction set can step it.
struct PhaserStretch
{
    static constexpr int maxLength = 64;
    alignas(16) float coefficient[maxLength];
    alignas(16) float state[6][4];
    alignas(16) float loop[4], feedback[4], depth[4];
    float* left = nullptr;
    float* right = nullptr;
    int n = 0;
};

// Mono phaser: six first-order allpasses whose common coefficient a sine sweeps between dmin and dmax
// (shares of half the rate), with feedback around the chain. All fields start at 0.
struct FxPhaser
{
    struct Section
    {
        float a1 = 0.0f, zm1 = 0.0f;
    };
    static constexpr float twoPi = 6.2831855f;

    Section sections[6];
    float dmin = 0.0f, dmax = 0.0f;
    float feedback = 0.0f;
    float lfoPhase = 0.0f;
    float lfoIncrement = 0.0f;
    float depth = 0.0f;
    float rate = 0.0f;
    float zm1 = 0.0f;

    void setRange(double sampleRate)
    {
        dmin = (float)(440.0 / (sampleRate * 0.5));
        dmax = (float)(6800.0 / (sampleRate * 0.5));
    }
    void setRate(float hz, double sampleRate)
    {
        rate = hz;
        lfoIncrement = (float)(hz / sampleRate * twoPi);
    }

    float process(float x);
    // Both channels' phasers over n samples, sample by sample as process runs them.
    static void processPair(FxPhaser& left, FxPhaser& right, float* l, float* r, int n);
    // Whether both sides sweep alike, so that a pair's sweep is taken once for both.
    static bool sweepAlike(const FxPhaser& left, const FxPhaser& right)
    {
        return left.lfoPhase == right.lfoPhase && left.lfoIncrement == right.lfoIncrement &&
               left.dmin == right.dmin && left.dmax == right.dmax;
    }
    // For phasers that sweep alike: the sweep of the next n samples (at most PhaserStretch::maxLength) of l
    // and r into s, with both chains' states. The sweeps move on now, the chains when the stretch is ended.
    static void beginStretch(FxPhaser& left, FxPhaser& right, float* l, float* r, int n, PhaserStretch& s);
    // The chains' states after a stretch's steps, back into the phasers.
    static void endStretch(FxPhaser& left, FxPhaser& right, const PhaserStretch& s);
    // Every step of a begun stretch.
    static void runStretch(PhaserStretch& s);
};
