#pragma once

#include <cstddef>

// AVX-512 forms of the FFT's widest inner loops and of the paired convolvers' products, the same arithmetic
// to the bit as the plain and AVX2 loops; the callers use them only where the processor has AVX-512. The
// products wait on memory more than on arithmetic: the pair reads the shared response once and asks for
// each array's next bins ahead of time.
namespace dsp_avx512
{
bool available();
// As dsp_avx2::fftPassesAvx2: the butterfly passes of half-length 4 and more of an n-point complex FFT in
// place (n a power of two, at least 8).
void fftPasses(double* zr, double* zi, size_t n, const double* twiddleRe, const double* twiddleIm,
               bool inverse);
// As dsp_avx2::multiplyAddManySpectraPairAvx2.
void multiplyAddManySpectraPair(float* const* accRe, float* const* accIm, const float* const* aRe,
                                const float* const* aIm, const float* const* const* bRe,
                                const float* const* const* bIm, size_t terms, size_t count);
} // namespace dsp_avx512
