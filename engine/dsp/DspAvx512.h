#pragma once

#include <cstddef>

// AVX-512 forms of the FFT's widest inner loops, the same arithmetic to the bit as the plain and AVX2 loops;
// the callers use them only where the processor has AVX-512. The convolver's products stay with AVX2: they
// wait on memory, and wider loads did not make them faster.
namespace dsp_avx512
{
bool available();
// As dsp_avx2::fftPassesAvx2: the butterfly passes of half-length 4 and more of an n-point complex FFT in
// place (n a power of two, at least 8).
void fftPasses(double* zr, double* zi, size_t n, const double* twiddleRe, const double* twiddleIm,
               bool inverse);
} // namespace dsp_avx512
