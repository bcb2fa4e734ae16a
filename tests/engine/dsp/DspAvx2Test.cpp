#include <gtest/gtest.h>

#include "engine/dsp/DspAvx2.h"
#include "support/Signals.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

TEST(DspAvx2, ManyTermsMultiplyAddAsTheTermByTermSumToTheBit)
{
    if (!dsp_avx2::available())
        GTEST_SKIP() << "no AVX2 here";
    // Bin counts around the wide loops' widths (8 and 32 bins) and a cabinet's 129; each bin's sum taken
    // term by term in order, as the plain loop takes it.
    for (const size_t count : {1, 7, 8, 31, 32, 33, 64, 129, 200})
        for (const size_t terms : {1, 3, 33})
        {
            std::vector<std::vector<float>> a, b, c, d;
            std::vector<const float*> aRe, aIm, bRe, bIm;
            for (size_t t = 0; t < terms; ++t)
            {
                a.push_back(randomSignal(count, (unsigned)(4 * t + 1)));
                b.push_back(randomSignal(count, (unsigned)(4 * t + 2)));
                c.push_back(randomSignal(count, (unsigned)(4 * t + 3)));
                d.push_back(randomSignal(count, (unsigned)(4 * t + 4)));
            }
            for (size_t t = 0; t < terms; ++t)
            {
                aRe.push_back(a[t].data());
                aIm.push_back(b[t].data());
                bRe.push_back(c[t].data());
                bIm.push_back(d[t].data());
            }
            auto accRe = randomSignal(count, 91), accIm = randomSignal(count, 92);
            auto expectRe = accRe, expectIm = accIm;
            for (size_t i = 0; i < count; ++i)
                for (size_t t = 0; t < terms; ++t)
                {
                    expectRe[i] += aRe[t][i] * bRe[t][i] - aIm[t][i] * bIm[t][i];
                    expectIm[i] += aIm[t][i] * bRe[t][i] + aRe[t][i] * bIm[t][i];
                }
            dsp_avx2::multiplyAddManySpectraAvx2(accRe.data(), accIm.data(), aRe.data(), aIm.data(),
                                                 bRe.data(), bIm.data(), terms, count);
            for (size_t i = 0; i < count; ++i)
            {
                ASSERT_EQ(accRe[i], expectRe[i]) << count << " bins, " << terms << " terms, bin " << i;
                ASSERT_EQ(accIm[i], expectIm[i]) << count << " bins, " << terms << " terms, bin " << i;
            }
        }
}

TEST(DspAvx2, SmootherRowsStepAsTheScalarSmootherToTheBit)
{
    if (!dsp_avx2::available())
        GTEST_SKIP() << "no AVX2 here";
    // Step counts around the eight-step blocks; pans gliding from both sides, one at rest, one from -0.
    const float start[8] = {0.0f, 0.7f, -0.0f, 1.0f, 0.3f, -1.0f, 0.5f, 0.25f};
    const float target[8] = {0.70710677f, 0.70710677f, 1.0f, 0.0f, 0.3f, 0.2f, 0.5f, -0.125f};
    const float a1 = -0.99f, b0 = 1.0f - 0.99f;
    for (const int steps : {0, 1, 7, 8, 9, 16, 23, 255})
    {
        float state[8], drive[8], decay[8], expected[8];
        std::vector<std::vector<float>> rows(8, std::vector<float>((size_t)std::max(steps, 1)));
        float* rowPointers[8];
        for (int l = 0; l < 8; ++l)
        {
            state[l] = expected[l] = start[l];
            drive[l] = b0 * target[l];
            decay[l] = l == 5 ? -0.5f : a1;
            rowPointers[l] = rows[(size_t)l].data();
        }
        dsp_avx2::smootherRowsAvx2(state, drive, decay, rowPointers, steps);
        for (int n = 0; n < steps; ++n)
            for (int l = 0; l < 8; ++l)
            {
                const float product = decay[l] * expected[l];
                expected[l] = drive[l] - product;
                ASSERT_EQ(std::bit_cast<uint32_t>(rows[(size_t)l][(size_t)n]),
                          std::bit_cast<uint32_t>(expected[l]))
                    << steps << " steps, smoother " << l << ", step " << n;
            }
        for (int l = 0; l < 8; ++l)
            EXPECT_EQ(std::bit_cast<uint32_t>(state[l]), std::bit_cast<uint32_t>(expected[l]))
                << steps << " steps";
    }
}
