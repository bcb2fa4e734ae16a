/*
 * Checks the parameter table through a fake owner that a test builds for itself. One test compares
 * selected rows field by field with literal values. The other walks all 503 indices for unique
 * ids, operator numbers and types, then derives the ids of the repeated blocks from the first
 * instance of each. Both address parameters by index, so inserting, removing or moving one shifts
 * its successors and fails here. The block sizes and start indices written into the loops have to
 * change together with the table.
 */
#include <gtest/gtest.h>

#include "FakeParameterOwner.h"

#include <cmath>
#include <set>

namespace
{
// One bit for each of the five flags, so that a row can state its whole set as one number: A | M
// is 3 and all is 31.
enum : unsigned
{
    A = 1,
    M = 2,
    Mo = 4,
    Md = 8,
    Sq = 16,
    all = A | M | Mo | Md | Sq
};

// Packs the five bool fields into the bits above. The result is compared as a whole, so a flag
// that is set without being listed in the row fails just as a missing one does.
unsigned flagsOf(const VxParameter& p)
{
    return (p.automatable ? A : 0u) | (p.meta ? M : 0u) | (p.morphable ? Mo : 0u) |
           (p.modulatable ? Md : 0u) | (p.seqModulatable ? Sq : 0u);
}

// The expected values of one parameter. Numbers are compared exactly, so a literal must give the
// same float as the table does: -0.0103092f in row 37 and -0.010309f in row 104 are two different
// values.
struct Row
{
    int index;
    const char* id;
    const char* shown; // null: shown under its id
    float min, max, def;
    // This cannot be worked out from the range. Row 409 spans 2 to 24 with 23 steps, but row 407
    // spans 0 to 7 with 7, and row 286 spans 1 to 9 with 3.
    int steps;
    // Independent of the step count: rows 65 and 66 both have 2 steps, yet just the first is
    // boolean.
    bool boolean;
    const char* unit;
    float skew;
    // A 0, as in row 322, asserts that none of the five flags is set.
    unsigned flags;
};

// About 0.7071, the minimum and the default of the two filter resonances. It must stay defined
// above the rows, because variables in one file are initialised in the order of their definition
// and rows 285 and 288 copy its value.
const float root = 1.0f / std::sqrt(2.0f);

// Block boundaries and every row that differs from its block's template.
const Row expected[] = {
    {0, "Osc1 Point1 X Speed", "OP1 Point1 X Speed", 0, 13, 0, 0, false, "hz", 0.4f, all},
    {17, "Osc1 Point1 X SyncSwitch", "OP1 Point1 X SyncSwitch", 0, 1, 0, 1, true, "", 1, A | M},
    {25, "Osc1 Point1 X SyncValue", "OP1 Point1 X SyncValue", 1, 12, 6, 12, false, "", 1, A | M},
    {37, "Osc1 Point1 Y", "OP1 Point1 Y", -1, 1, -0.0103092f, 0, false, "", 1, A | Md | Sq},
    {41, "Osc1 Wave Type", "OP1 Wave Type", 1, 8, 1, 8, false, "", 1, A},
    {44, "Osc1 Interp Osc Type", "OP1 Interp OP Type", 1, 9, 2, 9, false, "", 1, A},
    {46, "Osc1 Osc Type Mix", "OP1 Interp OP Type Mix", 0, 1, 0, 0, false, "", 1, A | Mo | Md | Sq},
    {55, "Osc1 AmpEnv Sustain", "OP1 AmpEnv Sustain", -99, 0, 0, 0, false, "db", 10, A | Mo | Md | Sq},
    {64, "Osc1 Mix", "OP1 Mix", 0, 1, 1, 0, false, "", 1, A | Mo | Md | Sq},
    {65, "Osc1 Solo", "OP1 Solo", 0, 1, 0, 2, true, "", 1, Md | Sq},
    {66, "Osc1 Random Phase", "OP1 Random Phase", 0, 1, 0, 2, false, "", 1, A},
    {67, "Osc2 Point1 X Speed", "OP2 Point1 X Speed", 0, 13, 0, 0, false, "hz", 0.4f, all},
    {100, "Osc2 Point1 X", "OP2 Point1 X", 0, 1, 0.156133f, 0, false, "", 1, A | Md | Sq},
    {104, "Osc2 Point1 Y", "OP2 Point1 Y", -1, 1, -0.010309f, 0, false, "", 1, A | Md | Sq},
    {106, "Osc2 Point3 Y", "OP2 Point3 Y", -1, 1, -0.030927f, 0, false, "", 1, A | Md | Sq},
    {108, "Osc2 Wave Type", "OP2 Wave Type", 1, 8, 3, 8, false, "", 1, A},
    {131, "Osc2 Mix", "OP2 Mix", 0, 1, 0, 0, false, "", 1, A | Mo | Md | Sq},
    {169, "Osc3 Point3 X", "OP3 Point3 X", 0, 1, 0.553903f, 0, false, "", 1, A | Md | Sq},
    {171, "Osc3 Point1 Y", "OP3 Point1 Y", -1, 1, 0.010309f, 0, false, "", 1, A | Md | Sq},
    {175, "Osc3 Wave Type", "OP3 Wave Type", 1, 8, 2, 8, false, "", 1, A},
    {198, "Osc3 Mix", "OP3 Mix", 0, 1, 0, 0, false, "", 1, A | Mo | Md | Sq},
    {235, "Osc4 Point2 X", "OP4 Point2 X", 0, 1, 0.304832f, 0, false, "", 1, A | Md | Sq},
    {238, "Osc4 Point1 Y", "OP4 Point1 Y", -1, 1, -0.010309f, 0, false, "", 1, A | Md | Sq},
    {242, "Osc4 Wave Type", "OP4 Wave Type", 1, 8, 4, 8, false, "", 1, A},
    {245, "Osc4 Interp Osc Type", "OP4 Interp OP Type", 1, 9, 2, 9, false, "", 1, A},
    {265, "Osc4 Mix", "OP4 Mix", 0, 1, 0, 0, false, "", 1, A | Mo | Md | Sq},
    {267, "Osc4 Random Phase", "OP4 Random Phase", 0, 1, 0, 2, false, "", 1, A},
    {268, "FM11", nullptr, 0, 1, 0, 0, false, "", 0.5f, A | Mo | Md | Sq},
    {274, "FM23", nullptr, 0, 1, 0, 0, false, "", 0.5f, A | Mo | Md | Sq},
    {283, "FM44", nullptr, 0, 1, 0, 0, false, "", 0.5f, A | Mo | Md | Sq},
    {284, "FX Filter1 Cutoff", nullptr, 30, 18000, 18000, 0, false, "hz", 0.2065f, A | Mo | Md | Sq},
    {285, "FX Filter1 Resonance", nullptr, root, 6, root, 0, false, "", 1, A | Mo | Md | Sq},
    {286, "FX Filter1 Mode", nullptr, 1, 9, 1, 3, false, "", 1, A},
    {288, "FX Filter2 Resonance", nullptr, root, 6, root, 0, false, "", 1, A | Mo | Md | Sq},
    {290, "FX Filter Parallel Switch", "FxFilterParallelSwitch", 0, 1, 1, 2, true, "", 1, M},
    {291, "FX Filter Series Switch", "FxFilterSeriesSwitch", 0, 1, 0, 2, true, "", 1, M},
    {305, "FX Dist", nullptr, 0.5f, 0.9999f, 0.66f, 0, false, "", 4, A | Mo | Md | Sq},
    {311, "FX Phaser Rate", nullptr, 0.01f, 10, 0.7f, 0, false, "hz", 0.45f, A | Mo | Md | Sq},
    {317, "FX Delay LoCut", nullptr, 20, 18000, 6241, 0, false, "hz", 0.2065f, A | Mo | Md | Sq},
    {322, "FX Delay Time Left SyncValue", nullptr, 1, 13, 4, 13, false, "", 1, 0},
    {323, "FX Delay Time Right SyncValue", nullptr, 1, 13, 6, 13, false, "", 1, 0},
    {326, "FX Reverb Mix", nullptr, 0, 1, 0.2f, 0, false, "", 1, A | Mo | Md | Sq},
    {327, "Mod Modulator 1 Length", nullptr, 1, 8, 5, 8, false, "", 1, 0},
    {328, "Mod Modulator 1 Length Time", nullptr, 0.1f, 15, 1, 0, false, "", 0.52f, 0},
    {334, "Mod Modulator 1 Offset", nullptr, 0, 1, 0, 0, false, "", 1, A | Sq},
    {335, "Mod Modulator 1 SnapToGrid", nullptr, 0, 1, 1, 2, false, "", 1, 0},
    {397, "Mod Modulator 8 Length", nullptr, 1, 8, 5, 8, false, "", 1, 0},
    {406, "Mod Modulator 8 Retrig", nullptr, 0, 1, 1, 2, true, "", 1, 0},
    {407, "Mod KeySwitch Modulator", nullptr, 0, 7, 0, 7, false, "", 1, M},
    {409, "Master Polyphony Size", nullptr, 2, 24, 8, 23, false, "", 1, M},
    {414, "Master Glide", nullptr, 0, 3, 0, 0, false, "", 0.42f, A},
    {419, "Master Volume", nullptr, 0, 2, 1, 0, false, "", 1, A},
    {423, "Seq Input Quantize", nullptr, 0, 1, 0, 2, true, "", 1, 0},
    {424, "Seq Seq1 Rate", nullptr, 1, 7, 4, 7, false, "", 1, A},
    {430, "Seq Seq1 Switch", nullptr, 0, 1, 1, 2, true, "", 1, M},
    {437, "Seq Seq2 Switch", nullptr, 0, 1, 0, 2, true, "", 1, M},
    {451, "Seq Seq4 Switch", nullptr, 0, 1, 0, 2, true, "", 1, M},
    {452, "Seq Mod1 Rate", nullptr, 1, 7, 4, 7, false, "", 1, A},
    {453, "Seq Mod1 Quantize Time", nullptr, 0.03f, 4, 0.5f, 0, false, "", 0.52f, A},
    {461, "Seq Mod3 Quantize Time", nullptr, 0.03f, 8, 0.5f, 0, false, "", 0.52f, A},
    {465, "Seq Mod4 Quantize Time", nullptr, 0.03f, 4, 0.5f, 0, false, "", 0.52f, A},
    {483, "Seq Mod8 Sync Switch", nullptr, 0, 1, 1, 2, true, "", 1, M},
    {484, "Morph Switch", nullptr, 0, 1, 0, 2, true, "", 1, M},
    {492, "Morph MainPointXMidiLearn", nullptr, 1, 22, 1, 22, false, "", 1, 0},
    {496, "Mod Velocity Attack", nullptr, 0, 4, 0.02f, 0, false, "", 1, A},
    {499, "Macro 1", nullptr, 0, 1, 0, 0, false, "", 1, A | M | Mo},
    {500, "Macro 2", nullptr, 0, 1, 0, 0, false, "", 1, A | M | Mo},
    {501, "Utility OS Rate", nullptr, 1, 3, 2, 3, false, "", 1, M},
    {502, "Utility Master Tune", nullptr, 420, 460, 440, 41, false, "", 1, 0},
};
} // namespace

