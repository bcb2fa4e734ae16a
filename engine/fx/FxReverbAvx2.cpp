// The reverb's combs compiled for AVX2 (and not FMA): every product is rounded before its sum, as in
// FxReverb::processStereoSample.
#include "engine/fx/FxReverbAvx2.h"

#include "engine/dsp/Avx2Transpose.h"

#include <immintrin.h>

namespace
{
// Adding and then subtracting 0.1 rounds v to steps of about 7.5e-9, the float spacing near 0.1,
// so 1e-20 becomes exactly 0. Decaying tails thus reach zero instead of lingering as slow
// denormals. Reordering the sum would undo this.
__attribute__((always_inline)) inline __m256 flushed(__m256 v)
{
    return _mm256_sub_ps(_mm256_add_ps(v, _mm256_set1_ps(0.1f)), _mm256_set1_ps(0.1f));
}

using dsp_avx2::transpose8x8;

__attribute__((noinline)) void runCombsAvx2(reverb_avx2::Combs& c)
{
    __m256 last[2] = {_mm256_load_ps(c.last[0]), _mm256_load_ps(c.last[1])};
    // Eight samples are read from each line before any is written back, so a line must be at least
    // eight samples long.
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
                // Summed before the loop below overwrites the rows, and in line order, since float
                // addition rounds differently in another order.
                acc = _mm256_add_ps(acc, rows[ch][j]);
            }
            _mm256_storeu_ps(c.sum[ch] + t, acc);
            transpose8x8(rows[ch]);
        }
        // Samples go one after another because each low-pass value needs the one before it; only
        // the lines run in parallel.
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
            // The transpose is its own inverse, so each row is again one line's eight consecutive
            // samples.
            transpose8x8(rows[ch]);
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
