// The convolver's and the FFT's inner loops on AVX2, compiled for AVX2 alone (no FMA: every product is
// rounded before its sum, as in the plain loops, so the results are the same to the bit). Called only on a
// processor that has AVX2.

#include "engine/dsp/DspAvx2.h"

#include "engine/dsp/Avx2Transpose.h"

#include <immintrin.h>

namespace dsp_avx2
{
// Runs the vector loops of a partitioned convolver, of its FFT and of two row generators. A
// forward transform goes through fftFirstPassesAvx2, fftPassesAvx2 and then fftSplitAvx2, which
// turns the n complex points into bins of a real signal's spectrum; the way back is ifftSplitAvx2,
// ifftFirstPassesAvx2, fftPassesAvx2 with inverse set, and ifftOutputAvx2. Between the two, the
// multiply-add functions sum products of spectra kept as separate real and imaginary arrays.
// Nothing is held between calls: spectra, twiddles, smoother states and seeds all live in the
// caller's arrays, which need no special alignment.
void multiplyAddSpectraAvx2(float* accRe, float* accIm, const float* aRe, const float* aIm, const float* bRe,
                            const float* bIm, size_t count)
{
    size_t i = 0;
    // A half spectrum of N/2 + 1 bins does not divide by eight: with 513 bins, 64 rounds take bins
    // 0 to 511 and the plain loop takes bin 512.
    for (; i + 8 <= count; i += 8)
    {
        const __m256 ar = _mm256_loadu_ps(aRe + i), ai = _mm256_loadu_ps(aIm + i);
        const __m256 br = _mm256_loadu_ps(bRe + i), bi = _mm256_loadu_ps(bIm + i);
        const __m256 re = _mm256_sub_ps(_mm256_mul_ps(ar, br), _mm256_mul_ps(ai, bi));
        const __m256 im = _mm256_add_ps(_mm256_mul_ps(ai, br), _mm256_mul_ps(ar, bi));
        // The complex product is completed before it meets the accumulator, as in the plain loop
        // below. Adding its two parts one after the other would round differently.
        _mm256_storeu_ps(accRe + i, _mm256_add_ps(_mm256_loadu_ps(accRe + i), re));
        _mm256_storeu_ps(accIm + i, _mm256_add_ps(_mm256_loadu_ps(accIm + i), im));
    }
    for (; i < count; ++i)
    {
        accRe[i] += aRe[i] * bRe[i] - aIm[i] * bIm[i];
        accIm[i] += aIm[i] * bRe[i] + aRe[i] * bIm[i];
    }
}

// Adds source into dest in place. Each element depends on its own index alone, so the step of
// sixteen does not change the result: 35 elements make two rounds, and the last three go one by
// one.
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

// Adds terms products to one accumulator in a single walk over the bins, with the same result as
// one multiplyAddSpectraAvx2 call per term in order of t. That order matters because float sums
// depend on it. The accumulator is written only after all terms of a group of bins are summed, so
// it must not overlap the factors. With no terms it keeps its values.
void multiplyAddManySpectraAvx2(float* accRe, float* accIm, const float* const* aRe, const float* const* aIm,
                                const float* const* bRe, const float* const* bIm, size_t terms, size_t count)
{
    size_t i = 0;
    // Four vectors of bins at a time, so each term's four pointers are loaded once for 32 bins.
    for (; i + 32 <= count; i += 32)
    {
        // The running sums start from the accumulator's present values and go back once after the
        // last term, so its memory is read and written once per 32 bins instead of once per term.
        __m256 sumRe[4], sumIm[4];
        for (int u = 0; u < 4; ++u)
        {
            sumRe[u] = _mm256_loadu_ps(accRe + i + 8 * u);
            sumIm[u] = _mm256_loadu_ps(accIm + i + 8 * u);
        }
        for (size_t t = 0; t < terms; ++t)
        {
            const float* const pr = aRe[t] + i;
            const float* const pi = aIm[t] + i;
            const float* const qr = bRe[t] + i;
            const float* const qi = bIm[t] + i;
            for (int u = 0; u < 4; ++u)
            {
                const __m256 ar = _mm256_loadu_ps(pr + 8 * u), ai = _mm256_loadu_ps(pi + 8 * u);
                const __m256 br = _mm256_loadu_ps(qr + 8 * u), bi = _mm256_loadu_ps(qi + 8 * u);
                sumRe[u] =
                    _mm256_add_ps(sumRe[u], _mm256_sub_ps(_mm256_mul_ps(ar, br), _mm256_mul_ps(ai, bi)));
                sumIm[u] =
                    _mm256_add_ps(sumIm[u], _mm256_add_ps(_mm256_mul_ps(ai, br), _mm256_mul_ps(ar, bi)));
            }
        }
        for (int u = 0; u < 4; ++u)
        {
            _mm256_storeu_ps(accRe + i + 8 * u, sumRe[u]);
            _mm256_storeu_ps(accIm + i + 8 * u, sumIm[u]);
        }
    }
    // What is left below 32 bins goes by eights, then singly: 57 bins make one round of 32, three
    // of eight and one single bin.
    for (; i + 8 <= count; i += 8)
    {
        __m256 sumRe = _mm256_loadu_ps(accRe + i), sumIm = _mm256_loadu_ps(accIm + i);
        for (size_t t = 0; t < terms; ++t)
        {
            const __m256 ar = _mm256_loadu_ps(aRe[t] + i), ai = _mm256_loadu_ps(aIm[t] + i);
            const __m256 br = _mm256_loadu_ps(bRe[t] + i), bi = _mm256_loadu_ps(bIm[t] + i);
            sumRe = _mm256_add_ps(sumRe, _mm256_sub_ps(_mm256_mul_ps(ar, br), _mm256_mul_ps(ai, bi)));
            sumIm = _mm256_add_ps(sumIm, _mm256_add_ps(_mm256_mul_ps(ai, br), _mm256_mul_ps(ar, bi)));
        }
        _mm256_storeu_ps(accRe + i, sumRe);
        _mm256_storeu_ps(accIm + i, sumIm);
    }
    // Bins are the outer loop here too, so each bin takes its terms in the same order of t as in
    // the vector loops.
    for (; i < count; ++i)
        for (size_t t = 0; t < terms; ++t)
        {
            accRe[i] += aRe[t][i] * bRe[t][i] - aIm[t][i] * bIm[t][i];
            accIm[i] += aIm[t][i] * bRe[t][i] + aRe[t][i] * bIm[t][i];
        }
}

// Does the work of two multiplyAddManySpectraAvx2 calls whose a factors are the same. Index c
// picks the accumulator and its own b factors, while aRe and aIm serve both. Each accumulator
// still takes its terms in order of t, so sharing the reads leaves the bits of both results
// unchanged.
void multiplyAddManySpectraPairAvx2(float* const* accRe, float* const* accIm, const float* const* aRe,
                                    const float* const* aIm, const float* const* const* bRe,
                                    const float* const* const* bIm, size_t terms, size_t count)
{
    size_t i = 0;
    // Two vectors of bins of both accumulators at a time: each term's shared pair is loaded once for both.
    for (; i + 16 <= count; i += 16)
    {
        __m256 sumRe[2][2], sumIm[2][2];
        for (int c = 0; c < 2; ++c)
            for (int u = 0; u < 2; ++u)
            {
                sumRe[c][u] = _mm256_loadu_ps(accRe[c] + i + 8 * u);
                sumIm[c][u] = _mm256_loadu_ps(accIm[c] + i + 8 * u);
            }
        for (size_t t = 0; t < terms; ++t)
        {
            const float* const pr = aRe[t] + i;
            const float* const pi = aIm[t] + i;
            for (int u = 0; u < 2; ++u)
            {
                const __m256 ar = _mm256_loadu_ps(pr + 8 * u), ai = _mm256_loadu_ps(pi + 8 * u);
                // The accumulators are the innermost loop so that ar and ai, once loaded, are used
                // for both before the next vector of bins is read.
                for (int c = 0; c < 2; ++c)
                {
                    const __m256 br = _mm256_loadu_ps(bRe[c][t] + i + 8 * u);
                    const __m256 bi = _mm256_loadu_ps(bIm[c][t] + i + 8 * u);
                    sumRe[c][u] = _mm256_add_ps(sumRe[c][u],
                                                _mm256_sub_ps(_mm256_mul_ps(ar, br), _mm256_mul_ps(ai, bi)));
                    sumIm[c][u] = _mm256_add_ps(sumIm[c][u],
                                                _mm256_add_ps(_mm256_mul_ps(ai, br), _mm256_mul_ps(ar, bi)));
                }
            }
        }
        for (int c = 0; c < 2; ++c)
            for (int u = 0; u < 2; ++u)
            {
                _mm256_storeu_ps(accRe[c] + i + 8 * u, sumRe[c][u]);
                _mm256_storeu_ps(accIm[c] + i + 8 * u, sumIm[c][u]);
            }
    }
    // Up to fifteen bins can remain, since no step of eight comes between. For 513 bins it is one.
    for (; i < count; ++i)
        for (int c = 0; c < 2; ++c)
            for (size_t t = 0; t < terms; ++t)
            {
                accRe[c][i] += aRe[t][i] * bRe[c][t][i] - aIm[t][i] * bIm[c][t][i];
                accIm[c][i] += aIm[t][i] * bRe[c][t][i] + aRe[t][i] * bIm[c][t][i];
            }
}

namespace
{
// Four doubles in reverse order.
inline __m256d reversed(__m256d v)
{
    // The permutation has to cross the 128-bit halves: a, b, c, d becomes d, c, b, a, which a
    // shuffle within each half cannot give.
    return _mm256_permute4x64_pd(v, _MM_SHUFFLE(0, 1, 2, 3));
}

// The same for four floats, used on mirror bins, which are floats in memory.
inline __m128 reversed(__m128 v)
{
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 1, 2, 3));
}