// A failing row does not stop the loop, since the checks inside it are EXPECTs. One run therefore
// reports all rows that differ.
TEST(ParameterTable, RowsAndExceptions)
{
    FakeParameterOwner owner;
    // An ASSERT, because the rows below look up indices as high as 502 and a shorter table must
    // end the test first.
    ASSERT_EQ(owner.getParameters().size(), 503);
    for (const Row& r : expected)
    {
        // Adds the row's id to each failure message, which would otherwise show two bare values
        // and no hint of the row.
        SCOPED_TRACE(r.id);
        const DvParameter& p = owner.param(r.index);
        EXPECT_EQ(p.getParameterIndex(), r.index);
        EXPECT_EQ(p.id, r.id);
        EXPECT_EQ(p.getDisplayName(), juce::String(r.shown != nullptr ? r.shown : r.id));
        EXPECT_EQ(p.minValue, r.min);
        EXPECT_EQ(p.maxValue, r.max);
        EXPECT_EQ(p.defaultValue, r.def);
        EXPECT_EQ(p.getNumSteps(), r.steps);
        EXPECT_EQ(p.isBooleanValued(), r.boolean);
        EXPECT_EQ(p.getLabel(), r.unit);
        EXPECT_EQ(p.skew, r.skew);
        EXPECT_EQ(flagsOf(p), r.flags);
        // A newly built owner must already hold the defaults as its current values.
        EXPECT_EQ(p.value, r.def);
    }
}

