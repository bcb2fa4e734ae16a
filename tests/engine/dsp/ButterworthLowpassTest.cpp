#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <random>

#include "engine/dsp/ButterworthLowpass.h"

namespace
{
constexpr double pi = 3.14159265358979323846;

// Gain in dB of the designed coefficients at hz.
double responseDb(const ButterworthLowpass& f, double hz, double rate)
{
    const std::complex<double> z1 = std::polar(1.0, -2.0 * pi * hz / rate);
    std::complex<double> num = 0.0, den = 0.0, zk = 1.0;
    for (int k = 0; k < 5; ++k)
    {
        num += (double)f.b[k] * zk;
        den += (double)f.a[k] * zk;
        zk *= z1;
    }
    return 20.0 * std::log10(std::abs(num / den));
}

// Gain in dB of a sine at hz run through process, after the filter settled; whole periods are measured.
double measuredDb(ButterworthLowpass f, double hz, int rate)
{
    f.reset();
    for (int i = 0; i < rate / 4; ++i)
        f.process((float)std::sin(2.0 * pi * hz * i / rate));
    double s = 0.0, c = 0.0;
    for (int i = 0; i < rate; ++i)
    {
        const double phase = 2.0 * pi * hz * (i + rate / 4) / rate;
        const double y = f.process((float)std::sin(phase));
        s += y * std::sin(phase);
        c += y * std::cos(phase);
    }
    return 20.0 * std::log10(2.0 * std::hypot(s, c) / rate);
}
} // namespace

TEST(ButterworthLowpass, NewRecordIsTheNyquistDesignWithZeroHistory)
{
    ButterworthLowpass f;
    const float binomial[5] = {1, 4, 6, 4, 1};
    for (int k = 0; k < 5; ++k)
    {
        EXPECT_EQ(f.a[k], binomial[k]);
        EXPECT_EQ(f.b[k], binomial[k]);
    }
    // Designing at or above the Nyquist frequency stays stable, and unusable values change nothing.
    for (float cutoff : {22050.0f, 30000.0f})
    {
        ButterworthLowpass designed;
        designed.design(cutoff, 44100.0f);
        EXPECT_NEAR(responseDb(designed, 0.0, 44100.0), 0.0, 1e-3);
        float peak = 0.0f;
        for (int i = 0; i < 20000; ++i)
            peak = std::max(peak, std::fabs(designed.process(i % 2 ? -1.0f : 1.0f)));
        EXPECT_LT(peak, 10.0f) << cutoff;
    }
    ButterworthLowpass unchanged;
    unchanged.design(0.0f, 44100.0f);
    unchanged.design(18000.0f, NAN);
    unchanged.design(-5.0f, 88200.0f);
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(unchanged.a[k], binomial[k]);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(f.x[k] + f.y[k], 0.0f);
}

TEST(ButterworthLowpass, CoefficientsAndResponseAt18kOver88k2)
{
    ButterworthLowpass f;
    f.design(18000.0f, 88200.0f);
    const float b[5] = {0.0496511f, 0.198604f, 0.297906f, 0.198604f, 0.0496511f};
    const float a[5] = {1.0f, -0.718096f, 0.649454f, -0.165019f, 0.0280782f};
    for (int k = 0; k < 5; ++k)
    {
        EXPECT_NEAR(f.b[k], b[k], 2e-6f) << k;
        EXPECT_NEAR(f.a[k], a[k], 2e-6f) << k;
    }

    // The engine's default (44100 Hz, factor 2) gives exactly the same design.
    ButterworthLowpass g;
    ASSERT_TRUE(g.designForOversampling(44100.0, 2));
    EXPECT_EQ(std::memcmp(f.a, g.a, sizeof f.a), 0);
    EXPECT_EQ(std::memcmp(f.b, g.b, sizeof f.b), 0);

    EXPECT_NEAR(responseDb(f, 0.0, 88200.0), 0.0, 1e-4);
    EXPECT_NEAR(responseDb(f, 18000.0, 88200.0), -3.0103, 0.01);
    EXPECT_NEAR(measuredDb(f, 18000.0, 88200), -3.0103, 0.02);
    EXPECT_NEAR(measuredDb(f, 10000.0, 88200), 0.0, 0.02);
}

