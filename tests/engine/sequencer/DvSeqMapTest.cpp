/*
 * Pins down how the step grid stores and converts values: rows 0 to 15 of 32 steps, reachable by
 * row index or by named array. The tests often write by one route and read by the other, so an
 * index that leads to the wrong row shows up. Editor positions between 0 and 1 pass through
 * setNormalisedValue and getNormalisedValue, while raw values pass through sanitise. Bad rows,
 * steps and numbers must leave the grid unchanged or fall back to a defined value.
 */
#include <gtest/gtest.h>

#include "engine/sequencer/DvSeqMap.h"

#include <cmath>
#include <limits>

TEST(DvSeqMap, ANewGridHoldsTheDefaults)
{
    DvSeqMap map;
    EXPECT_EQ(map.numSteps, 32);
    for (int s = 0; s < 32; ++s)
    {
        EXPECT_TRUE(map.onOff[(size_t)s]);
        EXPECT_FALSE(map.link[(size_t)s]);
        EXPECT_EQ(map.length[(size_t)s], 1.0f);
        EXPECT_EQ(map.velocity[(size_t)s], 0.7f);
        EXPECT_EQ(map.octave[(size_t)s], 0.0f);
        EXPECT_EQ(map.semitone[(size_t)s], 0.0f);
        EXPECT_EQ(map.nudge[(size_t)s], 0.0f);
        EXPECT_EQ(map.stretch[(size_t)s], 1.0f);
        EXPECT_EQ(map.slice[(size_t)s], 1.0f);
        EXPECT_EQ(map.custom[(size_t)s], 0.0f);
        for (int m = 0; m < 8; ++m)
            EXPECT_EQ(map.seqMod[(size_t)m][(size_t)s], 0.0f);
    }
    // Addresses are compared because getRow must hand out the stored array itself, not a copy, or
    // writes through it would be lost. Rows from 8 up map to seqMod[row - 8], so row 15 is
    // seqMod[7].
    EXPECT_EQ(&map.getRow(7), &map.custom);
    EXPECT_EQ(&map.getRow(15), &map.seqMod[7]);
}

TEST(DvSeqMap, NormalisedValuesConvertToRowUnitsAndBack)
{
    struct Case
    {
        int row;
        float normalised, stored;
    };
    // Row 4 runs downwards: 50 - 100 x 0.25 gives 25. Rows 5 and 6 take 1 + 7v and drop the
    // fraction, so 0.99 gives 7.93 and stores 7; 8 needs the full 1.0.
    const Case writes[] = {{2, 0.0f, -3.0f},
                           {2, 0.5f, 0.0f},
                           {2, 1.0f, 3.0f},
                           {3, 0.75f, 6.0f},
                           {4, 0.0f, 50.0f},
                           {4, 0.25f, 25.0f},
                           {4, 1.0f, -50.0f},
                           {5, 0.0f, 1.0f},
                           {5, 0.99f, 7.0f},
                           {5, 1.0f, 8.0f},
                           {6, 0.5f, 4.0f},
                           {0, 0.3f, 0.3f},
                           {1, 0.9f, 0.9f},
                           {7, 0.25f, 0.25f},
                           {12, 0.6f, 0.6f},
                           // Outside 0..1 (an editor dragging past the end) stays inside the row.
                           {2, 2.0f, 3.0f},
                           {4, -1.0f, 50.0f},
                           {5, 7.0f, 8.0f}};
    for (const auto& c : writes)
    {
        DvSeqMap map;
        map.setNormalisedValue(c.row, 3, c.normalised);
        EXPECT_EQ(map.getRow(c.row)[3], c.stored) << "row " << c.row << " v " << c.normalised;
    }

    struct Back
    {
        int row;
        float stored, normalised;
    };
    // Reading is not the exact inverse for the counted rows: row 6 divides by 8, so a stored 1
    // reads 0.125 although writing 0 also stores 1.
    const Back reads[] = {{2, 3.0f, 1.0f},   {4, 50.0f, 0.0f},  {6, 1.0f, 0.125f},
                          {3, -12.0f, 0.0f}, {4, -50.0f, 1.0f}, {9, 0.4f, 0.4f}};
    for (const auto& c : reads)
    {
        DvSeqMap map;
        map.getRow(c.row)[5] = c.stored;
        EXPECT_FLOAT_EQ(map.getNormalisedValue(c.row, 5), c.normalised) << "row " << c.row;
    }
}

