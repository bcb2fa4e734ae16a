#pragma once

#include <cstdint>
#include <limits>

// juce::Random::nextFloat's steps on a seed held by the caller: a run of noise values keeps the seed in a
// register instead of a call per value. Take the seed with getSeed and hand it back with setSeed.
namespace noise_draw
{
inline float nextFloat(int64_t& seed)
{
    seed = (int64_t)((((uint64_t)seed) * 0x5deece66dULL + 11) & 0xffffffffffffULL);
    const auto drawn = (uint32_t)(int)(seed >> 16);
    const float result = (float)drawn / ((float)std::numeric_limits<uint32_t>::max() + 1.0f);
    return result == 1.0f ? 1.0f - std::numeric_limits<float>::epsilon() : result;
}
} // namespace noise_draw
