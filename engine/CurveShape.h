#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

// A breakpoint of a drawn curve, x and y in 0..1. The engine links no graphics module, so it keeps
// its own point type instead of juce::Point.
struct CurvePoint
{
    float x = 0.0f;
    float y = 0.0f;

    bool operator==(const CurvePoint& other) const { return x == other.x && y == other.y; }
    bool operator!=(const CurvePoint& other) const { return !operator==(other); }
};

using CurvePointList = juce::Array<CurvePoint>;

namespace GenericDragPointMap
{
// The shape of one curve segment between two point values: a power law bent by ratio (1 is the
// straight line). Powers are taken as exp(log(x) * p) in single precision so that the curve editors
// and the engine draw the same curve.
inline float curveValue(float t, float ratio, float start, float end)
{
    if (t <= 0.0f)
        return start;
    const auto power = [](float x, float p) { return std::exp(std::log(x) * p); };
    if (end > start)
    {
        if (ratio <= 1.0f)
            return start + (end - start) * power(t, 1.0f / ratio);
        return end + (start - end) * power(1.0f - t, ratio);
    }
    if (ratio >= 1.0f)
        return start + (end - start) * power(t, ratio);
    return end + (start - end) * power(1.0f - t, 1.0f / ratio);
}

// How a curve editor reads and writes the breakpoints of an engine object.
class DragPointMapListener
{
public:
    virtual ~DragPointMapListener() = default;

    virtual CurvePointList getDragPoints() = 0;
    virtual juce::Array<float>* getCurveRatios() = 0;
    virtual void clearLoop() = 0;
    virtual int getLoopStart() = 0;
    virtual int getLoopEnd() = 0;
    virtual bool isLoopOn() = 0;
    virtual float* getCurveTable() = 0;
    virtual void setDragPoints(const CurvePointList& points, const juce::Array<float>& curveRatios,
                               int loopStart, int loopEnd) = 0;
};
} // namespace GenericDragPointMap