// Rows in, columns out: v[k] lane g becomes v[g] lane k.
inline void transpose(__m256d v[4])
{
    // Unpacking works within 128-bit halves, so t0 holds v[0] lane 0, v[1] lane 0, v[0] lane 2,
    // v[1] lane 2. Joining the low halves of t0 and t2 then gives column 0, and joining their high
    // halves gives column 2. All four temporaries are taken before v is overwritten.
    const __m256d t0 = _mm256_unpacklo_pd(v[0], v[1]), t1 = _mm256_unpackhi_pd(v[0], v[1]);
    const __m256d t2 = _mm256_unpacklo_pd(v[2], v[3]), t3 = _mm256_unpackhi_pd(v[2], v[3]);
    v[0] = _mm256_permute2f128_pd(t0, t2, 0x20);
    v[1] = _mm256_permute2f128_pd(t1, t3, 0x20);
    v[2] = _mm256_permute2f128_pd(t0, t2, 0x31);
    v[3] = _mm256_permute2f128_pd(t1, t3, 0x31);
}

// Sixteen points at a time, as four groups of four side by side: load(base, k, re, im) gives the k-th
// point of each group (lane g: position base + 4g + k). Each lane then takes the plain passes of
// half-length 1 and 2 with their operations in their order.
template <bool inverse, typename Load>
inline void firstPasses(double* zr, double* zi, size_t n, const double* wr, const double* wi, Load load)
{
    // The twiddles of half-length h start at index h of the table, so half-length 2 uses entries 2
    // and 3. The table's sines have the inverse transform's sign, hence the negation for the
    // forward one. Half-length 1 needs no multiplication.
    const __m256d c0 = _mm256_set1_pd(wr[2]), c1 = _mm256_set1_pd(wr[3]);
    const __m256d s0 = _mm256_set1_pd(inverse ? wi[2] : -wi[2]);
    const __m256d s1 = _mm256_set1_pd(inverse ? wi[3] : -wi[3]);
    // n must be a multiple of 16, because each round writes sixteen points whatever remains.
    for (size_t base = 0; base < n; base += 16)
    {
        __m256d x[4], y[4];
        for (int k = 0; k < 4; ++k)
            load(base, k, x[k], y[k]);
        // Half-length 1: within each group, sums and differences of points 0 and 1 and of points 2
        // and 3.
        const __m256d p0r = _mm256_add_pd(x[0], x[1]), p0i = _mm256_add_pd(y[0], y[1]);
        const __m256d p1r = _mm256_sub_pd(x[0], x[1]), p1i = _mm256_sub_pd(y[0], y[1]);
        const __m256d p2r = _mm256_add_pd(x[2], x[3]), p2i = _mm256_add_pd(y[2], y[3]);
        const __m256d p3r = _mm256_sub_pd(x[2], x[3]), p3i = _mm256_sub_pd(y[2], y[3]);
        // Half-length 2: the second pair is turned by its twiddles, then added to the first pair
        // for points 0 and 1 and subtracted from it for points 2 and 3.
        const __m256d v0r = _mm256_sub_pd(_mm256_mul_pd(p2r, c0), _mm256_mul_pd(p2i, s0));
        const __m256d v0i = _mm256_add_pd(_mm256_mul_pd(p2r, s0), _mm256_mul_pd(p2i, c0));
        const __m256d v1r = _mm256_sub_pd(_mm256_mul_pd(p3r, c1), _mm256_mul_pd(p3i, s1));
        const __m256d v1i = _mm256_add_pd(_mm256_mul_pd(p3r, s1), _mm256_mul_pd(p3i, c1));
        __m256d outRe[4] = {_mm256_add_pd(p0r, v0r), _mm256_add_pd(p1r, v1r), _mm256_sub_pd(p0r, v0r),
                            _mm256_sub_pd(p1r, v1r)};
        __m256d outIm[4] = {_mm256_add_pd(p0i, v0i), _mm256_add_pd(p1i, v1i), _mm256_sub_pd(p0i, v0i),
                            _mm256_sub_pd(p1i, v1i)};
        // Lane g of outRe[k] is point k of group g, but memory wants the groups one after another.
        // Once transposed, vector g holds the four neighbours at base + 4g.
        transpose(outRe);
        transpose(outIm);
        for (int g = 0; g < 4; ++g)
        {
            _mm256_storeu_pd(zr + base + 4 * g, outRe[g]);
            _mm256_storeu_pd(zi + base + 4 * g, outIm[g]);
        }
    }
}
} // namespace

