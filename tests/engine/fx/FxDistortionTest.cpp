#include <gtest/gtest.h>

#include "engine/dsp/DspAvx2.h"
#include "engine/fx/FxDistortion.h"
#include "engine/fx/RestingRuns.h"
#include "support/Signals.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <complex>
#include <vector>

namespace
{
// A unit whose ramps sit on their targets.
void settle(FxDistortion& d, float amount, float drive, float mix, double rate = 44100.0)
{
    for (auto* r : {&d.amount, &d.drive, &d.mix})
        r->setLength(0);
    d.setTone(amount, rate);
    d.setDrive(drive);
    d.setMix(mix);
}

// Peak magnitude of the gain stage over 20 Hz to 40 kHz, and where it lies.
std::pair<double, double> gainStagePeak(const FxDistortion& d, double hostRate)
{
    const double fs = FxDistortion::oversampling * hostRate;
    double best = 0.0, bestHz = 0.0;
    for (double hz = 20.0; hz < 40000.0; hz *= 1.0005)
    {
        const auto z1 = std::polar(1.0, -2.0 * M_PI * hz / fs);
        const auto z2 = z1 * z1;
        const auto num = (double)d.gainStageCoefficient(0) + (double)d.gainStageCoefficient(1) * z1 +
                         (double)d.gainStageCoefficient(2) * z2;
        const auto den = (double)d.gainStageCoefficient(3) + (double)d.gainStageCoefficient(4) * z1 +
                         (double)d.gainStageCoefficient(5) * z2;
        const double m = std::abs(num / den);
        if (m > best)
        {
            best = m;
            bestHz = hz;
        }
    }
    return {best, bestHz};
}
} // namespace

TEST(FxDistortion, DiodeTableSolvesTheDiodePairCurve)
{
    const float* table = FxDistortion::diodeTable();
    EXPECT_FLOAT_EQ(table[0], -0.16073039f);
    EXPECT_EQ(table[5000], 0.0f);
    EXPECT_FLOAT_EQ(table[10000], 0.16073039f);
    for (int i = 0; i < FxDistortion::tableSize; i += 37)
    {
        const double x = (i - 5000) / 1000.0, y = table[i];
        EXPECT_NEAR(y + 0.02 * std::sinh(y / 0.026), x, 2e-5 * std::max(1.0, std::fabs(x))) << i;
        EXPECT_EQ(table[i], -table[10000 - i]) << "odd curve at " << i;
    }
}

TEST(FxDistortion, GainStagePeaksFollowTheAmount)
{
    struct Case
    {
        float amount;
        double peak, peakHz;
    };
    // The analog stage's peaks: 1 + Rf/R at most, lower as R grows.
    const Case cases[] = {{0.9999f, 200.49, 3350.0}, {0.5f, 2.9805, 327.0}, {0.66f, 3.8993, 395.0}};
    for (const auto& c : cases)
    {
        FxDistortion d;
        settle(d, c.amount, 1.0f, 1.0f);
        EXPECT_EQ(d.getAppliedAmount(), c.amount);
        const auto [peak, hz] = gainStagePeak(d, 44100.0);
        EXPECT_NEAR(peak, c.peak, c.peak * 0.01) << c.amount;
        EXPECT_NEAR(hz, c.peakHz, c.peakHz * 0.05) << c.amount;
    }
}

TEST(FxDistortion, NewUnitIsDesignedAndSilenceStaysSilent)
{
    FxDistortion d;
    EXPECT_NE(d.gainStageCoefficient(3), 0.0f);
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(std::isfinite(d.gainStageCoefficient(i))) << i;
    for (int i = 0; i < 2000; ++i)
    {
        float x = 0.0f;
        d.process(x);
        ASSERT_EQ(x, 0.0f) << i;
    }
}

