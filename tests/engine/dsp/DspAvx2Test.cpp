#include <gtest/gtest.h>

#include "engine/dsp/DspAvx2.h"
#include "engine/dsp/DspAvx512.h"
#include "support/Signals.h"

#include <utility>
#include <vector>

TEST(DspAvx2, ManyTermsMultiplyAddAsTheTermByTermSumToTheBit)
{
    if (!dsp_avx2::available())
        GTEST_SKIP() << "no AVX2 here";
    using Form = void (*)(float*, float*, const float* const*, const float* const*, const float* const*,
                          const float* const*, size_t, size_t);
    std::vector<std::pair<const char*, Form>> forms{{"AVX2", dsp_avx2::multiplyAddManySpectraAvx2}};
    if (dsp_avx512::available())
        forms.push_back({"AVX-512", dsp_avx512::multiplyAddManySpectra});
    // Bin counts around the wide loops' widths (8, 16, 32 and 64 bins) and a cabinet's 129; each bin's
    // sum taken term by term in order, as the plain loop takes it.
    for (const size_t count : {1, 7, 8, 15, 16, 17, 31, 32, 33, 63, 64, 65, 80, 129, 200})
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
            for (const auto& [name, form] : forms)
            {
                auto re = accRe, im = accIm;
                form(re.data(), im.data(), aRe.data(), aIm.data(), bRe.data(), bIm.data(), terms, count);
                for (size_t i = 0; i < count; ++i)
                {
                    ASSERT_EQ(re[i], expectRe[i])
                        << name << ", " << count << " bins, " << terms << " terms, bin " << i;
                    ASSERT_EQ(im[i], expectIm[i])
                        << name << ", " << count << " bins, " << terms << " terms, bin " << i;
                }
            }
        }
}