// Reads n complex points as 2n floats in bit-reversed order and leaves zr and zi as fftPassesAvx2
// expects them, with the passes of half-length 1 and 2 done. n must be a multiple of 16.
void fftFirstPassesAvx2(double* zr, double* zi, size_t n, const float* data, const size_t* rev,
                        const double* twiddleRe, const double* twiddleIm)
{
    // zr[rev[i]] = data[2i] is zr[j] = data[2 rev[j]]: bit reversal undoes itself. A point's real and
    // imaginary parts sit side by side in data, so each is one 8-byte load.
    const auto load = [data, rev](size_t base, int k, __m256d& re, __m256d& im)
    {
        // Lane g needs position base + 4g + k, so the four lanes read entries 0, 4, 8 and 12 from
        // here.
        const size_t* const r = rev + base + k;
        __m128 low = _mm_castpd_ps(_mm_load_sd((const double*)(data + 2 * r[0])));
        low = _mm_loadh_pi(low, (const __m64*)(data + 2 * r[4]));
        __m128 high = _mm_castpd_ps(_mm_load_sd((const double*)(data + 2 * r[8])));
        high = _mm_loadh_pi(high, (const __m64*)(data + 2 * r[12]));
        // low holds re, im, re, im of lanes 0 and 1, and high the same of lanes 2 and 3. The even
        // places gather the real parts and the odd places the imaginary ones; widening to double
        // is exact.
        re = _mm256_cvtps_pd(_mm_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0)));
        im = _mm256_cvtps_pd(_mm_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1)));
    };
    firstPasses<false>(zr, zi, n, twiddleRe, twiddleIm, load);
}