// Covers the parameters that have no row of their own in the table above.
TEST(ParameterTable, IdsAreUniqueAndBlocksKeepTheirShape)
{
    FakeParameterOwner owner;
    std::set<juce::String> ids;
    for (int i = 0; i < 503; ++i)
    {
        const DvParameter& p = owner.param(i);
        ids.insert(p.id);
        EXPECT_GT(p.maxValue, p.minValue) << i;
        // The first 268 parameters are four operator blocks of 67. Integer division gives the
        // operator from zero: index 66 gives 0, 67 gives 1 and 267 gives 3. From 268 on a
        // parameter belongs to no operator and has -1.
        EXPECT_EQ(p.operatorIndex, i < 268 ? i / 67 : -1) << i;
        // The length passed to getName does not shorten the result: ids longer than 10 characters
        // must come back whole.
        EXPECT_EQ(p.getName(10), p.id) << i;
        // Compares both ways: the two macros must have the derived type and no other parameter may
        // have it.
        EXPECT_EQ(dynamic_cast<const DvMacroParameter*>(&p) != nullptr, i == 499 || i == 500) << i;
    }
    // A set drops duplicates, so two parameters with the same id would leave fewer than 503
    // entries.
    EXPECT_EQ(ids.size(), 503u);
    EXPECT_EQ(owner.param(0).getName(10), "Osc1 Point1 X Speed");
    EXPECT_EQ(owner.param(502).getName(512), "Utility Master Tune");

    // Each repeated block is its first instance with the number replaced.
    for (int j = 0; j < 67; ++j)
        for (int k = 1; k < 4; ++k)
        {
            // With j = 0 and k = 1 this pairs index 0 with 67, and the last pair is 66 with 267.
            // Defaults are left out of the comparison because they differ between the blocks: the
            // wave type is 1 at index 41 but 3 at 108.
            const DvParameter& first = owner.param(j);
            const DvParameter& p = owner.param(67 * k + j);
            // The names count from 1 while k counts blocks from 0, so k = 1 is "Osc2" and "OP2".
            const juce::String n(k + 1);
            EXPECT_EQ(p.id, first.id.replace("Osc1", "Osc" + n));
            EXPECT_EQ(p.getDisplayName(), first.getDisplayName().replace("OP1", "OP" + n));
            EXPECT_EQ(flagsOf(p), flagsOf(first));
            EXPECT_EQ(p.getNumSteps(), first.getNumSteps());
        }
    // Eight modulator blocks of ten start at 327. For m = 7 and j = 9 the index is 406, the last
    // one before the key switch at 407.
    for (int m = 1; m < 8; ++m)
        for (int j = 0; j < 10; ++j)
            EXPECT_EQ(owner.param(327 + 10 * m + j).id,
                      owner.param(327 + j).id.replace("Modulator 1", "Modulator " + juce::String(m + 1)));
    // Four blocks of seven start at 424, so the last index is 424 + 21 + 6 = 451.
    for (int s = 1; s < 4; ++s)
        for (int j = 0; j < 7; ++j)
            EXPECT_EQ(owner.param(424 + 7 * s + j).id,
                      owner.param(424 + j).id.replace("Seq1", "Seq" + juce::String(s + 1)));
    // Eight blocks of four start at 452 and end at 483. Comparing ids alone leaves room for
    // differing ranges, such as the maximum of 8 at index 461 against 4 at 453.
    for (int s = 1; s < 8; ++s)
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(owner.param(452 + 4 * s + j).id,
                      owner.param(452 + j).id.replace("Mod1", "Mod" + juce::String(s + 1)));
    // A 4 by 4 matrix stored row by row from 268, with both numbers counted from 1. For a = 2 and
    // b = 3 the index is 268 + 4 + 2 = 274, which is "FM23".
    for (int a = 1; a <= 4; ++a)
        for (int b = 1; b <= 4; ++b)
            EXPECT_EQ(owner.param(268 + 4 * (a - 1) + (b - 1)).id, "FM" + juce::String(a) + juce::String(b));
}
