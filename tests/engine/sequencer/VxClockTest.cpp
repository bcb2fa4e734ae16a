#include <gtest/gtest.h>

#include "engine/sequencer/VxClock.h"

#include <limits>
#include <vector>

namespace
{
// A clock that remembers where it stood at every step.
struct RecordingClock : VxClock
{
    bool step() override
    {
        stepPositions.push_back(position);
        return VxClock::step();
    }
    std::vector<double> stepPositions;
};

constexpr double increment = 1.0 / 64.0; // exact in binary, so step times are exact too

void tickUntil(RecordingClock& c, double position)
{
    while (c.position < position)
        c.tick();
}
} // namespace

TEST(VxClock, QuantisedStartsLandOnTheGridOfTheBeatBelow)
{
    struct Case
    {
        double start, stepLength, origin;
    };
    const Case cases[] = {{0.0, 0.25, 0.0},     {3.999, 0.25, 4.0}, {4.001, 0.25, 4.0}, {1.0024, 0.25, 1.0},
                          {1.0026, 0.25, 1.25}, {5.3, 4.0, 9.0},    {2.6, 0.5, 3.0}};
    for (const auto& c : cases)
    {
        VxClock clock;
        clock.start(1.0, c.stepLength, increment, c.start, false, true);
        EXPECT_DOUBLE_EQ(clock.origin, c.origin) << "start " << c.start << " step " << c.stepLength;
        EXPECT_DOUBLE_EQ(clock.nextStepTime, c.origin);
        EXPECT_DOUBLE_EQ(clock.position, c.start);
        EXPECT_TRUE(clock.isRunning());
    }
}

TEST(VxClock, QuantisedStartWithoutAUsableStepLengthNeverSearches)
{
    // The constructor's -1, a zero and a tiny length from a broken value must not hang the start.
    for (double length : {-1.0, 0.0, 1e-300, std::numeric_limits<double>::quiet_NaN()})
    {
        VxClock clock;
        clock.start(1.0, length, increment, 2.3, false, true);
        EXPECT_TRUE(clock.isRunning());
        EXPECT_GE(clock.origin, 2.3 - 0.0025);
        EXPECT_LE(clock.origin, 3.0);
    }
}

TEST(VxClock, StoppedClockNeitherMovesNorSteps)
{
    RecordingClock c;
    c.increment = increment;
    EXPECT_FALSE(c.tick());
    EXPECT_EQ(c.position, 0.0);

    c.start(1.0, 0.25, increment, 0.0, true, true);
    EXPECT_TRUE(c.tick());
    c.stop();
    const double at = c.position;
    for (int i = 0; i < 100; ++i)
        EXPECT_FALSE(c.tick());
    EXPECT_EQ(c.position, at);
    EXPECT_EQ(c.stepPositions.size(), 1u);
}

TEST(VxClock, ExactStartStepsFromTheStartPosition)
{
    RecordingClock c;
    c.start(1.0, 0.25, increment, 10.37, true, true);
    EXPECT_TRUE(c.tick()); // the first tick is already at or past 10.37
    tickUntil(c, 12.0);
    ASSERT_GE(c.stepPositions.size(), 6u);
    for (size_t k = 0; k < c.stepPositions.size(); ++k)
    {
        const double due = 10.37 + (double)k * 0.25;
        EXPECT_GE(c.stepPositions[k], due) << k;
        EXPECT_LE(c.stepPositions[k], due + increment) << k; // on the first tick that reaches it
    }
    EXPECT_EQ(c.counter, (double)c.stepPositions.size());
}

TEST(VxClock, QuantisedStartWaitsForOrTakesTheNearbyGridPoint)
{
    RecordingClock early;
    early.start(1.0, 0.25, increment, 3.999, false, true);
    tickUntil(early, 4.5);
    ASSERT_FALSE(early.stepPositions.empty());
    EXPECT_GE(early.stepPositions[0], 4.0);
    EXPECT_LT(early.stepPositions[0], 4.0 + increment);

    RecordingClock late;
    late.start(1.0, 0.25, increment, 4.001, false, true);
    EXPECT_TRUE(late.tick()); // the grid point lies just behind: the first tick fires it
    tickUntil(late, 4.6);
    ASSERT_EQ(late.stepPositions.size(), 3u); // 4.0, 4.25, 4.5
    EXPECT_GE(late.stepPositions[1], 4.25);
}

