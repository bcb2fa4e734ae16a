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
    LinearRamp r;
    r.setTarget(0.3f);
    EXPECT_FLOAT_EQ(r.current, 0.3f);
    EXPECT_FLOAT_EQ(r.next(), 0.3f);
}
