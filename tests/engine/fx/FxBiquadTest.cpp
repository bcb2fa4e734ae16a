/*
 * Checks biquad sections in three ways: by the decibel gain of a finished design at chosen
 * frequencies, by the samples that process renders, and by the bit-exact agreement of
 * processChains with process run section after section. Most tests design a section first, then
 * read its response through dbAt or feed it seeded noise. A design replaces the coefficients but
 * leaves the running state x1, x2, y1 and y2 alone, so sections under comparison must start as
 * copies and see the same samples in the same order.
 */
#include <gtest/gtest.h>

#include "engine/fx/FxBiquad.h"
#include "support/Signals.h"

#include <cmath>

namespace
{
constexpr double rate = 44100.0;

// The magnitude is an amplitude ratio, hence the factor 20: a ratio of 2 gives 6.02 dB. A ratio of
// 0 would give minus infinity, so the cases probe no frequency where a response has a null.
double dbAt(const FxBiquad& s, double hz, double sampleRate = rate)
{
    return 20.0 * std::log10(s.magnitudeAt(hz, sampleRate));
}

// Both poles inside the unit circle.
bool isStable(const FxBiquad& s)
{
    // Holds for coefficients normalised to a leading 1. With na2 = 0.9 an na1 of -1.8 passes, as
    // 1.8 < 1.9; with na2 = 0.79 it fails, as 1.8 is not below 1.79. The comparisons are strict,
    // so a pole on the circle fails, and so does a NaN coefficient.
    return std::fabs(s.na2) < 1.0f && std::fabs(s.na1) < 1.0f + s.na2;
}
} // namespace

TEST(FxBiquad, DesignsMeetTheirGainsAtTheirFrequencies)
{
    struct Case
    {
        const char* what;
        int type;
        double freq, width, gainDb;
        bool useBandwidth;
        // Kept apart from freq because a shelf reaches its full gain only at the far end of the
        // band, 0 Hz or half the rate, and has half its decibels at the corner: 3 of 6.
        double probeHz, expectedDb;
    };
    // For the low-pass and high-pass the gain at the corner equals Q, so 20 * log10(0.70710677) =
    // -3.0103 dB. The band-pass peaks at 0 dB whatever its width, which is why three widths share
    // one expectation.
    const Case cases[] = {
        {"peak +6 dB", FxBiquad::peaking, 4000, 1.2, 6, true, 4000, 6.0},
        {"peak -12 dB", FxBiquad::peaking, 1000, 1.2, -12, true, 1000, -12.0},
        // The shelves take the width as Q even when it is given as bandwidth.
        {"low shelf at DC", FxBiquad::lowShelf, 120, 0.70710677, 6, true, 0, 6.0},
        {"low shelf at its corner", FxBiquad::lowShelf, 120, 0.70710677, 6, true, 120, 3.0},
        {"high shelf at Nyquist", FxBiquad::highShelf, 12000, 0.70710677, -6, true, 22050, -6.0},
        {"high shelf at its corner", FxBiquad::highShelf, 12000, 0.70710677, -6, true, 12000, -3.0},
        {"band-pass Q 0.5", FxBiquad::bandPass, 2000, 0.5, 0, false, 2000, 0.0},
        {"band-pass Q 4", FxBiquad::bandPass, 2000, 4.0, 0, false, 2000, 0.0},
        {"band-pass 2 octaves", FxBiquad::bandPass, 500, 2.0, 0, true, 500, 0.0},
        {"low-pass corner", FxBiquad::lowPass, 1000, 0.70710677, 0, false, 1000, -3.0103},
        {"high-pass corner", FxBiquad::highPass, 150, 0.70710677, 0, false, 150, -3.0103},
    };
    for (const auto& c : cases)
    {
        FxBiquad s;
        s.design(c.type, c.freq, rate, c.width, c.gainDb, c.useBandwidth);
        EXPECT_NEAR(dbAt(s, c.probeHz), c.expectedDb, 0.01) << c.what;
    }
}

TEST(FxBiquad, PeakAlphaIsTheCookbookBandwidthForm)
{
    FxBiquad s;
    s.design(FxBiquad::peaking, 4000.0, rate, 1.2, 6.0, true);
    // With w = 2 pi * 4000 / 44100 = 0.5699, sin(w) * sinh(ln 2 / 2 * 1.2 * w / sin(w)) is 0.5396
    // * 0.4535 = 0.2447. Reading the 1.2 as Q would give sin(w) / 2.4 = 0.2248 instead, so this
    // pins the octave reading of the width.
    EXPECT_NEAR(s.alpha, 0.2447129, 1e-7);
}

