// The chorus's and the phaser's sweeps compiled for AVX2 (and not FMA): every product is rounded before its
// sum, as in the scalar render.
#include "engine/fx/FxChorusAvx2.h"

#include <immintrin.h>

namespace
{
// The C library's single-precision sine: reduction by multiples of pi / 2 and its polynomials, in double
// precision, rounded to float once at the end. Its own builds fuse some of these multiply-adds; over the
// sweeps' phases the double precision leaves so much room that the float results are the same either way
// (tools/sine-check compares every one). Below 2^-12 the sine is the input itself.
inline __m128 sin4(__m128 y)
{
    const __m256d x = _mm256_cvtps_pd(y);
    const __m256d scaled = _mm256_mul_pd(x, _mm256_set1_pd(0x1.45f306dc9c883p+23)); // 2^24 x 2 / pi
    const __m128i quadrant =
        _mm_srai_epi32(_mm_add_epi32(_mm256_cvttpd_epi32(scaled), _mm_set1_epi32(0x800000)), 24);
    const __m256d reduced =
        _mm256_sub_pd(x, _mm256_mul_pd(_mm256_cvtepi32_pd(quadrant), _mm256_set1_pd(0x1.921fb54442d18p+0)));
    // Sign bits (bit 63) where the quadrant is 1 or 2, and where it is 2 or 3.
    const auto signOf = [](__m128i bit)
    { return _mm256_castsi256_pd(_mm256_slli_epi64(_mm256_cvtepi32_epi64(bit), 62)); };
    const __m256d sineSign =
        signOf(_mm_and_si128(_mm_add_epi32(quadrant, _mm_set1_epi32(1)), _mm_set1_epi32(2)));
    const __m256d cosineSign = signOf(_mm_and_si128(quadrant, _mm_set1_epi32(2)));
    const __m256d odd = _mm256_castsi256_pd(_mm256_cvtepi32_epi64(
        _mm_cmpeq_epi32(_mm_and_si128(quadrant, _mm_set1_epi32(1)), _mm_set1_epi32(1))));

    const __m256d xs = _mm256_xor_pd(reduced, sineSign);
    const __m256d x2 = _mm256_mul_pd(reduced, reduced);

    const __m256d x3 = _mm256_mul_pd(xs, x2);
    const __m256d s1 = _mm256_add_pd(_mm256_mul_pd(x2, _mm256_set1_pd(-0x1.994eb3774cf24p-13)),
                                     _mm256_set1_pd(0x1.1107605230bc4p-7));
    const __m256d x7 = _mm256_mul_pd(x3, x2);
    const __m256d s = _mm256_add_pd(_mm256_mul_pd(x3, _mm256_set1_pd(-0x1.555545995a603p-3)), xs);
    const __m256d sine = _mm256_add_pd(_mm256_mul_pd(x7, s1), s);

    const __m256d x4 = _mm256_mul_pd(x2, x2);
    const __m256d c2 = _mm256_add_pd(_mm256_mul_pd(x2, _mm256_set1_pd(0x1.99343027bf8c3p-16)),
                                     _mm256_set1_pd(-0x1.6c087e89a359dp-10));
    const __m256d c1 =
        _mm256_add_pd(_mm256_mul_pd(x2, _mm256_set1_pd(-0x1.ffffffd0c621cp-2)), _mm256_set1_pd(1.0));
    const __m256d x6 = _mm256_mul_pd(x4, x2);
    const __m256d c = _mm256_add_pd(_mm256_mul_pd(x4, _mm256_set1_pd(0x1.55553e1068f19p-5)), c1);
    const __m256d cosine = _mm256_xor_pd(_mm256_add_pd(_mm256_mul_pd(x6, c2), c), cosineSign);

    const __m128 out = _mm256_cvtpd_ps(_mm256_blendv_pd(sine, cosine, odd));
    const __m128 tiny = _mm_cmplt_ps(_mm_andnot_ps(_mm_set1_ps(-0.0f), y), _mm_set1_ps(0x1p-12f));
    return _mm_blendv_ps(out, y, tiny);
}

// Lanes whose phase lies in [0, 2 pi), the domain the sine is checked over.
inline int inDomain(__m128 y)
{
    const __m128 ok = _mm_and_ps(_mm_cmpge_ps(y, _mm_setzero_ps()), _mm_cmplt_ps(y, _mm_set1_ps(6.2831855f)));
    return _mm_movemask_ps(ok);
}

__attribute__((noinline)) bool sinesAvx2(const float* phase, float* out, int n)
{
    int k = 0;
    for (; k + 4 <= n; k += 4)
        if (inDomain(_mm_loadu_ps(phase + k)) != 15)
            return false;
    alignas(16) float tail[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (int j = k; j < n; ++j)
        tail[j - k] = phase[j];
    if (inDomain(_mm_load_ps(tail)) != 15)
        return false;
    for (k = 0; k + 4 <= n; k += 4)
        _mm_storeu_ps(out + k, sin4(_mm_loadu_ps(phase + k)));
    if (k < n)
    {
        _mm_store_ps(tail, sin4(_mm_load_ps(tail)));
        for (int j = k; j < n; ++j)
            out[j] = tail[j - k];
    }
    return true;
}

// The delay of eight samples, in the scalar render's precision steps: the sweep (sine + 1.01) x depth x 100
// in double, rounded to float, added to the base in float, the offset added in double.
inline __m256 delays(__m256 sine, __m256 depth, __m256 base, double offset, bool baseFirst)
{
    const auto half = [&](__m128 s, __m128 d, __m128 b)
    {
        const __m256d sweepD = _mm256_mul_pd(
            _mm256_mul_pd(_mm256_add_pd(_mm256_cvtps_pd(s), _mm256_set1_pd(1.01)), _mm256_cvtps_pd(d)),
            _mm256_set1_pd(100.0));
        const __m128 sweep = _mm256_cvtpd_ps(sweepD);
        const __m128 sum = baseFirst ? _mm_add_ps(b, sweep) : _mm_add_ps(sweep, b);
        return _mm256_cvtpd_ps(_mm256_add_pd(_mm256_cvtps_pd(sum), _mm256_set1_pd(offset)));
    };
    const __m128 lo =
        half(_mm256_castps256_ps128(sine), _mm256_castps256_ps128(depth), _mm256_castps256_ps128(base));
    const __m128 hi =
        half(_mm256_extractf128_ps(sine, 1), _mm256_extractf128_ps(depth, 1), _mm256_extractf128_ps(base, 1));
    return _mm256_insertf128_ps(_mm256_castps128_ps256(lo), hi, 1);
}

// A line read at position - delay as readTableLinear reads it once the position is folded into the line.
inline __m256 readLine(const float* line, __m256i position, __m256 delay, int32_t size)
{
    const __m256 length = _mm256_set1_ps((float)size);
    __m256 p = _mm256_sub_ps(_mm256_cvtepi32_ps(position), delay);
    p = _mm256_blendv_ps(p, _mm256_add_ps(p, length), _mm256_cmp_ps(p, _mm256_setzero_ps(), _CMP_LT_OQ));
    p = _mm256_blendv_ps(p, _mm256_sub_ps(p, length), _mm256_cmp_ps(p, length, _CMP_GE_OQ));
    const __m256i i = _mm256_cvttps_epi32(p);
    const __m256 frac = _mm256_sub_ps(p, _mm256_cvtepi32_ps(i));
    const __m256i last = _mm256_cmpeq_epi32(i, _mm256_set1_epi32(size - 1));
    const __m256i next = _mm256_andnot_si256(last, _mm256_add_epi32(i, _mm256_set1_epi32(1)));
    const __m256 a = _mm256_i32gather_ps(line, i, 4);
    const __m256 b = _mm256_i32gather_ps(line, next, 4);
    const __m256 between = _mm256_add_ps(a, _mm256_mul_ps(_mm256_sub_ps(b, a), frac));
    const __m256 apart = _mm256_cmp_ps(_mm256_andnot_ps(_mm256_set1_ps(-0.0f), frac),
                                       _mm256_set1_ps(1.1920929e-7f), _CMP_GE_OQ);
    return _mm256_blendv_ps(a, between, apart);
}

__attribute__((noinline)) bool runAvx2(chorus_avx2::Run& r)
{
    const int n = r.n;
    if (n <= 0 || n > chorus_avx2::maxRun)
        return n == 0;
    alignas(32) float delayLeft[chorus_avx2::maxRun], delayRight[chorus_avx2::maxRun];
    const __m256 baseLeft = _mm256_set1_ps(r.baseLeft), baseRight = _mm256_set1_ps(r.baseRight);
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const auto maskFor = [&](int k) { return _mm256_cmpgt_epi32(_mm256_set1_epi32(n - k), lanes); };
    // Every read must lie behind the stretch's first write and ahead of its last (going round the line):
    // then the reads see what the sample-by-sample render sees.
    const __m256 nearest = _mm256_set1_ps((float)n + 2.0f);
    const __m256 furthestLeft = _mm256_set1_ps((float)(r.sizeLeft - n - 2));
    const __m256 furthestRight = _mm256_set1_ps((float)(r.sizeRight - n - 2));
    for (int k = 0; k < n; k += 8)
    {
        const __m256i mask = maskFor(k);
        const __m256 depth = _mm256_maskload_ps(r.depth + k, mask);
        const __m256 dl = delays(_mm256_maskload_ps(r.sineLeft + k, mask), depth, baseLeft, 0.002, true);
        const __m256 dr = delays(_mm256_maskload_ps(r.sineRight + k, mask), depth, baseRight, 0.0015, false);
        const __m256 ok = _mm256_and_ps(_mm256_and_ps(_mm256_cmp_ps(dl, nearest, _CMP_GT_OQ),
                                                      _mm256_cmp_ps(dl, furthestLeft, _CMP_LT_OQ)),
                                        _mm256_and_ps(_mm256_cmp_ps(dr, nearest, _CMP_GT_OQ),
                                                      _mm256_cmp_ps(dr, furthestRight, _CMP_LT_OQ)));
        if ((_mm256_movemask_ps(ok) | ~_mm256_movemask_ps(_mm256_castsi256_ps(mask))) != -1)
            return false;
        _mm256_store_ps(delayLeft + k, dl);
        _mm256_store_ps(delayRight + k, dr);
    }
    // Lanes past the end read where the last sample reads, inside the line.
    for (int j = n; j % 8 != 0; ++j)
    {
        delayLeft[j] = delayLeft[n - 1];
        delayRight[j] = delayRight[n - 1];
    }
    const __m256 feedback = _mm256_set1_ps(r.feedback), one = _mm256_set1_ps(1.0f);
    for (int k = 0; k < n; k += 8)
    {
        const __m256i mask = maskFor(k);
        const __m256i at = _mm256_add_epi32(_mm256_set1_epi32(k), lanes);
        const __m256 readLeft = readLine(r.lineLeft, _mm256_add_epi32(_mm256_set1_epi32(r.positionLeft), at),
                                         _mm256_load_ps(delayLeft + k), r.sizeLeft);
        const __m256 readRight =
            readLine(r.lineRight, _mm256_add_epi32(_mm256_set1_epi32(r.positionRight), at),
                     _mm256_load_ps(delayRight + k), r.sizeRight);
        const __m256 inLeft = _mm256_maskload_ps(r.left + k, mask);
        const __m256 inRight = _mm256_maskload_ps(r.right + k, mask);
        _mm256_maskstore_ps(r.lineLeft + r.positionLeft + k, mask,
                            _mm256_add_ps(_mm256_mul_ps(feedback, readRight), inLeft));
        _mm256_maskstore_ps(r.lineRight + r.positionRight + k, mask,
                            _mm256_add_ps(_mm256_mul_ps(feedback, readLeft), inRight));
        const __m256 m = _mm256_maskload_ps(r.mix + k, mask);
        const __m256 dry = _mm256_sub_ps(one, m);
        _mm256_maskstore_ps(r.left + k, mask,
                            _mm256_add_ps(_mm256_mul_ps(dry, inLeft), _mm256_mul_ps(m, readLeft)));
        _mm256_maskstore_ps(r.right + k, mask,
                            _mm256_add_ps(_mm256_mul_ps(dry, inRight), _mm256_mul_ps(m, readRight)));
    }
    r.lastDelayLeft = delayLeft[n - 1];
    r.lastDelayRight = delayRight[n - 1];
    return true;
}
} // namespace

namespace chorus_avx2
{
bool sines(const float* phase, float* out, int n)
{
    return sinesAvx2(phase, out, n);
}

bool run(Run& r)
{
    return runAvx2(r);
}
} // namespace chorus_avx2
