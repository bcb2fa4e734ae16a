#pragma once

#include <cfloat>
#include <cmath>

// Linear read of a single-cycle table at a fractional position; the last entry interpolates
// towards the first, so the read wraps. Positions outside the table are pinned to its ends.
inline float readTableLinear(float position, const float* table, int size)
{
    int i = 0;
    if (position >= (float)size)
        i = size - 1;
    else if (position >= 0.0f)
        i = (int)position;
    const float frac = position - (float)i;
    // Also catches a NaN position, which then reads the pinned entry.
    if (!(std::fabs(frac) >= FLT_EPSILON))
        return table[i];
    if (i == size - 1)
        return table[i] + (table[0] - table[i]) * frac;
    return table[i] + (table[i + 1] - table[i]) * frac;
}
