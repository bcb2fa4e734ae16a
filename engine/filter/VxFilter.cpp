#include "engine/filter/VxFilter.h"

#include <algorithm>
#include <cmath>

#include "engine/EngineMath.h"

VxFilter::VxFilter(Kind k) : kind(k)
{
    cutoff.setLength(rampLengthFor(44100.0));
}

int32_t VxFilter::rampLengthFor(double rate)
{
    return (int32_t)std::floor(rate * 0.001);
}

void VxFilter::setCutoff(float cutoffHz, double rate)
{
    if (!std::isfinite(cutoffHz))
        return;
    cutoff.setTarget(cutoffHz);
    const float value = cutoff.next();
    if (value == applied)
        return;
    applied = value;
    takeSampleRate(rate);
    design();
}

void VxFilter::resetCutoff(float cutoffHz)
{
    if (!std::isfinite(cutoffHz))
        return;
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
