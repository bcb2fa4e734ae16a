// The reverb's combs compiled for AVX2 (and not FMA): every product is rounded before its sum, as in
// FxReverb::processStereoSample.
#include "engine/fx/FxReverbAvx2.h"

#include <immintrin.h>

namespace
{
__attribute__((always_inline)) inline __m256 flushed(__m256 v)
{
    return _mm256_sub_ps(_mm256_add_ps(v, _mm256_set1_ps(0.1f)), _mm256_set1_ps(0.1f));
}

// Rows become columns.
__attribute__((always_inline)) inline void transpose(__m256 (&m)[8])
{
    const __m256 t0 = _mm256_unpacklo_ps(m[0], m[1]), t1 = _mm256_unpackhi_ps(m[0], m[1]);
    const __m256 t2 = _mm256_unpacklo_ps(m[2], m[3]), t3 = _mm256_unpackhi_ps(m[2], m[3]);
    const __m256 t4 = _mm256_unpacklo_ps(m[4], m[5]), t5 = _mm256_unpackhi_ps(m[4], m[5]);
    const __m256 t6 = _mm256_unpacklo_ps(m[6], m[7]), t7 = _mm256_unpackhi_ps(m[6], m[7]);
    const __m256 u0 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 u1 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 u2 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 u3 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 u4 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 u5 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 u6 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 u7 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(3, 2, 3, 2));
    m[0] = _mm256_permute2f128_ps(u0, u4, 0x20);
    m[1] = _mm256_permute2f128_ps(u1, u5, 0x20);
    m[2] = _mm256_permute2f128_ps(u2, u6, 0x20);
    m[3] = _mm256_permute2f128_ps(u3, u7, 0x20);
    m[4] = _mm256_permute2f128_ps(u0, u4, 0x31);
    m[5] = _mm256_permute2f128_ps(u1, u5, 0x31);
    m[6] = _mm256_permute2f128_ps(u2, u6, 0x31);
    m[7] = _mm256_permute2f128_ps(u3, u7, 0x31);
}

__attribute__((noinline)) void runCombsAvx2(reverb_avx2::Combs& c)
{
    __m256 last[2] = {_mm256_load_ps(c.last[0]), _mm256_load_ps(c.last[1])};
    for (int t = 0; t + 8 <= c.n; t += 8)
    {
        __m256 rows[2][8];
        for (int ch = 0; ch < 2; ++ch)
        {
            // Rows: a line's eight samples; after the transpose, one sample's eight lines.
            __m256 acc = _mm256_setzero_ps();
            for (int j = 0; j < 8; ++j)
            {
                rows[ch][j] = _mm256_loadu_ps(c.line[ch][j] + t);
                acc = _mm256_add_ps(acc, rows[ch][j]);
            }
            _mm256_storeu_ps(c.sum[ch] + t, acc);
            transpose(rows[ch]);
        }
        for (int u = 0; u < 8; ++u)
        {
            const __m256 keep = _mm256_broadcast_ss(c.keep + t + u),
                         damp = _mm256_broadcast_ss(c.damp + t + u);
            const __m256 fb = _mm256_broadcast_ss(c.feedback + t + u),
                         in = _mm256_broadcast_ss(c.input + t + u);
            for (int ch = 0; ch < 2; ++ch)
            {
                last[ch] =
                    flushed(_mm256_add_ps(_mm256_mul_ps(rows[ch][u], keep), _mm256_mul_ps(last[ch], damp)));
                rows[ch][u] = flushed(_mm256_add_ps(_mm256_mul_ps(last[ch], fb), in));
            }
        }
        for (int ch = 0; ch < 2; ++ch)
        {
            transpose(rows[ch]);
            for (int j = 0; j < 8; ++j)
                _mm256_storeu_ps(c.line[ch][j] + t, rows[ch][j]);
        }
    }
    _mm256_store_ps(c.last[0], last[0]);
    _mm256_store_ps(c.last[1], last[1]);
}
} // namespace

namespace reverb_avx2
{
void run(Combs& combs)
{
    runCombsAvx2(combs);
}
} // namespace reverb_avx2
