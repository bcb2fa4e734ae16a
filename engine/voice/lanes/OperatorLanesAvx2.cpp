// The lane kernel on AVX2, compiled for AVX2 alone (no FMA: every product is rounded before its sum, as
// in the scalar render). The engine calls it only on a processor that has AVX2.

#include "engine/voice/lanes/OperatorLanesKernel.h"

#include <algorithm>

namespace operator_lanes
{
namespace
{
// Eight-lane vector operations handed to the kernel templates as a type. Because it sits in an
// unnamed namespace, templates instantiated with it have internal linkage, so the linker cannot
// merge their AVX2 code with another translation unit's.
struct Avx2
{
    static constexpr int width = 8;
    // The movemask value when the condition holds in every lane; one bit per lane.
    static constexpr int allLanes = 0xFF;
    using F = __m256;
    using I = __m256i;

    // Needs a 32-byte aligned address and faults otherwise. The state structs are alignas(32), so
    // a lane index that is a multiple of 8 meets this; other addresses go through loadu.
    static F load(const float* p) { return _mm256_load_ps(p); }
    static F loadu(const float* p) { return _mm256_loadu_ps(p); }
    static void store(float* p, F v) { _mm256_store_ps(p, v); }
    static I loadi(const int32_t* p) { return _mm256_load_si256(reinterpret_cast<const __m256i*>(p)); }
    static void storei(int32_t* p, I v) { _mm256_store_si256(reinterpret_cast<__m256i*>(p), v); }
    // Table and lane indices are never negative: unsigned, they address memory without a sign extension.
    static void storeIndices(uint32_t* p, I v) { _mm256_store_si256(reinterpret_cast<__m256i*>(p), v); }
    static F set1(float v) { return _mm256_set1_ps(v); }
    static I set1i(int32_t v) { return _mm256_set1_epi32(v); }
    static F add(F a, F b) { return _mm256_add_ps(a, b); }
    static F sub(F a, F b) { return _mm256_sub_ps(a, b); }
    static F mul(F a, F b) { return _mm256_mul_ps(a, b); }
    // Ordered comparisons: a NaN on either side gives false, as the C++ operators do. Each lane
    // becomes all ones or all zeros, ready for select and andf.
    static F gt(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_GT_OQ); }
    static F ge(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_GE_OQ); }
    static F lt(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_LT_OQ); }
    static F eq(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_EQ_OQ); }
    // Unordered on purpose of matching C++: NaN != x is true, so this one differs from the ordered
    // comparisons above.
    static F neq(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_NEQ_UQ); }
    static F andf(F a, F b) { return _mm256_and_ps(a, b); }
    static F orf(F a, F b) { return _mm256_or_ps(a, b); }
    static F notf(F a) { return _mm256_xor_ps(a, _mm256_castsi256_ps(_mm256_set1_epi32(-1))); }
    // Picks a where the mask is set and b elsewhere. The intrinsic takes its operands the other
    // way round and looks at each lane's sign bit alone.
    static F select(F m, F a, F b) { return _mm256_blendv_ps(b, a, m); }
    // Blends byte by byte, so a mask lane must be all ones or all zeros; a lane with only its sign
    // bit set would mix bytes of a and b.
    static I selecti(I m, I a, I b) { return _mm256_blendv_epi8(b, a, m); }
    static I addi(I a, I b) { return _mm256_add_epi32(a, b); }
    static I subi(I a, I b) { return _mm256_sub_epi32(a, b); }
    static I andi(I a, I b) { return _mm256_and_si256(a, b); }
    static I noti(I a) { return _mm256_xor_si256(a, _mm256_set1_epi32(-1)); }
    // Equal lanes give -1 and others 0, the same form as the flags stored in OpLaneState, so both
    // can serve as masks directly.
    static I eqi(I a, I b) { return _mm256_cmpeq_epi32(a, b); }
    static I gti(I a, I b) { return _mm256_cmpgt_epi32(a, b); }
    // Reinterprets the bits without converting the value; tofloat and truncate are the numeric
    // conversions.
    static F castf(I a) { return _mm256_castsi256_ps(a); }
    static I casti(F a) { return _mm256_castps_si256(a); }
    // Rounds toward zero like a C++ cast: 2.9 gives 2 and -2.9 gives -2. A value outside the int32
    // range gives 0x80000000.
    static I truncate(F a) { return _mm256_cvttps_epi32(a); }
    static F tofloat(I a) { return _mm256_cvtepi32_ps(a); }
    // Bit l is the sign bit of lane l, so a comparison mask with lanes 0 and 3 set gives 9.
    static int movemask(F a) { return _mm256_movemask_ps(a); }
    static int movemaski(I a) { return _mm256_movemask_ps(_mm256_castsi256_ps(a)); }
    // |step| > |target - ratio| in double precision, lane by lane.
    static F stepPasses(F step, F target, F ratio)
    {
        // ANDing with this clears the sign bit, which yields the absolute value. The difference is
        // taken in double because a float subtraction could round and flip a close comparison.
        // With step 0.5, target 2 and ratio 1.75, 0.5 exceeds 0.25 and the lane is set; equal
        // magnitudes leave it clear.
        const __m256d sign = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFF));
        auto half = [sign](__m128 s, __m128 t, __m128 r)
        {
            return _mm256_cmp_pd(_mm256_and_pd(_mm256_cvtps_pd(s), sign),
                                 _mm256_and_pd(_mm256_sub_pd(_mm256_cvtps_pd(t), _mm256_cvtps_pd(r)), sign),
                                 _CMP_GT_OQ);
        };
        // Eight floats widen to two vectors of four doubles, so lanes 0 to 3 and 4 to 7 are
        // compared separately.
        const __m256d low =
            half(_mm256_castps256_ps128(step), _mm256_castps256_ps128(target), _mm256_castps256_ps128(ratio));
        const __m256d high = half(_mm256_extractf128_ps(step, 1), _mm256_extractf128_ps(target, 1),
                                  _mm256_extractf128_ps(ratio, 1));
        // Each lane's mask from the low half of its double's: lanes 0 1 4 5 | 2 3 6 7, put back in order.
        const F mixed =
            _mm256_shuffle_ps(_mm256_castpd_ps(low), _mm256_castpd_ps(high), _MM_SHUFFLE(2, 0, 2, 0));
        // Swaps the middle 64-bit pairs: 0 1 | 4 5 | 2 3 | 6 7 becomes 0 1 | 2 3 | 4 5 | 6 7.
        // Without it, lanes 2 to 5 would get each other's masks.
        return _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(mixed), _MM_SHUFFLE(3, 1, 2, 0)));
    }
    // The scale of 4 turns an index in floats into a byte offset. All lanes share one base, and
    // lanes may repeat an index.
    static F gather(const float* base, I index) { return _mm256_i32gather_ps(base, index, 4); }
    static F gatherRow(const float* row, I index) { return _mm256_i32gather_ps(row, index, 4); }
    // bases[l][i] of every lane l.
    static F gatherLanes(const float* const* bases, I index)
    {
        // The gather instruction takes a single base, so with a table per lane the indices go
        // through memory and each lane loads on its own. The array is 32-byte aligned because
        // storeIndices uses an aligned store.
        alignas(32) uint32_t i[8];
        storeIndices(i, index);
        // setr places its first argument in lane 0, which keeps lane order equal to array order.
        return _mm256_setr_ps(bases[0][i[0]], bases[1][i[1]], bases[2][i[2]], bases[3][i[3]], bases[4][i[4]],
                              bases[5][i[5]], bases[6][i[6]], bases[7][i[7]]);
    }
    // bases[l][i] and bases[l][i + 1] of every lane l, from one 64-bit load each.
    static void gatherPairLanes(const float* const* bases, I index, F& first, F& second)
    {
        // Fetches the two neighbouring entries an interpolation needs. Entry i + 1 is read for
        // every lane, so each table must hold one entry past the largest index used.
        alignas(32) uint32_t i[8];
        storeIndices(i, index);
        auto pair = [bases, &i](int l)
        { return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bases[l] + i[l]))); };
        // Each half vector holds two lanes' pairs: a is first0, second0, first1, second1, and b, c
        // and d follow for lanes 2 to 7.
        const __m128 a = _mm_movelh_ps(pair(0), pair(1));
        const __m128 b = _mm_movelh_ps(pair(2), pair(3));
        const __m128 c = _mm_movelh_ps(pair(4), pair(5));
        const __m128 d = _mm_movelh_ps(pair(6), pair(7));
        // Joins a with c and b with d, not a with b, because the shuffles below work within each
        // 128-bit half. Lanes 0 to 3 then meet in the lower half and 4 to 7 in the upper, with no
        // cross-half permute needed.
        const F low = _mm256_insertf128_ps(_mm256_castps128_ps256(a), c, 1);
        const F high = _mm256_insertf128_ps(_mm256_castps128_ps256(b), d, 1);
        // Even elements are the first entries: a0 a2 b0 b2 | c0 c2 d0 d2 gives lanes 0 to 7 in
        // order. The odd elements give the second entries the same way.
        first = _mm256_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0));
        second = _mm256_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1));
    }
    // base[i] and base[i + 1] of every lane, from one 64-bit load each.
    static void gatherPair(const float* base, I index, F& first, F& second)
    {
        // Same layout as gatherPairLanes, with one table for all lanes. Eight loads of two floats
        // replace two gathers of eight, and base[i + 1] must be readable here too.
        alignas(32) uint32_t i[8];
        storeIndices(i, index);
        auto pair = [base](uint32_t at)
        { return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(base + at))); };
        const __m128 a = _mm_movelh_ps(pair(i[0]), pair(i[1]));
        const __m128 b = _mm_movelh_ps(pair(i[2]), pair(i[3]));
        const __m128 c = _mm_movelh_ps(pair(i[4]), pair(i[5]));
        const __m128 d = _mm_movelh_ps(pair(i[6]), pair(i[7]));
        const F low = _mm256_insertf128_ps(_mm256_castps128_ps256(a), c, 1);
        const F high = _mm256_insertf128_ps(_mm256_castps128_ps256(b), d, 1);
        first = _mm256_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0));
        second = _mm256_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1));
    }
};

