/*
 * Checks how an operator bends its read position through a map of N entries. Fixed modes write
 * currentMap at once, while drawn points are built into newMap and blended into currentMap step by
 * step. readPhaseMap then mixes the plain and the mapped position by a smoothed depth that
 * advances with each read, so tests about depth call it repeatedly. Drawn points have to be stored
 * before the drawn mode is chosen, and stepMap or the tick methods then carry the blend to its
 * end.
 */
#include "OperatorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr int N = CtrlPtWavetable::N;

class PhaseMapTest : public ::testing::Test
{
protected:
    OperatorRig rig;
    // The tests work on a template operator, because the templates own the maps; voices only read
    // them.
    CtrlPtWavetable& op = rig.tmpl(0);

    void stepMap(int steps)
    {
        for (int i = 0; i < steps; ++i)
            op.stepPhaseMapCrossfade();
    }
};

TEST_F(PhaseMapTest, FixedWarpsHaveTheirReferenceEntries)
{
    // Mode 0 is a raised cosine from 0 to N - 1; it is the map after construction.
    EXPECT_NEAR(op.currentMap[0], 0.0f, 1e-3f);
    EXPECT_NEAR(op.currentMap[N - 1], 1023.0f, 1e-3f);
    EXPECT_NEAR(op.currentMap[341], (1.0f - std::cos(341.0f * (float)M_PI / 1023.0f)) * 0.5f * 1023.0f,
                1e-3f);
    // The cosine lags behind the straight line in the first half and leads in the second: entry
    // 100 is about 24.
    EXPECT_LT(op.currentMap[100], 100.0f);
    EXPECT_GT(op.currentMap[900], 900.0f);

    // Mode 1 starts mid-table, falls to 0 at a quarter and rises to the end at three quarters.
    op.setPhaseMapMode(1);
    EXPECT_NEAR(op.currentMap[0], 511.5f, 1e-3f);
    EXPECT_NEAR(op.currentMap[N - 1], 511.5f, 1e-2f);
    EXPECT_NEAR(op.currentMap[256], 0.0f, 0.01f);
    EXPECT_NEAR(op.currentMap[767], 1023.0f, 0.01f);

    op.setPhaseMapMode(0);
    EXPECT_NEAR(op.currentMap[0], 0.0f, 1e-3f);
    EXPECT_NEAR(op.currentMap[N - 1], 1023.0f, 1e-3f);
}

TEST_F(PhaseMapTest, DepthBlendsPlainAndMappedPosition)
{
    // Entry 0 of this map is 511.5, so reading position 0 gives the depth times 511.5 directly.
    op.setPhaseMapMode(1);
    // Depth 0 reads the plain phase.
    EXPECT_EQ(op.readPhaseMap(0.0f), 0.0f);
    EXPECT_EQ(op.readPhaseMap(300.7f), 300.7f);

    // The ramp is 10 ms of oversampled steps long: 882 at 44.1 kHz and factor 2.
    ASSERT_EQ(op.depth.length, 882);
    op.setPhaseMapDepth(1.0f);
    float last = 0.0f;
    // One step short of the ramp's end the depth is 881 / 882, which gives about 510.9.
    for (int i = 0; i < 881; ++i)
        last = op.readPhaseMap(0.0f);
    EXPECT_LT(last, 511.5f);
    EXPECT_GT(last, 510.5f);
    // Depth 1: the start of the cycle is read in the middle of the table, entries are not interpolated.
    EXPECT_NEAR(op.readPhaseMap(0.0f), 511.5f, 0.01f);
    EXPECT_NEAR(op.readPhaseMap(256.9f), op.currentMap[256], 1e-6f);

    op.setPhaseMapDepth(0.5f);
    for (int i = 0; i < 882; ++i)
        op.readPhaseMap(0.0f);
    EXPECT_NEAR(op.readPhaseMap(0.0f), 0.5f * 511.5f, 1e-3f);
}

TEST_F(PhaseMapTest, OtherModesLeaveThePhaseAndTheMapAlone)
{
    op.setPhaseMapDepth(1.0f);
    const std::vector<float> before(op.currentMap.get(), op.currentMap.get() + N);
    // The depth is turned up, so exact equality shows that it has no effect in these modes.
    for (int mode : {3, -1, 99})
    {
        op.setPhaseMapMode(mode);
        EXPECT_EQ(op.readPhaseMap(123.25f), 123.25f);
    }
    EXPECT_EQ(std::vector<float>(op.currentMap.get(), op.currentMap.get() + N), before);
}

