/*
 * Measures a stereo reverb of combs, allpasses and a wet equaliser against line sizes, gains and
 * arrival times that can be worked out by hand. Where an output sample must equal a fixed number,
 * the reverb first goes through setUp, because a ramp still moving would change the gain. An
 * impulse then goes in and the recorded output is searched for its first arrival or summed as
 * energy. Tests of sizes and ramp targets read the reverb's state directly and render nothing. The
 * last test needs no fixed numbers: it drives two identical reverbs through the same calls and
 * compares block rendering with single samples.
 */
#include <gtest/gtest.h>

#include "engine/fx/FxReverb.h"
#include "support/Signals.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// Dry and wet shares sum to 1, so mix 0 leaves a dry gain of exactly 1 and mix 1 removes the dry
// signal. Damping stays at 0.5 throughout.
FxReverb::Parameters parameters(float size, float mix, float width, float freeze = 0.0f)
{
    FxReverb::Parameters p;
    p.roomSize = size;
    p.damping = 0.5f;
    p.wetLevel = mix;
    p.dryLevel = 1.0f - mix;
    p.width = width;
    p.freezeMode = freeze;
    return p;
}

// A reverb with a flat wet equaliser and its ramps on their targets.
void setUp(FxReverb& r, const FxReverb::Parameters& p, double rate = 44100.0)
{
    // Peaking bands at 0 dB leave the wet signal as the lines give it, so expected levels follow
    // from the line gains alone.
    for (int band = 0; band < 3; ++band)
        r.wetEq.design(band, FxBiquad::peaking, 1000.0, rate, 1.0, 0.0, true);
    r.setSampleRate(rate);
    r.setParameters(p);
    float l = 0.0f, rr = 0.0f;
    // Ramps last 10 ms, 441 samples at 44100 Hz, and move only as samples are processed. Silence
    // is fed so that they arrive without putting sound into the lines.
    for (int i = 0; i < (int)(rate * 0.01); ++i)
        r.processStereoSample(l, rr);
    r.reset();
}

struct Stereo
{
    std::vector<float> left, right;
};

// The impulse is the first sample and silence follows, so an output index is also the delay in
// samples. Passing 0 for both sides records only what the reverb already holds.
Stereo run(FxReverb& r, int n, float impulseLeft = 1.0f, float impulseRight = 1.0f)
{
    Stereo out;
    for (int i = 0; i < n; ++i)
    {
        float l = i == 0 ? impulseLeft : 0.0f, rr = i == 0 ? impulseRight : 0.0f;
        r.processStereoSample(l, rr);
        out.left.push_back(l);
        out.right.push_back(rr);
    }
    return out;
}

// Returns -1 when nothing follows. Callers start at 1 to step over the dry impulse at index 0.
int firstNonZero(const std::vector<float>& x, int from)
{
    for (int i = from; i < (int)x.size(); ++i)
        if (x[(size_t)i] != 0.0f)
            return i;
    return -1;
}

// The range excludes its end, so neighbouring windows share no sample.
double energy(const std::vector<float>& x, int from, int to)
{
    double e = 0.0;
    for (int i = from; i < to; ++i)
        e += (double)x[(size_t)i] * x[(size_t)i];
    return e;
}
} // namespace

TEST(FxReverb, LineSizesFollowTheRateAndTheRightSideIsLonger)
{
    FxReverb r;
    r.setSampleRate(44100.0);
    for (int j = 0; j < FxReverb::numCombs; ++j)
    {
        EXPECT_EQ(r.comb(0, j).size, FxReverb::combTunings[j]);
        EXPECT_EQ(r.comb(1, j).size, FxReverb::combTunings[j] + 23);
    }
    for (int j = 0; j < FxReverb::numAllpasses; ++j)
    {
        EXPECT_EQ(r.allpass(0, j).size, FxReverb::allpassTunings[j]);
        EXPECT_EQ(r.allpass(1, j).size, FxReverb::allpassTunings[j] + 23);
    }
    r.setSampleRate(48000.0);
    // Sizes scale from 44100 Hz in integer arithmetic and round down: 48000 x 1116 / 44100 is
    // 1214.69, which gives 1214.
    EXPECT_EQ(r.comb(0, 0).size, 1214);
    EXPECT_EQ(r.comb(1, 0).size, 48000 * (1116 + 23) / 44100);
    EXPECT_EQ(r.comb(0, 7).size, 48000 * 1617 / 44100);
    EXPECT_EQ(r.allpass(0, 3).size, 48000 * 225 / 44100);
    EXPECT_EQ(r.dampingRamp().length, 480);
    EXPECT_EQ(r.wetRamp(1).length, 480);
}

