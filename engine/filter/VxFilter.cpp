/*
 * Steps a filter's cutoff ramp and decides when its coefficients are designed again. setCutoff
 * takes one ramp step and, if the value moved, stores it in applied and calls the subclass's
 * design, which reads it through designCutoff. The other paths reach the same state with less
 * work, by copying a twin's design or designing once after many steps.
 */
#include "engine/filter/VxFilter.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "engine/EngineMath.h"

VxFilter::VxFilter(Kind k) : kind(k)
{
    cutoff.setLength(rampLengthFor(44100.0));
}

int32_t VxFilter::rampLengthFor(double rate)
{
    // Rounded down to whole samples: 44100 Hz gives 44.
    return (int32_t)std::floor(rate * 0.001);
}

void VxFilter::setCutoff(float cutoffHz, double rate)
{
    if (!std::isfinite(cutoffHz))
        return;
    cutoff.setTarget(cutoffHz);
    const float value = cutoff.next();
    // A new rate passed while the cutoff stands still is not taken up here; prepare does that.
    if (value == applied)
        return;
    applied = value;
    takeSampleRate(rate);
    design();
}

void VxFilter::replayCutoffSteps(int64_t n, double rate)
{
    // Steps past the ramp's end, once the design caught up, change nothing.
    bool moved = false;
    for (int64_t i = 0; i < n && !isCutoffSteady(); ++i)
    {
        const float value = cutoff.next();
        if (value != applied)
        {
            applied = value;
            moved = true;
        }
    }
    if (moved)
    {
        takeSampleRate(rate);
        design();
    }
}

namespace
{
bool same(float a, float b)
{
    // Comparing bits tells 0.0 from -0.0 and lets a NaN equal itself.
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}
} // namespace

bool VxFilter::sameInputsAs(const VxFilter& t) const
{
    // A ramp at rest takes its next step from its target and current value: the step left over from the
    // ramp before does not count.
    return kind == t.kind && same(cutoff.current, t.cutoff.current) && same(cutoff.target, t.cutoff.target) &&
           (same(cutoff.step, t.cutoff.step) || cutoff.remaining == 0) &&
           cutoff.remaining == t.cutoff.remaining && cutoff.length == t.cutoff.length &&
           same(applied, t.applied) && same(resonance, t.resonance) && mode == t.mode &&
           same(sampleRate, t.sampleRate);
}

bool VxFilter::designsLike(const VxFilter& twin) const
{
    return sameInputsAs(twin);
}

void VxFilter::setCutoffLike(const VxFilter& twin, float cutoffHz, double rate)
{
    // The inputs were equal, so twin's cutoff moved exactly where its call designed again.
    if (kind != twin.kind || twin.applied == applied || !std::isfinite(cutoffHz))
    {
        // With equal applied values the twin designed nothing, so this call only steps the ramp.
        setCutoff(cutoffHz, rate);
        return;
    }
    // Resonance and mode are not copied, as they already match.
    cutoff = twin.cutoff;
    applied = twin.applied;
    sampleRate = twin.sampleRate;
    copyDesign(twin);
}

void VxFilter::takeRampOf(const VxFilter& twin)
{
    if (kind != twin.kind)
        return;
    cutoff = twin.cutoff;
    applied = twin.applied;
    sampleRate = twin.sampleRate;
    copyDesign(twin);
}

void VxFilter::resetCutoff(float cutoffHz)
{
    if (!std::isfinite(cutoffHz))
        return;
    // applied keeps its old value, so the filter sounds as before until the next setCutoff sees
    // the difference and designs.
    cutoff.target = cutoffHz;
    cutoff.current = cutoffHz;
    cutoff.remaining = 0;
    cutoff.length = rampLengthFor(sampleRate);
}

void VxFilter::prepare(double rate)
{
    if (!engine_math::isPositiveFinite(rate))
        return;
    sampleRate = (float)rate;
    cutoff.setLength(rampLengthFor(rate));
    design();
}

float VxFilter::designCutoff() const
{
    const float upper = maxCutoffRatio * sampleRate;
    // At 44100 Hz this gives 8.82 to 21609 Hz; applied itself stays unclamped.
    return std::min(std::max(applied, minCutoffRatio * sampleRate), upper);
}

void VxFilter::takeSampleRate(double rate)
{
    if (engine_math::isPositiveFinite(rate))
        sampleRate = (float)rate;
}

bool VxFilter::acceptResonance(float r, float& stored)
{
    if (!std::isfinite(r))
        return false;
    stored = std::max(r, minResonance);
    return true;
}
