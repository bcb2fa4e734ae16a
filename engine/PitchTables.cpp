/*
 * Turns a shift in semitones into a frequency ratio, reading a table of whole cents for small
 * shifts and calling pow beyond it.
 */
#include "engine/PitchTables.h"

#include <cmath>

namespace pitch_tables
{
const float* centsTable()
{
    static const struct Table
    {
        float entries[centsTableSize];
        Table()
        {
            for (int i = 0; i < centsTableSize; ++i)
                entries[i] = std::pow(2.0f, (float)(i - centsRange) / 1200.0f);
        }
    } table;
    return table.entries;
}
} // namespace pitch_tables

float semitonesToPitchRatio(float semitones)
{
    if (!std::isfinite(semitones))
        return 1.0f;
    // 1.5 semitones gives (int)-150, so the index is 2400 + 150 = 2550; the bounds keep it within
    // 0 to 4800.
    if (semitones >= -24.0f && semitones <= 24.0f)
        return pitch_tables::centsTable()[pitch_tables::centsRange - (int)(semitones * -100.0f)];
    return std::pow(2.0f, semitones / 12.0f);
}
