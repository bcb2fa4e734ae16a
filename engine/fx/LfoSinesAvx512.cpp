// The sweeps' sine compiled for AVX-512 (and not FMA): chorus_avx2's sine eight lanes wide, every step the
// same double-precision operation, so every value is the same to the bit.
#include "engine/fx/LfoSinesAvx512.h"

#include <immintrin.h>

// GCC 12's AVX-512 intrinsics start from an undefined register, which it then reports as maybe used
// uninitialised; the values never depend on it.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace
{
// Each lane holds 0 or 2; shifting left by 62 moves the 2's bit to bit 63, the sign of a double,
// and 0 stays 0.
inline __m512d sign(__m256i bit)
{
    return _mm512_castsi512_pd(_mm512_slli_epi64(_mm512_cvtepi32_epi64(bit), 62));
}

// The xor goes through integers because the direct double form needs AVX-512DQ, while available()
// checks only for the F subset.
inline __m512d flip(__m512d v, __m512d signs)
{
    return _mm512_castsi512_pd(_mm512_xor_si512(_mm512_castpd_si512(v), _mm512_castpd_si512(signs)));
}

// Reduces each phase to within about a quarter pi of a multiple of half pi, evaluates both a sine
// and a cosine polynomial there, and picks one per lane by quadrant. The order of products and
// sums must stay, as it decides the last bits.
inline __m256 sin8(__m256 y)
{
    const __m512d x = _mm512_cvtps_pd(y);
    const __m512d scaled = _mm512_mul_pd(x, _mm512_set1_pd(0x1.45f306dc9c883p+23)); // 2^24 x 2 / pi
    // Adding half of 2^24 before the shift rounds to the nearest quadrant: phase 3 gives 1.91, so
    // 2, and reduced is about -0.1416. Below two pi the scaled value stays near 2^26 at most, well
    // within an int.
    const __m256i quadrant =
        _mm256_srai_epi32(_mm256_add_epi32(_mm512_cvttpd_epi32(scaled), _mm256_set1_epi32(0x800000)), 24);
    const __m512d reduced =
        _mm512_sub_pd(x, _mm512_mul_pd(_mm512_cvtepi32_pd(quadrant), _mm512_set1_pd(0x1.921fb54442d18p+0)));
    // Quadrants 1 and 2 set this sign, 2 and 3 the cosine's. Phase 3, in quadrant 2, flips -0.1416
    // to 0.1416, whose sine is 0.1411.
    const __m512d sineSign =
        sign(_mm256_and_si256(_mm256_add_epi32(quadrant, _mm256_set1_epi32(1)), _mm256_set1_epi32(2)));
    const __m512d cosineSign = sign(_mm256_and_si256(quadrant, _mm256_set1_epi32(2)));
    const __m512i oddBits = _mm512_cvtepi32_epi64(_mm256_and_si256(quadrant, _mm256_set1_epi32(1)));
    const __mmask8 odd = _mm512_test_epi64_mask(oddBits, oddBits);

    const __m512d xs = flip(reduced, sineSign);
    const __m512d x2 = _mm512_mul_pd(reduced, reduced);

    const __m512d x3 = _mm512_mul_pd(xs, x2);
    const __m512d s1 = _mm512_add_pd(_mm512_mul_pd(x2, _mm512_set1_pd(-0x1.994eb3774cf24p-13)),
                                     _mm512_set1_pd(0x1.1107605230bc4p-7));
    const __m512d x7 = _mm512_mul_pd(x3, x2);
    const __m512d s = _mm512_add_pd(_mm512_mul_pd(x3, _mm512_set1_pd(-0x1.555545995a603p-3)), xs);
    const __m512d sine = _mm512_add_pd(_mm512_mul_pd(x7, s1), s);

    const __m512d x4 = _mm512_mul_pd(x2, x2);
    const __m512d c2 = _mm512_add_pd(_mm512_mul_pd(x2, _mm512_set1_pd(0x1.99343027bf8c3p-16)),
                                     _mm512_set1_pd(-0x1.6c087e89a359dp-10));
    const __m512d c1 =
        _mm512_add_pd(_mm512_mul_pd(x2, _mm512_set1_pd(-0x1.ffffffd0c621cp-2)), _mm512_set1_pd(1.0));
    const __m512d x6 = _mm512_mul_pd(x4, x2);
    const __m512d c = _mm512_add_pd(_mm512_mul_pd(x4, _mm512_set1_pd(0x1.55553e1068f19p-5)), c1);
    const __m512d cosine = flip(_mm512_add_pd(_mm512_mul_pd(x6, c2), c), cosineSign);

    const __m256 out = _mm512_cvtpd_ps(_mm512_mask_blend_pd(odd, sine, cosine));
    // Below 2^-12 the sine differs from its argument by less than half a float step, so the phase
    // itself is returned.
    const __m256 tiny =
        _mm256_cmp_ps(_mm256_andnot_ps(_mm256_set1_ps(-0.0f), y), _mm256_set1_ps(0x1p-12f), _CMP_LT_OQ);
    return _mm256_blendv_ps(out, y, tiny);
}

// Ordered comparisons are false for NaN, so one NaN lane rejects all eight.
inline bool inDomain(__m256 y)
{
    const __m256 ok = _mm256_and_ps(_mm256_cmp_ps(y, _mm256_setzero_ps(), _CMP_GE_OQ),
                                    _mm256_cmp_ps(y, _mm256_set1_ps(6.2831855f), _CMP_LT_OQ));
    return _mm256_movemask_ps(ok) == 0xFF;
}

// Every phase is checked before anything is written, so on false out is untouched and the caller
// can compute it another way.
__attribute__((noinline)) bool sinesAvx512(const float* phase, float* out, int n)
{
    // Unused lanes stay 0, which is in the domain, so they cannot fail the check. With n = 10,
    // whole is 8 and tail holds two phases.
    alignas(32) float tail[8] = {};
    const int whole = n & ~7;
    for (int k = whole; k < n; ++k)
        tail[k - whole] = phase[k];
    for (int k = 0; k < whole; k += 8)
        if (!inDomain(_mm256_loadu_ps(phase + k)))
            return false;
    if (!inDomain(_mm256_load_ps(tail)))
        return false;
    for (int k = 0; k < whole; k += 8)
        _mm256_storeu_ps(out + k, sin8(_mm256_loadu_ps(phase + k)));
    if (whole < n)
    {
        // Computed in the buffer so that nothing is written past out[n - 1].
        _mm256_store_ps(tail, sin8(_mm256_load_ps(tail)));
        for (int k = whole; k < n; ++k)
            out[k] = tail[k - whole];
    }
    return true;
}
} // namespace

namespace lfo_sines_avx512
{
bool available()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f");
}

// Does not test the processor itself: call it only once available() has returned true.
bool sines(const float* phase, float* out, int n)
{
    return sinesAvx512(phase, out, n);
}
} // namespace lfo_sines_avx512
