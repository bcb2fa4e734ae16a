#pragma once

#include "engine/Relaxed.h"
#include "engine/Smoothing.h"
#include "engine/dsp/Convolver.h"

#include <cstdint>
#include <optional>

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

// The weights of one design's eight oversampled steps: stage output k (lane k) as a weighted sum of the
// stage's state and the sample's inputs, and the low-pass's last output as a weighted sum of the eight
// shaped steps and its own state.
struct DistortionRows
{
    // The stage's last two outputs y1, y2 and inputs x1, x2 enter as y1 and y1 - y2, x1 and x1 - x2: the
    // pairs lie close together, and their own weights would be large and of opposite signs.
    alignas(32) float yLevel[8], yStep[8], xLevel[8], xStep[8];
    // The sample's own inputs, each times 1.5 x the drive: the previous sample, and this one less it.
    alignas(32) float p[8], rise[8];
    alignas(32) float s[8];
    float lx1 = 0.0f, ly1 = 0.0f;
};

// What one channel carries from sample to sample: its last input, the gain stage's last two inputs and
// outputs, the low-pass's last input and output.
struct DistortionState
{
    float previous = 0.0f;
    float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
    float lx1 = 0.0f, ly1 = 0.0f;
};

struct CurveCoefficients;
struct PhaserStretch;

// Both channels of a run while their drives rest.
struct PairRun
{
    const DistortionRows *leftRows, *rightRows;
    DistortionState *left, *right;
    const LinearRamp *leftDrive, *rightDrive;
    LinearRamp *leftMix, *rightMix;
    float leftGain, rightGain;
    const float* table;
    const CurveCoefficients* curve;
};

namespace distortion_avx2
{
// processPairBlock's resting run on AVX2, the same bits as the plain one; only where the processor has it.
void runRestingPair(const PairRun& run, float* l, float* r, int n);
// The same, each sample also taking the next step of the phasers' stretch, all of whose steps are taken
// by the end.
void runRestingPair(const PairRun& run, float* l, float* r, int n, PhaserStretch& phasers);
} // namespace distortion_avx2

