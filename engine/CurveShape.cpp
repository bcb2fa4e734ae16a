#include "engine/CurveShape.h"

#include <cmath>

float CurveShape::curveValue(float t, float ratio, float start, float end)
{
    if (!(t > 0.0f)) // also NaN
        return start;
    if (t >= 1.0f)
        return end;

    if (std::isnan(ratio))
        ratio = 1.0f;
    else if (ratio < minimumRatio)
        ratio = minimumRatio;

    // Each power x^p is taken as exp(log(x) x p) in single precision, so that the editor and the
    // engine produce the same numbers to the last bit.
    float result;
    if (end > start)
    {
        if (ratio <= 1.0f)
            result = start + (end - start) * std::exp(std::log(t) * (1.0f / ratio));
        else
            result = end + (start - end) * std::exp(std::log(1.0f - t) * ratio);
    }
    else
    {
        if (ratio >= 1.0f)
            result = start + (end - start) * std::exp(std::log(t) * ratio);
        else
            result = end + (start - end) * std::exp(std::log(1.0f - t) * (1.0f / ratio));
    }

    // Rounding can step a hair past an end point; a curve never leaves its segment.
    const float low = start < end ? start : end;
    const float high = start < end ? end : start;
    return result < low ? low : (result > high ? high : result);
}
