/*
 * Checks that semitonesToPitchRatio returns exact table entries for offsets up to 24 semitones
 * either way, at index 2400 plus the truncated cents, and leaves the table outside that range.
 */
#include <gtest/gtest.h>

#include "engine/PitchTables.h"

#include <cmath>

TEST(PitchTables, SemitonesReadTheTableWithinTwoOctaves)
{
    const float* table = pitch_tables::centsTable();
    struct Case
    {
        float semitones;
        int entry;
    };
    // Cents truncate toward zero: 0.257 semitones reads 25 cents, -0.257 reads -25.
    const Case cases[] = {{24.0f, 4800},  {-24.0f, 0},     {0.0f, 2400},
                          {0.257f, 2425}, {-0.257f, 2375}, {12.0f, 3600}};
    for (const Case& c : cases)
        EXPECT_EQ(semitonesToPitchRatio(c.semitones), table[c.entry]) << c.semitones;
}

TEST(PitchTables, SemitonesBeyondTheTableArePowers)
{
    // 24.5 semitones is 2450 cents, which would be entry 4850, beyond the 4800 that +24 reads.
    EXPECT_EQ(semitonesToPitchRatio(24.5f), std::pow(2.0f, 24.5f / 12.0f));
    EXPECT_EQ(semitonesToPitchRatio(-30.0f), std::pow(2.0f, -30.0f / 12.0f));
    EXPECT_EQ(semitonesToPitchRatio(std::nanf("")), 1.0f);
    EXPECT_EQ(semitonesToPitchRatio(INFINITY), 1.0f);
    EXPECT_EQ(semitonesToPitchRatio(-INFINITY), 1.0f);
}
