// The filter lanes on AVX2: four voices' slots side by side. Compiled for AVX2 alone (no FMA: every product
// is rounded before its sum, as in the scalar step); called only on a processor that has AVX2.

#include <immintrin.h>

#include "engine/filter/SvfPairsKernel.h"

namespace svf_pairs
{
namespace
{
// The operations the kernel's templates call through V. Lanes 2k and 2k + 1 are slot k's left and
// right channels, an order that the reads, the writes and the hold marks all rely on.
struct Avx2
{
    static constexpr int width = 8;
    using F = __m256;

    // p must be 32-byte aligned: the kernel's gather buffers and the rows of a LaneDesign are.
    static F load(const float* p) { return _mm256_load_ps(p); }
    static void store(float* p, F v) { _mm256_store_ps(p, v); }
    static F set1(float v) { return _mm256_set1_ps(v); }
    static F zero() { return _mm256_setzero_ps(); }
    static F add(F a, F b) { return _mm256_add_ps(a, b); }
    static F sub(F a, F b) { return _mm256_sub_ps(a, b); }
    static F mul(F a, F b) { return _mm256_mul_ps(a, b); }
    static F andf(F a, F b) { return _mm256_and_ps(a, b); }
    static F orf(F a, F b) { return _mm256_or_ps(a, b); }
    static F andnot(F a, F b) { return _mm256_andnot_ps(a, b); }
    // Ordered compare: -0.0 equals 0, and a NaN lane equals nothing, so it never counts as a zero.
    static F eq(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_EQ_OQ); }
    static int movemask(F a) { return _mm256_movemask_ps(a); }
    // Swaps neighbours within each half: lanes 0 1 2 3 become 1 0 3 2, so each left meets its own
    // right.
    static F swapPairs(F m) { return _mm256_permute_ps(m, _MM_SHUFFLE(2, 3, 0, 1)); }
    // A Design row has only four lanes, so slots 2 and 3 take the same coefficients as slots 0 and
    // 1.
    static F loadRow(const float* row) { return _mm256_broadcast_ps(reinterpret_cast<const __m128*>(row)); }

    // Two slots' four lanes over four samples, turned about: one 128-bit half per sample.
    static void readHalf(const Slot* s, int j, __m128 (&half)[4])
    {
        // Reads samples j to j + 3, so j + 4 must not pass the run's length; the inputs need no
        // alignment.
        __m128 r0 = _mm_loadu_ps(s[0].inLeft + j), r1 = _mm_loadu_ps(s[0].inRight + j);
        __m128 r2 = _mm_loadu_ps(s[1].inLeft + j), r3 = _mm_loadu_ps(s[1].inRight + j);
        // Afterwards r0 holds sample j of all four channels, r1 sample j + 1, and so on.
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        half[0] = r0;
        half[1] = r1;
        half[2] = r2;
        half[3] = r3;
    }
    static void writeHalf(const Slot* s, int j, __m128 r0, __m128 r1, __m128 r2, __m128 r3)
    {
        // The transpose is its own inverse, so this turns samples back into channels.
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        _mm_storeu_ps(s[0].outLeft + j, r0);
        _mm_storeu_ps(s[0].outRight + j, r1);
        _mm_storeu_ps(s[1].outLeft + j, r2);
        _mm_storeu_ps(s[1].outRight + j, r3);
    }
    static void readFour(const Slot* s, int j, F (&in)[4])
    {
        __m128 low[4], high[4];
        readHalf(s, j, low);
        readHalf(s + 2, j, high);
        // The cast leaves the upper half undefined until the insert fills it with slots 2 and 3.
        for (int t = 0; t < 4; ++t)
            in[t] = _mm256_insertf128_ps(_mm256_castps128_ps256(low[t]), high[t], 1);
    }
    // A repeated slot gets the same values twice.
    static void writeFour(const Slot* s, int j, const F (&out)[4])
    {
        writeHalf(s, j, _mm256_castps256_ps128(out[0]), _mm256_castps256_ps128(out[1]),
                  _mm256_castps256_ps128(out[2]), _mm256_castps256_ps128(out[3]));
        writeHalf(s + 2, j, _mm256_extractf128_ps(out[0], 1), _mm256_extractf128_ps(out[1], 1),
                  _mm256_extractf128_ps(out[2], 1), _mm256_extractf128_ps(out[3], 1));
    }
    // For the samples left after the fours: with length 10, samples 8 and 9.
    static F readOne(const Slot* s, int j)
    {
        return _mm256_setr_ps(s[0].inLeft[j], s[0].inRight[j], s[1].inLeft[j], s[1].inRight[j],
                              s[2].inLeft[j], s[2].inRight[j], s[3].inLeft[j], s[3].inRight[j]);
    }
    static void writeOne(const Slot* s, int j, F out)
    {
        alignas(32) float o[8];
        _mm256_store_ps(o, out);
        for (int k = 0; k < 4; ++k)
        {
            s[k].outLeft[j] = o[2 * k];
            s[k].outRight[j] = o[2 * k + 1];
        }
    }
};
} // namespace

// slots must have four entries; null designs means the filters' own coefficients.
void processFourAvx2(const Slot* slots, int length, const Design* designs)
{
    kernel::run<Avx2>(slots, length, designs);
}

void processFourLanesAvx2(const Slot* slots, int length, const LaneDesign* designs)
{
    // Offset 0, as the eight lanes take a whole LaneDesign row.
    kernel::runLanes<Avx2>(slots, length, designs, 0);
}
} // namespace svf_pairs
