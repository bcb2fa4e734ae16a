#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "engine/dsp/DspAvx2.h"
#include "engine/dsp/NoiseDraw.h"

namespace
{
// The seed whose next step's top 32 bits are all ones: the draw that rounds to 1.0 and is moved below it.
int64_t seedBeforeTheTop()
{
    constexpr uint64_t a = 0x5deece66dULL, mask = 0xffffffffffffULL;
    uint64_t inverse = a; // Newton's iteration for a's inverse modulo 2^64
    for (int i = 0; i < 6; ++i)
        inverse *= 2 - a * inverse;
    const uint64_t next = 0xffffffff1234ULL;
    return (int64_t)(((next - 11) * inverse) & mask);
}
} // namespace

TEST(NoiseDraw, GivesJuceRandomsValuesAndLeavesItsSeed)
{
    for (const int64_t start : {int64_t{0}, int64_t{1000}, int64_t{1003}, int64_t{-1},
                                int64_t{0x7fffffffffffffff}, seedBeforeTheTop()})
    {
        juce::Random reference(start);
        int64_t seed = start;
        for (int i = 0; i < 5000; ++i)
        {
            const float expected = reference.nextFloat();
            const float drawn = noise_draw::nextFloat(seed);
            ASSERT_EQ(std::bit_cast<uint32_t>(expected), std::bit_cast<uint32_t>(drawn))
                << "seed " << start << ", draw " << i;
            ASSERT_EQ(reference.getSeed(), seed);
        }
    }
    int64_t top = seedBeforeTheTop();
    EXPECT_LT(noise_draw::nextFloat(top), 1.0f);
}

TEST(NoiseDraw, FourGeneratorsSideBySideDrawAsEachAloneToTheBit)
{
    if (!dsp_avx2::available())
        GTEST_SKIP() << "no AVX2 here";
    // Starts beyond 48 bits, the draw that is moved below 1.0, and plain seeds, four at a time; rows of a
    // wider array, whose other entries stay.
    const int64_t starts[2][4] = {{0, -1, 0x7fffffffffffffff, seedBeforeTheTop()},
                                  {1000, 1003, seedBeforeTheTop() + 1, 123456789}};
    constexpr int stride = 7;
    for (const auto& four : starts)
        for (const int rows : {1, 3, 40, 2000})
        {
            int64_t seeds[4], expectedSeeds[4];
            for (int g = 0; g < 4; ++g)
                seeds[g] = expectedSeeds[g] = four[g];
            std::vector<float> out((size_t)(rows * stride), 9.0f), expected = out;
            for (int r = 0; r < rows; ++r)
                for (int g = 0; g < 4; ++g)
                    expected[(size_t)(r * stride + g)] = noise_draw::nextFloat(expectedSeeds[g]) - 0.5f;
            dsp_avx2::noiseRowsAvx2(seeds, out.data(), rows, stride);
            for (size_t i = 0; i < out.size(); ++i)
                ASSERT_EQ(std::bit_cast<uint32_t>(out[i]), std::bit_cast<uint32_t>(expected[i]))
                    << rows << " rows, entry " << i;
            for (int g = 0; g < 4; ++g)
                EXPECT_EQ(seeds[g], expectedSeeds[g]) << g;
        }
}
