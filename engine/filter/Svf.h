#pragma once

#include "engine/filter/VxFilter.h"

namespace svf_pairs
{
struct TrapezoidalLanes;
} // namespace svf_pairs

// Trapezoidal state-variable filter with an exact tangent: what a voice holds until its filter types are
// set. The resonance is the Q (k = 1/resonance).
class Svf final : public VxFilter
{
public:
    Svf() : VxFilter(Kind::trapezoidalSvf) {}

    void setResonance(float resonance, double sampleRate) override;
    // Only stores the mode: the step reads it.
    void setMode(int m) override { mode = clampMode(m); }
    float process(float in) override
    {
        const float d = in - ic2eq;
        const float band = a1 * ic1eq + a2 * d;
        const float low = ic2eq + a2 * ic1eq + a3 * d;
        ic1eq = 2.0f * band - ic1eq;
        ic2eq = 2.0f * low - ic2eq;
        if (mode == 0)
            return low;
        if (mode == 1)
            return band;
        return in - k * band - low;
    }

    bool holdsZeros() const override { return ic1eq == 0.0f && ic2eq == 0.0f; }
    void clearTinyStates(float limit) override
    {
        if (allBelow(limit, {ic1eq, ic2eq}))
            ic1eq = ic2eq = 0.0f;
    }

protected:
    void design() override;
    void copyDesign(const VxFilter& twin) override
    {
        const auto& t = static_cast<const Svf&>(twin);
        g = t.g;
        k = t.k;
        a1 = t.a1;
        a2 = t.a2;
        a3 = t.a3;
    }

private:
    // Runs several of these filters side by side with the arithmetic of process.
    friend struct svf_pairs::TrapezoidalLanes;

    float ic1eq = 0.0f, ic2eq = 0.0f;
    float g = 0.0f, k = 0.0f, a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;
};
