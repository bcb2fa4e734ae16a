#pragma once

// Chains of two or three biquads over both channels, compiled for AVX2. Plain data and a declaration only:
// the translation unit compiled for AVX2 includes this header, and nothing in it may be a function that unit
// would compile for AVX2 and share with code that runs without it.
namespace biquad_avx2
{
// Lane 2s holds the left chain's section s, lane 2s + 1 the right's: coefficients and state as FxBiquad
// keeps them. count is 2 or 3.
struct Chains
{
    alignas(32) float b0[8], b1[8], b2[8], a1[8], a2[8];
    alignas(32) float x1[8], x2[8], y1[8], y2[8];
    int count = 0;
};

// Runs both channels' chains over n samples in place, each section's arithmetic as FxBiquad's, and leaves
// the sections' state in chains.
void run(Chains& chains, float* l, float* r, int n);
} // namespace biquad_avx2
