#pragma once

#include <cmath>

// The skew of a parameter's knob: a value in units maps to min + range x p^(1 / skew), where p is its
// proportion of the range. The parameters show values this way and the engine uses them this way.
namespace skew
{
inline bool isUsable(float s)
{
    return std::isfinite(s) && s > 0.0f;
}

inline float apply(float units, float min, float max, float s)
{
    float p = (units - min) / (max - min);
    if (p > 1.0f)
        p = 1.0f;
    if (!(p > 0.0f)) // also NaN: no logarithm is taken
        return min;
    if (!isUsable(s))
        s = 1.0f;
    return min + (max - min) * std::exp(std::log(p) / s);
}

// A parameter's range and skew as the engine needs them.
struct Range
{
    float min, max, skew;
    float operator()(float units) const { return apply(units, min, max, skew); }
};
} // namespace skew
