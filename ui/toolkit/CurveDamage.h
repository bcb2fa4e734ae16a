#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>

// The displays that follow the engine (wave screens, phase maps) repaint only where their curve moved.
namespace curve_damage
{
// How far a 2-pixel stroke with mitred joints reaches from its line: the mitre (at most three times
// the thickness past the joint), the half width and a pixel of antialiasing.
constexpr float strokeReach = 8.0f;

// The area that changes when a polyline with one point per column, (x0 + i, y[i]) for i from 0 to
// columns - 1, moves from before to after: the segments at every moved point, from the highest to the
// lowest of their old and new points, widened by reach. Empty when no point moved.
inline juce::Rectangle<int> between(const float* before, const float* after, int columns, float x0,
                                    float reach = strokeReach)
{
    int first = -1, last = -1;
    for (int i = 0; i < columns; ++i)
        if (!(before[i] == after[i]))
        {
            if (first < 0)
                first = i;
            last = i;
        }
    if (first < 0)
        return {};
    const int from = std::max(0, first - 1), to = std::min(columns - 1, last + 1);
    float top = before[from], bottom = before[from];
    for (int i = from; i <= to; ++i)
        for (const float y : {before[i], after[i]})
        {
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    return juce::Rectangle<float>::leftTopRightBottom(x0 + (float)from - reach, top - reach,
                                                      x0 + (float)to + reach, bottom + reach)
        .getSmallestIntegerContainer();
}
} // namespace curve_damage
