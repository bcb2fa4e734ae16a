/*
 * Checks the stereo delay: when echoes arrive, how feedback and the echo filters shape them, how
 * times turn into line lengths, and that processBlock renders what process does. setUp gives a
 * delay with lines, neutral filters and a fixed mix, and impulseResponse then reads the echoes off
 * the left output. Lines must be allocated before echoes can occur, and times are set with the
 * sample rate they are to be converted at. Write positions, filter state and the mix ramp carry
 * over between calls.
 */
#include <gtest/gtest.h>

#include "engine/fx/FxDelay.h"
#include "support/Signals.h"

#include <cmath>
#include <vector>

namespace
{
// A delay with its lines, flat echo filters (0 dB peaks pass samples as they are) and its mix settled.
void setUp(FxDelay& d, float mix, double rate = 44100.0)
{
    d.allocateLines();
    // A section that was never designed outputs zero, so without these designs the echoes would be
    // silent.
    for (auto* s : {&d.loCutLeft, &d.loCutRight, &d.hiCutLeft, &d.hiCutRight})
        s->design(FxBiquad::peaking, 1000.0, rate, 1.0, 0.0, true);
    // A new delay is still fading its mix in over 441 samples. Setting the ramp length to 0 first
    // makes setMix take hold at once.
    d.mix.setLength(0);
    d.setMix(mix);
}

// The impulse enters on the left only. Rendering goes on from whatever state d holds, so callers
// pass a delay that has not run yet.
std::vector<float> impulseResponse(FxDelay& d, int n)
{
    std::vector<float> out;
    for (int i = 0; i < n; ++i)
    {
        d.process(i == 0 ? 1.0f : 0.0f, 0.0f);
        out.push_back(d.outLeft);
    }
    return out;
}
} // namespace

TEST(FxDelay, EachSampleComesBackOnceAfterTheLineLength)
{
    struct Case
    {
        float seconds;
        int32_t length;
    };
    // 0.5 s at 44.1 kHz is 22050 samples; a length of 0 acts as 1.
    for (const auto& c : {Case{0.5f, 22050}, Case{0.01f, 441}, Case{0.0f, 0}})
    {
        FxDelay d;
        setUp(d, 1.0f);
        d.setTimeLeft(c.seconds, 44100.0f);
        EXPECT_EQ(d.lengthLeft, c.length);
        const int echoAt = std::max(1, c.length);
        // Three line lengths and 200 samples more give unwanted repeats room to appear: 66350
        // samples for the half-second line, 203 for the line of length 0.
        const auto out = impulseResponse(d, 3 * echoAt + 200);
        for (int i = 0; i < echoAt; ++i)
            ASSERT_EQ(out[(size_t)i], 0.0f) << c.seconds << " s, sample " << i;
        EXPECT_NEAR(out[(size_t)echoAt], 1.0f, 1e-5f) << c.seconds;
        // Without feedback there is no second echo.
        float late = 0.0f;
        for (size_t i = (size_t)echoAt + 1; i < out.size(); ++i)
            late = std::max(late, std::fabs(out[i]));
        EXPECT_LT(late, 1e-5f) << c.seconds;
    }
}

TEST(FxDelay, FeedbackRepeatsTheEcho)
{
    FxDelay d;
    setUp(d, 1.0f);
    d.setTimeLeft(0.01f, 44100.0f);
    d.setFeedback(0.5f);
    const auto out = impulseResponse(d, 1400);
    // The line is 441 samples long, so the echoes fall at 441, 882 and 1323, each half of the one
    // before.
    EXPECT_NEAR(out[441], 1.0f, 1e-5f);
    EXPECT_NEAR(out[882], 0.5f, 1e-5f);
    EXPECT_NEAR(out[1323], 0.25f, 1e-5f);
}

TEST(FxDelay, EchoPassesHiCutThenLoCutButFeedsBackUnfiltered)
{
    FxDelay d;
    setUp(d, 1.0f);
    d.hiCutLeft.design(FxBiquad::lowPass, 1000.0, 44100.0, 0.70710677, 0.0, false);
    d.loCutLeft.design(FxBiquad::highPass, 200.0, 44100.0, 0.70710677, 0.0, false);
    d.setTimeLeft(0.01f, 44100.0f);
    d.setFeedback(0.5f);
    const auto out = impulseResponse(d, 1400);
    // The copies are taken after the run, so they carry the filters' leftover state; without clear
    // it would leak into the expected output.
    FxBiquad hi = d.hiCutLeft, lo = d.loCutLeft;
    hi.clear();
    lo.clear();
    // The echoes are the impulse through both filters, the second at half level: the line itself
    // holds the unfiltered echo.
    for (int i = 0; i < 1400; ++i)
    {
        // This is the bare content of the line at its output. Had the fed-back signal passed the
        // filters, the echo at 882 would be filtered twice and no longer match a plain 0.5 sent
        // through them once.
        const float x = i == 441 ? 1.0f : (i == 882 ? 0.5f : (i == 1323 ? 0.25f : 0.0f));
        ASSERT_NEAR(out[(size_t)i], lo.process(hi.process(x)), 1e-6f) << i;
    }
}