TEST(FxDistortion, MixZeroPassesTheInputAndFullMixAddsHarmonics)
{
    const auto noise = randomSignal(4000, 7);
    FxDistortion dry;
    settle(dry, 0.9f, 1.0f, 0.0f);
    for (float x : noise)
    {
        float y = x;
        dry.process(y);
        ASSERT_EQ(y, x);
    }

    // A quiet sine comes out with its odd harmonics.
    FxDistortion wet;
    settle(wet, 0.9f, 1.0f, 1.0f);
    const double hz = 441.0;
    std::vector<float> out;
    for (int i = 0; i < 44100; ++i)
    {
        float y = 0.1f * (float)std::sin(2.0 * M_PI * hz * i / 44100.0);
        wet.process(y);
        out.push_back(y);
    }
    auto level = [&](double f)
    {
        std::complex<double> acc;
        for (size_t i = 4410; i < out.size(); ++i)
            acc += (double)out[i] * std::polar(1.0, -2.0 * M_PI * f * (double)i / 44100.0);
        return std::abs(acc);
    };
    EXPECT_GT(level(3 * hz), 0.05 * level(hz));
    EXPECT_LT(level(2 * hz), 0.01 * level(hz)) << "the curve is odd";
}

TEST(FxDistortion, LoudStagesReadTheTableEdgeAndWholeIndicesSkipInterpolation)
{
    const float* table = FxDistortion::diodeTable();
    EXPECT_EQ(FxDistortion::shape(4.5f), table[9500]);
    EXPECT_EQ(FxDistortion::shape(-4.5f), table[500]);
    EXPECT_EQ(FxDistortion::shape(7.0f), table[9500]);
    EXPECT_EQ(FxDistortion::shape(NAN), table[9500]);
    EXPECT_EQ(FxDistortion::shape(0.0f), 0.0f);
    EXPECT_EQ(FxDistortion::shape(1.0f), table[6000]);
    // Between entries the interpolation stays between its neighbours on this smooth curve.
    const float mid = FxDistortion::shape(1.0005f);
    EXPECT_GT(mid, table[6000]);
    EXPECT_LT(mid, table[6001]);

    // However loud the input, the output stays within the curve's range x the output gain.
    FxDistortion d;
    settle(d, 0.9999f, 1.0f, 1.0f);
    for (int i = 0; i < 1000; ++i)
    {
        float x = (i % 2 ? 1.0e6f : -1.0e6f);
        d.process(x);
        ASSERT_TRUE(std::isfinite(x));
        ASSERT_LE(std::fabs(x), 0.1608f * FxDistortion::defaultOutputGain * 0.38f * 1.2f);
    }
}

TEST(FxDistortion, CurveCoefficientsReadWhatTheTableInterpolates)
{
    // The vector reads take each entry's cubic from the coefficient tables: across the whole clamped range,
    // between entries and at a quarter, half and three quarters of the way, that cubic gives what the
    // read between four table entries gives, to the bit.
    const CurveCoefficients& c = FxDistortion::curveCoefficients();
    for (int k = 500; k < 9500; ++k)
        for (float part : {0.25f, 0.5f, 0.75f})
        {
            const float x = ((float)(k - 5000) + part) / 1000.0f;
            const float t = x * 1000.0f + 5000.0f;
            const int at = (int)t;
            const float z = (t - (float)at) - 0.5f;
            if (t == (float)at)
                continue;
            const float cubic = ((c.c3(at) * z + c.c2(at)) * z + c.c1(at)) * z + c.c0(at);
            ASSERT_EQ(std::bit_cast<uint32_t>(cubic), std::bit_cast<uint32_t>(FxDistortion::shape(x)))
                << "entry " << at << ", x " << x;
        }
}

TEST(FxDistortion, RampsDriveFasterThanMix)
{
    FxDistortion d; // drive and mix ramp from 0 to 1 over 441 steps
    float x = 0.0f;
    for (int i = 0; i < 55; ++i)
        d.process(x);
    EXPECT_GT(d.drive.remaining, 0);
    d.process(x);
    EXPECT_EQ(d.drive.remaining, 0) << "eight drive steps per sample: 441 steps within 56 samples";
    EXPECT_EQ(d.mix.remaining, 441 - 56);
}

TEST(FxDistortion, NewRateRedesignsGainStageAndLowPass)
{
    FxDistortion moved;
    settle(moved, 0.8f, 1.0f, 1.0f);
    moved.setSampleRate(96000.0);
    EXPECT_EQ(moved.getSampleRate(), 96000.0f);

    FxDistortion fresh;
    settle(fresh, 0.8f, 1.0f, 1.0f, 96000.0);
    fresh.setSampleRate(96000.0);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(moved.gainStageCoefficient(i), fresh.gainStageCoefficient(i)) << i;
    const auto noise = randomSignal(500, 8);
    for (float x : noise)
    {
        float a = x, b = x;
        moved.process(a);
        fresh.process(b);
        ASSERT_EQ(a, b);
    }
}

