#pragma once

#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "engine/Smoothing.h"

// A voice filter: cutoff in Hz with a 1 ms linear ramp, resonance, mode (0 low-pass, 1 band-pass,
// 2 high-pass). Every cutoff change ramps; a subclass designs its coefficients only when the ramped cutoff,
// the resonance, the mode or the sample rate changes, so a steady cutoff costs no design.
class VxFilter
{
public:
    // The design frequency stays inside (minCutoffRatio, maxCutoffRatio) x rate: at or above half the
    // rate a biquad's poles leave the unit circle, and near 0 Hz the single-precision cosine rounds to 1
    // and puts a pole on it. The cutoff parameter's own range (30 Hz and up) lies inside.
    static constexpr float maxCutoffRatio = 0.49f;
    static constexpr float minCutoffRatio = 0.0002f;
    // The lowest resonance (Q) a filter accepts: the resonance parameter's minimum, 1/sqrt(2).
    static constexpr float minResonance = 0.70710677f;

    // The concrete class, so the engine's mix can call process without a virtual call.
    enum class Kind : uint8_t
    {
        trapezoidalSvf,
        stateVariable,
        biquad,
        seriesBiquad
    };

    explicit VxFilter(Kind kind);
    virtual ~VxFilter() = default;
    const Kind kind;
    VxFilter(const VxFilter&) = delete;
    VxFilter& operator=(const VxFilter&) = delete;

    // One ramp step toward cutoffHz; designs again when the ramped value moved. A cutoff that is not
    // finite is ignored.
    virtual void setCutoff(float cutoffHz, double sampleRate);
    // Stores the resonance (clamped to minResonance and above; non-finite values ignored) and designs
    // again at the applied cutoff.
    virtual void setResonance(float resonance, double sampleRate) = 0;
    // 0, 1 or 2 (other values are clamped).
    virtual void setMode(int mode) = 0;
    virtual float process(float in) = 0;
    // Whether a setCutoff would do the same to this filter as to twin: the same class, and its ramp, cutoff,
    // resonance, mode and rate (and the class's own design inputs) equal bit for bit; the step a ramp at
    // rest kept from its last ramp is not read again, so it does not count.
    virtual bool designsLike(const VxFilter& twin) const;
    // setCutoff(cutoffHz, sampleRate) where twin designedLike this filter before it took that same call:
    // where twin designed again, its ramp, cutoff, rate and coefficients are what the call gives here.
    virtual void setCutoffLike(const VxFilter& twin, float cutoffHz, double sampleRate);
    // Takes twin's ramp, cutoff, rate and coefficients: where twin designedLike this filter before a run of
    // setCutoff calls, what the same calls would have left here (the step a ramp at rest kept aside).
    virtual void takeRampOf(const VxFilter& twin);
    // Jumps to cutoffHz without a ramp; the next setCutoff with that value applies it at once.
    virtual void resetCutoff(float cutoffHz);
    // Stores the sample rate, sets the ramp to 1 ms at that rate and designs again, so coefficients always
    // belong to the rate the filter runs at. A rate that is not finite and positive is ignored.
    virtual void prepare(double sampleRate);

    // Whether setCutoff (hz) would change nothing: the ramp rests at hz and the design has caught up.
    bool isCutoffSteadyAt(float hz) const
    {
        return cutoff.remaining == 0 && cutoff.target == hz && applied == hz;
    }
    // Whether every state of the filter is exactly 0: processing 0 then returns 0 and changes nothing.
    virtual bool holdsZeros() const = 0;
    // Sets every state to 0 when all lie below limit in magnitude. Fed silence, a filter's rounding can
    // keep it circling near the smallest normal floats for ever; an idle voice's filters are cleared so.
    virtual void clearTinyStates(float limit) = 0;
    // Holds zeros and its cutoff rests: an idle voice may skip it altogether.
    bool isAtRest() const { return holdsZeros() && isCutoffSteady(); }
    // Whether a setCutoff towards the ramp's target would change nothing.
    bool isCutoffSteady() const { return cutoff.remaining == 0 && applied == cutoff.target; }
    // n calls of setCutoff (the ramp's own target, sampleRate) skipped while the filter held zeros: the
    // ramp steps as they would have, and the design, which only the last value decides, is made once.
    virtual void replayCutoffSteps(int64_t n, double sampleRate);
    const LinearRamp& getCutoffRamp() const { return cutoff; }

    float getAppliedCutoff() const { return applied; }
    float getResonance() const { return resonance; }
    int getMode() const { return mode; }
    float getSampleRate() const { return sampleRate; }
    int32_t getRampLength() const { return cutoff.length; }

    static int32_t rampLengthFor(double sampleRate);
    static int clampMode(int m) { return m < 0 ? 0 : (m > 2 ? 2 : m); }

protected:
    // Builds the coefficients from applied, resonance, mode and sampleRate.
    virtual void design() = 0;
    // Takes twin's coefficients (twin is of this class and designed from the inputs this one has now).
    virtual void copyDesign(const VxFilter& twin) = 0;
    // The part of designsLike that VxFilter holds.
    bool sameInputsAs(const VxFilter& twin) const;
    // The applied cutoff as the design uses it (kept inside the stable range).
    float designCutoff() const;
    // Takes a sample rate passed by the engine when it is usable.
    void takeSampleRate(double rate);
    static bool acceptResonance(float r, float& stored);
    static bool allBelow(float limit, std::initializer_list<float> values)
    {
        for (float v : values)
            if (!(std::abs(v) < limit))
                return false;
        return true;
    }

    LinearRamp cutoff;
    float applied = 0.0f;
    float resonance = minResonance;
    int32_t mode = 0;
    float sampleRate = 44100.0f;
};
