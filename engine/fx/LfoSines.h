#pragma once

// Sines of the effects' sweep phases, several at a time.
namespace lfo_sines
{
// out[k] = std::sin(phase[k]) for k < n, to the bit: four at a time where the processor has AVX2 and the C
// library's sine is the one the vector form reproduces, else one by one.
void compute(const float* phase, float* out, int n);
// Whether compute and the chorus run four or eight samples at a time.
bool vectorised();
} // namespace lfo_sines
