#include <gtest/gtest.h>

#include "engine/fx/FxChorus.h"
#include "support/Signals.h"

#include <cmath>

TEST(FxChorus, LinesHoldATenthOfASecond)
{
    struct Case
    {
        float rate;
        int32_t length;
    };
    for (const auto& c : {Case{44100.0f, 4410}, Case{48000.0f, 4800}, Case{96000.0f, 9600}})
    {
        FxChorus chorus;
        chorus.prepare(c.rate);
        EXPECT_EQ(chorus.lineLeft.size, c.length) << c.rate;
        EXPECT_EQ(chorus.lineRight.size, c.length) << c.rate;
        EXPECT_FLOAT_EQ(chorus.lfoLeft.increment, 0.7f * 6.2831855f / c.rate);
        EXPECT_FLOAT_EQ(chorus.lfoRight.increment, 0.9f * 6.2831855f / c.rate);
    }
    // At absurdly low rates the lines still hold the longest sweep.
    FxChorus slow;
    slow.prepare(1000.0f);
    EXPECT_GE(slow.lineLeft.size, 312);
}

TEST(FxChorus, MonoInComesOutWideAndFullMixIsTheEchoAlone)
{
    FxChorus chorus;
    chorus.mix.setLength(0);
    chorus.mix.setTarget(1.0f);
    chorus.setRate(1.0f);
    const auto noise = randomSignal(8000, 11);
    float difference = 0.0f;
    for (size_t i = 0; i < noise.size(); ++i)
    {
        float l = noise[i], r = noise[i];
        chorus.process(l, r);
        if (i < 100)
        {
            ASSERT_EQ(l, 0.0f) << "nothing comes back before the shortest delay: " << i;
        }
        difference = std::max(difference, std::fabs(l - r));
    }
    EXPECT_GT(difference, 0.1f);
    EXPECT_FLOAT_EQ(chorus.lfoRight.frequency, 1.2f);
}

TEST(FxChorus, DelaysSweepBetweenTheirBounds)
{
    FxChorus chorus;
    chorus.depth.setLength(0);
    chorus.depth.setTarget(1.0f);
    chorus.setRate(4.0f);
    float minLeft = 1e9f, maxLeft = 0.0f, minRight = 1e9f, maxRight = 0.0f;
    for (int i = 0; i < 44100; ++i)
    {
        float l = 0.0f, r = 0.0f;
        chorus.process(l, r);
        minLeft = std::min(minLeft, chorus.delayLeft);
        maxLeft = std::max(maxLeft, chorus.delayLeft);
        minRight = std::min(minRight, chorus.delayRight);
        maxRight = std::max(maxRight, chorus.delayRight);
    }
    EXPECT_NEAR(minLeft, 101.0f, 0.1f);
    EXPECT_NEAR(maxLeft, 301.0f, 0.1f);
    EXPECT_NEAR(minRight, 111.0f, 0.1f);
    EXPECT_NEAR(maxRight, 311.0f, 0.1f);
}

TEST(FxPhaser, DcGainIsOnePlusDepthWithoutFeedbackOrSweep)
{
    for (float depth : {0.0f, 0.3f, 0.6f, 1.0f})
    {
        FxPhaser p;
        p.setRange(44100.0);
        p.setRate(0.0f, 44100.0);
        p.depth = depth;
        float y = 0.0f;
        for (int i = 0; i < 20000; ++i)
            y = p.process(0.5f);
        EXPECT_NEAR(y, 0.5f * (1.0f + depth), 1e-5f) << depth;
    }
}

TEST(FxPhaser, DepthZeroPassesAndTheSweepMovesTheNotch)
{
    FxPhaser p;
    p.setRange(44100.0);
    p.setRate(2.0f, 44100.0);
    p.feedback = 0.5f;
    for (float x : randomSignal(5000, 12))
        ASSERT_EQ(p.process(x), x);

    // A steady tone through a full-depth phaser swells and fades as the sweep passes it.
    FxPhaser q;
    q.setRange(44100.0);
    q.setRate(2.0f, 44100.0);
    q.depth = 1.0f;
    float quietest = 1e9f, loudest = 0.0f;
    for (int block = 0; block < 100; ++block)
    {
        float peak = 0.0f;
        for (int i = 0; i < 441; ++i)
        {
            const int n = block * 441 + i;
            peak = std::max(peak, std::fabs(q.process((float)std::sin(2.0 * M_PI * 1000.0 * n / 44100.0))));
        }
        if (block > 5)
        {
            quietest = std::min(quietest, peak);
            loudest = std::max(loudest, peak);
        }
    }
    EXPECT_GT(loudest, 1.8f);
    EXPECT_LT(quietest, 0.5f);
}

TEST(FxPhaser, PairRendersWhatEachSideRendersAlone)
{
    // Sides sweeping alike (as the engine keeps them) and sides out of step, with feedback and depth of
    // their own, in calls of many lengths: every sample and the state left behind as process leaves them.
    const auto left = randomSignal(5000, 41);
    const auto right = randomSignal(5000, 42);
    const int lengths[] = {1, 64, 0, 7, 512, 3};
    for (const bool alike : {true, false})
    {
        FxPhaser pair[2], alone[2];
        for (int side = 0; side < 2; ++side)
        {
            FxPhaser& p = pair[side];
            p.setRange(44100.0);
            p.setRate(3.0f, 44100.0);
            p.feedback = side == 0 ? 0.6f : -0.4f;
            p.depth = side == 0 ? 1.0f : 0.7f;
            if (!alike && side == 1)
                p.lfoPhase = 1.0f;
            alone[side] = p;
        }
        size_t start = 0;
        for (int k = 0; start < left.size(); ++k)
        {
            const size_t n = std::min((size_t)lengths[k % 6], left.size() - start);
            std::vector<float> l(left.begin() + (long)start, left.begin() + (long)(start + n));
            std::vector<float> r(right.begin() + (long)start, right.begin() + (long)(start + n));
            FxPhaser::processPair(pair[0], pair[1], l.data(), r.data(), (int)n);
            for (size_t i = 0; i < n; ++i)
            {
                ASSERT_EQ(l[i], alone[0].process(left[start + i])) << alike << ", sample " << start + i;
                ASSERT_EQ(r[i], alone[1].process(right[start + i])) << alike << ", sample " << start + i;
            }
            start += n;
        }
        for (int side = 0; side < 2; ++side)
        {
            EXPECT_EQ(pair[side].lfoPhase, alone[side].lfoPhase);
            EXPECT_EQ(pair[side].zm1, alone[side].zm1);
            for (int s = 0; s < 6; ++s)
            {
                EXPECT_EQ(pair[side].sections[s].zm1, alone[side].sections[s].zm1);
                EXPECT_EQ(pair[side].sections[s].a1, alone[side].sections[s].a1);
            }
        }
    }
}
