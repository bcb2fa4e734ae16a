#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Synthesises the distortion's built-in guitar-cabinet impulse response at 44.1 kHz: a speaker pulse
// band-limited near 5 kHz, a high-pass near 80 Hz, the box's low thump, a mid scoop, two presence
// peaks and a short diffuse tail, recorded as 16-bit samples. The response is then trimmed so that its
// figures match what the engine and its tests rely on (see Target).
namespace cabinet_generator
{
struct Target
{
    static constexpr int length = 4352;
    static constexpr int peakIndex = 16;
    static constexpr int peakValue = 32364; // 0.98767 x 32768
    static constexpr int firstValue = -139; // -0.0042419 x 32768
    static constexpr int sum = 6513;        // 0.19876 x 32768
    static constexpr int firstZero = 4274;  // the last 78 samples are 0
    static constexpr int energyCount = 449; // the first 449 samples hold 99 % of the energy, 448 do not
    static constexpr double energyShare = 0.99;
};

// The response, or an empty list when it cannot be brought to every figure of Target.
std::vector<int16_t> generate();

// Every figure of Target that samples misses, one line each; empty when all hold.
std::vector<std::string> check(const std::vector<int16_t>& samples);

// The C++ initialiser list the engine compiles in.
std::string toSource(const std::vector<int16_t>& samples);
} // namespace cabinet_generator
