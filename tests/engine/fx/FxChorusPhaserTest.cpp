/*
 * Checks the chorus, the sine routine for its sweeps and the phaser, partly against worked-out
 * numbers and partly by rendering the same noise twice. In the rendering comparisons one object
 * takes blocks of uneven length while its twin takes single samples through process, and outputs
 * and state must match. Both objects need the same settings before the first sample and the same
 * target changes between the same calls, since ramps, sweep phases and line positions carry over
 * from call to call.
 */
#include <gtest/gtest.h>

#include "engine/fx/FxChorus.h"
#include "engine/fx/LfoSines.h"
#include "support/Signals.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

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
        // The increment is in radians per sample: 0.7 Hz at 44100 is 0.7 * 6.2831855 / 44100,
        // about 0.0000997. It depends on the rate, so prepare has to derive it again for each new
        // one.
        EXPECT_FLOAT_EQ(chorus.lfoLeft.increment, 0.7f * 6.2831855f / c.rate);
        EXPECT_FLOAT_EQ(chorus.lfoRight.increment, 0.9f * 6.2831855f / c.rate);
    }
    // At absurdly low rates the lines still hold the longest sweep.
    FxChorus slow;
    slow.prepare(1000.0f);
    // A tenth of a second at 1000 Hz would be 100 samples, but the right delay sweeps up to about
    // 311, so the line length needs a floor that does not shrink with the rate.
    EXPECT_GE(slow.lineLeft.size, 312);
}

TEST(FxChorus, MonoInComesOutWideAndFullMixIsTheEchoAlone)
{
    FxChorus chorus;
    // The ramp length goes to 0 before the target is set, so the mix is at 1 from the first
    // sample; a fade would let dry signal through and break the zero check below.
    chorus.mix.setLength(0);
    chorus.mix.setTarget(1.0f);
    chorus.setRate(1.0f);
    const auto noise = randomSignal(8000, 11);
    float difference = 0.0f;
    for (size_t i = 0; i < noise.size(); ++i)
    {
        float l = noise[i], r = noise[i];
        chorus.process(l, r);
        // At full depth the left delay bottoms out near 101 samples, so the first 100 outputs can
        // only come from a line that is still empty.
        if (i < 100)
        {
            ASSERT_EQ(l, 0.0f) << "nothing comes back before the shortest delay: " << i;
        }
        difference = std::max(difference, std::fabs(l - r));
    }
    // Both sides receive the same sample, so any difference comes from their different sweep rates
    // and delays.
    EXPECT_GT(difference, 0.1f);
    // The right sweep runs 0.2 Hz above the rate given: 1.0 gives 1.2, just as the default 0.7
    // goes with 0.9.
    EXPECT_FLOAT_EQ(chorus.lfoRight.frequency, 1.2f);
}

TEST(FxChorus, DelaysSweepBetweenTheirBounds)
{
    FxChorus chorus;
    chorus.depth.setLength(0);
    chorus.depth.setTarget(1.0f);
    // At 44.1 kHz the 44100 samples below are one second, or four whole left sweeps, so both
    // extremes of the delay are met.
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
    // The left delay swings 100 samples either side of 201 and the right one either side of 211.
    // The offset keeps the sides apart even where their sweeps coincide.
    EXPECT_NEAR(minLeft, 101.0f, 0.1f);
    EXPECT_NEAR(maxLeft, 301.0f, 0.1f);
    EXPECT_NEAR(minRight, 111.0f, 0.1f);
    EXPECT_NEAR(maxRight, 311.0f, 0.1f);
}

namespace
{
// Stricter than == in that 0.0f and -0.0f differ, and looser in that two NaNs with the same bits
// match.
bool sameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}
} // namespace

