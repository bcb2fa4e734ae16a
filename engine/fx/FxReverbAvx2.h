#pragma once

// The reverb's sixteen combs over a run, compiled for AVX2. Plain data and a declaration only: the
// translation unit compiled for AVX2 includes this header, and nothing in it may be a function that unit
// would compile for AVX2 and share with code that runs without it.
namespace reverb_avx2
{
// Each channel's eight comb lines (pointers at the run's first position) and damping low-pass values; per
// sample of the run the input, 1 - damping, damping and feedback; n a multiple of 8.
struct Combs
{
    float* line[2][8];
    alignas(32) float last[2][8];
    const float* input;
    const float* keep;
    const float* damp;
    const float* feedback;
    float* sum[2];
    int n;
};

// Each comb's steps as FxReverb::processStereoSample takes them, eight lines side by side; sum[ch][t]
// gets the channel's eight line values added in line order. last is left as the combs leave it.
void run(Combs& combs);
} // namespace reverb_avx2
