// The convolver's and the FFT's inner loops on AVX2, compiled for AVX2 alone (no FMA: every product is
// rounded before its sum, as in the plain loops, so the results are the same to the bit). Called only on a
// processor that has AVX2.

#include "engine/dsp/DspAvx2.h"

#include <immintrin.h>

namespace dsp_avx2
{
void multiplyAddSpectraAvx2(float* accRe, float* accIm, const float* aRe, const float* aIm, const float* bRe,
                            const float* bIm, size_t count)
{
    size_t i = 0;
    for (; i + 8 <= count; i += 8)
    {
        const __m256 ar = _mm256_loadu_ps(aRe + i), ai = _mm256_loadu_ps(aIm + i);
        const __m256 br = _mm256_loadu_ps(bRe + i), bi = _mm256_loadu_ps(bIm + i);
        const __m256 re = _mm256_sub_ps(_mm256_mul_ps(ar, br), _mm256_mul_ps(ai, bi));
        const __m256 im = _mm256_add_ps(_mm256_mul_ps(ai, br), _mm256_mul_ps(ar, bi));
        _mm256_storeu_ps(accRe + i, _mm256_add_ps(_mm256_loadu_ps(accRe + i), re));
        _mm256_storeu_ps(accIm + i, _mm256_add_ps(_mm256_loadu_ps(accIm + i), im));
    }
    for (; i < count; ++i)
    {
        accRe[i] += aRe[i] * bRe[i] - aIm[i] * bIm[i];
        accIm[i] += aIm[i] * bRe[i] + aRe[i] * bIm[i];
    }
}

void addAvx2(float* dest, const float* source, size_t count)
{
    size_t i = 0;
    for (; i + 16 <= count; i += 16)
    {
        const __m256 a = _mm256_add_ps(_mm256_loadu_ps(dest + i), _mm256_loadu_ps(source + i));
        const __m256 b = _mm256_add_ps(_mm256_loadu_ps(dest + i + 8), _mm256_loadu_ps(source + i + 8));
        _mm256_storeu_ps(dest + i, a);
        _mm256_storeu_ps(dest + i + 8, b);
    }
    for (; i < count; ++i)
        dest[i] += source[i];
}

void fftPassesAvx2(double* zr, double* zi, size_t n, const double* twiddleRe, const double* twiddleIm,
                   bool inverse)
{
    // Passes of half-length 4 and more, four butterflies at a time; the shorter ones stay with the caller.
    const __m256d sign = _mm256_set1_pd(inverse ? 1.0 : -1.0);
    for (size_t h = 4; h < n; h <<= 1)
    {
        const double* wr = twiddleRe + h;
        const double* wi = twiddleIm + h;
        for (size_t start = 0; start < n; start += 2 * h)
        {
            double* ar = zr + start;
            double* ai = zi + start;
            double* br = ar + h;
            double* bi = ai + h;
            for (size_t j = 0; j < h; j += 4)
            {
                const __m256d c = _mm256_loadu_pd(wr + j);
                // -w is exact: the plain loop's negation.
                const __m256d s = _mm256_mul_pd(_mm256_loadu_pd(wi + j), sign);
                const __m256d xr = _mm256_loadu_pd(br + j), xi = _mm256_loadu_pd(bi + j);
                const __m256d vr = _mm256_sub_pd(_mm256_mul_pd(xr, c), _mm256_mul_pd(xi, s));
                const __m256d vi = _mm256_add_pd(_mm256_mul_pd(xr, s), _mm256_mul_pd(xi, c));
                const __m256d yr = _mm256_loadu_pd(ar + j), yi = _mm256_loadu_pd(ai + j);
                _mm256_storeu_pd(br + j, _mm256_sub_pd(yr, vr));
                _mm256_storeu_pd(bi + j, _mm256_sub_pd(yi, vi));
                _mm256_storeu_pd(ar + j, _mm256_add_pd(yr, vr));
                _mm256_storeu_pd(ai + j, _mm256_add_pd(yi, vi));
            }
        }
    }
}
} // namespace dsp_avx2
