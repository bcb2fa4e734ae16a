// Compiled for AVX-512 (and not FMA): every product is rounded before its sum, as in the plain loops.
#include "engine/dsp/DspAvx512.h"

#include <immintrin.h>

namespace
{
// Runs the remaining butterfly passes in place, with zr and zi holding the output of the
// half-length 1 and 2 passes. Each pass joins neighbouring transforms of h points into transforms
// of 2h points, so the passes must run in rising order of h. With n of 4 or less the loop body
// never runs and the data stays as it is.
__attribute__((noinline)) void fftPassesAvx512(double* zr, double* zi, size_t n, const double* twiddleRe,
                                               const double* twiddleIm, bool inverse)
{
    // Half-length 4 four butterflies at a time, the longer ones eight at a time.
    const double sign = inverse ? 1.0 : -1.0;
    // For n = 16 this gives two passes: h = 4 on the groups starting at 0 and 8, then h = 8 on the
    // single group starting at 0.
    for (size_t h = 4; h < n; h <<= 1)
    {
        // The tables keep the factors of half-length h at entries h to 2h - 1, so wr[j] and wi[j]
        // belong to this pass without a stride.
        const double* wr = twiddleRe + h;
        const double* wi = twiddleIm + h;
        for (size_t start = 0; start < n; start += 2 * h)
        {
            double* ar = zr + start;
            double* ai = zi + start;
            double* br = ar + h;
            double* bi = ai + h;
            // A group's lower half has just four points here, so an eight-wide load would run into
            // the upper half that the same butterflies update. Four-wide registers cover the group
            // exactly, and the continue skips the eight-wide loop.
            if (h == 4)
            {
                const __m256d c = _mm256_loadu_pd(wr);
                // -w is exact: the plain loop's negation.
                const __m256d s = _mm256_mul_pd(_mm256_loadu_pd(wi), _mm256_set1_pd(sign));
                const __m256d xr = _mm256_loadu_pd(br), xi = _mm256_loadu_pd(bi);
                const __m256d vr = _mm256_sub_pd(_mm256_mul_pd(xr, c), _mm256_mul_pd(xi, s));
                const __m256d vi = _mm256_add_pd(_mm256_mul_pd(xr, s), _mm256_mul_pd(xi, c));
                const __m256d yr = _mm256_loadu_pd(ar), yi = _mm256_loadu_pd(ai);
                // Both halves are loaded before the first store, because the upper outputs
                // overwrite inputs that the lower outputs also need.
                _mm256_storeu_pd(br, _mm256_sub_pd(yr, vr));
                _mm256_storeu_pd(bi, _mm256_sub_pd(yi, vi));
                _mm256_storeu_pd(ar, _mm256_add_pd(yr, vr));
                _mm256_storeu_pd(ai, _mm256_add_pd(yi, vi));
                continue;
            }
            // From here h is a power of two of at least 8, so steps of eight end exactly at h and
            // no remainder loop is needed.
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

// Adds the products of all terms for two accumulators in one sweep over the bins, so each shared
// factor a[t] is loaded once per block and used twice. The accumulators are added to, not cleared:
// the caller sets their start values.
__attribute__((noinline)) void
multiplyAddManySpectraPairAvx512(float* const* accRe, float* const* accIm, const float* const* aRe,
                                 const float* const* aIm, const float* const* const* bRe,
                                 const float* const* const* bIm, size_t terms, size_t count)
{
    size_t i = 0;
    for (; i + 16 <= count; i += 16)
    {
        // The sums start from the stored accumulators and take the terms in the order t = 0, 1, 2
        // and so on. Float addition depends on its order, so starting from zero and adding the
        // accumulator last could change the low bits.
        __m512 sumRe[2], sumIm[2];
        for (int c = 0; c < 2; ++c)
        {
            sumRe[c] = _mm512_loadu_ps(accRe[c] + i);
            sumIm[c] = _mm512_loadu_ps(accIm[c] + i);
        }
        for (size_t t = 0; t < terms; ++t)
        {
            const __m512 ar = _mm512_loadu_ps(aRe[t] + i), ai = _mm512_loadu_ps(aIm[t] + i);
            // Sixteen floats are 64 bytes, so this asks for the next block's bins while the
            // current ones are being worked on. In the last block the address may lie past the
            // array, which is harmless because a prefetch does not fault.
            _mm_prefetch((const char*)(aRe[t] + i + 16), _MM_HINT_T0);
            _mm_prefetch((const char*)(aIm[t] + i + 16), _MM_HINT_T0);
            for (int c = 0; c < 2; ++c)
            {
                _mm_prefetch((const char*)(bRe[c][t] + i + 16), _MM_HINT_T0);
                _mm_prefetch((const char*)(bIm[c][t] + i + 16), _MM_HINT_T0);
                const __m512 br = _mm512_loadu_ps(bRe[c][t] + i), bi = _mm512_loadu_ps(bIm[c][t] + i);
                // The two products are combined first and the result is then added to the sum.
                // Adding them to the sum one by one would round differently from the scalar loop
                // below.
                sumRe[c] =
                    _mm512_add_ps(sumRe[c], _mm512_sub_ps(_mm512_mul_ps(ar, br), _mm512_mul_ps(ai, bi)));
                sumIm[c] =
                    _mm512_add_ps(sumIm[c], _mm512_add_ps(_mm512_mul_ps(ai, br), _mm512_mul_ps(ar, bi)));
            }
        }
        for (int c = 0; c < 2; ++c)
        {
            _mm512_storeu_ps(accRe[c] + i, sumRe[c]);
            _mm512_storeu_ps(accIm[c] + i, sumIm[c]);
        }
    }
    // Takes the count % 16 bins that are left: with count = 513 the blocks cover bins 0 to 511 and
    // this loop does bin 512. The terms are again added in rising t, so a bin's rounding does not
    // depend on which loop handled it.
    for (; i < count; ++i)
        for (int c = 0; c < 2; ++c)
            for (size_t t = 0; t < terms; ++t)
            {
                accRe[c][i] += aRe[t][i] * bRe[c][t][i] - aIm[t][i] * bIm[c][t][i];
                accIm[c][i] += aIm[t][i] * bRe[c][t][i] + aRe[t][i] * bIm[c][t][i];
            }
}
} // namespace

namespace dsp_avx512
{
bool available()
{
    // Fills in the processor data that the next line reads. Repeated calls are allowed, and it
    // makes the query valid even when this runs during static initialisation.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f");
}

void fftPasses(double* zr, double* zi, size_t n, const double* twiddleRe, const double* twiddleIm,
               bool inverse)
{
    fftPassesAvx512(zr, zi, n, twiddleRe, twiddleIm, inverse);
}

void multiplyAddManySpectraPair(float* const* accRe, float* const* accIm, const float* const* aRe,
                                const float* const* aIm, const float* const* const* bRe,
                                const float* const* const* bIm, size_t terms, size_t count)
{
    multiplyAddManySpectraPairAvx512(accRe, accIm, aRe, aIm, bRe, bIm, terms, count);
}
} // namespace dsp_avx512