TEST(VxClock, HostSyncFollowsJumpsBackAndForth)
{
    // Half a beat behind: the origin moves back with the host; spacing and count stay.
    {
        RecordingClock c;
        c.start(1.0, 0.25, increment, 0.0, true, true);
        tickUntil(c, 1.0);
        const double counter = c.counter;
        const double origin = c.origin;
        c.syncTo(c.position - 0.5);
        EXPECT_DOUBLE_EQ(c.origin, origin - 0.5);
        EXPECT_EQ(c.counter, counter);
        EXPECT_DOUBLE_EQ(c.nextStepTime, c.counter * 0.25 + c.origin);
        const size_t before = c.stepPositions.size();
        tickUntil(c, 1.5);
        ASSERT_GE(c.stepPositions.size(), before + 2);
        EXPECT_NEAR(c.stepPositions[before + 1] - c.stepPositions[before], 0.25, increment);
    }
    // 0.05 beat behind: the origin stays; the pending step comes 0.05 beat later.
    {
        RecordingClock c;
        c.start(1.0, 0.25, increment, 0.0, true, true);
        tickUntil(c, 0.125);
        c.syncTo(c.position - 0.05);
        EXPECT_EQ(c.origin, 0.0);
        EXPECT_DOUBLE_EQ(c.nextStepTime, 0.25);
        const double jumped = c.position;
        tickUntil(c, 0.5);
        ASSERT_GE(c.stepPositions.size(), 2u);
        // Measured from the clock's own ticks, the step came 0.05 beat later than it would have.
        const double ticksToStep = (c.stepPositions[1] - jumped) / increment;
        EXPECT_NEAR(ticksToStep * increment, 0.25 - jumped, increment);
        EXPECT_GT(ticksToStep * increment, 0.125);
    }
    // Three steps ahead: the next three ticks fire one step each.
    {
        RecordingClock c;
        c.start(1.0, 0.25, increment, 0.0, true, true);
        c.tick(); // step 0
        c.syncTo(0.75 + 0.001);
        const size_t before = c.stepPositions.size();
        EXPECT_TRUE(c.tick());
        EXPECT_TRUE(c.tick());
        EXPECT_TRUE(c.tick());
        EXPECT_EQ(c.stepPositions.size(), before + 3);
        EXPECT_FALSE(c.tick());
    }
    // Without host sync the host position changes nothing.
    {
        RecordingClock c;
        c.start(1.0, 0.25, increment, 0.0, true, false);
        tickUntil(c, 0.5);
        const double position = c.position, origin = c.origin, next = c.nextStepTime;
        c.syncTo(10.0);
        c.syncTo(0.0);
        EXPECT_EQ(c.position, position);
        EXPECT_EQ(c.origin, origin);
        EXPECT_EQ(c.nextStepTime, next);
    }
}

TEST(VxClock, ANewStepLengthShowsAtTheNextStep)
{
    RecordingClock c;
    c.start(1.0, 0.25, increment, 0.0, true, true);
    tickUntil(c, 0.3); // steps at 0 and 0.25
    c.stepLength = 0.5;
    tickUntil(c, 2.0);
    // The pending step was computed with 0.25 (at 0.5); the later ones follow counter x 0.5.
    ASSERT_GE(c.stepPositions.size(), 4u);
    EXPECT_NEAR(c.stepPositions[2], 0.5, increment);
    EXPECT_NEAR(c.stepPositions[3], 1.5, increment);
}

// However far behind its steps a clock falls (a host jump far ahead, a step length cut by orders of
// magnitude, a per-sample increment longer than a step), it catches up at most a bounded number of
// steps, one per tick, and then runs on its own grid again.
TEST(VxClock, CatchingUpIsBoundedWhateverTheClockWasAskedToDo)
{
    struct Case
    {
        const char* what;
        double stepLength;
        void (*disturb)(RecordingClock&);
        bool stepDueEveryTick; // the increment outruns the steps: each tick has one due
    };
    const Case cases[] = {
        {"three steps ahead", 0.25, [](RecordingClock& c) { c.syncTo(c.position + 0.75); }, false},
        {"a host jump of a million beats", 0.25, [](RecordingClock& c) { c.syncTo(c.position + 1.0e6); },
         false},
        {"a step length cut from four beats to a 32nd", 4.0,
         [](RecordingClock& c)
         {
             tickUntil(c, 400.0);
             c.stepLength = 1.0 / 32.0;
             tickUntil(c, 404.0); // the pending step, four beats on, still comes
         },
         false},
        {"an increment of three steps per tick", 0.25, [](RecordingClock& c) { c.increment = 0.75; }, true},
    };
    const int bound = (int)VxClock::maxCatchUpSteps + 1;
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.what);
        RecordingClock c;
        c.start(1.0, k.stepLength, increment, 0.0, true, true);
        c.tick();
        k.disturb(c);

        // A clock behind fires a step on every tick until it has caught up.
        int run = 0;
        while (run <= bound && c.tick())
            ++run;
        EXPECT_GE(run, 1);
        if (!k.stepDueEveryTick)
        {
            EXPECT_LE(run, bound);
        }

        // From then on no step is due later than the bound allows.
        const double length = c.getStepLength();
        for (int i = 0; i < 4096; ++i)
        {
            c.tick();
            ASSERT_LE(c.position - c.nextStepTime, bound * length) << "tick " << i;
        }
    }

    // Three steps behind are caught up step by step, on the same grid.
    RecordingClock c;
    c.start(1.0, 0.25, increment, 0.0, true, true);
    c.tick();
    c.syncTo(3.0 + 0.001);
    for (int i = 0; i < 12; ++i)
        EXPECT_TRUE(c.tick());
    EXPECT_FALSE(c.tick());
    EXPECT_DOUBLE_EQ(c.nextStepTime, 3.25);

    // A million beats ahead, the step due now fires and the grid keeps its phase.
    c.syncTo(1.0e6 + 0.1);
    EXPECT_TRUE(c.tick());
    EXPECT_FALSE(c.tick());
    EXPECT_DOUBLE_EQ(c.nextStepTime, 1.0e6 + 0.25);
}

