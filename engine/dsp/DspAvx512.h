#pragma once

#include <cstddef>

// AVX-512 forms of the convolver's and the FFT's widest inner loops, the same arithmetic to the bit as the
// plain and AVX2 loops; the callers use them only where the processor has AVX-512.
namespace dsp_avx512
{
bool available();
// As dsp_avx2::multiplyAddManySpectraAvx2: acc += a[t] x b[t] over the terms in turn, each bin's sum held
// in a register across the terms.
void multiplyAddManySpectra(float* accRe, float* accIm, const float* const* aRe, const float* const* aIm,
                            const float* const* bRe, const float* const* bIm, size_t terms, size_t count);
// As dsp_avx2::fftPassesAvx2: the butterfly passes of half-length 4 and more of an n-point complex FFT in
// place (n a power of two, at least 8).
void fftPasses(double* zr, double* zi, size_t n, const double* twiddleRe, const double* twiddleIm,
               bool inverse);
} // namespace dsp_avx512