// Four lanes on an AVX2 processor: the SSE2 kernel's vectors with AVX2's three-operand forms, one-step
// selects and gathers, for levels too narrow to fill eight lanes.
struct NarrowAvx2
{
    // The kernel advances by this many lanes, so lane counts for this type come in multiples of 4.
    static constexpr int width = 4;
    static constexpr int allLanes = 0xF;
    using F = __m128;
    using I = __m128i;

    // Aligned to 16 bytes, not 32: a group may start at any lane index that is a multiple of 4,
    // such as lane 12.
    static F load(const float* p) { return _mm_load_ps(p); }
    static F loadu(const float* p) { return _mm_loadu_ps(p); }
    static void store(float* p, F v) { _mm_store_ps(p, v); }
    static I loadi(const int32_t* p) { return _mm_load_si128(reinterpret_cast<const __m128i*>(p)); }
    static void storei(int32_t* p, I v) { _mm_store_si128(reinterpret_cast<__m128i*>(p), v); }
    static void storeIndices(uint32_t* p, I v) { _mm_store_si128(reinterpret_cast<__m128i*>(p), v); }
    static F set1(float v) { return _mm_set1_ps(v); }
    static I set1i(int32_t v) { return _mm_set1_epi32(v); }
    static F add(F a, F b) { return _mm_add_ps(a, b); }
    static F sub(F a, F b) { return _mm_sub_ps(a, b); }
    static F mul(F a, F b) { return _mm_mul_ps(a, b); }
    // Same predicates as in Avx2, so a NaN takes the same branch whichever width renders the lane.
    static F gt(F a, F b) { return _mm_cmp_ps(a, b, _CMP_GT_OQ); }
    static F ge(F a, F b) { return _mm_cmp_ps(a, b, _CMP_GE_OQ); }
    static F lt(F a, F b) { return _mm_cmp_ps(a, b, _CMP_LT_OQ); }
    static F eq(F a, F b) { return _mm_cmp_ps(a, b, _CMP_EQ_OQ); }
    static F neq(F a, F b) { return _mm_cmp_ps(a, b, _CMP_NEQ_UQ); }
    static F andf(F a, F b) { return _mm_and_ps(a, b); }
    static F orf(F a, F b) { return _mm_or_ps(a, b); }
    static F notf(F a) { return _mm_xor_ps(a, _mm_castsi128_ps(_mm_set1_epi32(-1))); }
    // The mask comes first here but last in the intrinsic, and only each lane's sign bit decides.
    static F select(F m, F a, F b) { return _mm_blendv_ps(b, a, m); }
    static I selecti(I m, I a, I b) { return _mm_blendv_epi8(b, a, m); }
    static I addi(I a, I b) { return _mm_add_epi32(a, b); }
    static I subi(I a, I b) { return _mm_sub_epi32(a, b); }
    static I andi(I a, I b) { return _mm_and_si128(a, b); }
    static I noti(I a) { return _mm_xor_si128(a, _mm_set1_epi32(-1)); }
    static I eqi(I a, I b) { return _mm_cmpeq_epi32(a, b); }
    static I gti(I a, I b) { return _mm_cmpgt_epi32(a, b); }
    static F castf(I a) { return _mm_castsi128_ps(a); }
    static I casti(F a) { return _mm_castps_si128(a); }
    static I truncate(F a) { return _mm_cvttps_epi32(a); }
    static F tofloat(I a) { return _mm_cvtepi32_ps(a); }
    static int movemask(F a) { return _mm_movemask_ps(a); }
    static int movemaski(I a) { return _mm_movemask_ps(_mm_castsi128_ps(a)); }
    // |step| > |target - ratio| in double precision, lane by lane.
    static F stepPasses(F step, F target, F ratio)
    {
        // Four floats widen to exactly one vector of four doubles, so a single comparison covers
        // all lanes. The double subtraction gives the same decision as the eight-lane form.
        const __m256d sign = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFF));
        const __m256d passes = _mm256_cmp_pd(
            _mm256_and_pd(_mm256_cvtps_pd(step), sign),
            _mm256_and_pd(_mm256_sub_pd(_mm256_cvtps_pd(target), _mm256_cvtps_pd(ratio)), sign), _CMP_GT_OQ);
        // Each lane's mask from the low half of its double's.
        const __m256 halves = _mm256_castpd_ps(passes);
        // The lower half holds the masks of lanes 0 and 1 and the upper those of 2 and 3, so
        // taking elements 0 and 2 of each yields 0 1 2 3 with no reordering. Half of a double's
        // mask is enough because all its bits are equal.
        return _mm_shuffle_ps(_mm256_castps256_ps128(halves), _mm256_extractf128_ps(halves, 1),
                              _MM_SHUFFLE(2, 0, 2, 0));
    }
    static F gather(const float* base, I index) { return _mm_i32gather_ps(base, index, 4); }
    static F gatherRow(const float* row, I index) { return _mm_i32gather_ps(row, index, 4); }
    // bases[l][i] of every lane l.
    static F gatherLanes(const float* const* bases, I index)
    {
        // 16-byte alignment matches the aligned store of four indices.
        alignas(16) uint32_t i[4];
        storeIndices(i, index);
        return _mm_setr_ps(bases[0][i[0]], bases[1][i[1]], bases[2][i[2]], bases[3][i[3]]);
    }
    // bases[l][i] and bases[l][i + 1] of every lane l, from one 64-bit load each.
    static void gatherPairLanes(const float* const* bases, I index, F& first, F& second)
    {
        // Reads entry i + 1 in each lane's own table, so that entry must exist even where the
        // index is the last one used.
        alignas(16) uint32_t i[4];
        storeIndices(i, index);
        auto pair = [bases, &i](int l)
        { return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bases[l] + i[l]))); };
        // low is first0, second0, first1, second1 and high the same for lanes 2 and 3; the
        // shuffles then separate even elements from odd ones.
        const F low = _mm_movelh_ps(pair(0), pair(1));
        const F high = _mm_movelh_ps(pair(2), pair(3));
        first = _mm_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0));
        second = _mm_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1));
    }
    // base[i] and base[i + 1] of every lane, from one 64-bit load each.
    static void gatherPair(const float* base, I index, F& first, F& second)
    {
        // One shared table, with the same two-entry reads and the same need for a readable base[i
        // + 1].
        alignas(16) uint32_t i[4];
        storeIndices(i, index);
        auto pair = [base](uint32_t at)
        { return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(base + at))); };
        const F low = _mm_movelh_ps(pair(i[0]), pair(i[1]));
        const F high = _mm_movelh_ps(pair(i[2]), pair(i[3]));
        first = _mm_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0));
        second = _mm_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1));
    }
};

