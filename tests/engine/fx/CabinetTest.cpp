/*
 * Pins the built-in cabinet response as data, as a sound and as an effect. The first tests read
 * the stored 16-bit samples directly, scaling them by 1/32768 where a level matters, and compare
 * them with what the generator produces. The later ones run FxDistortion, whose convolver leaves
 * out the trailing zeros, so the index of the last non-zero sample found in the data also fixes
 * the response length expected there. Buffers are processed in place, so each run that is compared
 * needs its own copy.
 */
#include <gtest/gtest.h>

#include "CabinetGenerator.h"
#include "engine/fx/CabinetImpulse.h"
#include "engine/fx/FxDistortion.h"
#include "support/Signals.h"

#include <cmath>
#include <vector>

namespace
{
std::vector<int16_t> builtIn()
{
    return std::vector<int16_t>(cabinet_impulse::samples, cabinet_impulse::samples + cabinet_impulse::length);
}
} // namespace

TEST(CabinetImpulse, HasTheFiguresTheEngineReliesOn)
{
    const auto& r = cabinet_impulse::samples;
    ASSERT_EQ(cabinet_impulse::length, 4352);
    // One 16-bit step is about 3.1e-5, so this tolerance leaves room for a single integer: -139 /
    // 32768 = -0.00424194.
    EXPECT_NEAR(r[0] / 32768.0, -0.0042419, 5e-8);
    EXPECT_EQ(r[0], -139);
    EXPECT_EQ(r[16], 32364);
    EXPECT_NEAR(r[16] / 32768.0, 0.98767, 5e-6);
    double sum = 0.0, energy = 0.0;
    for (int i = 0; i < cabinet_impulse::length; ++i)
    {
        if (i != 16)
        {
            EXPECT_LT(std::abs((int)r[i]), 32364) << "the peak is at sample 16 only: " << i;
        }
        sum += r[i] / 32768.0;
        energy += (double)r[i] * r[i];
    }
    EXPECT_NEAR(sum, 0.19876, 5e-6);
    // The running sum brackets the crossing: indices 0 to 447 stay under 99 %, and adding index
    // 448, the 449th sample, reaches it.
    double head = 0.0;
    for (int i = 0; i < 448; ++i)
        head += (double)r[i] * r[i];
    EXPECT_LT(head / energy, 0.99) << "448 samples hold less than 99 % of the energy";
    head += (double)r[448] * r[448];
    EXPECT_GE(head / energy, 0.99) << "449 samples hold 99 %";
    for (int i = 4274; i < cabinet_impulse::length; ++i)
        EXPECT_EQ(r[i], 0) << i;
    // With index 4273 the last non-zero one, the useful length is 4274 and 78 zeros follow.
    EXPECT_NE(r[4273], 0);
}

TEST(CabinetImpulse, IsWhatItsGeneratorMakes)
{
    const auto made = cabinet_generator::generate();
    EXPECT_TRUE(cabinet_generator::check(made).empty());
    EXPECT_EQ(made, builtIn()) << "run torvex-cabinet-generator and commit its output";
}

TEST(CabinetImpulse, SoundsLikeACabinet)
{
    // One Fourier sum over the response at a single frequency. Only differences from the 1 kHz
    // level are tested, so overall gain drops out.
    auto dbAt = [](double hz)
    {
        double re = 0.0, im = 0.0;
        for (int i = 0; i < cabinet_impulse::length; ++i)
        {
            re += cabinet_impulse::samples[i] / 32768.0 * std::cos(2.0 * M_PI * hz * i / 44100.0);
            im -= cabinet_impulse::samples[i] / 32768.0 * std::sin(2.0 * M_PI * hz * i / 44100.0);
        }
        return 20.0 * std::log10(std::hypot(re, im));
    };
    const double band = dbAt(1000.0);
    EXPECT_LT(dbAt(30.0), band - 12.0) << "lows below the high-pass";
    EXPECT_LT(dbAt(9000.0), band - 20.0) << "highs above the low-pass";
    EXPECT_LT(dbAt(16000.0), band - 30.0);
    EXPECT_GT(dbAt(115.0), band) << "the box's thump";
}

TEST(CabinetImpulse, CabinetConvolvesScaledAndSkipsWhenOff)
{
    FxDistortion d;
    // The convolver drops the trailing zeros: the 4274 samples left are one stage of 34 blocks of 128.
    EXPECT_EQ(d.getCabinet().getHead().getPartCount(), 34u);
    // The length is counted before padding: 33 blocks would cover 4224 samples, 34 cover 4352.
    EXPECT_EQ(d.getCabinet().getHead().getResponseLength(), 4274u);
    EXPECT_TRUE(d.getCabinet().getTail0().isEmpty());
    EXPECT_TRUE(d.getCabinet().getTail().isEmpty());

    // The bypassed pass must leave the unit impulse untouched, because the same buffer feeds the
    // convolving pass.
    std::vector<float> buffer(5000, 0.0f);
    buffer[0] = 1.0f;
    d.cabinetBypass = true;
    d.processCabinet(buffer.data(), (int)buffer.size());
    EXPECT_EQ(buffer[0], 1.0f);
    EXPECT_EQ(buffer[1], 0.0f);

    d.cabinetBypass = false;
    // In blocks of an odd size, as hosts send them.
    for (size_t done = 0; done < buffer.size(); done += 333)
        d.processCabinet(buffer.data() + done, (int)std::min<size_t>(333, buffer.size() - done));
    // Output is expected from index 0, so the convolver may add no delay. The peak, for example,
    // is 0.98767 * 0.054 = 0.0533 at sample 16.
    for (int i = 0; i < 5000; ++i)
    {
        const float expected =
            i < cabinet_impulse::length ? cabinet_impulse::samples[i] / 32768.0f * 0.054f : 0.0f;
        ASSERT_NEAR(buffer[(size_t)i], expected, 2e-6f) << i;
    }
}

TEST(CabinetImpulse, CabinetPairsRenderWhatEachRendersAlone)
{
    // Both on (the response read once for both), either off, and both on after one ran alone for a while.
    struct Case
    {
        bool leftOff, rightOff;
        // Samples the left side runs alone first; 37 puts the two convolvers at different places
        // within their blocks.
        int leftLead;
    };
    const Case cases[] = {{false, false, 0}, {true, false, 0}, {false, true, 0}, {false, false, 37}};
    const auto left = randomSignal(3000, 51), right = randomSignal(3000, 52);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.leftOff << c.rightOff << c.leftLead);
        FxDistortion pairL, pairR, aloneL, aloneR;
        pairL.cabinetBypass = aloneL.cabinetBypass = c.leftOff;
        pairR.cabinetBypass = aloneR.cabinetBypass = c.rightOff;
        std::vector<float> lead((size_t)c.leftLead, 0.3f), leadToo = lead;
        pairL.processCabinet(lead.data(), c.leftLead);
        aloneL.processCabinet(leadToo.data(), c.leftLead);
        std::vector<float> l = left, r = right, wantL = left, wantR = right;
        for (size_t done = 0; done < l.size(); done += 512)
        {
            const int n = (int)std::min<size_t>(512, l.size() - done);
            FxDistortion::processCabinetPair(pairL, pairR, l.data() + done, r.data() + done, n);
            aloneL.processCabinet(wantL.data() + done, n);
            aloneR.processCabinet(wantR.data() + done, n);
        }
        for (size_t i = 0; i < l.size(); ++i)
        {
            ASSERT_EQ(l[i], wantL[i]) << i;
            ASSERT_EQ(r[i], wantR[i]) << i;
        }
    }
}
