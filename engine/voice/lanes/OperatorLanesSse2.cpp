// The lane kernel on SSE2, which every x86-64 processor has.

#include "engine/voice/lanes/OperatorLanesKernel.h"

#include <algorithm>

namespace operator_lanes
{
namespace
{
// Supplies the SSE2 operations that the kernel templates at the end take as their `Sse2` argument.
// Comparisons return masks, not booleans: a lane is all ones where the test holds and all zeros
// where it fails, and `select`, `andf`, `notf` and `movemask` build on that form.
struct Sse2
{
    static constexpr int width = 4;
    // One bit per lane, the value `movemask` gives when a comparison holds in all four.
    static constexpr int allLanes = 0xF;
    using F = __m128;
    using I = __m128i;

    // Needs a 16-byte aligned address, as do `store`, `loadi`, `storei` and `storeIndices`;
    // `loadu` takes any float address.
    static F load(const float* p) { return _mm_load_ps(p); }
    static F loadu(const float* p) { return _mm_loadu_ps(p); }
    static void store(float* p, F v) { _mm_store_ps(p, v); }
    static I loadi(const int32_t* p) { return _mm_load_si128(reinterpret_cast<const __m128i*>(p)); }
    static void storei(int32_t* p, I v) { _mm_store_si128(reinterpret_cast<__m128i*>(p), v); }
    // Table and lane indices are never negative: unsigned, they address memory without a sign extension.
    static void storeIndices(uint32_t* p, I v) { _mm_store_si128(reinterpret_cast<__m128i*>(p), v); }
    static F set1(float v) { return _mm_set1_ps(v); }
    static I set1i(int32_t v) { return _mm_set1_epi32(v); }
    static F add(F a, F b) { return _mm_add_ps(a, b); }
    static F sub(F a, F b) { return _mm_sub_ps(a, b); }
    static F mul(F a, F b) { return _mm_mul_ps(a, b); }
    static F gt(F a, F b) { return _mm_cmpgt_ps(a, b); }
    static F ge(F a, F b) { return _mm_cmpge_ps(a, b); }
    static F lt(F a, F b) { return _mm_cmplt_ps(a, b); }
    static F eq(F a, F b) { return _mm_cmpeq_ps(a, b); }
    // True when either side is NaN, whereas the other comparisons are false then.
    static F neq(F a, F b) { return _mm_cmpneq_ps(a, b); }
    static F andf(F a, F b) { return _mm_and_ps(a, b); }
    static F orf(F a, F b) { return _mm_or_ps(a, b); }
    static F notf(F a) { return _mm_xor_ps(a, _mm_castsi128_ps(_mm_set1_epi32(-1))); }
    // Mixes bit by bit, so `m` must be a full mask: a lane holding 1.0f instead of all ones would
    // blend the bits of both values.
    static F select(F m, F a, F b) { return _mm_or_ps(_mm_and_ps(m, a), _mm_andnot_ps(m, b)); }
    static I selecti(I m, I a, I b) { return _mm_or_si128(_mm_and_si128(m, a), _mm_andnot_si128(m, b)); }
    static I addi(I a, I b) { return _mm_add_epi32(a, b); }
    static I subi(I a, I b) { return _mm_sub_epi32(a, b); }
    static I andi(I a, I b) { return _mm_and_si128(a, b); }
    static I noti(I a) { return _mm_xor_si128(a, _mm_set1_epi32(-1)); }
    static I eqi(I a, I b) { return _mm_cmpeq_epi32(a, b); }
    static I gti(I a, I b) { return _mm_cmpgt_epi32(a, b); }
    static F castf(I a) { return _mm_castsi128_ps(a); }
    static I casti(F a) { return _mm_castps_si128(a); }
    // Rounds toward zero, so -1.7 gives -1, not -2. NaN and values outside the int32 range give
    // 0x80000000.
    static I truncate(F a) { return _mm_cvttps_epi32(a); }
    static F tofloat(I a) { return _mm_cvtepi32_ps(a); }
    static int movemask(F a) { return _mm_movemask_ps(a); }
    static int movemaski(I a) { return _mm_movemask_ps(_mm_castsi128_ps(a)); }
    // |step| > |target - ratio| in double precision, lane by lane.
    static F stepPasses(F step, F target, F ratio)
    {
        // Every bit except the sign: and-ing with it yields the absolute value.
        const __m128d sign = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFF));
        auto half = [sign](F s, F t, F r)
        {
            // Widening to double comes before the subtraction, so the difference is not first
            // rounded to float. The test is strict: a step equal to the distance does not pass.
            return _mm_cmpgt_pd(_mm_and_pd(_mm_cvtps_pd(s), sign),
                                _mm_and_pd(_mm_sub_pd(_mm_cvtps_pd(t), _mm_cvtps_pd(r)), sign));
        };
        const __m128d low = half(step, target, ratio);
        // The conversion to double reads only the two lower lanes, so lanes 2 and 3 are moved down
        // first.
        const __m128d high =
            half(_mm_movehl_ps(step, step), _mm_movehl_ps(target, target), _mm_movehl_ps(ratio, ratio));
        // A double mask is two identical 32-bit halves. Keeping the even half of each gives one
        // float mask per lane, in the order 0, 1 from `low` and 2, 3 from `high`.
        return _mm_shuffle_ps(_mm_castpd_ps(low), _mm_castpd_ps(high), _MM_SHUFFLE(2, 0, 2, 0));
    }
    // base[i] and base[i + 1] of every lane, from one 64-bit load each.
    static void gatherPair(const float* base, I index, F& first, F& second)
    {
        alignas(16) uint32_t i[4];
        storeIndices(i, index);
        // Reads eight bytes at any float alignment, so the element after the largest index must
        // exist: index 7 touches base[7] and base[8].
        auto pair = [base](uint32_t at)
        { return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(base + at))); };
        const F low = _mm_movelh_ps(pair(i[0]), pair(i[1]));
        const F high = _mm_movelh_ps(pair(i[2]), pair(i[3]));
        // With indices 5, 9, 2, 7, `low` holds elements 5, 6, 9, 10 and `high` 2, 3, 7, 8. The
        // even places give 5, 9, 2, 7 and the odd ones 6, 10, 3, 8.
        first = _mm_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0));
        second = _mm_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1));
    }
    static F gather(const float* base, I index)
    {
        alignas(16) uint32_t i[4];
        storeIndices(i, index);
        return _mm_setr_ps(base[i[0]], base[i[1]], base[i[2]], base[i[3]]);
    }
    static F gatherRow(const float* row, I index) { return gather(row, index); }
    // bases[l][i] of every lane l.
    static F gatherLanes(const float* const* bases, I index)
    {
        alignas(16) uint32_t i[4];
        storeIndices(i, index);
        // All four pointers are dereferenced, so an idle lane also needs a readable table and
        // index.
        return _mm_setr_ps(bases[0][i[0]], bases[1][i[1]], bases[2][i[2]], bases[3][i[3]]);
    }
    // bases[l][i] and bases[l][i + 1] of every lane l, from one 64-bit load each.
    static void gatherPairLanes(const float* const* bases, I index, F& first, F& second)
    {
        alignas(16) uint32_t i[4];
        storeIndices(i, index);
        auto pair = [bases, &i](int l)
        { return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bases[l] + i[l]))); };
        const F low = _mm_movelh_ps(pair(0), pair(1));
        const F high = _mm_movelh_ps(pair(2), pair(3));
        first = _mm_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0));
        second = _mm_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1));
    }
};
} // namespace

// `Sse2` is local to this source file, so other code reaches its instantiations through this
// function and the three below.
void renderSse2(State& st, const Program& prog, const float* pitchBend, const float* concertPitch, int first,
                int samples)
{
    renderAll<Sse2>(st, prog, pitchBend, concertPitch, first, samples);
}

// Differs from `renderOpLanesUndecimatedSse2` only in the template flag.
void renderOpLanesSse2(OpLaneState& st, int first, int count, int sample, int samples)
{
    renderOpLanes<Sse2, true>(st, first, count, sample, samples);
}

void renderOpLanesUndecimatedSse2(OpLaneState& st, int first, int count, int sample, int samples)
{
    renderOpLanes<Sse2, false>(st, first, count, sample, samples);
}
void wrapPositionsSse2(float* positions, int n)
{
    wrapPositionsIn<Sse2>(positions, n);
}
} // namespace operator_lanes