TEST(FxBiquad, ZeroGainPeakAndShelvesAreFlat)
{
    const auto noise = randomSignal(2000, 3);
    for (int type : {FxBiquad::peaking, FxBiquad::lowShelf, FxBiquad::highShelf})
    {
        FxBiquad s;
        s.design(type, 1000.0, rate, 0.70710677, 0.0, true);
        for (double hz : {0.0, 100.0, 1000.0, 10000.0, 22000.0})
            EXPECT_NEAR(dbAt(s, hz), 0.0, 1e-4) << type << " at " << hz;
        // At 0 dB the numerator and denominator coincide, so the output is the input apart from
        // rounding in the recursion; the tolerance covers that rounding.
        for (float x : noise)
            ASSERT_NEAR(s.process(x), x, 1e-5f) << type;
    }
}

TEST(FxBiquad, NeverDesignedSectionOutputsZero)
{
    // A section without a design is silent and does not pass its input on, so whoever builds a
    // chain has to design each section before running it.
    FxBiquad s;
    for (float x : randomSignal(100, 4))
        EXPECT_EQ(s.process(x), 0.0f);
    FxEq eq;
    float l = 0.7f, r = -0.3f;
    eq.process(l, r);
    EXPECT_EQ(l, 0.0f);
    EXPECT_EQ(r, 0.0f);
}

TEST(FxBiquad, DesignsAtOrAboveHalfTheRateStayStable)
{
    struct Case
    {
        int type;
        // Each freq is at or above half its sampleRate. At exactly half, sin(w) is 0 and the poles
        // would reach the unit circle; just above half it turns negative and would push them
        // outside. 50000 Hz at 44100 lies beyond even the whole rate.
        double freq, sampleRate;
    };
    // The delay's default HiCut at a 22.05 kHz host, an 18 kHz equaliser band at 32 kHz, and beyond.
    const Case cases[] = {{FxBiquad::lowPass, 13213, 22050},   {FxBiquad::highPass, 13213, 22050},
                          {FxBiquad::highShelf, 18000, 32000}, {FxBiquad::peaking, 18000, 32000},
                          {FxBiquad::lowPass, 16000, 32000},   {FxBiquad::lowPass, 50000, 44100}};
    const auto noise = randomSignal(20000, 5);
    for (const auto& c : cases)
    {
        FxBiquad s;
        s.design(c.type, c.freq, c.sampleRate, c.type == FxBiquad::peaking ? 1.2 : 0.70710677, 12.0,
                 c.type == FxBiquad::peaking);
        EXPECT_TRUE(isStable(s)) << c.type << " " << c.freq << " at " << c.sampleRate;
        // The section remembers the frequency asked for even when the rate cannot carry it, so a
        // later redesign at a higher rate still has it to work from.
        EXPECT_EQ(s.freq, (float)c.freq) << "the asked frequency is kept";
        float peak = 0.0f;
        for (float x : noise)
            peak = std::max(peak, std::fabs(s.process(x)));
        // The bound is loose on purpose: a 12 dB boost is about a factor of 4, while a growing
        // recursion would pass 100 long before 20000 samples are through.
        EXPECT_LT(peak, 100.0f) << c.type << " " << c.freq << " at " << c.sampleRate;
    }
}

TEST(FxBiquad, RedesignKeepsTheStateAndBadArgumentsChangeNothing)
{
    FxBiquad s;
    s.design(FxBiquad::lowPass, 1000.0, rate, 0.70710677, 0.0, false);
    // Fifty samples of a constant leave y1 away from zero; with y1 at 0, a design that cleared the
    // state would pass the check below as well.
    for (int i = 0; i < 50; ++i)
        s.process(1.0f);
    const float y1 = s.y1;
    s.design(FxBiquad::lowPass, 2000.0, rate, 0.70710677, 0.0, false);
    EXPECT_EQ(s.y1, y1);

    // Each of the three calls has one bad argument: a NaN frequency, a rate of 0, a width of 0.
    // The last two ask for a valid 1000 Hz, yet freq must stay at 2000, so a refused call may not
    // store even its good arguments.
    const FxBiquad before = s;
    s.design(FxBiquad::lowPass, NAN, rate, 0.70710677, 0.0, false);
    s.design(FxBiquad::lowPass, 1000.0, 0.0, 0.70710677, 0.0, false);
    s.design(FxBiquad::lowPass, 1000.0, rate, 0.0, 0.0, false);
    EXPECT_EQ(s.nb0, before.nb0);
    EXPECT_EQ(s.na1, before.na1);
    EXPECT_EQ(s.freq, before.freq);

    // A design at another rate keeps the frequency in Hz.
    s.redesign(48000.0);
    FxBiquad fresh;
    fresh.design(FxBiquad::lowPass, 2000.0, 48000.0, 0.70710677, 0.0, false);
    EXPECT_EQ(s.nb0, fresh.nb0);
    EXPECT_EQ(s.na2, fresh.na2);
}