TEST(FxReverb, MixZeroPassesTheInput)
{
    FxReverb r;
    setUp(r, parameters(0.9f, 0.0f, 0.5f));
    const auto noise = randomSignal(6000, 21);
    // The right side gets the noise one sample ahead of the left, so a swap or blend of the
    // channels would fail the comparison.
    for (size_t i = 0; i + 1 < noise.size(); ++i)
    {
        float l = noise[i], rr = noise[i + 1];
        r.processStereoSample(l, rr);
        ASSERT_EQ(l, noise[i]);
        ASSERT_EQ(rr, noise[i + 1]);
    }
}

TEST(FxReverb, FirstWetSampleComesFromTheShortestComb)
{
    FxReverb r;
    setUp(r, parameters(0.5f, 0.4f, 1.0f));
    const auto out = run(r, 2000);
    EXPECT_EQ(out.left[0], 0.6f) << "the dry share of the impulse";
    // The impulse enters every comb at 2 x 0.015; the shortest left comb returns it after 1116 samples,
    // through four allpasses that each pass it straight (twice inverted), at the wet gain 3 x 0.4.
    EXPECT_EQ(firstNonZero(out.left, 1), 1116);
    EXPECT_NEAR(out.left[1116], 0.03f * 1.2f, 1e-6f);
    // Width 1: the right side hears only its own, 23 samples longer, lines.
    EXPECT_EQ(firstNonZero(out.right, 1), 1139);

    FxReverb narrow;
    setUp(narrow, parameters(0.5f, 0.4f, 0.0f));
    const auto mono = run(narrow, 2000);
    EXPECT_EQ(firstNonZero(mono.right, 1), 1116) << "width 0 mixes both sides' lines";
    EXPECT_EQ(mono.left[1116], mono.right[1116]);
}

