#pragma once

#include "engine/filter/VxFilter.h"

namespace svf_pairs
{
struct BiquadSection;
} // namespace svf_pairs

// Cookbook biquad (12 dB per octave low-pass and high-pass, band-pass with 0 dB at its centre), direct
// form I in single precision. The resonance is the Q. A new section outputs 0 until its first design.
class VxBiquad final : public VxFilter
{
public:
    VxBiquad() : VxFilter(Kind::biquad) {}

    // Uses the stored sample rate, not the argument.
    void setResonance(float resonance, double sampleRate) override;
    // Designs again at once.
    void setMode(int mode) override;
    float process(float in) override
    {
        const float out = nb0 * in + nb1 * x1 + nb2 * x2 - na1 * y1 - na2 * y2;
        x2 = x1;
        x1 = in;
        y2 = y1;
        y1 = out;
        return out;
    }
    bool holdsZeros() const override { return x1 == 0.0f && x2 == 0.0f && y1 == 0.0f && y2 == 0.0f; }
    void clearTinyStates(float limit) override
    {
        if (allBelow(limit, {x1, x2, y1, y2}))
            x1 = x2 = y1 = y2 = 0.0f;
    }

protected:
    void design() override;
    void copyDesign(const VxFilter& twin) override;

private:
    // Runs several sections side by side with the arithmetic of process.
    friend struct svf_pairs::BiquadSection;

    // Cookbook values before normalisation.
    double alpha = 0.0, a0 = 0.0, a1 = 0.0, a2 = 0.0, b0 = 0.0, b1 = 0.0, b2 = 0.0;
    // Normalised coefficients in use.
    float nb0 = 0.0f, nb1 = 0.0f, nb2 = 0.0f, na1 = 0.0f, na2 = 0.0f;
    float y1 = 0.0f, y2 = 0.0f, x1 = 0.0f, x2 = 0.0f;
};

// Two biquads in series (24 dB per octave). Each section ramps its own cutoff; every setting goes to the
// first section and then to the second, and the getters report the first section's values.
class VxSeriesBiquad final : public VxFilter
{
public:
    VxSeriesBiquad() : VxFilter(Kind::seriesBiquad) {}

    void setCutoff(float cutoffHz, double sampleRate) override;
    bool designsLike(const VxFilter& twin) const override;
    void setCutoffLike(const VxFilter& twin, float cutoffHz, double sampleRate) override;
    void takeRampOf(const VxFilter& twin) override;
    void setResonance(float resonance, double sampleRate) override;
    void setMode(int mode) override;
    float process(float in) override { return second.process(first.process(in)); }
    void resetCutoff(float cutoffHz) override;
    void replayCutoffSteps(int64_t n, double sampleRate) override;
    void prepare(double sampleRate) override;
    bool holdsZeros() const override { return first.holdsZeros() && second.holdsZeros(); }
    void clearTinyStates(float limit) override
    {
        first.clearTinyStates(limit);
        second.clearTinyStates(limit);
    }

    const VxBiquad& getFirst() const { return first; }
    const VxBiquad& getSecond() const { return second; }

protected:
    void design() override {}
    void copyDesign(const VxFilter&) override {}

private:
    friend struct svf_pairs::BiquadSection;

    void mirrorFirst();

    VxBiquad first;
    VxBiquad second;
};
