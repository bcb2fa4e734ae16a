#pragma once

#include <cstdint>

// The chorus's and the phaser's sweeps, eight or four samples at a time, compiled for AVX2. Plain
// data and declarations only: the translation unit compiled for AVX2 includes this header, and nothing in
// it may be a function that unit would compile for AVX2 and share with code that runs without it.
namespace chorus_avx2
{
// A stretch of the chorus whose sweep values are already known: sample k reads both lines at the delays
// that sine[k] and depth[k] give and writes position + k, which stays inside each line.
struct Run
{
    const float* sineLeft = nullptr;
    const float* sineRight = nullptr;
    const float* depth = nullptr;
    const float* mix = nullptr;
    float* left = nullptr;
    float* right = nullptr;
    int n = 0;
    float* lineLeft = nullptr;
    float* lineRight = nullptr;
    int32_t positionLeft = 0, positionRight = 0, sizeLeft = 0, sizeRight = 0;
    float baseLeft = 0.0f, baseRight = 0.0f; // the base delays in samples (base x 200, base x 220)
    float feedback = 0.0f;
    float lastDelayLeft = 0.0f, lastDelayRight = 0.0f; // out: the last sample's delays
};

// The longest stretch run takes.
constexpr int maxRun = 64;

// out[k] = sinf(phase[k]) for k < n, evaluated as the C library does it, exact to the bit for phases in
// [0, 2 pi) (checked over every float there); false, and out unset, when a phase lies elsewhere.
bool sines(const float* phase, float* out, int n);
// The stretch, as the chorus renders it sample by sample; false, with nothing touched, when a delay could
// reach a position written in the stretch (or is not finite).
bool run(Run& run);
} // namespace chorus_avx2
