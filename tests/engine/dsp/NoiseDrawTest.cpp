#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <bit>
#include <cstdint>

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