// One lane at a time, for a level with a single operator in it: a vector of copies would compute the same
// lane four or eight times and gather each table read lane by lane. The same arithmetic on the low
// element alone (the upper elements carry whatever the operations leave there and are never read).
struct SingleAvx2
{
    static constexpr int width = 1;
    // Keeps only bit 0 of a movemask, the one lane that carries a result.
    static constexpr int allLanes = 0x1;
    using F = __m128;
    using I = __m128i;

    // Reads one float and needs no vector alignment, so a run may start at any lane. This is also
    // why loadu is identical.
    static F load(const float* p) { return _mm_load_ss(p); }
    static F loadu(const float* p) { return _mm_load_ss(p); }
    // Writes one float only, leaving the neighbouring lanes in the state arrays untouched.
    static void store(float* p, F v) { _mm_store_ss(p, v); }
    static I loadi(const int32_t* p) { return _mm_cvtsi32_si128(*p); }
    static void storei(int32_t* p, I v) { *p = _mm_cvtsi128_si32(v); }
    // Stands where the wider types use storeIndices: a single index goes straight to a register,
    // unsigned so that it extends to an address without sign handling.
    static uint32_t index(I v) { return (uint32_t)_mm_cvtsi128_si32(v); }
    static F set1(float v) { return _mm_set1_ps(v); }
    static I set1i(int32_t v) { return _mm_set1_epi32(v); }
    // Computes element 0 and copies the upper three from a, so whatever they hold passes through
    // harmlessly.
    static F add(F a, F b) { return _mm_add_ss(a, b); }
    static F sub(F a, F b) { return _mm_sub_ss(a, b); }
    static F mul(F a, F b) { return _mm_mul_ss(a, b); }
    // Only element 0 becomes a mask; the upper elements keep the bits of a and mean nothing as a
    // condition.
    static F gt(F a, F b) { return _mm_cmpgt_ss(a, b); }
    static F ge(F a, F b) { return _mm_cmpge_ss(a, b); }
    static F lt(F a, F b) { return _mm_cmplt_ss(a, b); }
    static F eq(F a, F b) { return _mm_cmpeq_ss(a, b); }
    // True when either side is NaN, in line with the unordered predicate of the wider types.
    static F neq(F a, F b) { return _mm_cmpneq_ss(a, b); }
    static F andf(F a, F b) { return _mm_and_ps(a, b); }
    static F orf(F a, F b) { return _mm_or_ps(a, b); }
    static F notf(F a) { return _mm_xor_ps(a, _mm_castsi128_ps(_mm_set1_epi32(-1))); }
    static F select(F m, F a, F b) { return _mm_blendv_ps(b, a, m); }
    static I selecti(I m, I a, I b) { return _mm_blendv_epi8(b, a, m); }
    static I addi(I a, I b) { return _mm_add_epi32(a, b); }
    static I subi(I a, I b) { return _mm_sub_epi32(a, b); }
    static I andi(I a, I b) { return _mm_and_si128(a, b); }
    static I noti(I a) { return _mm_xor_si128(a, _mm_set1_epi32(-1)); }
    static I eqi(I a, I b) { return _mm_cmpeq_epi32(a, b); }
    static I gti(I a, I b) { return _mm_cmpgt_epi32(a, b); }
    static F castf(I a) { return _mm_castsi128_ps(a); }
    static I casti(F a) { return _mm_castps_si128(a); }
    static I truncate(F a) { return _mm_cvttps_epi32(a); }
    static F tofloat(I a) { return _mm_cvtepi32_ps(a); }
    // The upper sign bits are leftovers of earlier operations. Without the masking, a test against
    // 0 or allLanes could fail because of them.
    static int movemask(F a) { return _mm_movemask_ps(a) & allLanes; }
    static int movemaski(I a) { return _mm_movemask_ps(_mm_castsi128_ps(a)) & allLanes; }
    // |step| > |target - ratio| in double precision.
    static F stepPasses(F step, F target, F ratio)
    {
        // The floats widen exactly to double before the subtraction, as in the vector forms. The
        // result is spread as all ones or all zeros so that select and andf accept it.
        const double s = _mm_cvtss_f32(step), t = _mm_cvtss_f32(target), r = _mm_cvtss_f32(ratio);
        return _mm_castsi128_ps(_mm_set1_epi32(__builtin_fabs(s) > __builtin_fabs(t - r) ? -1 : 0));
    }
    // With one lane a gather is an ordinary scalar load.
    static F gather(const float* base, I i) { return _mm_load_ss(base + index(i)); }
    static F gatherRow(const float* row, I i) { return _mm_load_ss(row + index(i)); }
    // Uses bases[0] alone, so the caller passes the address of the lane's own entry in the pointer
    // array.
    static F gatherLanes(const float* const* bases, I i) { return _mm_load_ss(bases[0] + index(i)); }
    static void gatherPairLanes(const float* const* bases, I i, F& first, F& second)
    {
        gatherPair(bases[0], i, first, second);
    }
    // Two scalar loads, so at[1] must be readable as in the wider versions.
    static void gatherPair(const float* base, I i, F& first, F& second)
    {
        const float* at = base + index(i);
        first = _mm_load_ss(at);
        second = _mm_load_ss(at + 1);
    }
};
} // namespace