TEST_F(PhaseMapTest, DrawnMapCrossfadesOverFortyFiveSteps)
{
    op.setDragPoints(pointList({{0.0f, 1.0f}, {1.0f, 0.0f}}), {1.0f, 1.0f}, -1, -1);
    op.setPhaseMapMode(2);
    // A straight falling line, built at once when the mode is chosen.
    EXPECT_NEAR(op.newMap[0], 1023.0f, 1e-3f);
    // Entry i stands for x = i / 1024, so entry 512 is x 0.5 and gets 0.5 x 1023 = 511.5.
    EXPECT_NEAR(op.newMap[512], 511.5f, 1e-3f);
    EXPECT_EQ(op.mapCrossfadeCount, 0);

    stepMap(CtrlPtWavetable::mapCrossfadeSteps - 1);
    // After 44 steps the old map still shows; the 45th step completes the blend, and further steps
    // change nothing.
    EXPECT_GT(std::fabs(op.currentMap[0] - op.newMap[0]), 1.0f);
    stepMap(1);
    EXPECT_NEAR(op.currentMap[0], 1023.0f, 1e-2f);
    EXPECT_NEAR(op.currentMap[512], 511.5f, 1e-2f);
    const float settled = op.currentMap[0];
    stepMap(1);
    EXPECT_EQ(op.currentMap[0], settled);
}

TEST_F(PhaseMapTest, PointsArrivingDuringACrossfadeWaitForItsEnd)
{
    op.setDragPoints(pointList({{0.0f, 1.0f}, {1.0f, 0.0f}}), {1.0f, 1.0f}, -1, -1);
    op.setPhaseMapMode(2);
    op.setDragPoints(pointList({{0.0f, 0.0f}, {1.0f, 0.5f}}), {1.0f, 1.0f}, -1, -1);
    // Only 10 of the 45 steps pass here, so newMap is still the target of the running blend and
    // must not be overwritten; the new points stay marked as dirty.
    for (int i = 0; i < 10; ++i)
    {
        op.controlPeriodTick();
        op.tableTick();
    }
    EXPECT_TRUE(op.mapPointsDirty);
    EXPECT_NEAR(op.newMap[0], 1023.0f, 1e-3f);
    for (int i = 0; i < CtrlPtWavetable::mapCrossfadeSteps; ++i)
        op.tableTick();
    // With the blend finished, the control tick builds the waiting points and starts a new blend
    // from zero.
    op.controlPeriodTick();
    EXPECT_FALSE(op.mapPointsDirty);
    EXPECT_NEAR(op.newMap[0], 0.0f, 1e-3f);
    EXPECT_EQ(op.mapCrossfadeCount, 0);
}

TEST_F(PhaseMapTest, PointsSentInAFixedModeAreBuiltOnlyWhenDrawnModeIsChosen)
{
    // Runs out any blend first, so that a later change of the map could only come from the points.
    stepMap(CtrlPtWavetable::mapCrossfadeSteps);
    const std::vector<float> warp(op.currentMap.get(), op.currentMap.get() + N);
    op.setDragPoints(pointList({{0.0f, 0.25f}, {1.0f, 0.25f}}), {1.0f, 1.0f}, -1, -1);
    op.controlPeriodTick();
    // The tick clears the mark without touching the map; the points stay stored, and choosing the
    // drawn mode builds them.
    EXPECT_FALSE(op.mapPointsDirty);
    stepMap(CtrlPtWavetable::mapCrossfadeSteps);
    EXPECT_EQ(std::vector<float>(op.currentMap.get(), op.currentMap.get() + N), warp);

    op.setPhaseMapMode(2);
    stepMap(CtrlPtWavetable::mapCrossfadeSteps);
    EXPECT_NEAR(op.currentMap[700], 0.25f * 1023.0f, 1e-2f);
}

TEST_F(PhaseMapTest, FixedModeEndsARunningDrawnCrossfade)
{
    op.setDragPoints(pointList({{0.0f, 1.0f}, {1.0f, 0.0f}}), {1.0f, 1.0f}, -1, -1);
    op.setPhaseMapMode(2);
    stepMap(10);
    for (int mode : {0, 1})
    {
        op.setPhaseMapMode(2);
        stepMap(10);
        op.setPhaseMapMode(mode);
        // If the drawn blend were still running, the steps that follow would pull the fixed map
        // towards newMap and away from this copy.
        const std::vector<float> fixed(op.currentMap.get(), op.currentMap.get() + N);
        stepMap(CtrlPtWavetable::mapCrossfadeSteps);
        EXPECT_EQ(std::vector<float>(op.currentMap.get(), op.currentMap.get() + N), fixed) << "mode " << mode;
    }
}

