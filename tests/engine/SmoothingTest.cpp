/*
 * Checks the two parameter smoothers: LinearRamp, which reaches its target in a set number of
 * calls, and OnePoleSmoother, which approaches it by ever smaller steps until rests() reports that
 * it has stopped.
 */
#include <gtest/gtest.h>

#include "engine/Smoothing.h"

TEST(LinearRamp, ReachesTargetInLengthCallsThenHolds)
{
    LinearRamp r;
    r.setLength(4);
    r.setTarget(1.0f);
    EXPECT_FLOAT_EQ(r.next(), 0.25f);
    EXPECT_FLOAT_EQ(r.next(), 0.5f);
    EXPECT_FLOAT_EQ(r.next(), 0.75f);
    EXPECT_FLOAT_EQ(r.next(), 1.0f);
    EXPECT_FLOAT_EQ(r.next(), 1.0f);
    r.setTarget(1.0f); // same target: no new ramp
    EXPECT_EQ(r.remaining, 0);
}

TEST(LinearRamp, ZeroLengthJumps)
{
    // Without a setLength call the ramp has no length, so setTarget moves current at once.
    LinearRamp r;
    r.setTarget(0.3f);
    EXPECT_FLOAT_EQ(r.current, 0.3f);
    EXPECT_FLOAT_EQ(r.next(), 0.3f);
}

TEST(OnePoleSmoother, RestsOnlyWhereNoLaterStepMovesIt)
{
    // The master gain's coefficients and a pan smoother's, rising and falling.
    struct Case
    {
        float b0, a1, from, target;
    };
    for (const Case& c :
         {Case{1.1998415e-4f, -0.99988f, 0.0f, 1.0f}, Case{0.00035f, -0.99965f, 0.0f, 0.70710677f},
          Case{0.00035f, -0.99965f, 1.0f, 0.2f}})
    {
        SCOPED_TRACE(c.target);
        OnePoleSmoother p;
        p.init(c.b0, c.a1);
        p.state = c.from;
        p.target = c.target;
        EXPECT_FALSE(p.rests());
        // The cap turns a smoother that never rests into a failure below instead of an endless
        // loop.
        int steps = 0;
        while (!p.rests() && steps < 1000000)
        {
            p.step();
            ++steps;
        }
        ASSERT_TRUE(p.rests());
        // Compared with the state reached, not with the target, and exactly.
        const float rest = p.state;
        for (int i = 0; i < 1000; ++i)
            EXPECT_EQ(p.step(), rest);
        p.target = c.from;
        EXPECT_FALSE(p.rests());
    }
}
