/*
 * Checks the vector loops against plain scalar arithmetic written out in the tests, demanding
 * equal results rather than close ones. The first test sums complex products per bin into running
 * accumulators, the second steps eight smoothers side by side. Both keep a scalar copy of the
 * accumulators or states, run the loop under test on its own copy, then compare. Float rounding
 * depends on the order of operations, so a loop that regroups its sums fails here. Without AVX2
 * both tests skip.
 */
#include <gtest/gtest.h>

#include "engine/dsp/DspAvx2.h"
#include "engine/dsp/DspAvx512.h"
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
                // Four seeds per term, 1 to 4 for term 0 and 5 to 8 for term 1, so no two factors
                // share a seed.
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
                    // Complex product split into parts: (1 + 2i)(3 + 4i) adds 1*3 - 2*4 = -5 here
                    // and 2*3 + 1*4 = 10 below. The sum starts from the accumulator's old value,
                    // so a loop that overwrote it instead of adding would fail.
                    expectRe[i] += aRe[t][i] * bRe[t][i] - aIm[t][i] * bIm[t][i];
                    expectIm[i] += aIm[t][i] * bRe[t][i] + aRe[t][i] * bIm[t][i];
                }
            // The pair forms: the same first factors with a second accumulator over other second factors
            // (b's in reverse term order), each accumulator summed as alone.
            auto otherRe = randomSignal(count, 93), otherIm = randomSignal(count, 94);
            auto expectOtherRe = otherRe, expectOtherIm = otherIm;
            // Only the pointers are reversed: with three terms, the first factors 0, 1, 2 meet b's
            // 2, 1, 0. With one term both accumulators have the same factors and differ only in
            // their starting values.
            std::vector<const float*> cRe(bRe.rbegin(), bRe.rend()), cIm(bIm.rbegin(), bIm.rend());
            for (size_t i = 0; i < count; ++i)
                for (size_t t = 0; t < terms; ++t)
                {
                    expectOtherRe[i] += aRe[t][i] * cRe[t][i] - aIm[t][i] * cIm[t][i];
                    expectOtherIm[i] += aIm[t][i] * cRe[t][i] + aRe[t][i] * cIm[t][i];
                }
            for (int form = 0; form < 3; ++form)
            {
                // Passes over just this form, so the two AVX2 forms still count on a processor
                // without AVX-512.
                if (form == 2 && !dsp_avx512::available())
                    continue;
                // Fresh copies for each form, because the loops add in place and a second form
                // would otherwise pile onto the first one's sums.
                auto re = accRe, im = accIm, re2 = otherRe, im2 = otherIm;
                float* pairRe[2] = {re.data(), re2.data()};
                float* pairIm[2] = {im.data(), im2.data()};
                const float* const* secondRe[2] = {bRe.data(), cRe.data()};
                const float* const* secondIm[2] = {bIm.data(), cIm.data()};
                if (form == 0)
                    dsp_avx2::multiplyAddManySpectraAvx2(re.data(), im.data(), aRe.data(), aIm.data(),
                                                         bRe.data(), bIm.data(), terms, count);
                else if (form == 1)
                    dsp_avx2::multiplyAddManySpectraPairAvx2(pairRe, pairIm, aRe.data(), aIm.data(), secondRe,
                                                             secondIm, terms, count);
                else
                    dsp_avx512::multiplyAddManySpectraPair(pairRe, pairIm, aRe.data(), aIm.data(), secondRe,
                                                           secondIm, terms, count);
                for (size_t i = 0; i < count; ++i)
                {
                    ASSERT_EQ(re[i], expectRe[i])
                        << "form " << form << ", " << count << " bins, " << terms << " terms, bin " << i;
                    ASSERT_EQ(im[i], expectIm[i]) << "form " << form << ", bin " << i;
                    // The single form is never given the second accumulator, so there is nothing
                    // more to compare.
                    if (form == 0)
                        continue;
                    ASSERT_EQ(re2[i], expectOtherRe[i]) << "form " << form << ", second, bin " << i;
                    ASSERT_EQ(im2[i], expectOtherIm[i]) << "form " << form << ", second, bin " << i;
                }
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
    // Each step is y = b0 * target - a1 * y. As b0 is 1 + a1, a smoother with this decay settles
    // on its target. Smoother 0 goes from 0 to about 0.00707, then to 0.00707 + 0.99 * 0.00707,
    // about 0.01407.
    const float a1 = -0.99f, b0 = 1.0f - 0.99f;
    for (const int steps : {0, 1, 7, 8, 9, 16, 23, 255})
    {
        float state[8], drive[8], decay[8], expected[8];
        // At least one float per row, so that zero steps still come with real row pointers.
        std::vector<std::vector<float>> rows(8, std::vector<float>((size_t)std::max(steps, 1)));
        float* rowPointers[8];
        for (int l = 0; l < 8; ++l)
        {
            state[l] = expected[l] = start[l];
            drive[l] = b0 * target[l];
            // One lane decays differently, which catches a loop that spreads a single decay over
            // all eight. Its first step is 0.002 - 0.5 = -0.498.
            decay[l] = l == 5 ? -0.5f : a1;
            rowPointers[l] = rows[(size_t)l].data();
        }
        dsp_avx2::smootherRowsAvx2(state, drive, decay, rowPointers, steps);
        for (int n = 0; n < steps; ++n)
            for (int l = 0; l < 8; ++l)
            {
                // Product and difference are two roundings; a loop that fused them would round
                // once and could differ in the last bit.
                const float product = decay[l] * expected[l];
                expected[l] = drive[l] - product;
                ASSERT_EQ(std::bit_cast<uint32_t>(rows[(size_t)l][(size_t)n]),
                          std::bit_cast<uint32_t>(expected[l]))
                    << steps << " steps, smoother " << l << ", step " << n;
            }
        // The states left behind must be the last outputs, so that a following call can go on from
        // them. After zero steps they are the starting values, the sign of -0 included.
        for (int l = 0; l < 8; ++l)
            EXPECT_EQ(std::bit_cast<uint32_t>(state[l]), std::bit_cast<uint32_t>(expected[l]))
                << steps << " steps";
    }
}