TEST(LfoSines, EverySweepSineIsTheLibrarySineToTheBit)
{
    // Phases across the sweeps' whole range, crowded at the quadrant edges where the reduction turns over,
    // tiny ones, and phases outside the range (which take the one-by-one way), in batches of every length
    // up to nine so the last partial group counts too.
    const float twoPi = 6.2831855f;
    std::vector<float> phases;
    // Each step grows the phase by about one part in ten thousand, so every decade gets some 23000
    // phases and the tiny ones are covered as densely as the large: about 700,000 in all.
    for (float x = 1e-30f; x < twoPi; x = std::nextafter(x, twoPi) + x * 1e-4f)
        phases.push_back(x);
    for (int quarter = 1; quarter <= 4; ++quarter)
    {
        // Steps back 300 floats from the edge, then takes the next 600, so each edge is straddled
        // float by float. The fourth edge is twoPi itself, so the upper half of its run already
        // lies outside the sweeps' range.
        float edge = (float)(quarter * M_PI / 2.0);
        for (int i = 0; i < 300; ++i)
            edge = std::nextafter(edge, 0.0f);
        for (int i = 0; i < 600; ++i)
            phases.push_back(edge = std::nextafter(edge, 10.0f));
    }
    // Adds both zeros, subnormal values, and the floats at and just below 2^-12 and 0.5, which the
    // growing steps above would probably miss.
    for (const float x : {0.0f, -0.0f, 1e-45f, 3e-39f, 0x1p-12f, std::nextafter(0x1p-12f, 0.0f), 0.5f,
                          std::nextafter(0.5f, 0.0f), std::nextafter(twoPi, 0.0f)})
        phases.push_back(x);
    const float outside[] = {-1e-7f,
                             -3.0f,
                             twoPi,
                             7.0f,
                             120.0f,
                             1e7f,
                             std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::quiet_NaN()};
    // Scatters the outsiders among ordinary phases, at indices 13, 1010 and so on, so a group
    // holding one of them must still give its neighbours the right sines.
    for (size_t i = 0; i < std::size(outside); ++i)
        phases.insert(phases.begin() + (long)(i * 997 + 13), outside[i]);

    std::vector<float> sines(phases.size());
    size_t start = 0;
    for (int batch = 0; start < phases.size(); ++batch)
    {
        // Lengths run from 1 to 9, and every fifth batch is seven times as long: batch 4 has 5 * 7
        // = 35 phases and batch 44 has 63. Full groups and leftovers thus occur in many
        // combinations.
        const size_t n =
            std::min<size_t>((size_t)(batch % 9 + 1) * (batch % 5 == 4 ? 7 : 1), phases.size() - start);
        lfo_sines::compute(phases.data() + start, sines.data() + start, (int)n);
        start += n;
    }
    // Infinity takes the bit comparison, so the NaN it yields must match the library's own; a NaN
    // phase only has to yield some NaN.
    for (size_t i = 0; i < phases.size(); ++i)
        if (!std::isnan(phases[i]))
            ASSERT_TRUE(sameBits(sines[i], std::sin(phases[i]))) << "phase " << phases[i] << " (" << i << ")";
        else
            ASSERT_TRUE(std::isnan(sines[i]));
    // Only notes in the test report whether the vector path was in use. The result does not depend
    // on it, since both paths owe the same bits.
    RecordProperty("vectorised", lfo_sines::vectorised() ? 1 : 0);
}