TEST_F(PhaseMapTest, EntriesOutsideTheDrawnPointsKeepTheirValues)
{
    // The last point stops at 0.5, and two points share x 0.25: an empty segment.
    op.setDragPoints(pointList({{0.0f, 0.0f}, {0.25f, 0.5f}, {0.25f, 1.0f}, {0.5f, 1.0f}}),
                     {1.0f, 1.0f, 1.0f, 1.0f}, -1, -1);
    op.setPhaseMapMode(2);
    // Entry 128 is x 0.125, halfway along the first segment from 0 to 0.5, hence 0.25. At x 0.25
    // the later of the two points wins.
    EXPECT_NEAR(op.newMap[128], 0.25f * 1023.0f, 1e-2f);
    EXPECT_NEAR(op.newMap[256], 1023.0f, 1e-3f);
    EXPECT_NEAR(op.newMap[400], 1023.0f, 1e-3f);
    // Entry 600 is x 0.586, beyond the last point, so it keeps the zero it had before.
    EXPECT_EQ(op.newMap[600], 0.0f);
}

TEST_F(PhaseMapTest, StoredPointsAreClampedSortedAndGivenUsableRatios)
{
    const float nan = std::nanf("");
    op.setDragPoints(pointList({{0.9f, 2.0f}, {-0.5f, 0.3f}, {0.4f, nan}, {nan, 0.7f}, {1.5f, -4.0f}}),
                     {0.5f, -2.0f, INFINITY}, -1, -1);
    const auto stored = op.getDragPoints();
    ASSERT_EQ(stored.size(), 5u);
    // Values are clamped to 0 to 1 and a NaN becomes 0. Sorting by x keeps the given order for
    // equal x, so y 0.3 stays ahead of 0.7.
    const CurvePoint expected[] = {{0.0f, 0.3f}, {0.0f, 0.7f}, {0.4f, 0.0f}, {0.9f, 1.0f}, {1.0f, 0.0f}};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(stored[i], expected[i]) << "point " << i;
    // Ratios travel with their points: 0.5 belonged to the point at x 0.9, which is now fourth.
    // The negative, infinite and absent ones become 1.
    const float expectedRatios[] = {1.0f, 1.0f, 1.0f, 0.5f, 1.0f};
    ASSERT_EQ(op.getCurveRatios()->size(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ((*op.getCurveRatios())[i], expectedRatios[i]) << "ratio " << i;
    EXPECT_TRUE(op.mapPointsDirty);

    // An empty list is refused.
    op.setDragPoints({}, {}, -1, -1);
    EXPECT_EQ(op.getDragPoints().size(), 5u);

    op.setPhaseMapMode(2);
    for (int i = 0; i < N; ++i)
    {
        ASSERT_TRUE(std::isfinite(op.newMap[i]));
        ASSERT_GE(op.newMap[i], 0.0f);
        ASSERT_LE(op.newMap[i], 1023.0f);
    }
}

TEST_F(PhaseMapTest, MapReadStaysInsideTheTable)
{
    op.setPhaseMapMode(0);
    for (float d : {-3.0f, 2.0f, 1.0f})
    {
        // Length 0 makes the depth jump to its new value, so the first read already uses it.
        op.depth.setLength(0);
        op.setPhaseMapDepth(d);
        for (float p : {0.0f, 511.0f, 1023.9f})
        {
            const float q = op.readPhaseMap(p);
            EXPECT_GE(q, 0.0f) << d << " " << p;
            EXPECT_LT(q, (float)N) << d << " " << p;
        }
    }
}

TEST_F(PhaseMapTest, ListenerAnswersWithoutLoop)
{
    EXPECT_EQ(op.getLoopStart(), -1);
    EXPECT_EQ(op.getLoopEnd(), -1);
    EXPECT_FALSE(op.isLoopOn());
    EXPECT_EQ(op.getCurveTable(), op.currentMap.get());
    const auto points = op.getDragPoints();
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[1], (CurvePoint{0.5f, 0.5f}));
}

TEST_F(PhaseMapTest, VoiceOperatorsReadTheTemplateMapWithTheirOwnDepth)
{
    auto& voice = rig.voice(0);
    EXPECT_EQ(voice.readMap, op.currentMap.get());
    EXPECT_EQ(voice.readTable, op.currentTable.get());
    // Both modes are set: the template's call writes the shared map, and the voice's own mode
    // decides whether it reads that map.
    op.setPhaseMapMode(1);
    voice.setPhaseMapMode(1);
    voice.depth.setLength(0);
    voice.setPhaseMapDepth(1.0f);
    EXPECT_NEAR(voice.readPhaseMap(0.0f), 511.5f, 1e-3f);
    // The template's depth was never raised, so it still reads the plain phase from the same map.
    EXPECT_EQ(op.readPhaseMap(0.0f), 0.0f);
}

} // namespace