// The inverse counterpart, reading separate double arrays. zr and zi must not be the spread
// arrays: points are written in order but read in bit-reversed order, so some would be overwritten
// before they were read.
void ifftFirstPassesAvx2(double* zr, double* zi, size_t n, const double* spreadRe, const double* spreadIm,
                         const size_t* rev, const double* twiddleRe, const double* twiddleIm)
{
    const auto load = [spreadRe, spreadIm, rev](size_t base, int k, __m256d& re, __m256d& im)
    {
        const size_t* const r = rev + base + k;
        re = _mm256_setr_pd(spreadRe[r[0]], spreadRe[r[4]], spreadRe[r[8]], spreadRe[r[12]]);
        im = _mm256_setr_pd(spreadIm[r[0]], spreadIm[r[4]], spreadIm[r[8]], spreadIm[r[12]]);
    };
    firstPasses<true>(zr, zi, n, twiddleRe, twiddleIm, load);
}

void fftSplitAvx2(const double* zr, const double* zi, size_t n, const double* splitCos,
                  const double* splitSin, float* re, float* im)
{
    // Bins k to k + 3 and their mirrors n - k to n - k - 3 (read and written reversed). Only the last
    // group's k + 3 = n/2 is its own mirror; its mirror store comes second, as in the plain loop.
    const __m256d half = _mm256_set1_pd(0.5), minusHalf = _mm256_set1_pd(-0.5);
    // Bins 0 and n are not written here and are left to the caller. With n = 16 the rounds start
    // at k = 1 and 5: the first covers bins 1 to 4 and 12 to 15, the second bins 5 to 8 and 8 to
    // 11. n/2 must be a multiple of 4 for the middle bins to be reached.
    for (size_t k = 1; k + 3 <= n / 2; k += 4)
    {
        const __m256d ar = _mm256_loadu_pd(zr + k), ai = _mm256_loadu_pd(zi + k);
        // For n = 16 and k = 1 this loads points 12 to 15 and turns them into 15, 14, 13, 12, so
        // that lane 0 pairs point k with point n - k.
        const __m256d mr = reversed(_mm256_loadu_pd(zr + n - k - 3));
        const __m256d mi = reversed(_mm256_loadu_pd(zi + n - k - 3));
        // With Z the transform of the packed points, er and ei are half of Z[k] plus the conjugate
        // of Z[n - k], the spectrum of the even samples. orr and oi are their difference times
        // -i/2, the spectrum of the odd samples.
        const __m256d er = _mm256_mul_pd(half, _mm256_add_pd(ar, mr));
        const __m256d ei = _mm256_mul_pd(half, _mm256_sub_pd(ai, mi));
        const __m256d orr = _mm256_mul_pd(half, _mm256_add_pd(ai, mi));
        const __m256d oi = _mm256_mul_pd(minusHalf, _mm256_sub_pd(ar, mr));
        const __m256d c = _mm256_loadu_pd(splitCos + k), s = _mm256_loadu_pd(splitSin + k);
        // The odd part times cos - i sin. Added to the even part it gives bin k; the conjugate of
        // even minus odd gives bin n - k, which is why the mirror's imaginary part is ti - ei.
        const __m256d tr = _mm256_add_pd(_mm256_mul_pd(c, orr), _mm256_mul_pd(s, oi));
        const __m256d ti = _mm256_sub_pd(_mm256_mul_pd(c, oi), _mm256_mul_pd(s, orr));
        _mm_storeu_ps(re + k, _mm256_cvtpd_ps(_mm256_add_pd(er, tr)));
        _mm_storeu_ps(im + k, _mm256_cvtpd_ps(_mm256_add_pd(ei, ti)));
        _mm_storeu_ps(re + n - k - 3, reversed(_mm256_cvtpd_ps(_mm256_sub_pd(er, tr))));
        _mm_storeu_ps(im + n - k - 3, reversed(_mm256_cvtpd_ps(_mm256_sub_pd(ti, ei))));
    }
}

