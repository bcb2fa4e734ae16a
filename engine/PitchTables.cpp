#include "engine/PitchTables.h"

#include <cmath>

namespace pitch_tables
{
const std::array<float, numCents>& centsTable()
{
    static const std::array<float, numCents> table = []
    {
        std::array<float, numCents> t{};
        for (int i = 0; i < numCents; ++i)
            t[(size_t)i] = std::pow(2.0f, (float)(i - centsRange) / 1200.0f);
        return t;
    }();
    return table;
}

float centsToRatio(int cents)
{
    if (cents >= -centsRange && cents <= centsRange)
        return centsTable()[(size_t)(cents + centsRange)];
    return std::pow(2.0f, (float)cents / 1200.0f);
}
} // namespace pitch_tables

float semitonesToPitchRatio(float semitones)
{
    if (std::isnan(semitones))
        return 1.0f;
    if (semitones >= -24.0f && semitones <= 24.0f)
        return pitch_tables::centsTable()[(size_t)(pitch_tables::centsRange - (int)(semitones * -100.0f))];
    return std::pow(2.0f, semitones / 12.0f);
}
