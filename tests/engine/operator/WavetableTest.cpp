#include "OperatorTestSupport.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <complex>
#include <cstring>

namespace
{
constexpr int N = CtrlPtWavetable::N;

// Magnitude of one bin of a real table, by the plain sum.
double binMagnitude(const float* table, int bin)
{
    std::complex<double> sum;
    for (int n = 0; n < N; ++n)
        sum += (double)table[n] * std::polar(1.0, -2.0 * M_PI * bin * n / N);
    return std::abs(sum);
}

class WavetableTest : public ::testing::Test
{
protected:
    OperatorRig rig;
    CtrlPtWavetable& op = rig.tmpl(0);
};

TEST_F(WavetableTest, ControlPointXKeepsMovablePointsApart)
{
    struct Case
    {
        int index;
        float x;
        float expected;
    };
    // Default points sit at 0.2, 0.4, 0.6, 0.8 between the ends at 0 and 1.
    const Case cases[] = {
        {1, 0.0f, 0.01f}, {4, 1.0f, 0.99f}, {2, 0.9f, 0.59f}, {3, 0.1f, 0.41f}, {2, 0.3f, 0.3f},
    };
    for (const auto& c : cases)
    {
        OperatorRig fresh;
        auto& o = fresh.tmpl(0);
        o.setControlPointX(c.index, c.x);
        EXPECT_FLOAT_EQ(o.basePoints[c.index].x, c.expected) << "point " << c.index << " to " << c.x;
        EXPECT_FLOAT_EQ(o.points[c.index].x, c.expected);
        EXPECT_TRUE(o.tableDirty);
    }
}

TEST_F(WavetableTest, BulkPointEditStoresXUnchanged)
{
    rig.templateHost.bulk = true;
    op.setControlPointX(1, 0.0f);
    op.setControlPointX(2, 0.9f);
    EXPECT_EQ(op.basePoints[1].x, 0.0f);
    EXPECT_EQ(op.basePoints[2].x, 0.9f);
}

TEST_F(WavetableTest, BadPointIndicesAndValuesAreIgnored)
{
    const auto before = op.basePoints;
    for (int index : {-1, 0, 5, 6, 1000})
    {
        op.setControlPointX(index, 0.5f);
        op.setControlPointY(index, 0.5f);
    }
    op.setControlPointX(2, std::nanf(""));
    op.setControlPointY(2, INFINITY);
    EXPECT_EQ(op.basePoints, before);
    EXPECT_FALSE(op.tableDirty);

    // Lists too short to draw, too long, or with values that are not numbers.
    CurvePointList shortList = pointList({{0.0f, 0.0f}, {1.0f, 0.0f}});
    CurvePointList nanList = pointList({{0.0f, 0.0f}, {0.5f, std::nanf("")}, {1.0f, 0.0f}});
    CurvePointList longList;
    for (int i = 0; i < 100; ++i)
        longList.push_back({(float)i / 99.0f, 0.0f});
    for (const auto* list : {&shortList, &nanList, &longList})
        op.setControlPoints(*list, true);
    EXPECT_EQ(op.basePoints, before);
}

TEST_F(WavetableTest, ClassicShapesHaveTheirReferenceEntries)
{
    struct Case
    {
        int type;
        int index;
        float expected;
    };
    const Case cases[] = {
        {CtrlPtWavetable::sineWave, 0, 0.0f},
        {CtrlPtWavetable::sineWave, 256, 0.75f},
        {CtrlPtWavetable::sineWave, 768, -0.75f},
        {CtrlPtWavetable::sawWave, 0, 0.0f},
        {CtrlPtWavetable::sawWave, 511, 0.7485352f},
        {CtrlPtWavetable::sawWave, 512, -0.75f},
        {CtrlPtWavetable::sawWave, 1023, -0.0014648f},
        {CtrlPtWavetable::triangleWave, 128, 0.375f},
        {CtrlPtWavetable::triangleWave, 256, 0.75f},
        {CtrlPtWavetable::triangleWave, 768, -0.75f},
        {CtrlPtWavetable::triangleWave, 1023, -0.0029297f},
    };
    for (const auto& c : cases)
    {
        OperatorRig fresh;
        auto& o = fresh.tmpl(0);
        o.setWaveType(c.type);
        EXPECT_NEAR(o.displayTable[c.index], c.expected, 1e-5f) << "type " << c.type << " entry " << c.index;
        // No pitch yet, so no band limiting: the played table is the drawn one.
        EXPECT_EQ(o.newTable[c.index], o.displayTable[c.index]);
    }
}

TEST_F(WavetableTest, DrawnShapesFollowThePoints)
{
    // Points at 0, 0.25, 0.5, 0.75, 1 with heights 0, 1, 0, -1, 0 plus one more movable point.
    CurvePointList list =
        pointList({{0.0f, 0.0f}, {0.25f, 1.0f}, {0.5f, 0.0f}, {0.75f, -1.0f}, {0.875f, -0.5f}, {1.0f, 0.0f}});
    op.setControlPoints(list, true);
    op.rebuildTable(op.points, true);
    EXPECT_FLOAT_EQ(op.displayTable[0], 0.0f);
    EXPECT_FLOAT_EQ(op.displayTable[128], 0.5f);
    EXPECT_FLOAT_EQ(op.displayTable[256], 1.0f);
    EXPECT_FLOAT_EQ(op.displayTable[768], -1.0f);

    op.setWaveType(CtrlPtWavetable::squareWave);
    EXPECT_FLOAT_EQ(op.displayTable[10], 0.5f);
    EXPECT_FLOAT_EQ(op.displayTable[800], -0.75f);

    // The raised cosine arrives at the next point's height on the segment's last entry.
    op.setWaveType(CtrlPtWavetable::cosineWave);
    EXPECT_FLOAT_EQ(op.displayTable[0], 0.0f);
    EXPECT_NEAR(op.displayTable[255], 1.0f, 1e-6f);
    EXPECT_NEAR(op.displayTable[128], 0.5f, 0.01f);

    // Default points are all at height 0: a drawn table without overlay is silent.
    OperatorRig fresh;
    fresh.tmpl(0).setWaveType(CtrlPtWavetable::cubicWave);
    for (float v : fresh.tmpl(0).displayTable)
        ASSERT_EQ(v, 0.0f);
}

TEST_F(WavetableTest, ACosineDrawnAfterOtherPointsEqualsOneDrawnFresh)
{
    // Each list after the first moves, shortens, reverses or removes segments of the one before; every
    // table must come out as a fresh operator draws it from the same points.
    const CurvePointList lists[] = {
        pointList({{0.0f, 0.0f}, {0.2f, 0.8f}, {0.4f, -0.6f}, {0.6f, 0.3f}, {0.8f, -0.2f}, {1.0f, 0.0f}}),
        pointList({{0.0f, 0.0f}, {0.2f, 0.5f}, {0.4f, -0.6f}, {0.6f, 0.3f}, {0.8f, -0.2f}, {1.0f, 0.0f}}),
        pointList({{0.0f, 0.0f}, {0.3f, 0.5f}, {0.4f, -0.6f}, {0.6f, 0.3f}, {0.8f, -0.2f}, {1.0f, 0.0f}}),
        pointList({{0.0f, 0.0f}, {0.3f, 0.5f}, {0.7f, -0.6f}, {0.6f, 0.3f}, {0.8f, -0.2f}, {1.0f, 0.0f}}),
        pointList({{0.0f, 0.0f}, {0.5f, 0.5f}, {0.2f, -0.6f}, {0.6f, 0.3f}, {0.8f, -0.2f}, {1.0f, 0.0f}}),
        pointList({{0.0f, 0.0f}, {0.2f, 0.8f}, {0.4f, -0.6f}, {0.6f, 0.3f}, {0.8f, -0.2f}, {1.0f, 0.0f}}),
        pointList({{0.0f, 0.0f}, {0.5f, 0.1f}, {1.0f, 0.0f}}),
        pointList({{0.0f, 0.0f}, {0.2f, 0.8f}, {0.4f, -0.6f}, {0.6f, 0.3f}, {0.8f, -0.2f}, {1.0f, 0.0f}}),
    };
    op.setWaveType(CtrlPtWavetable::cosineWave);
    for (size_t i = 0; i < std::size(lists); ++i)
    {
        op.setControlPoints(lists[i], false);
        op.rebuildTable(op.points, true);
        OperatorRig fresh;
        auto& o = fresh.tmpl(0);
        o.setWaveType(CtrlPtWavetable::cosineWave);
        o.setControlPoints(lists[i], false);
        // The fresh table starts from what the scratch held here (reversed segments write nothing there).
        std::copy(std::begin(op.scratchTable), std::end(op.scratchTable), o.scratchTable);
        o.rebuildTable(o.points, true);
        for (int n = 0; n < N; ++n)
            ASSERT_EQ(std::bit_cast<uint32_t>(op.displayTable[n]), std::bit_cast<uint32_t>(o.displayTable[n]))
                << "list " << i << " entry " << n;
    }
}

TEST_F(WavetableTest, ANoiseTableShowsEachDrawAndASwitchBackFadesToTheShape)
{
    op.setWaveType(CtrlPtWavetable::noiseWave);
    op.setDestWaveType(CtrlPtWavetable::noiseWave);
    ASSERT_TRUE(op.noise);
    for (int build = 0; build < 3; ++build)
    {
        float before[N];
        std::copy(std::begin(op.displayTable), std::end(op.displayTable), before);
        // A scheduled build waits for the last one's fifty steps, as any table's does.
        op.setControlPointY(2, 0.1f * (float)build);
        runTableTicks(op, CtrlPtWavetable::tableCrossfadeSteps + 1);
        int changed = 0;
        for (int n = 0; n < N; ++n)
        {
            ASSERT_GE(op.displayTable[n], -0.5f);
            ASSERT_LT(op.displayTable[n], 0.5f);
            changed += op.displayTable[n] != before[n];
        }
        EXPECT_GT(changed, N / 2) << "build " << build;
    }

    op.setWaveType(CtrlPtWavetable::sineWave);
    op.setDestWaveType(CtrlPtWavetable::sineWave);
    ASSERT_FALSE(op.noise);
    runTableTicks(op, CtrlPtWavetable::tableCrossfadeSteps);
    for (int n : {0, 100, 256, 700})
        EXPECT_NEAR(op.currentTable[n], op.displayTable[n], 1e-5f) << n;
}

TEST_F(WavetableTest, PointsOnOneIndexStillGetAnEntryAndPointsOffTheCycleWriteInside)
{
    op.setWaveType(CtrlPtWavetable::squareWave);
    rig.templateHost.bulk = true;
    op.setControlPointY(3, 0.4f);
    op.setControlPointY(4, 0.8f);
    op.setControlPointX(4, 1.0f);
    op.rebuildTable(op.points, true);
    // Point 4 lies on the end point: its segment is widened downwards to the last entry.
    EXPECT_FLOAT_EQ(op.displayTable[N - 2], 0.6f);
    EXPECT_FLOAT_EQ(op.displayTable[N - 1], 0.4f);

    // A morph list with points beyond the ends must not write outside the table.
    CurvePointList wide = pointList({{-3.0f, 0.2f}, {0.5f, 0.2f}, {7.0f, 0.2f}});
    op.setControlPoints(wide, false);
    op.rebuildTable(op.points, true);
    EXPECT_FLOAT_EQ(op.displayTable[0], 0.2f);
    EXPECT_FLOAT_EQ(op.displayTable[N - 1], 0.2f);
}

TEST_F(WavetableTest, LayerMixSelectsAndBlendsTheTwoShapes)
{
    op.setWaveType(CtrlPtWavetable::sineWave);
    op.setDestWaveType(CtrlPtWavetable::sawWave);
    OperatorRig refs;
    refs.tmpl(0).setWaveType(CtrlPtWavetable::sineWave);
    refs.tmpl(1).setWaveType(CtrlPtWavetable::sawWave);
    const float* sine = refs.tmpl(0).displayTable;
    const float* saw = refs.tmpl(1).displayTable;

    // Mix 0 is layer A alone.
    for (int i : {100, 300, 700})
        EXPECT_FLOAT_EQ(op.displayTable[i], sine[i]);

    // A mix change waits for the control period, then for the running crossfade.
    op.setWaveTypeMix(1.0f);
    EXPECT_TRUE(op.settingsChanged);
    op.controlPeriodTick();
    EXPECT_TRUE(op.rebuildRequested);
    runTableTicks(op, CtrlPtWavetable::tableCrossfadeSteps);
    EXPECT_FLOAT_EQ(op.displayTable[300], sine[300]) << "built before the crossfade ended";
    runTableTicks(op, 1);
    EXPECT_FALSE(op.rebuildRequested);
    for (int i : {100, 300, 700})
        EXPECT_FLOAT_EQ(op.displayTable[i], saw[i]);

    op.setWaveTypeMix(0.25f);
    op.controlPeriodTick();
    runTableTicks(op, CtrlPtWavetable::tableCrossfadeSteps + 1);
    for (int i : {100, 300, 700})
        EXPECT_NEAR(op.displayTable[i], 0.75f * sine[i] + 0.25f * saw[i], 1e-6f);
}

TEST_F(WavetableTest, NoiseDestinationAtMixZeroKeepsLayerAButPlaysNoise)
{
    op.setWaveType(CtrlPtWavetable::triangleWave);
    op.setDestWaveType(CtrlPtWavetable::noiseWave);
    EXPECT_TRUE(op.noise);
    EXPECT_FLOAT_EQ(op.displayTable[256], 0.75f);
    EXPECT_FLOAT_EQ(op.displayTable[128], 0.375f);
    op.setDestWaveType(CtrlPtWavetable::sineWave);
    EXPECT_FALSE(op.noise);
}

TEST_F(WavetableTest, VoiceWaveTypeChangeAsksTheEditorToRefresh)
{
    rig.voice(2).setWaveType(CtrlPtWavetable::sawWave);
    rig.tmpl(2).setWaveType(CtrlPtWavetable::sawWave);
    ASSERT_EQ(rig.app.notifications.size(), 1u);
    EXPECT_EQ(rig.app.notifications[0].code, (int)EditorNotification::refreshOperator);
    EXPECT_EQ(rig.app.notifications[0].value, 2);
}

TEST(BandLimitBin, FollowsTheHostRate)
{
    struct Case
    {
        float hz;
        double rate;
        int expected;
    };
    const Case cases[] = {
        {0.0f, 44100.0, -1},          // before any note
        {43.066406f, 44100.0, -1},    // ratio exactly 1
        {40.0f, 44100.0, -1},         // below one bin
        {441.0f, 44100.0, 50},        // floor(44100 / 882)
        {441.0f, 48000.0, 54},        // floor(48000 / 882)
        {22051.0f, 44100.0, 0},       // above half the rate: every bin cleared
        {std::nanf(""), 44100.0, -1}, // a pitch that is not a number
        {1.0e30f, 44100.0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CtrlPtWavetable::bandLimitBin(c.hz, c.rate, N), c.expected) << c.hz << " Hz at " << c.rate;
}

TEST_F(WavetableTest, BandLimitRemovesHarmonicsFromTheBinUp)
{
    op.setWaveType(CtrlPtWavetable::sawWave);
    const std::vector<float> drawn(op.displayTable, op.displayTable + N);

    op.bandLimitFrequency = 441.0f;
    op.rebuildTable(op.buildPoints, false);
    EXPECT_NEAR(binMagnitude(op.newTable.get(), 49), binMagnitude(drawn.data(), 49), 1e-3);
    EXPECT_GT(binMagnitude(op.newTable.get(), 49), 1.0);
    for (int bin : {50, 51, 100, 511, 512})
        EXPECT_LT(binMagnitude(op.newTable.get(), bin), 1e-3) << "bin " << bin;
    // The wave screen shows the shape as drawn.
    EXPECT_EQ(std::vector<float>(op.displayTable, op.displayTable + N), drawn);

    op.bandLimitFrequency = 30000.0f;
    op.rebuildTable(op.buildPoints, false);
    for (int i = 0; i < N; ++i)
        ASSERT_NEAR(op.newTable[i], 0.0f, 1e-6f);
}

TEST_F(WavetableTest, EachBuildIsBandLimitedFromItsOwnShape)
{
    // Builds one after another (pitches and shapes changing, or not) give what a first build of the same
    // shape and pitch gives. 440 and 441 Hz cut at the same bin, 1500 Hz at another.
    struct Step
    {
        int wave;
        float hz;
    };
    const Step steps[] = {
        {CtrlPtWavetable::sawWave, 441.0f},   {CtrlPtWavetable::sawWave, 441.0f},
        {CtrlPtWavetable::sawWave, 440.0f},   {CtrlPtWavetable::sawWave, 1500.0f},
        {CtrlPtWavetable::sawWave, 440.0f},   {CtrlPtWavetable::triangleWave, 1500.0f},
        {CtrlPtWavetable::sawWave, 1500.0f},  {CtrlPtWavetable::sawWave, 20.0f},
        {CtrlPtWavetable::sineWave, 3000.0f}, {CtrlPtWavetable::sawWave, 441.0f},
    };
    ASSERT_EQ(CtrlPtWavetable::bandLimitBin(440.0f, 44100.0, N),
              CtrlPtWavetable::bandLimitBin(441.0f, 44100.0, N));
    for (const auto& step : steps)
    {
        op.setWaveType(step.wave);
        op.bandLimitFrequency = step.hz;
        op.rebuildTable(op.buildPoints, false);

        OperatorRig fresh;
        auto& first = fresh.tmpl(0);
        first.setWaveType(step.wave);
        first.bandLimitFrequency = step.hz;
        first.rebuildTable(first.buildPoints, false);
        for (int i = 0; i < N; ++i)
            ASSERT_EQ(op.newTable[i], first.newTable[i])
                << "wave " << step.wave << " at " << step.hz << " Hz";
    }
}

TEST_F(WavetableTest, CrossfadeTakesFiftyStepsAndDefersScheduledBuilds)
{
    op.setWaveType(CtrlPtWavetable::sineWave);
    EXPECT_EQ(op.tableCrossfadeCount, 0);
    for (int s = 0; s < CtrlPtWavetable::tableCrossfadeSteps - 1; ++s)
        op.stepTableCrossfade();
    EXPECT_GT(std::fabs(op.currentTable[256] - op.newTable[256]), 0.01f);
    op.stepTableCrossfade();
    EXPECT_NEAR(op.currentTable[256], op.newTable[256], 1e-5f);
    const float settled = op.currentTable[256];
    op.stepTableCrossfade();
    EXPECT_EQ(op.currentTable[256], settled);

    // A point change during a crossfade is built once it has finished.
    op.setWaveType(CtrlPtWavetable::cosineWave);
    op.setControlPointY(1, 1.0f);
    runTableTicks(op, 10);
    EXPECT_TRUE(op.tableDirty);
    EXPECT_FLOAT_EQ(op.displayTable[204], 0.0f);
    runTableTicks(op, CtrlPtWavetable::tableCrossfadeSteps);
    EXPECT_FALSE(op.tableDirty);
    EXPECT_FLOAT_EQ(op.displayTable[204], 1.0f);
}

TEST_F(WavetableTest, RebuildingThePlayedTableFadesAsTheStepsWouldAndKeepsTheirSchedule)
{
    // The same shape again for a pitch in the same bin (a vibrato): within a few rounds a build's steps all
    // round back to the entries they are added to, and its crossfade only counts.
    op.setWaveType(CtrlPtWavetable::sawWave);
    runTableTicks(op, CtrlPtWavetable::tableCrossfadeSteps); // the phase map settles too
    const float pitches[] = {439.0f, 440.0f, 438.5f, 439.5f, 439.0f, 440.0f};
    ASSERT_EQ(CtrlPtWavetable::bandLimitBin(440.0f, 44100.0, N),
              CtrlPtWavetable::bandLimitBin(438.5f, 44100.0, N));
    bool quiet = false;
    for (float hz : pitches)
    {
        op.bandLimitFrequency = hz;
        op.rebuildTable(op.buildPoints, false);
        quiet = quiet || op.tableFadeQuiet;
        for (int s = 0; s < CtrlPtWavetable::tableCrossfadeSteps; ++s)
        {
            EXPECT_EQ(op.quietTableSteps(false),
                      op.tableFadeQuiet ? CtrlPtWavetable::tableCrossfadeSteps - s : 0);
            float expected[N];
            for (int i = 0; i < N; ++i)
                expected[i] = op.currentTable[i] + op.tableStep[i];
            op.stepTableCrossfade();
            ASSERT_EQ(std::memcmp(expected, op.currentTable.get(), sizeof(expected)), 0)
                << hz << " Hz, step " << s;
        }
        EXPECT_EQ(op.tableCrossfadeCount, CtrlPtWavetable::tableCrossfadeSteps);
    }
    EXPECT_TRUE(quiet);

    // A quiet crossfade still defers a scheduled build until its fifty steps are taken.
    op.rebuildTable(op.buildPoints, false);
    for (int round = 0; round < 10 && !op.tableFadeQuiet; ++round)
    {
        runTableTicks(op, CtrlPtWavetable::tableCrossfadeSteps);
        op.rebuildTable(op.buildPoints, false);
    }
    ASSERT_TRUE(op.tableFadeQuiet);
    op.setControlPointY(1, 0.5f);
    runTableTicks(op, CtrlPtWavetable::tableCrossfadeSteps);
    EXPECT_TRUE(op.tableDirty);
    EXPECT_EQ(op.tableCrossfadeCount, CtrlPtWavetable::tableCrossfadeSteps);
    runTableTicks(op, 1);
    EXPECT_FALSE(op.tableDirty);
    EXPECT_EQ(op.tableCrossfadeCount, 1);
}

TEST_F(WavetableTest, QuietStepsCountWhatCannotChangeTheTables)
{
    // Settled with nothing to build: no step changes anything until something marks the operator.
    runTableTicks(op, CtrlPtWavetable::tableCrossfadeSteps);
    EXPECT_EQ(op.quietTableSteps(false), CtrlPtWavetable::quietForever);
    EXPECT_EQ(op.quietTableSteps(true), 0);
    op.tableDirty = true;
    EXPECT_EQ(op.quietTableSteps(false), 0);
    runTableTicks(op, 1); // builds the (silent) table again: its crossfade changes nothing
    EXPECT_FALSE(op.tableDirty);
    ASSERT_TRUE(op.tableFadeQuiet);
    EXPECT_EQ(op.quietTableSteps(false), CtrlPtWavetable::tableCrossfadeSteps - 1);
    EXPECT_EQ(op.quietTableSteps(true), CtrlPtWavetable::tableCrossfadeSteps - 1);
    // A phase map on its way to a new one changes what the voices read at every step.
    op.setPhaseMapMode(2);
    EXPECT_EQ(op.quietTableSteps(false), 0);
    runTableTicks(op, CtrlPtWavetable::mapCrossfadeSteps);
    EXPECT_EQ(op.quietTableSteps(false),
              CtrlPtWavetable::tableCrossfadeSteps - 1 - CtrlPtWavetable::mapCrossfadeSteps);
    // A new shape fades for real.
    op.setWaveType(CtrlPtWavetable::sineWave);
    EXPECT_FALSE(op.tableFadeQuiet);
    EXPECT_EQ(op.quietTableSteps(false), 0);
}

TEST_F(WavetableTest, WaveTypeChangeRestartsTheCrossfadeFromWhereItIs)
{
    op.setWaveType(CtrlPtWavetable::sineWave);
    for (int s = 0; s < 25; ++s)
        op.stepTableCrossfade();
    const float halfway = op.currentTable[256];
    EXPECT_NEAR(halfway, 0.375f, 1e-5f);
    op.setWaveType(CtrlPtWavetable::triangleWave);
    EXPECT_EQ(op.tableCrossfadeCount, 0);
    EXPECT_EQ(op.currentTable[256], halfway);
    for (int s = 0; s < CtrlPtWavetable::tableCrossfadeSteps; ++s)
        op.stepTableCrossfade();
    EXPECT_NEAR(op.currentTable[128], 0.375f, 1e-5f);
    EXPECT_NEAR(op.currentTable[700], op.newTable[700], 1e-5f);
}

TEST(WavetableRandom, OverlayValuesDependOnlyOnTheOperatorIndex)
{
    OperatorRig a, b;
    // The classic 15-bit generator seeded with the index: 38, 7719 for 0; 41, 18467 for 1.
    EXPECT_FLOAT_EQ(a.tmpl(0).randomValues[0], 38.0f / 32767.0f * 2.0f - 1.0f);
    EXPECT_FLOAT_EQ(a.tmpl(0).randomValues[1], 7719.0f / 32767.0f * 2.0f - 1.0f);
    EXPECT_FLOAT_EQ(a.tmpl(1).randomValues[0], 41.0f / 32767.0f * 2.0f - 1.0f);
    EXPECT_FLOAT_EQ(a.tmpl(1).randomValues[1], 18467.0f / 32767.0f * 2.0f - 1.0f);
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < CtrlPtWavetable::numRandomValues; ++i)
        {
            EXPECT_EQ(a.tmpl(k).randomValues[i], b.voice(k).randomValues[i]);
            EXPECT_GE(a.tmpl(k).randomValues[i], -1.0f);
            EXPECT_LE(a.tmpl(k).randomValues[i], 1.0f);
        }
}

TEST_F(WavetableTest, RandomOverlayIndexStaysInsideTheValues)
{
    op.setInterpType(CtrlPtWavetable::interpRandom);
    for (float cycles : {-1.0f, 0.0f, 5.0f, 6.0f, 1000.0f})
    {
        op.interpCycles = cycles;
        for (float t : {0.0f, 0.5f, 0.999f})
        {
            op.overlayPosition = t;
            const float v = op.interpShape(CtrlPtWavetable::interpRandom);
            const int expectedIndex = juce::jlimit(0, 23, (int)std::round(t * cycles * 4.0f));
            EXPECT_EQ(v, op.randomValues[expectedIndex]) << cycles << " cycles at " << t;
        }
    }
}

TEST_F(WavetableTest, OverlayShapesAndWindows)
{
    op.interpCycles = 1.0f;
    struct Case
    {
        int type;
        float t;
        float shape;
        float window;
    };
    const Case cases[] = {
        {CtrlPtWavetable::interpNone, 0.3f, 0.0f, 1.0f},
        {CtrlPtWavetable::interpSine, 0.25f, 1.0f, 1.0f},
        {CtrlPtWavetable::interpTriangle, 0.125f, 0.5f, 1.0f},
        {CtrlPtWavetable::interpTriangle, 0.625f, -0.5f, 1.0f},
        {CtrlPtWavetable::interpSquare, 0.7f, -1.0f, 1.0f},
        {CtrlPtWavetable::interpTriSquare, 0.25f, 1.0f, 0.5f},
        {CtrlPtWavetable::interpSmoothSquare, 0.5f, -1.0f, 1.0f},
        {CtrlPtWavetable::interpSmoothSquare, 0.0f, 1.0f, 0.08f},
        {42, 0.5f, 0.0f, 1.0f},
    };
    for (const auto& c : cases)
    {
        op.overlayPosition = c.t;
        EXPECT_NEAR(op.interpShape(c.type), c.shape, 1e-6f) << "type " << c.type;
        EXPECT_NEAR(op.interpWindow(c.type), c.window, 1e-6f) << "type " << c.type;
    }
}

TEST_F(WavetableTest, AnOverlayAtAmplitudeZeroAddsItsSignedZero)
{
    // The triangle's entry 512 is -0. The random overlay's first value is negative, so its term at
    // amplitude +0 is -0 and at -0 is +0: the sum keeps or loses the sign. Every other entry is the
    // table without an overlay.
    struct Case
    {
        int overlay;
        float amp;
        bool negativeZero;
    };
    const Case cases[] = {
        {CtrlPtWavetable::interpNone, 0.0f, false},   {CtrlPtWavetable::interpNone, -0.0f, true},
        {CtrlPtWavetable::interpRandom, 0.0f, true},  {CtrlPtWavetable::interpRandom, -0.0f, false},
        {CtrlPtWavetable::interpSquare, 0.0f, false}, {CtrlPtWavetable::interpSquare, -0.0f, true},
    };
    OperatorRig plainRig;
    auto& plain = plainRig.tmpl(0);
    plain.setWaveType(CtrlPtWavetable::triangleWave);
    ASSERT_LT(plain.randomValues[0], 0.0f);
    for (const auto& c : cases)
    {
        OperatorRig fresh;
        auto& o = fresh.tmpl(0);
        o.setWaveType(CtrlPtWavetable::triangleWave);
        o.setInterpType(c.overlay);
        o.setInterpAmp(c.amp);
        o.rebuildTable(o.points, true);
        ASSERT_EQ(o.displayTable[512], 0.0f);
        EXPECT_EQ(std::signbit(o.displayTable[512]), c.negativeZero)
            << "overlay " << c.overlay << " at amplitude " << c.amp;
        // Entry 0 is +0, and +0 plus either zero stays +0.
        EXPECT_FALSE(std::signbit(o.displayTable[0])) << "overlay " << c.overlay << " at amplitude " << c.amp;
        for (int i = 0; i < N; ++i)
            ASSERT_EQ(o.displayTable[i], plain.displayTable[i]) << "overlay " << c.overlay << " entry " << i;
    }
}

TEST_F(WavetableTest, PointLfosMoveThePointsWithinTheirLimits)
{
    op.setWaveType(CtrlPtWavetable::linearWave);
    op.setPointLfosEnabled(true);
    op.xLfos[0].setAmplitude(0.5f);
    op.xLfos[0].setFrequency(25.0f, 100.0);
    op.yLfos[1].setAmplitude(3.0f);
    op.yLfos[1].setFrequency(25.0f, 100.0);
    runTableTicks(op, CtrlPtWavetable::tableCrossfadeSteps);

    // A quarter cycle in: point 1 pushed past its right neighbour, point 2 above the top.
    op.tickPointLfos();
    op.tickPointLfos();
    EXPECT_TRUE(op.lfoTicked);
    op.updateTableIfDirty();
    EXPECT_FALSE(op.lfoTicked);
    EXPECT_FLOAT_EQ(op.points[1].x, 0.39f);
    EXPECT_FLOAT_EQ(op.points[2].y, 1.0f);
    EXPECT_FLOAT_EQ(op.basePoints[1].x, 0.2f);
    EXPECT_EQ(op.buildPoints, op.points);

    // Switching off zeroes the phases.
    op.setPointLfosEnabled(false);
    EXPECT_EQ(op.xLfos[0].phase, 0.0f);
    op.tickPointLfos();
    EXPECT_EQ(op.xLfos[0].phase, 0.0f);
}

} // namespace
