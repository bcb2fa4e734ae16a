#include <gtest/gtest.h>

#include "../voice/EngineHarness.h"
#include "engine/modulation/Modulator.h"

#include <cmath>
#include <limits>

namespace
{
using Point = Modulator::Point;

struct ModulatorFixture : ::testing::Test
{
    EngineHarness h;
    ModulatorBank& bank() { return h.engine->modulatorBank; }
    Modulator& modulator(int m) { return *bank().getModulator(m); }

    // A slot reading modulator m, as a voice's slot does between note start and note-off.
    MacroControl slotOf(int m)
    {
        MacroControl s;
        s.source = &modulator(m);
        s.enabled = true;
        return s;
    }
};

float valueAt(Modulator& m, float position)
{
    return Modulator::interpolateCurve(position, m.getCurveTable());
}
} // namespace

TEST_F(ModulatorFixture, DefaultEnvelopeRisesToItsSustainAndFallsAfterNoteOff)
{
    Modulator& m = modulator(0);
    // The default curve: 0 at x = 0, 0.98 at x = 0.5 (between entries 511 and 512), 0 at x = 1.
    EXPECT_EQ(m.getCurveTable()[0], 0.0f);
    EXPECT_NEAR(valueAt(m, 511.5f), 0.98f, 1e-3f);
    EXPECT_EQ(m.getCurveTable()[1023], 0.0f);
    EXPECT_EQ(m.getSustainPosition(), 512.0f);

    m.setFreeRun(false);
    m.setLength(1.0f);
    EXPECT_FLOAT_EQ(m.getRate(), 10.24f); // 1024 positions in 100 control periods of 10 ms

    MacroControl slot = slotOf(0);
    for (int period = 0; period < 50; ++period)
        m.advance(slot);
    EXPECT_NEAR(slot.position, 512.0f, 1e-3f); // 0.5 s
    for (int period = 0; period < 20; ++period)
        m.advance(slot);
    EXPECT_EQ(slot.position, 512.0f); // held at the sustain point
    EXPECT_NEAR(m.advance(slot), 0.979f, 1e-3f);

    slot.heldValue = m.advance(slot);
    slot.release();
    EXPECT_FLOAT_EQ(slot.releaseScale, 1.0f); // the release goes on from the level the slot had
    for (int period = 0; period < 60; ++period)
        m.advance(slot);
    EXPECT_EQ(slot.position, 1023.0f);
    EXPECT_EQ(m.advance(slot), 0.0f);
    EXPECT_EQ(slot.position, 1023.0f);
}

TEST_F(ModulatorFixture, FreeRunCyclesUpToTheLastPoint)
{
    Modulator& m = modulator(1);
    m.setDragPoints({{0.0f, 0.5f}, {0.5f, 1.0f}, {0.75f, 0.5f}}, {1.0f, 1.0f, 1.0f}, -1, -1);
    m.setLength(0.1f); // 102.4 positions per period
    ASSERT_TRUE(m.isFreeRunning());
    MacroControl slot = slotOf(1);
    float highest = 0.0f;
    int wraps = 0;
    for (int period = 0; period < 40; ++period)
    {
        const float before = slot.position;
        m.advance(slot);
        highest = std::max(highest, slot.position);
        if (slot.position < before)
        {
            ++wraps;
            EXPECT_EQ(slot.position, 0.0f); // the remainder is dropped
        }
    }
    EXPECT_LT(highest, 768.0f);
    EXPECT_EQ(wraps, 5); // 768 / 102.4 rounds up to 8 periods per cycle
}

