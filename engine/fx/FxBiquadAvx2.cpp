// Biquad chains compiled for AVX2 (and not FMA): every product is rounded before its sum, as in
// FxBiquad::process.
#include "engine/fx/FxBiquadAvx2.h"

#include <immintrin.h>

namespace
{
// The sections work on different samples at once: at step s, section k takes sample s - 2k, whose input
// section k - 1 produced two steps before. Each lane's arithmetic is its section's alone, in its order, so
// skewing the sections in time changes no value. A skew of one step would make each step wait for the
// section below's whole sum (a permute and five roundings); over two steps that wait is no longer than
// each section's own wait for its last output.
constexpr int skew = 2;

struct Pipe
{
    __m256 b0, b1, b2, a1, a2, x1, x2, y1, y2, y, yBefore;

    // One step; the lanes of active take it, the others keep their state.
    template <bool masked> __attribute__((always_inline)) void step(__m256 in, __m256 active)
    {
        const __m256 fromBelow = _mm256_permutevar8x32_ps(yBefore, _mm256_setr_epi32(0, 1, 0, 1, 2, 3, 4, 5));
        const __m256 x = _mm256_blend_ps(fromBelow, in, 0x03);
        __m256 out = _mm256_add_ps(_mm256_mul_ps(b0, x), _mm256_mul_ps(b1, x1));
        out = _mm256_add_ps(out, _mm256_mul_ps(b2, x2));
        out = _mm256_sub_ps(out, _mm256_mul_ps(a1, y1));
        out = _mm256_sub_ps(out, _mm256_mul_ps(a2, y2));
        if (masked)
        {
            x2 = _mm256_blendv_ps(x2, x1, active);
            x1 = _mm256_blendv_ps(x1, x, active);
            y2 = _mm256_blendv_ps(y2, y1, active);
            y1 = _mm256_blendv_ps(y1, out, active);
        }
        else
        {
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = out;
        }
        yBefore = y;
        y = out;
    }
};

__attribute__((always_inline)) inline __m256 pairAt(const float* l, const float* r, int i)
{
    return _mm256_castps128_ps256(_mm_unpacklo_ps(_mm_load_ss(l + i), _mm_load_ss(r + i)));
}

// Lanes whose section has a sample at step s of n: 0 <= s - skew k < n.
__attribute__((always_inline)) inline __m256 activeAt(int s, int n)
{
    const __m256i k = _mm256_setr_epi32(0, 0, skew, skew, 2 * skew, 2 * skew, 3 * skew, 3 * skew);
    const __m256i before = _mm256_cmpgt_epi32(k, _mm256_set1_epi32(s));        // skew k > s
    const __m256i after = _mm256_cmpgt_epi32(_mm256_set1_epi32(s - n + 1), k); // skew k < s - n + 1
    return _mm256_castsi256_ps(_mm256_andnot_si256(_mm256_or_si256(before, after), _mm256_set1_epi32(-1)));
}

// The last section's output at step s is the chain's output for sample s - skew (count - 1).
template <int count> __attribute__((always_inline)) inline void emit(__m256 y, float* l, float* r, int s)
{
    const __m128 half = count == 3 ? _mm256_extractf128_ps(y, 1) : _mm256_castps256_ps128(y);
    const __m128 pair = count == 3 ? half : _mm_movehl_ps(half, half);
    const int at = s - skew * (count - 1);
    _mm_store_ss(l + at, pair);
    _mm_store_ss(r + at, _mm_shuffle_ps(pair, pair, _MM_SHUFFLE(1, 1, 1, 1)));
}

template <int count> __attribute__((always_inline)) inline void runPipe(Pipe& p, float* l, float* r, int n)
{
    constexpr int lag = skew * (count - 1);
    const int steps = n + lag;
    int s = 0;
    // Filling the pipe (and all of a run shorter than it), then every section busy, then emptying it.
    for (; s < steps && (s < lag || s >= n); ++s)
    {
        p.step<true>(s < n ? pairAt(l, r, s) : _mm256_setzero_ps(), activeAt(s, n));
        if (s >= lag)
            emit<count>(p.y, l, r, s);
    }
    for (; s < n; ++s)
    {
        p.step<false>(pairAt(l, r, s), _mm256_setzero_ps());
        emit<count>(p.y, l, r, s);
    }
    for (; s < steps; ++s)
    {
        p.step<true>(_mm256_setzero_ps(), activeAt(s, n));
        emit<count>(p.y, l, r, s);
    }
}

__attribute__((noinline)) void runChainsAvx2(biquad_avx2::Chains& c, float* l, float* r, int n)
{
    Pipe p;
    p.b0 = _mm256_load_ps(c.b0);
    p.b1 = _mm256_load_ps(c.b1);
    p.b2 = _mm256_load_ps(c.b2);
    p.a1 = _mm256_load_ps(c.a1);
    p.a2 = _mm256_load_ps(c.a2);
    p.x1 = _mm256_load_ps(c.x1);
    p.x2 = _mm256_load_ps(c.x2);
    p.y1 = _mm256_load_ps(c.y1);
    p.y2 = _mm256_load_ps(c.y2);
    p.y = p.yBefore = _mm256_setzero_ps();
    if (c.count == 2)
        runPipe<2>(p, l, r, n);
    else if (c.count == 3)
        runPipe<3>(p, l, r, n);
    _mm256_store_ps(c.x1, p.x1);
    _mm256_store_ps(c.x2, p.x2);
    _mm256_store_ps(c.y1, p.y1);
    _mm256_store_ps(c.y2, p.y2);
}
} // namespace

namespace biquad_avx2
{
void run(Chains& chains, float* l, float* r, int n)
{
    runChainsAvx2(chains, l, r, n);
}
} // namespace biquad_avx2
