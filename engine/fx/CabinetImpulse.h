#pragma once

#include <cstdint>

// The distortion's built-in guitar-cabinet impulse response: 16-bit samples at 44.1 kHz, used as they
// are at every host rate. Made by the generator in resources/cabinet.
namespace cabinet_impulse
{
constexpr int length = 4352;
extern const int16_t samples[length];
} // namespace cabinet_impulse
