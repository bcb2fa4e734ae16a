// Compiled for AVX-512 (and not FMA): every product is rounded before its sum, as in the plain loops.
#include "engine/dsp/DspAvx512.h"

#include <immintrin.h>

namespace
{
// One group of `vectors` x 16 bins (the last vector masked to `lastMask`) over every term.
template <int vectors>
__attribute__((always_inline)) inline void
multiplyAddGroup(float* accRe, float* accIm, const float* const* aRe, const float* const* aIm,
                 const float* const* bRe, const float* const* bIm, size_t terms, size_t i, __mmask16 lastMask)
{
    __m512 sumRe[vectors], sumIm[vectors];
    const auto mask = [lastMask](int u) { return u == vectors - 1 ? lastMask : (__mmask16)0xFFFF; };
    for (int u = 0; u < vectors; ++u)
    {
        sumRe[u] = _mm512_maskz_loadu_ps(mask(u), accRe + i + 16 * u);
        sumIm[u] = _mm512_maskz_loadu_ps(mask(u), accIm + i + 16 * u);
    }
    for (size_t t = 0; t < terms; ++t)
    {
        const float* const pr = aRe[t] + i;
        const float* const pi = aIm[t] + i;
        const float* const qr = bRe[t] + i;
        const float* const qi = bIm[t] + i;
        for (int u = 0; u < vectors; ++u)
        {
            const __mmask16 m = mask(u);
            const __m512 ar = _mm512_maskz_loadu_ps(m, pr + 16 * u),
                         ai = _mm512_maskz_loadu_ps(m, pi + 16 * u);
            const __m512 br = _mm512_maskz_loadu_ps(m, qr + 16 * u),
                         bi = _mm512_maskz_loadu_ps(m, qi + 16 * u);
            sumRe[u] = _mm512_add_ps(sumRe[u], _mm512_sub_ps(_mm512_mul_ps(ar, br), _mm512_mul_ps(ai, bi)));
            sumIm[u] = _mm512_add_ps(sumIm[u], _mm512_add_ps(_mm512_mul_ps(ai, br), _mm512_mul_ps(ar, bi)));
        }
    }
    for (int u = 0; u < vectors; ++u)
    {
        _mm512_mask_storeu_ps(accRe + i + 16 * u, mask(u), sumRe[u]);
        _mm512_mask_storeu_ps(accIm + i + 16 * u, mask(u), sumIm[u]);
    }
}

__attribute__((noinline)) void multiplyAddManyAvx512(float* accRe, float* accIm, const float* const* aRe,
                                                     const float* const* aIm, const float* const* bRe,
                                                     const float* const* bIm, size_t terms, size_t count)
{
    size_t i = 0;
    // Four vectors of bins at a time, so each term's four pointers are loaded once for 64 bins.
    for (; i + 64 <= count; i += 64)
        multiplyAddGroup<4>(accRe, accIm, aRe, aIm, bRe, bIm, terms, i, 0xFFFF);
    for (; i + 16 <= count; i += 16)
        multiplyAddGroup<1>(accRe, accIm, aRe, aIm, bRe, bIm, terms, i, 0xFFFF);
    // The last bins (a half spectrum's odd one, say) in one masked vector: the lanes past the end are
    // neither read nor written.
    if (i < count)
        multiplyAddGroup<1>(accRe, accIm, aRe, aIm, bRe, bIm, terms, i, (__mmask16)((1u << (count - i)) - 1));
}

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

void multiplyAddManySpectra(float* accRe, float* accIm, const float* const* aRe, const float* const* aIm,
                            const float* const* bRe, const float* const* bIm, size_t terms, size_t count)
{
    multiplyAddManyAvx512(accRe, accIm, aRe, aIm, bRe, bIm, terms, count);
}

void fftPasses(double* zr, double* zi, size_t n, const double* twiddleRe, const double* twiddleIm,
               bool inverse)
{
    fftPassesAvx512(zr, zi, n, twiddleRe, twiddleIm, inverse);
}
} // namespace dsp_avx512