TEST(FxBiquad, ChainsSideBySideRenderWhatEachSectionRendersAlone)
{
    // Left and right chains of different designs, in calls of many lengths: every sample and the state
    // left behind as process leaves them, to the bit.
    struct Design
    {
        int type;
        double freq, width, gainDb;
        bool bandwidth;
    };
    // The first index is the side, the second the position in the chain. The two sides differ in
    // type at every position, so swapped sides or coefficients change the samples.
    const Design designs[2][FxBiquad::maxChain] = {{{FxBiquad::lowShelf, 120.0, 0.7071, 9.0, false},
                                                    {FxBiquad::peaking, 4000.0, 1.2, -7.5, true},
                                                    {FxBiquad::highShelf, 12000.0, 0.7071, 4.0, false}},
                                                   {{FxBiquad::highPass, 300.0, 0.9, 0.0, false},
                                                    {FxBiquad::bandPass, 900.0, 2.0, 0.0, true},
                                                    {FxBiquad::lowPass, 5000.0, 3.0, 0.0, false}}};
    const auto left = randomSignal(3000, 21);
    const auto right = randomSignal(3000, 22);
    // One round adds up to 1149 samples, so 3000 samples take two full rounds and part of a third,
    // whose last call is cut from 777 to 330.
    const int lengths[] = {1, 0, 5, 64, 300, 2, 777};
    for (int count = 1; count <= FxBiquad::maxChain; ++count)
    {
        FxBiquad chains[2][FxBiquad::maxChain], alone[2][FxBiquad::maxChain];
        FxBiquad* leftChain[FxBiquad::maxChain];
        FxBiquad* rightChain[FxBiquad::maxChain];
        for (int s = 0; s < count; ++s)
        {
            for (int side = 0; side < 2; ++side)
            {
                const Design& d = designs[side][s];
                chains[side][s].design(d.type, d.freq, rate, d.width, d.gainDb, d.bandwidth);
                alone[side][s] = chains[side][s];
            }
            leftChain[s] = &chains[0][s];
            rightChain[s] = &chains[1][s];
        }
        size_t start = 0;
        for (int k = 0; start < left.size(); ++k)
        {
            const size_t n = std::min((size_t)lengths[k % 7], left.size() - start);
            // processChains works in place, so it gets copies; left and right stay intact as input
            // for the sections run alone.
            std::vector<float> l(left.begin() + (long)start, left.begin() + (long)(start + n));
            std::vector<float> r(right.begin() + (long)start, right.begin() + (long)(start + n));
            FxBiquad::processChains(leftChain, rightChain, count, l.data(), r.data(), (int)n);
            for (size_t i = 0; i < n; ++i)
            {
                float x = left[start + i], y = right[start + i];
                for (int s = 0; s < count; ++s)
                {
                    x = alone[0][s].process(x);
                    y = alone[1][s].process(y);
                }
                ASSERT_EQ(l[i], x) << count << " sections, sample " << start + i;
                ASSERT_EQ(r[i], y) << count << " sections, sample " << start + i;
            }
            start += n;
        }
        for (int side = 0; side < 2; ++side)
            for (int s = 0; s < count; ++s)
            {
                // The last samples can agree while the stored state does not; such a difference
                // would be heard only in the next call.
                const FxBiquad &a = chains[side][s], &b = alone[side][s];
                EXPECT_EQ(a.x1, b.x1);
                EXPECT_EQ(a.x2, b.x2);
                EXPECT_EQ(a.y1, b.y1);
                EXPECT_EQ(a.y2, b.y2);
            }
    }

    // Chains of no section or of more than the longest change nothing.
    FxBiquad a, b;
    a.design(FxBiquad::lowPass, 1000.0, rate, 0.7, 0.0, false);
    b = a;
    // Each entry names the same section, so a.y1 still at 0 after the call shows that no left
    // section ran.
    FxBiquad* const sides[4] = {&a, &a, &a, &a};
    FxBiquad* const others[4] = {&b, &b, &b, &b};
    for (int count : {0, -1, FxBiquad::maxChain + 1})
    {
        float l[3] = {1.0f, 2.0f, 3.0f}, r[3] = {4.0f, 5.0f, 6.0f};
        FxBiquad::processChains(sides, others, count, l, r, 3);
        EXPECT_EQ(l[2], 3.0f);
        EXPECT_EQ(r[0], 4.0f);
        EXPECT_EQ(a.y1, 0.0f);
    }
}
