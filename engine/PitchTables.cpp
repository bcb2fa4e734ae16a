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
                entries[i] = std::pow(2.0f, (float)(i - 2400) / 1200.0f);
        }
    } table;
    return table.entries;
}
} // namespace pitch_tables
