/*
 * Checks CurveShape::curveValue, which runs from a start to an end value as t goes from 0 to 1,
 * bent by a ratio. The tests cover the exact ends, the straight line at ratio 1, the side it bows
 * to, unusable ratios and finally the exact single-precision arithmetic.
 */
#include <gtest/gtest.h>

#include "engine/CurveShape.h"

#include <cmath>
#include <limits>

namespace
{
struct Segment
{
    float start, end;
};
const Segment segments[] = {{0.0f, 1.0f}, {1.0f, 0.0f}, {0.2f, 0.7f}, {0.9f, 0.1f}, {0.4f, 0.4f}};
} // namespace

TEST(CurveValue, EndsOfEverySegment)
{
    const float ratios[] = {0.01f, 0.25f, 0.5f, 1.0f, 2.0f, 4.0f, 60.0f};
    for (const Segment& s : segments)
        for (float r : ratios)
        {
            // Exact equality is meant: at or before 0, and for a t that is not a number, the start
            // comes back unchanged.
            EXPECT_EQ(CurveShape::curveValue(0.0f, r, s.start, s.end), s.start);
            EXPECT_EQ(CurveShape::curveValue(-0.5f, r, s.start, s.end), s.start);
            EXPECT_EQ(CurveShape::curveValue(std::nanf(""), r, s.start, s.end), s.start);
            EXPECT_EQ(CurveShape::curveValue(1.0f, r, s.start, s.end), s.end);
            EXPECT_EQ(CurveShape::curveValue(1.5f, r, s.start, s.end), s.end);
        }
}

TEST(CurveValue, RatioOneIsTheStraightLine)
{
    for (const Segment& s : segments)
        for (float t = 0.05f; t < 1.0f; t += 0.05f)
            EXPECT_NEAR(CurveShape::curveValue(t, 1.0f, s.start, s.end), s.start + (s.end - s.start) * t,
                        1e-6f);
}

TEST(CurveValue, RatioBowsRisingAndFallingToTheSameSide)
{
    struct Case
    {
        float ratio, expected;
    };
    // Above 1 toward the higher value, below 1 toward the lower one, whichever way the segment runs.
    const Case cases[] = {{2.0f, 0.75f}, {0.5f, 0.25f}, {4.0f, 0.9375f}, {0.25f, 0.0625f}};
    // At t = 0.5 a ratio of 2 gives 1 - 0.5^2 = 0.75, and a ratio of 0.5 gives 0.5^(1 / 0.5) =
    // 0.25.
    for (const Case& c : cases)
    {
        EXPECT_NEAR(CurveShape::curveValue(0.5f, c.ratio, 0.0f, 1.0f), c.expected, 1e-6f) << c.ratio;
        EXPECT_NEAR(CurveShape::curveValue(0.5f, c.ratio, 1.0f, 0.0f), c.expected, 1e-6f) << c.ratio;
    }
}

TEST(CurveValue, DamagedRatiosStayInsideTheSegment)
{
    const float inf = std::numeric_limits<float>::infinity();
    // Zero, negative, infinite and not-a-number ratios, and sizes at which a power or 1 / ratio
    // becomes extreme.
    const float ratios[] = {0.0f, -0.0f, -1.0f, -60.0f, std::nanf(""), -inf, inf, 1e30f, 1e-30f};
    for (const Segment& s : segments)
        for (float r : ratios)
            for (int i = 0; i <= 20; ++i)
            {
                const float t = (float)i / 20.0f;
                const float v = CurveShape::curveValue(t, r, s.start, s.end);
                EXPECT_TRUE(std::isfinite(v)) << "ratio " << r << " t " << t;
                // The lower bound is the smaller end, since some segments fall.
                EXPECT_GE(v, std::fmin(s.start, s.end)) << "ratio " << r << " t " << t;
                EXPECT_LE(v, std::fmax(s.start, s.end)) << "ratio " << r << " t " << t;
            }
}

TEST(CurveValue, PowersAreTakenAsExpOfLogTimesTheExponent)
{
    // Every curve table (modulators, phase maps) depends on these bits: x^p is exp(log(x) x p) in
    // single precision, with p = 1 / ratio or p = ratio. Dividing by 1 / p instead differs in the
    // last bit at a few per cent of the points.
    const float ratios[] = {0.05f, 0.3f, 0.7f, 1.3f, 2.9f, 7.0f};
    int differFromDivision = 0;
    for (float r : ratios)
        for (int i = 1; i < 1000; ++i)
        {
            // Runs from 0.001 to 0.999, so neither log(t) nor log(1 - t) is taken of zero.
            const float t = (float)i / 1000.0f;
            // Rising, a ratio up to 1 measures t from the low end with power 1 / ratio; above 1 it
            // measures 1 - t from the high end with power ratio. The falling case below swaps t
            // and 1 - t.
            const float up = r <= 1.0f ? 0.2f + 0.6f * std::exp(std::log(t) * (1.0f / r))
                                       : 0.8f + (0.2f - 0.8f) * std::exp(std::log(1.0f - t) * r);
            const float down = r >= 1.0f ? 0.8f + (0.2f - 0.8f) * std::exp(std::log(t) * r)
                                         : 0.2f + (0.8f - 0.2f) * std::exp(std::log(1.0f - t) * (1.0f / r));
            ASSERT_EQ(CurveShape::curveValue(t, r, 0.2f, 0.8f), up) << r << " " << t;
            ASSERT_EQ(CurveShape::curveValue(t, r, 0.8f, 0.2f), down) << r << " " << t;
            const float divided = r <= 1.0f
                                      ? 0.2f + 0.6f * std::exp(std::log(t) / r)
                                      : 0.8f + (0.2f - 0.8f) * std::exp(std::log(1.0f - t) / (1.0f / r));
            differFromDivision += divided != up ? 1 : 0;
        }
    // Shows that the two forms do differ at some of these points, so the exact comparisons above
    // can tell them apart.
    EXPECT_GT(differFromDivision, 0);
}