// Undoes fftSplitAvx2, rebuilding the packed points from the bins. It covers the same range of k,
// so spread point 0 is not written here and must be set before ifftFirstPassesAvx2 reads it.
void ifftSplitAvx2(const float* re, const float* im, size_t n, const double* splitCos, const double* splitSin,
                   double* spreadRe, double* spreadIm)
{
    const __m256d half = _mm256_set1_pd(0.5);
    for (size_t k = 1; k + 3 <= n / 2; k += 4)
    {
        const __m256d xr = _mm256_cvtps_pd(_mm_loadu_ps(re + k)), xi = _mm256_cvtps_pd(_mm_loadu_ps(im + k));
        const __m256d mr = _mm256_cvtps_pd(reversed(_mm_loadu_ps(re + n - k - 3)));
        const __m256d mi = _mm256_cvtps_pd(reversed(_mm_loadu_ps(im + n - k - 3)));
        const __m256d er = _mm256_mul_pd(half, _mm256_add_pd(xr, mr));
        const __m256d ei = _mm256_mul_pd(half, _mm256_sub_pd(xi, mi));
        // Half the difference of bin k and its mirror's conjugate is the odd part still turned by
        // the forward twiddle. Multiplying by cos + i sin turns it back.
        const __m256d dr = _mm256_mul_pd(half, _mm256_sub_pd(xr, mr));
        const __m256d di = _mm256_mul_pd(half, _mm256_add_pd(xi, mi));
        const __m256d c = _mm256_loadu_pd(splitCos + k), s = _mm256_loadu_pd(splitSin + k);
        const __m256d orr = _mm256_sub_pd(_mm256_mul_pd(dr, c), _mm256_mul_pd(di, s));
        const __m256d oi = _mm256_add_pd(_mm256_mul_pd(dr, s), _mm256_mul_pd(di, c));
        // Point k is even + i odd. Point n - k is built from the conjugates of both parts, which
        // gives er + oi and orr - ei. At k = n/2 both stores hit the same point and the mirror's
        // stands.
        _mm256_storeu_pd(spreadRe + k, _mm256_sub_pd(er, oi));
        _mm256_storeu_pd(spreadIm + k, _mm256_add_pd(ei, orr));
        _mm256_storeu_pd(spreadRe + n - k - 3, reversed(_mm256_add_pd(er, oi)));
        _mm256_storeu_pd(spreadIm + n - k - 3, reversed(_mm256_sub_pd(orr, ei)));
    }
}