TEST(FxDelay, EightSecondsAreTheLongestTime)
{
    FxDelay d;
    setUp(d, 1.0f);
    d.setTimeLeft(8.0f, 44100.0f);
    EXPECT_EQ(d.timeLeft, 8.0f);
    EXPECT_EQ(d.lengthLeft, 352800);
    d.setTimeLeft(8.01f, 44100.0f);
    EXPECT_EQ(d.timeLeft, 8.0f);
    EXPECT_EQ(d.lengthLeft, 352800);
    // NaN compares false with every bound and could slip through a plain range check; the length
    // must come out as 0, not from an undefined conversion to an integer.
    d.setTimeRight(NAN, 44100.0f);
    EXPECT_EQ(d.lengthRight, 0);
}

TEST(FxDelay, LengthsNeverPassTheLinesAtHighRates)
{
    FxDelay d;
    setUp(d, 1.0f, 384000.0);
    // 8 s and 5 s at this rate would need 3072000 and 1920000 samples; both are cut to the line
    // length.
    d.setTimeLeft(8.0f, 384000.0f);
    d.setTimeRight(5.0f, 384000.0f);
    EXPECT_EQ(d.lengthLeft, FxDelay::lineLength);
    EXPECT_EQ(d.lengthRight, FxDelay::lineLength);
    // Runs ten samples past a full line so that both positions must wrap; they index the lines, so
    // lineLength itself is already out of bounds.
    for (int i = 0; i < FxDelay::lineLength + 10; ++i)
    {
        d.process(0.1f, 0.1f);
        ASSERT_LT(d.posLeft, FxDelay::lineLength);
        ASSERT_LT(d.posRight, FxDelay::lineLength);
    }
    // A new rate recomputes the lengths from the times.
    d.setSampleRate(48000.0f);
    // 8 s * 48000 = 384000 and 5 s * 48000 = 240000. The times survive the earlier cut: lengths
    // rescaled from the cut values would come out equal on both sides.
    EXPECT_EQ(d.lengthLeft, 384000);
    EXPECT_EQ(d.lengthRight, 240000);
}

TEST(FxDelay, NewDelayFadesItsEchoInAndMixZeroPasses)
{
    FxDelay fresh;
    EXPECT_EQ(fresh.mix.length, 441);
    EXPECT_EQ(fresh.mix.target, 1.0f);
    EXPECT_EQ(fresh.mix.remaining, 441);
    float m = 0.0f;
    for (int i = 0; i < 441; ++i)
        m = fresh.mix.next();
    // The sum of 441 small steps may miss 1 by rounding, hence the tolerance; the call after the
    // last step must return the target exactly.
    EXPECT_NEAR(m, 1.0f, 1e-5f);
    EXPECT_EQ(fresh.mix.next(), 1.0f);

    FxDelay d;
    setUp(d, 0.0f);
    d.setTimeLeft(0.001f, 44100.0f);
    d.setTimeRight(0.002f, 44100.0f);
    d.setFeedback(0.7f);
    const auto noise = randomSignal(3000, 13);
    for (size_t i = 0; i + 1 < noise.size(); ++i)
    {
        // The right side gets the signal one sample ahead, so swapped channels would show.
        // Equality is exact although lines and feedback are running.
        d.process(noise[i], noise[i + 1]);
        ASSERT_EQ(d.outLeft, noise[i]);
        ASSERT_EQ(d.outRight, noise[i + 1]);
    }
}

TEST(FxDelay, ClearSilencesLinesFiltersAndPositions)
{
    FxDelay d;
    setUp(d, 1.0f);
    d.setTimeLeft(0.01f, 44100.0f);
    d.setFeedback(0.9f);
    for (float x : randomSignal(1000, 14))
        d.process(x, x);
    d.clear();
    EXPECT_EQ(d.posLeft, 0);
    EXPECT_EQ(d.outLeft, 0.0f);
    // 2000 samples go round the 441-sample line more than four times, so anything left in it would
    // come out. Exact zeros also require the filters to have forgotten their past.
    for (int i = 0; i < 2000; ++i)
    {
        d.process(0.0f, 0.0f);
        ASSERT_EQ(d.outLeft, 0.0f) << i;
        ASSERT_EQ(d.outRight, 0.0f) << i;
    }
}

