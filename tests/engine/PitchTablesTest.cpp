#include <gtest/gtest.h>

#include "engine/PitchTables.h"

#include <cmath>

TEST(PitchTables, CentsTableOctaves)
{
    const auto& table = pitch_tables::centsTable();
    EXPECT_EQ(table.size(), 4801u);
    EXPECT_EQ(table[0], 0.25f);
    EXPECT_EQ(table[1200], 0.5f);
    EXPECT_EQ(table[2400], 1.0f);
    EXPECT_EQ(table[3600], 2.0f);
    EXPECT_EQ(table[4800], 4.0f);
    for (int i = 0; i < 4801; i += 37)
        EXPECT_EQ(table[(size_t)i], std::pow(2.0f, (float)(i - 2400) / 1200.0f)) << i;
}

TEST(PitchTables, SemitonesReadTheTableWithinTwoOctaves)
{
    const auto& table = pitch_tables::centsTable();
    struct Case
    {
        float semitones;
        int entry;
    };
    // Cents truncate toward zero: 0.257 semitones reads 25 cents, -0.257 reads -25.
    const Case cases[] = {{24.0f, 4800},  {-24.0f, 0},     {0.0f, 2400},
                          {0.257f, 2425}, {-0.257f, 2375}, {12.0f, 3600}};
    for (const Case& c : cases)
        EXPECT_EQ(semitonesToPitchRatio(c.semitones), table[(size_t)c.entry]) << c.semitones;
}

TEST(PitchTables, SemitonesBeyondTheTableArePowers)
{
    EXPECT_EQ(semitonesToPitchRatio(24.5f), std::pow(2.0f, 24.5f / 12.0f));
    EXPECT_EQ(semitonesToPitchRatio(-30.0f), std::pow(2.0f, -30.0f / 12.0f));
    EXPECT_EQ(semitonesToPitchRatio(std::nanf("")), 1.0f);
}
