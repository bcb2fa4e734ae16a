#pragma once

#include "engine/filter/VxFilter.h"

namespace svf_pairs
{
struct StateVariableLanes;
} // namespace svf_pairs

namespace stmlib
{
// Zero-delay-feedback state-variable filter with a polynomial tangent. The resonance range 1/sqrt(2) to 6
// maps onto a Q of 0.5 to 20.
class Svf final : public VxFilter
{
public:
    Svf() : VxFilter(Kind::stateVariable) {}

    void setResonance(float resonance, double sampleRate) override;
    // Only stores the mode: the step reads it.
    void setMode(int m) override { mode = clampMode(m); }
    float process(float in) override
    {
        const float hp = (in - r * state1 - g * state1 - state2) * h;
        const float bp = g * hp + state1;
        state1 = g * hp + bp;
        const float lp = g * bp + state2;
        state2 = g * bp + lp;
        if (mode == 0)
            return lp;
        if (mode == 1)
            return bp;
        return hp;
    }

    bool holdsZeros() const override { return state1 == 0.0f && state2 == 0.0f; }
    void clearTinyStates(float limit) override
    {
        if (allBelow(limit, {state1, state2}))
            state1 = state2 = 0.0f;
    }

    float getQ() const { return q; }
    static float qForResonance(float resonance);

    bool designsLike(const VxFilter& twin) const override
    {
        return sameInputsAs(twin) && static_cast<const Svf&>(twin).q == q;
    }

protected:
    void design() override;
    void copyDesign(const VxFilter& twin) override
    {
        const auto& t = static_cast<const Svf&>(twin);
        g = t.g;
        r = t.r;
        h = t.h;
    }

private:
    // Runs several of these filters side by side with the arithmetic of process.
    friend struct svf_pairs::StateVariableLanes;

    // Start values: the coarse tangent at f = 0.01, a light damping, Q 0.5.
    float g = 0.0314275f;
    float r = 0.01f;
    float h = 0.9986998f;
    float state1 = 0.0f, state2 = 0.0f;
    float q = 0.5f;
};
} // namespace stmlib
