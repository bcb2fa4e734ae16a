#pragma once

#include <cstddef>

// AVX2 forms of the convolver's, the FFT's and the tables' crossfade inner loops, the same arithmetic to the
// bit; the callers use
// them only where the processor has AVX2.
namespace dsp_avx2
{
bool available();
// acc += a x b, bin by bin (complex product), as fftconvolver::multiplyAddSpectra.
void multiplyAddSpectraAvx2(float* accRe, float* accIm, const float* aRe, const float* aIm, const float* bRe,
                            const float* bIm, size_t count);
// dest += source, entry by entry (a table's crossfade step).
void addAvx2(float* dest, const float* source, size_t count);
// The butterfly passes of half-length 4 and more of an n-point complex FFT in place.
void fftPassesAvx2(double* zr, double* zi, size_t n, const double* twiddleRe, const double* twiddleIm,
                   bool inverse);
} // namespace dsp_avx2