TEST(FxDelay, BlocksRenderWhatSampleBySampleRenders)
{
    // Lines of many lengths (none, one sample, shorter and longer than a call), times shortened behind
    // the write position, the mix fading in and moving, feedback, echo filters of their own per side,
    // in calls of many lengths: every sample as process renders it, to the bit.
    struct Case
    {
        const char* what;
        // The later times replace the first pair partway through the run; equal values make that
        // change a no-op.
        float leftSeconds, rightSeconds, laterLeft, laterRight;
    };
    // Times written as n / 44100 give lines of n samples. In the last case the left line shrinks
    // from 1764 samples to 44 and the right one from 882 to 0.
    const Case cases[] = {{"long lines", 0.05f, 0.031f, 0.05f, 0.031f},
                          {"no line and one sample", 0.0f, 1.0f / 44100.0f, 0.0f, 1.0f / 44100.0f},
                          {"short lines", 7.0f / 44100.0f, 3.0f / 44100.0f, 7.0f / 44100.0f, 2.0f / 44100.0f},
                          {"shortened behind the position", 0.04f, 0.02f, 0.001f, 0.0f}};
    const auto left = randomSignal(6000, 31);
    const auto right = randomSignal(6000, 32);
    const int lengths[] = {1, 64, 5, 0, 511, 3, 200};
    for (const Case& c : cases)
    {
        // setUp is not used here, so the mix still has its opening fade and the block path must
        // render that ramp too.
        FxDelay blocks, samples;
        for (FxDelay* d : {&blocks, &samples})
        {
            d->allocateLines();
            d->setTimeLeft(c.leftSeconds, 44100.0f);
            d->setTimeRight(c.rightSeconds, 44100.0f);
            d->setFeedback(0.7f);
            d->hiCutLeft.design(FxBiquad::lowPass, 3000.0, 44100.0, 0.7071, 0.0, false);
            d->hiCutRight.design(FxBiquad::lowPass, 9000.0, 44100.0, 0.7071, 0.0, false);
            d->loCutLeft.design(FxBiquad::highPass, 200.0, 44100.0, 0.7071, 0.0, false);
            d->loCutRight.design(FxBiquad::highPass, 90.0, 44100.0, 0.7071, 0.0, false);
        }
        size_t start = 0;
        for (int k = 0; start < left.size(); ++k)
        {
            // By now 1365 samples have gone by, which puts the left position at 1365 and the right
            // at 483 in the last case, both beyond their new lengths. The new mix target starts a
            // ramp at the same point.
            if (k == 12)
                for (FxDelay* d : {&blocks, &samples})
                {
                    d->setTimeLeft(c.laterLeft, 44100.0f);
                    d->setTimeRight(c.laterRight, 44100.0f);
                    d->setMix(0.4f);
                }
            const size_t n = std::min((size_t)lengths[k % 7], left.size() - start);
            std::vector<float> l(left.begin() + (long)start, left.begin() + (long)(start + n));
            std::vector<float> r(right.begin() + (long)start, right.begin() + (long)(start + n));
            blocks.processBlock(l.data(), r.data(), (int)n);
            for (size_t i = 0; i < n; ++i)
            {
                samples.process(left[start + i], right[start + i]);
                ASSERT_EQ(l[i], samples.outLeft) << c.what << ", sample " << start + i;
                ASSERT_EQ(r[i], samples.outRight) << c.what << ", sample " << start + i;
            }
            if (n > 0)
            {
                EXPECT_EQ(blocks.outLeft, samples.outLeft);
                EXPECT_EQ(blocks.outRight, samples.outRight);
            }
            start += n;
        }
        EXPECT_EQ(blocks.posLeft, samples.posLeft) << c.what;
        EXPECT_EQ(blocks.posRight, samples.posRight) << c.what;
    }

    // Without lines the input passes.
    FxDelay none;
    // The filters here were never designed and would give zero, so the input can come through only
    // if the whole echo path is skipped.
    float l[2] = {0.5f, -0.25f}, r[2] = {0.125f, 1.0f};
    none.processBlock(l, r, 2);
    EXPECT_EQ(l[1], -0.25f);
    EXPECT_EQ(r[0], 0.125f);
}