TEST(FxDistortion, BothChannelsAtOnceRenderWhatEachRendersAlone)
{
    // Two channels with their own drive and tone settings and ramps under way, fed their own signals from
    // silence to overload and a NaN: the pair renders each channel sample for sample as process does.
    FxDistortion pairLeft, pairRight, aloneLeft, aloneRight;
    for (FxDistortion* d : {&pairLeft, &aloneLeft})
    {
        d->setTone(0.7f, 44100.0);
        d->setDrive(0.4f);
        d->setMix(0.8f);
    }
    for (FxDistortion* d : {&pairRight, &aloneRight})
    {
        d->setTone(0.95f, 44100.0);
        d->setDrive(1.0f);
    }
    const auto left = randomSignal(3000, 3);
    const auto right = randomSignal(3000, 4);
    for (size_t i = 0; i < left.size(); ++i)
    {
        const float scale = i < 200 ? 0.0f : i < 1500 ? 0.3f : 40.0f;
        float l = left[i] * scale, r = right[i] * scale;
        if (i == 2500)
            r = std::nanf("");
        if (i == 1000)
            for (FxDistortion* d : {&pairLeft, &aloneLeft})
                d->setDrive(0.9f); // a ramp while the other channel rests
        float expectedL = l, expectedR = r;
        aloneLeft.process(expectedL);
        aloneRight.process(expectedR);
        FxDistortion::processPair(pairLeft, pairRight, l, r);
        ASSERT_EQ(l, expectedL) << i;
        if (i < 2500)
        {
            ASSERT_EQ(r, expectedR) << i;
        }
    }
}

TEST(FxDistortion, RunsOfSamplesRenderWhatSampleBySampleRenders)
{
    // Runs of many lengths, while the drive ramps (on one channel) and while only the mix ramps, from
    // silence to overload and a NaN on one side: every sample as processPair renders it, to the bit, in
    // every form of the resting run the processor has.
    for (const auto& [form, name] : restingRunsHere())
    {
        SCOPED_TRACE(name);
        FxDistortion::useRestingRun(form);
        FxDistortion runLeft, runRight, pairLeft, pairRight;
        for (FxDistortion* d : {&runLeft, &pairLeft})
        {
            d->setTone(0.7f, 44100.0);
            d->setDrive(0.4f);
            d->setMix(0.8f);
        }
        for (FxDistortion* d : {&runRight, &pairRight})
            d->setTone(0.95f, 44100.0);
        const auto left = randomSignal(6000, 5);
        const auto right = randomSignal(6000, 6);
        const int lengths[] = {1, 7, 64, 300, 128, 2, 513};
        int start = 0;
        for (int run = 0; start < (int)left.size(); ++run)
        {
            int n = std::min(lengths[run % 7], (int)left.size() - start);
            if (start < 3000 && start + n > 3000)
                n = 3000 - start; // the drive moves again here
            if (start == 3000)
                for (FxDistortion* d : {&runLeft, &pairLeft})
                {
                    d->setDrive(0.9f);
                    d->setMix(0.3f);
                }
            if (start == 4500)
                for (FxDistortion* d : {&runRight, &pairRight})
                    d->setMix(0.5f); // only the mix ramps
            std::vector<float> l(n), r(n), expectedL(n), expectedR(n);
            for (int i = 0; i < n; ++i)
            {
                const int at = start + i;
                const float scale = at < 200 ? 0.0f : at < 2000 ? 0.3f : 40.0f;
                l[i] = expectedL[i] = left[at] * scale;
                r[i] = expectedR[i] = at == 5500 ? std::nanf("") : right[at] * scale;
                FxDistortion::processPair(pairLeft, pairRight, expectedL[i], expectedR[i]);
            }
            FxDistortion::processPairBlock(runLeft, runRight, l.data(), r.data(), n);
            for (int i = 0; i < n; ++i)
            {
                ASSERT_EQ(std::bit_cast<uint32_t>(l[i]), std::bit_cast<uint32_t>(expectedL[i])) << start + i;
                ASSERT_EQ(std::bit_cast<uint32_t>(r[i]), std::bit_cast<uint32_t>(expectedR[i])) << start + i;
            }
            start += n;
        }
    }
    FxDistortion::useRestingRun(std::nullopt);
}