// Scales in double, rounds to float and interleaves the parts, so n points become 2n samples.
// There is no loop for a remainder: n must be a multiple of 4, or the last points stay unwritten.
void ifftOutputAvx2(const double* zr, const double* zi, size_t n, double scale, float* data)
{
    const __m256d factor = _mm256_set1_pd(scale);
    for (size_t i = 0; i + 4 <= n; i += 4)
    {
        const __m128 re = _mm256_cvtpd_ps(_mm256_mul_pd(_mm256_loadu_pd(zr + i), factor));
        const __m128 im = _mm256_cvtpd_ps(_mm256_mul_pd(_mm256_loadu_pd(zi + i), factor));
        _mm_storeu_ps(data + 2 * i, _mm_unpacklo_ps(re, im));
        _mm_storeu_ps(data + 2 * i + 4, _mm_unpackhi_ps(re, im));
    }
}

void fftPassesAvx2(double* zr, double* zi, size_t n, const double* twiddleRe, const double* twiddleIm,
                   bool inverse)
{
    // Passes of half-length 4 and more, four butterflies at a time; the shorter ones stay with the caller.
    const __m256d sign = _mm256_set1_pd(inverse ? 1.0 : -1.0);
    // Does nothing for n up to 4. For n = 16 it runs half-lengths 4 and 8, each needing the
    // finished output of the one before.
    for (size_t h = 4; h < n; h <<= 1)
    {
        // Entries h to 2h - 1 belong to this pass, so one table serves all passes without a
        // stride.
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
                // Both inputs of the butterfly are loaded before either store, since the results
                // replace them in place.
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

namespace dsp_avx2
{
// Runs eight one-pole smoothers side by side, each step being s = drive - decay * s. Steps depend
// on one another, so the vector spans smoothers, not time. The feedback is subtracted: with drive
// 0.1, decay -0.9 and a state of 0, the outputs are 0.1, 0.19, 0.271. Each row must have room for
// steps floats.
void smootherRowsAvx2(float* state, const float* drive, const float* decay, float* const* rows, int steps)
{
    __m256 s = _mm256_loadu_ps(state);
    const __m256 d = _mm256_loadu_ps(drive), a = _mm256_loadu_ps(decay);
    int n = 0;
    for (; n + 8 <= steps; n += 8)
    {
        __m256 r[8];
        // Each entry continues from the one before: r[k] holds all eight smoothers after step k of
        // this group.
        for (auto& step : r)
            step = s = _mm256_sub_ps(d, _mm256_mul_ps(a, s));
        // Turned about: row l takes smoother l's eight steps.
        transpose8x8(r);
        for (int l = 0; l < 8; ++l)
            _mm256_storeu_ps(rows[l] + n, r[l]);
    }
    for (; n < steps; ++n)
    {
        s = _mm256_sub_ps(d, _mm256_mul_ps(a, s));
        // The aligned store below faults on an address that is not a multiple of 32.
        alignas(32) float lanes[8];
        _mm256_store_ps(lanes, s);
        for (int l = 0; l < 8; ++l)
            rows[l][n] = lanes[l];
    }
    // The last step becomes the next call's start, so 8 steps and then 3 give the same rows as 11
    // at once.
    _mm256_storeu_ps(state, s);
}

// Four generators side by side, one per seed. Row r puts one draw of each, from -0.5 to just below
// 0.5, at out + r * stride. Four floats are written per row, so a stride below 4 makes rows
// overwrite one another.
void noiseRowsAvx2(int64_t* seeds, float* out, int rows, int stride)
{
    // seed' = (seed x 0x5deece66d + 11) mod 2^48, from 32-bit halves: with seed = h 2^32 + l and the
    // multiplier 5 2^32 + 0xdeece66d, the product mod 2^64 is l 0xdeece66d + ((h 0xdeece66d + 5 l) << 32).
    const __m256i low = _mm256_set1_epi64x(0xdeece66dLL), high = _mm256_set1_epi64x(5);
    const __m256i increment = _mm256_set1_epi64x(11), mask = _mm256_set1_epi64x(0xffffffffffffLL);
    // The low 32 bits of each 64-bit lane, packed into the lower half.
    const __m256i pack = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
    const __m128i low16 = _mm_set1_epi32(0xffff);
    const __m128 scale = _mm_set1_ps(65536.0f), toUnit = _mm_set1_ps(1.0f / 4294967296.0f);
    const __m128 one = _mm_set1_ps(1.0f), belowOne = _mm_set1_ps(1.0f - 1.1920929e-7f),
                 half = _mm_set1_ps(0.5f);
    __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(seeds));
    for (int r = 0; r < rows; ++r)
    {
        // Only h needs a shift. The 32-bit multiply reads just the low half of each lane, so s
        // itself serves as l.
        const __m256i h = _mm256_srli_epi64(s, 32);
        const __m256i cross = _mm256_add_epi64(_mm256_mul_epu32(h, low), _mm256_mul_epu32(s, high));
        // From seed 1, h is 0 and cross is 5, the product is 0x5deece66d and the new seed
        // 0x5deece678. Overflow past 64 bits does no harm, as the mask keeps only the low 48. The
        // draw is then 0x5deec.
        s = _mm256_add_epi64(_mm256_mul_epu32(s, low), _mm256_slli_epi64(cross, 32));
        s = _mm256_and_si256(_mm256_add_epi64(s, increment), mask);
        // Bits 16 to 47 as an unsigned 32-bit draw, converted in two exact 16-bit halves whose sum rounds
        // once: the conversion of the whole number.
        const __m128i drawn =
            _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(_mm256_srli_epi64(s, 16), pack));
        // The conversion takes signed integers, so a whole draw of 2^31 or more would come out
        // negative. Each half stays below 65536.
        const __m128 upper = _mm_mul_ps(_mm_cvtepi32_ps(_mm_srli_epi32(drawn, 16)), scale);
        const __m128 f = _mm_add_ps(upper, _mm_cvtepi32_ps(_mm_and_si128(drawn, low16)));
        __m128 v = _mm_mul_ps(f, toUnit);
        // Draws from 4294967168 up round to 2^32 as floats and would give exactly 1. They take the
        // value just below instead, which keeps the output under 0.5.
        v = _mm_blendv_ps(v, belowOne, _mm_cmpeq_ps(v, one));
        _mm_storeu_ps(out + (size_t)r * (size_t)stride, _mm_sub_ps(v, half));
    }
    // The seeds are handed back advanced by rows steps, so the next call continues the same
    // sequences.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(seeds), s);
}
} // namespace dsp_avx2