namespace distortion_avx512
{
bool available();
// The same with both channels in one register; only where the processor has AVX-512.
void runRestingPair(const PairRun& run, float* l, float* r, int n);
// The same, each sample also taking the next step of the phasers' stretch, all of whose steps are taken
// by the end.
void runRestingPair(const PairRun& run, float* l, float* r, int n, PhaserStretch& phasers);
} // namespace distortion_avx512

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
    // Above the response's length, so the whole response is one stage of 128-sample blocks: one forward
    // and one inverse transform per block, where a second stage for the last samples took another inverse.
    static constexpr int cabinetTailBlock = 8192;

    // The diode pair's static curve: entry i holds y with (i - 5000) / 1000 = y + 0.02 sinh(y / 0.026).
    static constexpr int tableSize = 10001;
    static const float* diodeTable();
    // The interpolation's four coefficients at every entry of the diode table.
    static const CurveCoefficients& curveCoefficients();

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
    // Whether followTone would move this unit's tone as it moves other's, and the tone other's moved to:
    // the two channels' tones take the same calls, so one can follow for both.
    bool followsToneAs(const FxDistortion& other) const
    {
        return amount.current == other.amount.current && amount.target == other.amount.target &&
               amount.step == other.amount.step && amount.remaining == other.amount.remaining &&
               amount.length == other.amount.length && appliedAmount == other.appliedAmount &&
               sampleRate == other.sampleRate && designOwed == other.designOwed &&
               (a0 != 0.0f) == (other.a0 != 0.0f);
    }
    void takeToneOf(const FxDistortion& other)
    {
        amount = other.amount;
        appliedAmount = other.appliedAmount;
        sampleRate = other.sampleRate;
        designOwed = other.designOwed;
    }
    void setDrive(float d) { drive.setTarget(d); }
    void setMix(float m) { mix.setTarget(m); }
    // Designs the gain stage and the low-pass for a new host rate; clears the gain stage. A rate that is
    // not finite and above 0 keeps the current one.
    void setSampleRate(double newRate);
    void reset() { state.x1 = state.x2 = state.y1 = state.y2 = 0.0f; }

    void process(float& sample);
    // Both channels at once, each as process would render it (left and right keep their own states).
    static void processPair(FxDistortion& left, FxDistortion& right, float& l, float& r);
    // Both channels over n samples, each sample as processPair renders it. Takes the per-sample path
    // while either channel takes its steps one by one; then every state stays in registers for the rest.
    static void processPairBlock(FxDistortion& left, FxDistortion& right, float* l, float* r, int n);
    // The same, and every step of the phasers' begun stretch (whose samples lie elsewhere), to the bit as
    // FxPhaser::runStretch takes them: where the processor allows, in the same loop as the distortion's.
    static void processPairBlock(FxDistortion& left, FxDistortion& right, float* l, float* r, int n,
                                 PhaserStretch& phasers);
    // The forms of processPairBlock's resting run, all giving the same bits; it takes the widest the
    // processor has unless a test picks another (one the processor has).
    enum class RestingRun
    {
        plain,
        avx2,
        avx512
    };
    static RestingRun widestRestingRun();
    // A test's pick; nothing returns to the widest.
    static void useRestingRun(std::optional<RestingRun> form) { pickedRestingRun = form; }

    // x 0.02, the cabinet, x 2.7 over a whole block; nothing while the cabinet is switched off.
    void processCabinet(float* buffer, int numSamples);
    // left.processCabinet(l, n) and right.processCabinet(r, n), to the bit; cabinets fed alike share
    // their response's reads.
    static void processCabinetPair(FxDistortion& left, FxDistortion& right, float* l, float* r,
                                   int numSamples);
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
    // The rows of the current designs of the gain stage and the low-pass.
    void weigh();
    // Whether the next sample takes the eight steps one after another: while the drive moves (each step
    // has its own) and for one sample after a new design, so that a moving amount designs every sample
    // without weighing every design.
    bool takesSteps() const { return drive.remaining != 0 || designMoved; }
    // One sample of this channel through the stage, the curve and the low-pass; the mix comes after.
    float filtered(float x);
    float stepByStep(float x);
    // processPairBlock's body; with phasers, true when their stretch was stepped in the distortion's loop.
    static bool restingPairBlock(FxDistortion& left, FxDistortion& right, float* l, float* r, int n,
                                 PhaserStretch* phasers);

    static inline std::optional<RestingRun> pickedRestingRun;
    const float* const table = diodeTable();
    const CurveCoefficients* const curve = &curveCoefficients();
    float a0 = 0.0f, a1 = 0.0f, a2 = 0.0f, b0 = 0.0f, b1 = 0.0f, b2 = 0.0f;
    // The same divided by a0 once per design, so no step divides.
    float n0 = 0.0f, n1 = 0.0f, n2 = 0.0f, c1 = 0.0f, c2 = 0.0f;
    DistortionState state;
    DistortionRows rows;
    OnePoleLowpass lowpass;
    float outputGain = defaultOutputGain;
    float appliedAmount = 0.0f;
    float sampleRate = 44100.0f;
    // The gain stage lags appliedAmount (or sampleRate): followTone moved them.
    bool designOwed = false;
    bool designMoved = true; // a design since the last sample rendered
    bool weighed = false;    // rows holds the current designs' weights
    fftconvolver::ImprovConv cabinet;
    float impulse[4352] = {};
};

// The diode curve's interpolation between entries k and k + 1 is a cubic in the fraction whose four
// coefficients depend on entries k - 1 to k + 2 alone: computed once for every k, as the interpolation
// computes them, a read takes four values instead of four entries and twelve operations on them.
struct CurveCoefficients
{
    // Entry k's c0 and c1 at low[2k] and low[2k + 1], its c2 and c3 at high[2k] and high[2k + 1]: each pair
    // is one 64-bit read.
    float low[2 * FxDistortion::tableSize], high[2 * FxDistortion::tableSize];

    float c0(int k) const { return low[2 * k]; }
    float c1(int k) const { return low[2 * k + 1]; }
    float c2(int k) const { return high[2 * k]; }
    float c3(int k) const { return high[2 * k + 1]; }
};