TEST(FxReverb, FrozenReverbKeepsItsTailAndTakesNoInput)
{
    // Fills the lines with 0.1 s of noise, then sets the freeze and listens to one second of
    // silence. The windows compared are 0.1 to 0.2 s and 0.9 to 1.0 s; the first opens well after
    // the 441-sample ramps have ended.
    auto tailLevels = [](float freeze)
    {
        FxReverb r;
        setUp(r, parameters(0.5f, 1.0f, 1.0f));
        for (float x : randomSignal(4410, 22))
        {
            float l = x, rr = x;
            r.processStereoSample(l, rr);
        }
        r.setParameters(parameters(0.5f, 1.0f, 1.0f, freeze));
        const auto out = run(r, 44100, 0.0f, 0.0f);
        return std::make_pair(energy(out.left, 4410, 8820), energy(out.left, 39690, 44100));
    };
    const auto [frozenEarly, frozenLate] = tailLevels(0.5f);
    EXPECT_NEAR(frozenLate / frozenEarly, 1.0, 0.2) << "circulates without loss";
    const auto [openEarly, openLate] = tailLevels(0.0f);
    EXPECT_LT(openLate / openEarly, 0.01) << "an open room decays";

    // This one is frozen before it has heard anything, so its lines are empty and any wet output
    // could come only from the new impulse.
    FxReverb r;
    setUp(r, parameters(0.5f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(r.getInputGain(), 0.0f);
    EXPECT_EQ(r.dampingRamp().target, 0.0f);
    EXPECT_EQ(r.feedbackRamp().target, 1.0f);
    const auto out = run(r, 5000);
    EXPECT_EQ(energy(out.left, 1, 5000), 0.0) << "a frozen reverb takes no new input";
}

TEST(FxReverb, ResetLeavesOnlyTheDrySignal)
{
    FxReverb r;
    setUp(r, parameters(0.8f, 0.5f, 0.7f));
    // A wet equaliser that rings, so that a reset that missed it would show.
    r.wetEq.design(1, FxBiquad::peaking, 300.0, 44100.0, 0.1, 12.0, true);
    for (float x : randomSignal(20000, 23))
    {
        float l = x, rr = -x;
        r.processStereoSample(l, rr);
    }
    r.reset();
    // 1100 samples end before the shortest comb can return the new impulse at 1116, so anything
    // nonzero after index 0 would be left from before the reset.
    const auto out = run(r, 1100, 0.8f, -0.2f);
    EXPECT_EQ(out.left[0], 0.4f);
    EXPECT_EQ(out.right[0], -0.1f);
    for (int i = 1; i < 1100; ++i)
    {
        ASSERT_EQ(out.left[(size_t)i], 0.0f) << i;
        ASSERT_EQ(out.right[(size_t)i], 0.0f) << i;
    }
}

TEST(FxReverb, ParametersSetTheRampTargets)
{
    FxReverb r;
    r.setParameters(parameters(0.5f, 0.2f, 0.25f));
    EXPECT_FLOAT_EQ(r.dryRamp().target, 0.8f);
    // The wet level 0.2 times 3 is 0.6, and half of that, 0.3, is scaled by 1 + width for a side's
    // own lines and 1 - width for the other's. Width 1 therefore silences the crossfeed and width
    // 0 makes both gains equal.
    EXPECT_FLOAT_EQ(r.wetRamp(0).target, 1.25f * 0.3f);
    EXPECT_FLOAT_EQ(r.wetRamp(1).target, 0.75f * 0.3f);
    EXPECT_FLOAT_EQ(r.dampingRamp().target, 0.2f);
    EXPECT_FLOAT_EQ(r.feedbackRamp().target, 0.84f);
    EXPECT_EQ(r.getInputGain(), 0.015f);
}

TEST(FxReverb, RunsOfSamplesRenderWhatSampleBySampleRenders)
{
    // At rates whose lines are short and long, in runs of many lengths (lines wrap inside and at their
    // ends), while the room, the mix and the width move and after a freeze: every sample as
    // processStereoSample renders it, to the bit. Some stretches of the run-by-run reverb go sample by
    // sample too, so runs cross line ends that single samples wrote.
    for (const double rate : {44100.0, 8000.0, 96000.0})
    {
        FxReverb blocks, samples;
        // Every setting must reach both reverbs at the same sample, or the comparison would fail
        // for reasons unrelated to block rendering.
        for (FxReverb* r : {&blocks, &samples})
        {
            r->wetEq.design(0, FxBiquad::highPass, 160.0, rate, 0.7071, 0.0, false);
            r->wetEq.design(1, FxBiquad::peaking, 4100.0, rate, 2.68907, -6.0, true);
            r->wetEq.design(2, FxBiquad::lowPass, 3000.0, rate, 0.848352, 0.0, false);
            r->setSampleRate(rate);
            r->setParameters(parameters(0.5f, 0.3f, 1.0f));
        }
        const auto left = randomSignal(12000, 7);
        const auto right = randomSignal(12000, 8);
        // At 8000 Hz the allpass tuned to 225 is only 40 samples long, so the run of 512 wraps it
        // twelve times within one call.
        const int lengths[] = {1, 3, 4, 64, 130, 7, 512, 5};
        int start = 0;
        for (int k = 0; start < (int)left.size(); ++k)
        {
            // The eight lengths add up to 726, so after sixteen rounds and six more runs only 175
            // samples remain, and the run of 512 is cut to that.
            const int n = std::min(lengths[k % 8], (int)left.size() - start);
            // These runs start at samples 727, 1524 and 2899. At 96000 Hz a ramp takes 960
            // samples, so the freeze at 1524 lands while the ramps from 727 are still moving. The
            // last change opens the frozen room again.
            if (k == 9 || k == 20 || k == 31)
                for (FxReverb* r : {&blocks, &samples})
                    r->setParameters(k == 9    ? parameters(0.9f, 0.6f, 0.2f)
                                     : k == 20 ? parameters(0.9f, 0.6f, 0.2f, 1.0f)
                                               : parameters(0.1f, 1.0f, 0.7f));
            std::vector<float> l(left.begin() + start, left.begin() + start + n);
            std::vector<float> r(right.begin() + start, right.begin() + start + n);
            std::vector<float> expectedL = l, expectedR = r;
            for (int i = 0; i < n; ++i)
                samples.processStereoSample(expectedL[(size_t)i], expectedR[(size_t)i]);
            // The run of 7 in each round goes sample by sample, so the next block must pick up
            // line positions, ramps and filter state where single samples left them.
            if (k % 8 == 5)
                for (int i = 0; i < n; ++i)
                    blocks.processStereoSample(l[(size_t)i], r[(size_t)i]);
            else
                blocks.processBlock(l.data(), r.data(), n);
            for (int i = 0; i < n; ++i)
            {
                ASSERT_EQ(l[(size_t)i], expectedL[(size_t)i]) << rate << " Hz, sample " << start + i;
                ASSERT_EQ(r[(size_t)i], expectedR[(size_t)i]) << rate << " Hz, sample " << start + i;
            }
            start += n;
        }
    }
}