TEST(ButterworthLowpass, ImpulseResponseAndSettling)
{
    ButterworthLowpass f;
    f.design(18000.0f, 88200.0f);
    float h[4000];
    for (int i = 0; i < 4000; ++i)
        h[i] = f.process(i == 0 ? 1.0f : 0.0f);

    EXPECT_FLOAT_EQ(h[0], f.b[0]);
    EXPECT_FLOAT_EQ(h[1], f.b[1] - f.a[1] * h[0]);
    EXPECT_FLOAT_EQ(h[2], f.b[2] - f.a[1] * h[1] - f.a[2] * h[0]);
    double sum = 0.0;
    for (float v : h)
        sum += v;
    EXPECT_NEAR(sum, 1.0, 1e-4); // unit gain at DC
    for (int i = 200; i < 4000; ++i)
        ASSERT_LT(std::fabs(h[i]), 1e-6f) << i;

    // A constant settles to itself.
    float y = 0.0f;
    for (int i = 0; i < 2000; ++i)
        y = f.process(0.75f);
    EXPECT_NEAR(y, 0.75f, 1e-4f);

    // After reset the impulse response starts over.
    f.reset();
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(f.process(i == 0 ? 1.0f : 0.0f), h[i]) << i;
}

// The design follows the host rate and factor: -3.01 dB at the cutoff at the oversampled rate, and the
// cutoff stays below the host's Nyquist frequency, so dropping samples folds nothing audible back.
TEST(ButterworthLowpass, RedesignForRateAndFactor)
{
    struct Case
    {
        double hostRate;
        int factor;
        double cutoff;
    };
    const Case cases[] = {{44100, 2, 18000}, {44100, 4, 18000}, {48000, 2, 18000},
                          {48000, 4, 18000}, {96000, 4, 18000}, {32000, 2, 32000 * 18000.0 / 44100},
                          {22050, 4, 9000}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.hostRate << " Hz x" << c.factor);
        ButterworthLowpass f;
        ASSERT_TRUE(f.designForOversampling(c.hostRate, c.factor));
        EXPECT_NEAR(ButterworthLowpass::cutoffForHostRate(c.hostRate), c.cutoff, 0.01);
        const double rate = c.hostRate * c.factor;
        EXPECT_NEAR(responseDb(f, 0.0, rate), 0.0, 1e-3);
        EXPECT_NEAR(responseDb(f, c.cutoff, rate), -3.0103, 0.02);
        EXPECT_LT(c.cutoff, c.hostRate / 2);
    }

    // At 4x the old fixed design would leave its -3 dB point at 36 kHz; the redesign keeps 30 kHz (which
    // folds onto 14.1 kHz) well down.
    ButterworthLowpass fixed, redesigned;
    fixed.design(18000.0f, 88200.0f);
    redesigned.designForOversampling(44100.0, 4);
    EXPECT_GT(responseDb(fixed, 30000.0, 176400.0), -3.0);
    EXPECT_LT(responseDb(redesigned, 30000.0, 176400.0), -12.0);

    // Unusable rates and factors change nothing.
    ButterworthLowpass keep;
    keep.design(18000.0f, 88200.0f);
    const ButterworthLowpass before = keep;
    for (double rate : {0.0, -44100.0, (double)NAN, (double)INFINITY})
        EXPECT_FALSE(keep.designForOversampling(rate, 2));
    EXPECT_FALSE(keep.designForOversampling(44100.0, 0));
    EXPECT_EQ(std::memcmp(&keep, &before, sizeof keep), 0);
}

// The voice's rule: at factor 1 a sample passes unchanged and the decimator's history stays as it was; at 2
// or more it is filtered.
TEST(ButterworthLowpass, FactorOneLeavesTheFilterAlone)
{
    EXPECT_FALSE(ButterworthLowpass::isUsedAtFactor(1));
    EXPECT_TRUE(ButterworthLowpass::isUsedAtFactor(2));
    EXPECT_TRUE(ButterworthLowpass::isUsedAtFactor(4));

    ButterworthLowpass f;
    f.designForOversampling(44100.0, 2);
    std::mt19937 gen(5);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    for (int i = 0; i < 100; ++i)
        f.processAtFactor(dist(gen), 2);
    const ButterworthLowpass before = f;

    for (int i = 0; i < 100; ++i)
    {
        const float x = dist(gen);
        ASSERT_EQ(f.processAtFactor(x, 1), x);
    }
    EXPECT_EQ(std::memcmp(&f, &before, sizeof f), 0);

    ButterworthLowpass reference = before;
    const float x = 0.5f;
    EXPECT_EQ(f.processAtFactor(x, 2), reference.process(x));
    EXPECT_NE(std::memcmp(&f, &before, sizeof f), 0);
}