TEST(FxChorus, BlockRendersWhatSampleBySampleRenders)
{
    // Stretches the chorus renders several samples at a time against process, sample by sample: sweeps fast
    // and slow, ramps moving across calls, a sweep bypassed, lines wrapping, and bases that bring the reads
    // so near the writes or so far round the line that a stretch must go sample by sample.
    struct Case
    {
        const char* name;
        float rate, hz, base, feedback;
        bool bypassLeft;
    };
    const Case cases[] = {
        {"default", 44100.0f, 0.7f, 0.5f, 0.45f, false},
        {"fast sweep", 48000.0f, 19.0f, 0.5f, 0.9f, false},
        {"short lines", 8000.0f, 3.0f, 0.5f, 0.45f, false},
        {"reads near writes", 44100.0f, 2.0f, 0.0f, 0.3f, false},
        {"reads round the line", 8000.0f, 1.0f, 4.6f, 0.5f, false},
        {"left sweep off", 96000.0f, 5.0f, 0.5f, -0.7f, true},
    };
    const auto left = randomSignal(12000, 7);
    const auto right = randomSignal(12000, 8);
    const int lengths[] = {1, 64, 0, 7, 512, 3, 65, 1000, 130};
    for (const Case& c : cases)
    {
        // The twins get identical settings in the same order; any mismatch here would show up
        // later as a rendering difference.
        FxChorus block;
        block.prepare(c.rate);
        block.setRate(c.hz);
        block.base = c.base;
        block.feedback = c.feedback;
        block.lfoLeft.bypass = c.bypassLeft;
        // The ramps last 300 and 200 samples, so they end at different places, often inside a
        // call, where block rendering has to switch from a moving to a settled value.
        block.depth.setLength(300);
        block.mix.setLength(200);
        FxChorus alone;
        alone.prepare(c.rate);
        alone.setRate(c.hz);
        alone.base = c.base;
        alone.feedback = c.feedback;
        alone.lfoLeft.bypass = c.bypassLeft;
        alone.depth.setLength(300);
        alone.mix.setLength(200);
        size_t start = 0;
        for (int k = 0; start < left.size(); ++k)
        {
            // Targets move only between calls, on both objects at once, because a block cannot
            // take a new target midway. At k = 1 the depth heads for 1/6 and the mix for 1/4 in a
            // call of 64 samples, so both ramps run on into later calls.
            if (k % 4 == 1)
                for (FxChorus* chorus : {&block, &alone})
                {
                    chorus->depth.setTarget((float)(k % 7) / 6.0f);
                    chorus->mix.setTarget((float)(k % 5) / 4.0f);
                }
            const size_t n = std::min((size_t)lengths[k % 9], left.size() - start);
            std::vector<float> l(left.begin() + (long)start, left.begin() + (long)(start + n));
            std::vector<float> r(right.begin() + (long)start, right.begin() + (long)(start + n));
            block.processBlock(l.data(), r.data(), (int)n);
            for (size_t i = 0; i < n; ++i)
            {
                float a = left[start + i], b = right[start + i];
                alone.process(a, b);
                ASSERT_TRUE(sameBits(l[i], a) && sameBits(r[i], b)) << c.name << ", sample " << start + i;
            }
            // Checked after each call, the empty ones included, so a block has to leave the delays
            // of its last sample behind and not those of a group boundary.
            ASSERT_EQ(block.delayLeft, alone.delayLeft) << c.name;
            ASSERT_EQ(block.delayRight, alone.delayRight) << c.name;
            start += n;
        }
        EXPECT_EQ(block.lfoLeft.phase, alone.lfoLeft.phase) << c.name;
        EXPECT_EQ(block.lfoRight.phase, alone.lfoRight.phase) << c.name;
        EXPECT_EQ(block.lineLeft.position, alone.lineLeft.position) << c.name;
        EXPECT_EQ(block.lineRight.position, alone.lineRight.position) << c.name;
        EXPECT_EQ(block.depth.current, alone.depth.current) << c.name;
        EXPECT_EQ(block.mix.remaining, alone.mix.remaining) << c.name;
        // Compares the whole line, including samples not yet read back, so a wrong write shows
        // even if it never reached the output. Both lines have the same size because both were
        // prepared at the same rate.
        EXPECT_TRUE(std::equal(block.lineLeft.data.get(), block.lineLeft.data.get() + block.lineLeft.size,
                               alone.lineLeft.data.get()))
            << c.name;
        EXPECT_TRUE(std::equal(block.lineRight.data.get(), block.lineRight.data.get() + block.lineRight.size,
                               alone.lineRight.data.get()))
            << c.name;
    }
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
        // With a constant input the swept path settles to a gain of 1, and depth adds it to the
        // dry signal: depth 0.6 gives 0.5 * 1.6 = 0.8. The 20000 samples leave time for the start
        // to die away.
        EXPECT_NEAR(y, 0.5f * (1.0f + depth), 1e-5f) << depth;
    }
}

TEST(FxPhaser, DepthZeroPassesAndTheSweepMovesTheNotch)
{
    FxPhaser p;
    p.setRange(44100.0);
    p.setRate(2.0f, 44100.0);
    p.feedback = 0.5f;
    // Equality is exact although feedback keeps the inner path busy: at depth 0 nothing of it may
    // reach the output, not even rounding.
    for (float x : randomSignal(5000, 12))
        ASSERT_EQ(p.process(x), x);

    // A steady tone through a full-depth phaser swells and fades as the sweep passes it.
    FxPhaser q;
    q.setRange(44100.0);
    q.setRate(2.0f, 44100.0);
    q.depth = 1.0f;
    float quietest = 1e9f, loudest = 0.0f;
    // A block of 441 samples is 10 ms and holds ten periods of the 1 kHz tone, so its peak is a
    // fair reading of the level. The 100 blocks make one second, two full sweeps at 2 Hz.
    for (int block = 0; block < 100; ++block)
    {
        float peak = 0.0f;
        for (int i = 0; i < 441; ++i)
        {
            // Counts on across blocks so that the tone has no phase jump, which would add a click
            // to the measured peak.
            const int n = block * 441 + i;
            peak = std::max(peak, std::fabs(q.process((float)std::sin(2.0 * M_PI * 1000.0 * n / 44100.0))));
        }
        // Leaves out the first six blocks, where the phaser is still settling from silence.
        if (block > 5)
        {
            quietest = std::min(quietest, peak);
            loudest = std::max(loudest, peak);
        }
    }
    // Where both paths are in phase the unit tone nearly doubles, and where they oppose it nearly
    // vanishes; 1.8 and 0.5 leave room for the sweep moving within a block.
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
            // Moving only the right phase forces the pair to follow two separate sweeps, so a
            // shortcut that reuses the left sweep for both sides would fail here.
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
                // process advances the twin inside the assertion; the macro evaluates its argument
                // once, so each sample is rendered once.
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
