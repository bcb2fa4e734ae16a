#pragma once

// The effects' sweep sines eight at a time, compiled for AVX-512. A declaration only: the translation unit
// compiled for AVX-512 includes this header, and nothing in it may be a function that unit would compile for
// AVX-512 and share with code that runs without it.
namespace lfo_sines_avx512
{
bool available();
// chorus_avx2::sines's values, lane for lane the same double-precision steps: false (and out untouched)
// when a phase lies outside [0, 2 pi).
bool sines(const float* phase, float* out, int n);
} // namespace lfo_sines_avx512
