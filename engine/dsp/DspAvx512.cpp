// Compiled for AVX-512 (and not FMA): every product is rounded before its sum, as in the plain loops.
#include "engine/dsp/DspAvx512.h"

#include <immintrin.h>

namespace
{
__attribute__((noinline)) void fftPassesAvx512(double* zr, double* zi, size_t n, const double* twiddleRe,
                                               const double* twiddleIm, bool inverse)
{
    // Half-length 4 four butterflies at a time, the longer ones eight at a time.
    const double sign = inverse ? 1.0 : -1.0;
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
            if (h == 4)
            {
                const __m256d c = _mm256_loadu_pd(wr);
                // -w is exact: the plain loop's negation.
                const __m256d s = _mm256_mul_pd(_mm256_loadu_pd(wi), _mm256_set1_pd(sign));
                const __m256d xr = _mm256_loadu_pd(br), xi = _mm256_loadu_pd(bi);
                const __m256d vr = _mm256_sub_pd(_mm256_mul_pd(xr, c), _mm256_mul_pd(xi, s));
                const __m256d vi = _mm256_add_pd(_mm256_mul_pd(xr, s), _mm256_mul_pd(xi, c));
                const __m256d yr = _mm256_loadu_pd(ar), yi = _mm256_loadu_pd(ai);
                _mm256_storeu_pd(br, _mm256_sub_pd(yr, vr));
                _mm256_storeu_pd(bi, _mm256_sub_pd(yi, vi));
                _mm256_storeu_pd(ar, _mm256_add_pd(yr, vr));
                _mm256_storeu_pd(ai, _mm256_add_pd(yi, vi));
                continue;
            }
            for (size_t j = 0; j < h; j += 8)
            {
                const __m512d c = _mm512_loadu_pd(wr + j);
                const __m512d s = _mm512_mul_pd(_mm512_loadu_pd(wi + j), _mm512_set1_pd(sign));
                const __m512d xr = _mm512_loadu_pd(br + j), xi = _mm512_loadu_pd(bi + j);
                const __m512d vr = _mm512_sub_pd(_mm512_mul_pd(xr, c), _mm512_mul_pd(xi, s));
                const __m512d vi = _mm512_add_pd(_mm512_mul_pd(xr, s), _mm512_mul_pd(xi, c));
                const __m512d yr = _mm512_loadu_pd(ar + j), yi = _mm512_loadu_pd(ai + j);
                _mm512_storeu_pd(br + j, _mm512_sub_pd(yr, vr));
                _mm512_storeu_pd(bi + j, _mm512_sub_pd(yi, vi));
                _mm512_storeu_pd(ar + j, _mm512_add_pd(yr, vr));
                _mm512_storeu_pd(ai + j, _mm512_add_pd(yi, vi));
            }
        }
    }
}
} // namespace

namespace dsp_avx512
{
bool available()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f");
}

void fftPasses(double* zr, double* zi, size_t n, const double* twiddleRe, const double* twiddleIm,
               bool inverse)
{
    fftPassesAvx512(zr, zi, n, twiddleRe, twiddleIm, inverse);
}
} // namespace dsp_avx512
