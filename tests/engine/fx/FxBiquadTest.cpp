#include <gtest/gtest.h>

#include "engine/fx/FxBiquad.h"
#include "support/Signals.h"

#include <cmath>

namespace
{
constexpr double rate = 44100.0;

double dbAt(const FxBiquad& s, double hz, double sampleRate = rate)
{
    return 20.0 * std::log10(s.magnitudeAt(hz, sampleRate));
}

// Both poles inside the unit circle.
bool isStable(const FxBiquad& s)
{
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
        double probeHz, expectedDb;
    };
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
        for (float x : noise)
            ASSERT_NEAR(s.process(x), x, 1e-5f) << type;
    }
}

TEST(FxBiquad, NeverDesignedSectionOutputsZero)
{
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
        EXPECT_EQ(s.freq, (float)c.freq) << "the asked frequency is kept";
        float peak = 0.0f;
        for (float x : noise)
            peak = std::max(peak, std::fabs(s.process(x)));
        EXPECT_LT(peak, 100.0f) << c.type << " " << c.freq << " at " << c.sampleRate;
    }
}

TEST(FxBiquad, RedesignKeepsTheStateAndBadArgumentsChangeNothing)
{
    FxBiquad s;
    s.design(FxBiquad::lowPass, 1000.0, rate, 0.70710677, 0.0, false);
    for (int i = 0; i < 50; ++i)
        s.process(1.0f);
    const float y1 = s.y1;
    s.design(FxBiquad::lowPass, 2000.0, rate, 0.70710677, 0.0, false);
    EXPECT_EQ(s.y1, y1);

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