// The entry point matches the Kernel signature so that chooseKernel can return it. It must only be
// reached after the AVX2 check there, since other processors cannot execute this code.
void renderAvx2(State& st, const Program& prog, const float* pitchBend, const float* concertPitch, int first,
                int samples)
{
    renderAll<Avx2>(st, prog, pitchBend, concertPitch, first, samples);
}

// The true argument decimates within the same call. Since eight lanes are loaded with aligned
// loads, first and count must be multiples of 8.
void renderOpLanesAvx2(OpLaneState& st, int first, int count, int sample, int samples)
{
    renderOpLanes<Avx2, true>(st, first, count, sample, samples);
}

// Completes runs rendered by an undecimated kernel, reading the steps they left in fmBuffer. For
// example, lanes 8 to 11 and 12 to 15 can be rendered narrowly and then decimated here with first
// 8 and count 8. It has to run before the next run overwrites those rows.
void decimateOpLanesAvx2(OpLaneState& st, int first, int count, int sample, int samples)
{
    decimateOpLanes<Avx2>(st, first, count, sample, samples);
}
// Four lanes per vector, so first and count are multiples of 4.
void renderOpLanesNarrowAvx2(OpLaneState& st, int first, int count, int sample, int samples)
{
    renderOpLanes<NarrowAvx2, true>(st, first, count, sample, samples);
}

// Leaves the decimator output to a later decimateOpLanesAvx2 call over the same lanes and the same
// samples.
void renderOpLanesNarrowUndecimatedAvx2(OpLaneState& st, int first, int count, int sample, int samples)
{
    renderOpLanes<NarrowAvx2, false>(st, first, count, sample, samples);
}

// Takes any first and count because each lane is loaded and stored on its own.
void renderOpLanesSinglyAvx2(OpLaneState& st, int first, int count, int sample, int samples)
{
    renderOpLanes<SingleAvx2, true>(st, first, count, sample, samples);
}

// For a single-operator level whose lane shares a wide decimation pass with its neighbours; its
// engine-rate output is not ready until that pass has run.
void renderOpLanesSinglyUndecimatedAvx2(OpLaneState& st, int first, int count, int sample, int samples)
{
    renderOpLanes<SingleAvx2, false>(st, first, count, sample, samples);
}

// Exposes the eight-lane wrap by itself; n must be a multiple of 8, as no shorter tail is handled
// separately here.
void wrapPositionsAvx2(float* positions, int n)
{
    wrapPositionsIn<Avx2>(positions, n);
}
} // namespace operator_lanes