TEST(DvSeqMap, StorageIsFixedAtThirtyTwoSteps)
{
    DvSeqMap map;
    // Beyond the grid and before it: nothing is written anywhere, nothing grows.
    map.setNormalisedValue(0, 40, 0.5f);
    // Step 32 is the first index past the end, which catches a bound written as <= instead of <.
    map.setNormalisedValue(0, 32, 0.5f);
    map.setNormalisedValue(0, -1, 0.5f);
    map.setValue(5, 99, 3.0f);
    map.setNormalisedValue(2, 4, std::numeric_limits<float>::quiet_NaN());
    for (int s = 0; s < 32; ++s)
    {
        EXPECT_EQ(map.length[(size_t)s], 1.0f);
        EXPECT_EQ(map.stretch[(size_t)s], 1.0f);
        EXPECT_EQ(map.octave[(size_t)s], 0.0f);
    }
    EXPECT_EQ(map.getNormalisedValue(0, 40), 0.0f);
    EXPECT_EQ(map.length.size(), 32u);

    DvSeqMap longer(64), none(0);
    EXPECT_EQ(longer.numSteps, 32);
    EXPECT_EQ(none.numSteps, 1);
}

TEST(DvSeqMap, RowsClearAndLookUp)
{
    DvSeqMap map;
    for (int s = 0; s < 32; ++s)
        map.custom[(size_t)s] = 5.0f;
    map.length[2] = 0.25f;
    map.clearRow(7);
    // getRow falls back to length for an unknown row, so clearRow has to check the range itself.
    // Otherwise these two calls would wipe length, and the 0.25 in step 2 would be gone.
    map.clearRow(16);
    map.clearRow(-1);
    for (int s = 0; s < 32; ++s)
        EXPECT_EQ(map.custom[(size_t)s], 0.0f);
    EXPECT_EQ(map.length[2], 0.25f);
    EXPECT_EQ(&map.getRow(16), &map.length);
    EXPECT_EQ(&map.getRow(-3), &map.length);

    EXPECT_EQ(DvSeqMap::defaultValue(1), 0.7f);
    EXPECT_EQ(DvSeqMap::defaultValue(5), 1.0f);
    EXPECT_EQ(DvSeqMap::defaultValue(16), 0.0f);
    EXPECT_EQ(DvSeqMap::rowName(0), "Length");
    EXPECT_EQ(DvSeqMap::rowName(3), "Semitone");
    EXPECT_EQ(DvSeqMap::rowName(8), "Seq Mod 1");
    EXPECT_EQ(DvSeqMap::rowName(16), "Unknown");
    EXPECT_EQ(DvSeqMap::rowImageName(3), "seq_button_transpose");
    EXPECT_EQ(DvSeqMap::rowImageName(7), "seq_button_custom");
    EXPECT_EQ(DvSeqMap::rowImageName(12), "mod_button");
    EXPECT_EQ(DvSeqMap::rowColour(0), 0xff80a3beu);
    EXPECT_EQ(DvSeqMap::rowColour(6), 0xffd69b95u);
    EXPECT_EQ(DvSeqMap::rowColour(15), 0xffd180acu);
    EXPECT_EQ(DvSeqMap::rowColour(99), 0xffd180acu);

    map.octave[1] = 2.0f;
    map.link[4] = true;
    map.onOff[6] = false;
    map.resetAll();
    EXPECT_EQ(map.octave[1], 0.0f);
    EXPECT_FALSE(map.link[4]);
    EXPECT_TRUE(map.onOff[6]);
}

TEST(DvSeqMap, ValuesFromOutsideAreBroughtIntoTheirRows)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        int row;
        float in, out;
    };
    // NaN becomes the row's default, while infinities and large values stop at the nearest limit.
    // Whole-number rows round to nearest here, unlike the truncating editor path: 2.6 in row 6
    // gives 3. Row 7 ends at 255, the largest mask of eight bits.
    const Case cases[] = {{0, 3.0f, 1.0f},   {0, -1.0f, 0.0f},    {0, nan, 1.0f},   {1, nan, 0.7f},
                          {2, 9.0f, 3.0f},   {2, -2.6f, -3.0f},   {3, 1e9f, 12.0f}, {4, -80.0f, -50.0f},
                          {4, 12.4f, 12.0f}, {5, 0.0f, 1.0f},     {5, 1e30f, 8.0f}, {6, 2.6f, 3.0f},
                          {6, -inf, 1.0f},   {7, 300.0f, 255.0f}, {7, 5.2f, 5.0f},  {9, 1.5f, 1.0f},
                          {9, nan, 0.0f}};
    for (const auto& c : cases)
        EXPECT_EQ(DvSeqMap::sanitise(c.row, c.in), c.out) << "row " << c.row << " value " << c.in;
}