namespace
{
// The unit's circuit taken one oversampled step after another in double precision, from the unit's own
// coefficients: the reference the side-by-side steps must follow.
struct StepByStepCircuit
{
    double n[3] = {}, c[2] = {}, lb0 = 0.0, lb1 = 0.0, la1 = 0.0;
    double previous = 0.0, x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0, lx1 = 0.0, ly1 = 0.0;
    LinearRamp drive; // as the unit's moves

    void design(const FxDistortion& d, double rate)
    {
        const float a0 = d.gainStageCoefficient(3);
        for (int i = 0; i < 3; ++i)
            n[i] = (double)(d.gainStageCoefficient(i) / a0);
        for (int i = 0; i < 2; ++i)
            c[i] = (double)(d.gainStageCoefficient(4 + i) / a0);
        OnePoleLowpass lp;
        lp.design((float)rate / 2.0f, (float)(FxDistortion::oversampling * rate));
        lb0 = lp.nb0;
        lb1 = lp.nb1;
        la1 = lp.na1;
    }

    double process(double x)
    {
        const double d = (x - previous) / FxDistortion::oversampling;
        for (int i = 1; i <= FxDistortion::oversampling; ++i)
        {
            const double v = (double)drive.next() * 1.5 * (previous + i * d);
            const double g = n[0] * v + n[1] * x1 + n[2] * x2 - c[0] * y1 - c[1] * y2;
            x2 = x1;
            x1 = v;
            y2 = y1;
            y1 = g;
            const double s = FxDistortion::shape((float)g);
            ly1 = lb0 * s + lb1 * lx1 - la1 * ly1;
            lx1 = s;
        }
        previous = x;
        return ly1 * FxDistortion::defaultOutputGain * 0.38;
    }
};
} // namespace

TEST(FxDistortion, EightStepsSideBySideFollowTheCircuitStepByStep)
{
    // Across the amount's range, drives, levels and rates, with the amount moving half-way (a new design
    // to follow) and the drive ramping: the rendered output stays within -85 dB of the circuit's.
    struct Case
    {
        float amount, drive, level;
        double rate;
    };
    const Case cases[] = {{0.5f, 0.32f, 0.1f, 44100.0},   {0.7f, 1.0f, 0.5f, 44100.0},
                          {0.9f, 0.1f, 0.01f, 44100.0},   {0.9f, 1.0f, 0.5f, 48000.0},
                          {0.9999f, 1.0f, 0.5f, 44100.0}, {0.9999f, 0.32f, 2.0f, 96000.0},
                          {0.66f, 0.5f, 0.2f, 22050.0}};
    const auto noise = randomSignal(12000, 9);
    for (const Case& c : cases)
    {
        FxDistortion unit;
        settle(unit, c.amount, c.drive, 1.0f, c.rate);
        unit.setSampleRate(c.rate);
        StepByStepCircuit circuit;
        circuit.design(unit, c.rate);
        circuit.drive.setTarget(c.drive);
        double signal = 0.0, error = 0.0;
        for (int i = 0; i < (int)noise.size(); ++i)
        {
            if (i == 6000)
            {
                unit.setTone(std::min(c.amount + 0.1f, 0.9999f), c.rate);
                circuit.design(unit, c.rate);
            }
            if (i == 9000)
                for (LinearRamp* r : {&unit.drive, &circuit.drive})
                {
                    r->setLength(100);
                    r->setTarget(c.drive * 0.5f);
                }
            const float x =
                c.level * (0.7f * (float)std::sin(2.0 * M_PI * 220.0 * i / c.rate) + 0.3f * noise[i]);
            float y = x;
            unit.process(y);
            const double expected = circuit.process(x);
            signal += expected * expected;
            error += ((double)y - expected) * ((double)y - expected);
        }
        SCOPED_TRACE(testing::Message() << "amount " << c.amount << ", drive " << c.drive << ", level "
                                        << c.level << ", rate " << c.rate);
        ASSERT_GT(signal, 0.0);
        EXPECT_LT(10.0 * std::log10(error / signal), -85.0);
    }
}