TEST_F(ModulatorFixture, LoopRepeatsUntilNoteOffThenRunsToTheLastPoint)
{
    Modulator& m = modulator(2);
    m.setDragPoints({{0.0f, 0.5f}, {0.2f, 1.0f}, {0.4f, 0.0f}, {0.8f, 0.7f}, {1.0f, 0.5f}}, {1, 1, 1, 1, 1},
                    1, 2);
    ASSERT_TRUE(m.isLoopOn());
    EXPECT_FLOAT_EQ(m.getLoopStartPosition(), 0.2f * 1024.0f);
    EXPECT_FLOAT_EQ(m.getLoopEndPosition(), 0.4f * 1024.0f);
    m.setFreeRun(false);
    m.setLength(0.5f);

    MacroControl slot = slotOf(2);
    for (int period = 0; period < 300; ++period)
    {
        slot.heldValue = m.advance(slot);
        if (period > 20)
        {
            EXPECT_GE(slot.position, m.getLoopStartPosition());
            EXPECT_LT(slot.position, m.getLoopEndPosition());
        }
    }
    slot.release();
    EXPECT_EQ(slot.position, (float)(int)m.getSustainPosition());
    for (int period = 0; period < 100; ++period)
        m.advance(slot);
    EXPECT_EQ(slot.position, 1023.0f);
}