// Far out on the time line a sample's worth of beats is lost when added: a clock there could never
// reach its next step. Host positions and starts that far out are not used.
TEST(VxClock, PositionsTooFarOutToCountFromAreNotUsed)
{
    for (double far : {1.0e300, -1.0e300, 1.0e18, VxClock::maxPosition * 2.0})
    {
        SCOPED_TRACE(far);
        RecordingClock c;
        c.start(1.0, 0.25, increment, 2.0, true, true);
        tickUntil(c, 2.5);
        const double position = c.position, origin = c.origin, next = c.nextStepTime;
        c.syncTo(far);
        EXPECT_EQ(c.position, position);
        EXPECT_EQ(c.origin, origin);
        EXPECT_EQ(c.nextStepTime, next);

        RecordingClock started;
        started.start(1.0, 0.25, increment, far, false, true);
        EXPECT_EQ(started.position, 0.0);
        EXPECT_EQ(started.origin, 0.0);
        for (int i = 0; i < 64; ++i) // a beat: the steps at 0, 0.25, 0.5, 0.75 and 1
            started.tick();
        EXPECT_EQ(started.stepPositions.size(), 5u);
    }
}

TEST(VxClock, QuietTicksCountsTheTicksBeforeTheNextStepExactly)
{
    // The count the ticks' own additions give, one by one.
    auto counted = [](double position, double perTick, double next, int limit)
    {
        double p = position;
        for (int n = 0; n < limit; ++n)
        {
            p += perTick;
            if (!(p < next))
                return n;
        }
        return limit;
    };
    constexpr double bps = 2.0 / 44100.0; // 120 bpm at 44.1 kHz: not exact in binary
    struct Case
    {
        double position, perTick, next;
        int limit;
    };
    std::vector<Case> cases = {
        {0.0, increment, 1.0, 255},
        {0.0, increment, 1.0, 64},
        {0.0, increment, 1.0, 63},
        {0.5, bps, 0.5 + 100 * bps, 255},
        {0.5, bps, 0.5, 255},
        {0.5, bps, 0.25, 255},
        {-3.0, bps, 1.0, 255},
        {3.0, 0.0, 4.0, 255},
        {3.0, bps, 3.0 + 1e-3, 0},
        {16777000.0, bps, 16777001.0, 255},
        {1.0e300, 1.0e290, 2.0e300, 255},
        {0.0, std::numeric_limits<double>::quiet_NaN(), 1.0, 255},
        {0.0, -bps, -1.0, 255},
        {std::numeric_limits<double>::infinity(), bps, 1.0, 255},
    };
    // A step where the ticks' rounded sum reaches, just past the sum computed at once: only counting one
    // by one finds it at the last tick.
    int roundedUp = 0;
    for (double start : {0.1, 3.3, 1000.7, 123456.789, 9000001.3})
        for (int limit : {17, 100, 255})
        {
            double p = start;
            for (int n = 0; n < limit; ++n)
                p += bps;
            if (p > start + limit * bps)
            {
                cases.push_back({start, bps, p, limit});
                ++roundedUp;
            }
        }
    ASSERT_GT(roundedUp, 0);
    for (const auto& c : cases)
    {
        VxClock clock;
        clock.running = true;
        clock.position = c.position;
        clock.increment = c.perTick;
        clock.nextStepTime = c.next;
        EXPECT_EQ(clock.quietTicks(c.limit), counted(c.position, c.perTick, c.next, c.limit))
            << "position " << c.position << " increment " << c.perTick << " next " << c.next << " limit "
            << c.limit;
    }
}