TEST_F(ModulatorFixture, RateChangeKeepsTheRunningPosition)
{
    Modulator& m = modulator(3);
    m.setLength(2.0f);
    MacroControl slot = slotOf(3);
    for (int period = 0; period < 20; ++period)
        m.advance(slot);
    const float reached = slot.position;
    EXPECT_NEAR(reached, 20.0f * 5.12f, 1e-3f);

    // A shorter length only changes the step: no burst of steps and no stall.
    m.setLength(0.5f);
    m.advance(slot);
    EXPECT_FLOAT_EQ(slot.position, reached + 20.48f);

    // Lengths that are not a positive number leave the rate alone.
    for (float bad :
         {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    {
        m.setLength(bad);
        EXPECT_FLOAT_EQ(m.getRate(), 20.48f) << bad;
    }
}

TEST_F(ModulatorFixture, SyncLengthsFollowTheTempo)
{
    bank().setModulatorSyncRate(4, 4); // four beats
    EXPECT_FLOAT_EQ(modulator(4).getLength(), 2.0f);
    h.app.setTempo(90.0, 4);
    bank().setModulatorSyncRate(4, 4);
    EXPECT_FLOAT_EQ(modulator(4).getLength(), 4.0f * 60.0f / 90.0f);
    bank().setModulatorSyncRate(4, 0);
    EXPECT_FLOAT_EQ(modulator(4).getLength(), 0.25f * 60.0f / 90.0f);

    // "Length Time" in its units, through the parameter's skew: 0.1 s at the bottom, 15 s at the top.
    bank().setModulatorLength(5, 0.1f);
    EXPECT_FLOAT_EQ(modulator(5).getLength(), 0.1f);
    bank().setModulatorLength(5, 15.0f);
    EXPECT_FLOAT_EQ(modulator(5).getLength(), 15.0f);
}

TEST_F(ModulatorFixture, SyncRateLabels)
{
    const char* expected[8] = {"1/4 Beats", "1/2 Beats", "1 Beats",  "2 Beats",
                               "4 Beats",   "8 Beats",   "16 Beats", "32 Beats"};
    for (int m = 0; m < 8; ++m)
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(modulator(m).syncRateLabels[i], expected[i]) << m << " " << i;
}

TEST_F(ModulatorFixture, VelocityFollowerRisesAndFalls)
{
    AtkRlsModulator& v = bank().getVelocityModulator();
    EXPECT_FALSE(v.isFreeRunning());
    MacroControl slot;
    slot.source = &v;
    slot.enabled = true;
    slot.started = true;

    // Attack 0.02 s: two control periods cover 1 - e^-2.2, one covers 1 - e^-1.1.
    EXPECT_NEAR(v.advance(slot), 1.0f - std::exp(-1.1f), 1e-6f);
    EXPECT_NEAR(slot.currentValue, 0.667f, 1e-3f);

    slot.released = true;
    const float before = slot.currentValue;
    EXPECT_NEAR(v.advance(slot), before * std::exp(-0.44f), 1e-6f); // release 0.05 s

    v.setReverse(true);
    MacroControl reversed = slot;
    reversed.released = false;
    reversed.currentValue = 0.0f;
    EXPECT_NEAR(v.advance(reversed), -0.667f, 1e-3f);

    // A slot that has not started holds its value; attack 0 jumps at once.
    v.setReverse(false);
    v.setAttack(0.0f);
    EXPECT_EQ(v.getAttackCoefficient(), 1.0f);
    MacroControl idle = reversed;
    idle.started = false;
    EXPECT_EQ(v.advance(idle), reversed.currentValue);
    idle.started = true;
    EXPECT_EQ(v.advance(idle), 1.0f);
}

TEST_F(ModulatorFixture, PointListsAndLoopsFromOutsideAreChecked)
{
    Modulator& m = modulator(5);
    const auto defaults = m.getDragPoints();
    std::vector<float> defaultCurve(m.getCurveTable(), m.getCurveTable() + Modulator::curveSize);
    const float nan = std::numeric_limits<float>::quiet_NaN();

    const std::vector<std::vector<Point>> refused = {
        {},
        {{0.5f, 0.5f}},
        {{0.0f, 0.5f}, {nan, 0.5f}, {1.0f, 0.5f}},
        {{0.0f, 0.5f}, {0.5f, nan}, {1.0f, 0.5f}},
        {{0.0f, 0.5f}, {0.7f, 1.0f}, {0.3f, 0.0f}, {1.0f, 0.5f}}, // x falls back
        {{0.4f, 0.1f}, {0.4f, 0.9f}, {0.4f, 0.5f}},               // all at one x
        std::vector<Point>(Modulator::maxPoints + 1, Point{0.5f, 0.5f}),
    };
    for (size_t i = 0; i < refused.size(); ++i)
    {
        m.setDragPoints(refused[i], {}, -1, -1);
        EXPECT_EQ(m.getDragPoints(), defaults) << i;
        EXPECT_TRUE(std::equal(defaultCurve.begin(), defaultCurve.end(), m.getCurveTable())) << i;
    }

    // Coordinates outside 0..1 are brought in; missing ratios are straight lines.
    m.setDragPoints({{-0.5f, 2.0f}, {1.5f, -1.0f}}, {}, -1, -1);
    EXPECT_EQ(m.getDragPoints(), (std::vector<Point>{{0.0f, 1.0f}, {1.0f, 0.0f}}));
    EXPECT_EQ(m.getCurveTable()[0], 1.0f);
    EXPECT_EQ(m.getCurveTable()[1023], -1.0f);
    ASSERT_EQ(m.getCurveRatios()->size(), 2u);

    // A loop needs 0 <= start < end < number of points.
    const std::vector<Point> four{{0.0f, 0.5f}, {0.25f, 1.0f}, {0.5f, 0.0f}, {1.0f, 0.5f}};
    const struct
    {
        int start, end;
        bool on;
    } loops[] = {{1, 2, true},   {0, 3, true},  {2, 1, false},  {1, 1, false},
                 {-1, 2, false}, {1, 4, false}, {-1, -1, false}};
    for (const auto& l : loops)
    {
        m.setDragPoints(four, {1, 1, 1, 1}, l.start, l.end);
        EXPECT_EQ(m.isLoopOn(), l.on) << l.start << " " << l.end;
        EXPECT_EQ(m.getLoopStart(), l.on ? l.start : -1);
        EXPECT_EQ(m.getLoopEnd(), l.on ? l.end : -1);
    }

    // Points that share x (a step) are a curve; the step's zero-width segment divides by nothing.
    m.setDragPoints({{0.0f, 0.0f}, {0.5f, 0.0f}, {0.5f, 1.0f}, {1.0f, 1.0f}}, {1, 1, 1, 1}, -1, -1);
    EXPECT_EQ(m.getCurveTable()[0], -1.0f);
    EXPECT_EQ(m.getCurveTable()[1023], 1.0f);
    for (int i = 0; i < Modulator::curveSize; ++i)
        ASSERT_TRUE(std::isfinite(m.getCurveTable()[i])) << i;
}

TEST_F(ModulatorFixture, EveryEntryInsideTheCurveComesFromItsOwnSegment)
{
    // Entry i (x = i / 1023) lies on the segment that holds x; entries before the first point and
    // after the last keep what the curve held before, except the last entry, which the last segment
    // reaches.
    const struct
    {
        const char* name;
        std::vector<Point> points;
        std::vector<float> ratios;
    } cases[] = {
        {"first x 0, last x 1",
         {{0.0f, 0.2f}, {0.4f, 0.9f}, {0.7f, 0.1f}, {1.0f, 0.6f}},
         {2.0f, 0.5f, 1.0f, 1}},
        {"first x 0.2, last x 1", {{0.2f, 0.5f}, {0.6f, 1.0f}, {1.0f, 0.5f}}, {1, 1, 1}},
        {"first x 0, last x 0.75", {{0.0f, 0.3f}, {0.25f, 0.8f}, {0.75f, 0.0f}}, {0.3f, 3.0f, 1}},
        {"first x 0.2, last x 0.75",
         {{0.2f, 1.0f}, {0.5f, 0.0f}, {0.6f, 0.7f}, {0.75f, 0.2f}},
         {1, 4.0f, 0.25f, 1}},
    };
    for (const auto& c : cases)
    {
        Modulator& m = modulator(4);
        m.resetToDefault();
        const std::vector<float> before(m.getCurveTable(), m.getCurveTable() + Modulator::curveSize);
        m.setDragPoints(c.points, c.ratios, -1, -1);
        const float* curve = m.getCurveTable();

        std::vector<int> perSegment(c.points.size() - 1, 0);
        for (int i = 0; i < Modulator::curveSize; ++i)
        {
            const float x = (float)i / (float)(Modulator::curveSize - 1);
            size_t s = 0;
            while (s + 1 < c.points.size() && !(c.points[s].x <= x && x < c.points[s + 1].x))
                ++s;
            if (s + 1 == c.points.size() && i == Modulator::curveSize - 1)
                s = c.points.size() - 2;
            if (s + 1 == c.points.size())
            {
                ASSERT_EQ(curve[i], before[(size_t)i]) << c.name << ": entry " << i << " has no segment";
                continue;
            }
            const Point& a = c.points[s];
            const Point& b = c.points[s + 1];
            const float expected =
                CurveShape::curveValue((x - a.x) / (b.x - a.x), c.ratios[s], a.y, b.y) * 2.0f - 1.0f;
            ASSERT_NEAR(curve[i], expected, 1e-6f) << c.name << ": entry " << i << " on segment " << s;
            ++perSegment[s];
        }
        for (size_t s = 0; s < perSegment.size(); ++s)
            EXPECT_GT(perSegment[s], 10) << c.name << ": segment " << s;
    }

    // The curve that starts at x = 0.2: half way up its first segment, not the old curve's value.
    Modulator& m = modulator(6);
    m.setDragPoints({{0.2f, 0.5f}, {0.6f, 1.0f}, {1.0f, 0.5f}}, {1, 1, 1}, -1, -1);
    EXPECT_NEAR(m.getCurveTable()[409], 0.4995f, 1e-4f);
}

TEST_F(ModulatorFixture, ReleaseReadsTheCurveInsideItsEnd)
{
    // A loop of zero width never wraps: the position runs on to the sustain point at 1023 and may
    // overshoot it by up to one step.
    Modulator& m = modulator(6);
    m.setDragPoints({{0.0f, 0.5f}, {0.9f, 1.0f}, {0.9f, 0.8f}, {1.0f, 0.9f}, {1.0f, 0.75f}}, {1, 1, 1, 1, 1},
                    1, 2);
    m.setFreeRun(false);
    m.setLength(0.1f);
    MacroControl slot = slotOf(6);
    for (int period = 0; period < 30; ++period)
        slot.heldValue = m.advance(slot);
    ASSERT_GT(slot.position, 1023.0f);

    slot.release();
    const float last = m.getCurveTable()[1023];
    ASSERT_NE(last, 0.0f);
    EXPECT_FLOAT_EQ(slot.releaseScale, std::abs(slot.heldValue / last));
}

TEST_F(ModulatorFixture, ReleaseFromAZeroSustainValueOutputsZero)
{
    Modulator& m = modulator(7);
    // The sustain point (x = 0.7, position 716) ends a flat stretch at 0.5: a curve value of 0.
    m.setDragPoints({{0.0f, 1.0f}, {0.4f, 0.5f}, {0.7f, 0.5f}, {1.0f, 0.0f}}, {1, 1, 1, 1}, -1, -1);
    m.setFreeRun(false);
    m.setLength(1.0f);
    MacroControl slot = slotOf(7);
    slot.heldValue = 0.7f;
    slot.release();
    EXPECT_EQ(slot.releaseScale, 0.0f);
}

TEST_F(ModulatorFixture, KeySwitchCrossfadeReachesTheNewCurveIn200Samples)
{
    Modulator& third = modulator(3);
    third.setDragPoints({{0.0f, 1.0f}, {1.0f, 0.2f}}, {1, 1}, -1, -1);

    // Without its Dynamic Switch the modulator takes no part.
    bank().selectKeySwitchModulator(3);
    EXPECT_EQ(bank().getSelectedModulator(), 0);
    EXPECT_FALSE(bank().isCrossfading());

    bank().setModulatorDynamic(3, true);
    bank().selectKeySwitchModulator(3);
    EXPECT_EQ(bank().getSelectedModulator(), 3);
    for (int s = 0; s < 199; ++s)
        bank().stepKeySwitchCrossfade();
    EXPECT_GT(std::abs(bank().getKeySwitchCurve()[0] - third.getCurveTable()[0]), 1e-3f);
    bank().stepKeySwitchCrossfade();
    for (int i = 0; i < Modulator::curveSize; ++i)
        ASSERT_NEAR(bank().getKeySwitchCurve()[i], third.getCurveTable()[i], 1e-5f) << i;
    EXPECT_FALSE(bank().isCrossfading());

    // The render steps it once per sample.
    third.setDragPoints({{0.0f, 0.0f}, {1.0f, 0.0f}}, {1, 1}, -1, -1); // an edit of the selected curve
    EXPECT_TRUE(bank().isCrossfading());
    h.render(200);
    EXPECT_NEAR(bank().getKeySwitchCurve()[500], -1.0f, 1e-5f);
}

TEST_F(ModulatorFixture, KeySwitchFollowingSlotsMoveBetweenTargetLists)
{
    Instrument& e = *h.engine;
    bank().setModulatorDynamic(0, true);
    bank().setModulatorDynamic(3, true);
    e.assignMacroControl(5, 132, true, 0.4f, true, 0); // follows the key switch: the source is 0
    e.assignMacroControl(5, 133, true, 0.4f, false, 0);
    MacroControl& following = *e.getGlobalSlot(132);
    MacroControl& plain = *e.getGlobalSlot(133);
    EXPECT_EQ(following.source.get(), &modulator(0));
    EXPECT_TRUE(modulator(0).hasTarget(&following));
    EXPECT_FALSE(modulator(5).hasTarget(&following));

    bank().selectKeySwitchModulator(3);
    EXPECT_EQ(following.source.get(), &modulator(3));
    for (int m = 0; m < 8; ++m)
        EXPECT_EQ(modulator(m).hasTarget(&following), m == 3) << m;
    EXPECT_EQ(plain.source.get(), &modulator(5));
    EXPECT_TRUE(e.isPlayingMacroControl(3, &following));
    EXPECT_FALSE(e.isPlayingMacroControl(0, &following));

    // A following slot reads the key-switch curve, and 0 once its source leaves key switching.
    for (int s = 0; s < 200; ++s)
        bank().stepKeySwitchCrossfade();
    following.position = 100.0f;
    EXPECT_NEAR(modulator(3).advance(following), valueAt(modulator(3), 100.0f), 1e-5f);
    bank().setModulatorDynamic(3, false);
    following.position = 100.0f;
    EXPECT_EQ(modulator(3).advance(following), 0.0f);

    // Unassigning takes it off the source it has now.
    e.assignMacroControl(5, 132, false, 0.4f, true, 0);
    for (int m = 0; m < 8; ++m)
        EXPECT_FALSE(modulator(m).hasTarget(&following)) << m;
    EXPECT_FALSE(following.enabled);
}
