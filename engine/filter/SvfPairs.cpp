#include "engine/filter/SvfRuns.h"

#include <emmintrin.h>

#include "engine/filter/SvfPairsKernel.h"

namespace svf_pairs
{
void processFourAvx2(const Slot* slots, int length, const Design* designs);
void processFourLanesAvx2(const Slot* slots, int length, const LaneDesign* designs);

namespace
{
struct Sse2
{
    static constexpr int width = 4;
    using F = __m128;

    static F load(const float* p) { return _mm_load_ps(p); }
    static void store(float* p, F v) { _mm_store_ps(p, v); }
    static F set1(float v) { return _mm_set1_ps(v); }
    static F zero() { return _mm_setzero_ps(); }
    static F add(F a, F b) { return _mm_add_ps(a, b); }
    static F sub(F a, F b) { return _mm_sub_ps(a, b); }
    static F mul(F a, F b) { return _mm_mul_ps(a, b); }
    static F andf(F a, F b) { return _mm_and_ps(a, b); }
    static F orf(F a, F b) { return _mm_or_ps(a, b); }
    static F andnot(F a, F b) { return _mm_andnot_ps(a, b); }
    static F eq(F a, F b) { return _mm_cmpeq_ps(a, b); }
    static int movemask(F a) { return _mm_movemask_ps(a); }
    static F swapPairs(F m) { return _mm_shuffle_ps(m, m, _MM_SHUFFLE(2, 3, 0, 1)); }
    static F loadRow(const float* row) { return _mm_load_ps(row); }

    // Four loads turned about, rather than sixteen single ones.
    static void readFour(const Slot* s, int j, F (&in)[4])
    {
        __m128 r0 = _mm_loadu_ps(s[0].inLeft + j), r1 = _mm_loadu_ps(s[0].inRight + j);
        __m128 r2 = _mm_loadu_ps(s[1].inLeft + j), r3 = _mm_loadu_ps(s[1].inRight + j);
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        in[0] = r0;
        in[1] = r1;
        in[2] = r2;
        in[3] = r3;
    }
    // A repeated slot gets the same values twice.
    static void writeFour(const Slot* s, int j, const F (&out)[4])
    {
        __m128 r0 = out[0], r1 = out[1], r2 = out[2], r3 = out[3];
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        _mm_storeu_ps(s[0].outLeft + j, r0);
        _mm_storeu_ps(s[0].outRight + j, r1);
        _mm_storeu_ps(s[1].outLeft + j, r2);
        _mm_storeu_ps(s[1].outRight + j, r3);
    }
    static F readOne(const Slot* s, int j)
    {
        return _mm_setr_ps(s[0].inLeft[j], s[0].inRight[j], s[1].inLeft[j], s[1].inRight[j]);
    }
    static void writeOne(const Slot* s, int j, F out)
    {
        alignas(16) float o[4];
        _mm_store_ps(o, out);
        s[0].outLeft[j] = o[0];
        s[0].outRight[j] = o[1];
        s[1].outLeft[j] = o[2];
        s[1].outRight[j] = o[3];
    }
};

// A design's row i from the left and right filters' member.
template <typename T> void put(Design& d, int i, const T& left, const T& right, float T::*member)
{
    d.c[i][0] = d.c[i][2] = left.*member;
    d.c[i][1] = d.c[i][3] = right.*member;
}

// Row i's lanes of slot s.
template <typename T>
void putLanes(LaneDesign& d, int i, int s, const T& left, const T& right, float T::*member)
{
    d.c[i][2 * s] = left.*member;
    d.c[i][2 * s + 1] = right.*member;
}

void recordSectionLanes(const VxBiquad& l, const VxBiquad& r, LaneDesign& d, int s, int from)
{
    using A = BiquadSection;
    putLanes(d, from, s, l, r, A::b0);
    putLanes(d, from + 1, s, l, r, A::b1);
    putLanes(d, from + 2, s, l, r, A::b2);
    putLanes(d, from + 3, s, l, r, A::a1);
    putLanes(d, from + 4, s, l, r, A::a2);
}

void recordSection(const VxBiquad& l, const VxBiquad& r, Design& d, int from)
{
    using A = BiquadSection;
    put(d, from, l, r, A::b0);
    put(d, from + 1, l, r, A::b1);
    put(d, from + 2, l, r, A::b2);
    put(d, from + 3, l, r, A::a1);
    put(d, from + 4, l, r, A::a2);
}

bool hasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
} // namespace

void record(const VxFilter& left, const VxFilter& right, Design& design)
{
    switch (left.kind)
    {
    case VxFilter::Kind::trapezoidalSvf:
    {
        using A = TrapezoidalLanes;
        const auto& l = static_cast<const Svf&>(left);
        const auto& r = static_cast<const Svf&>(right);
        put(design, 0, l, r, A::a1);
        put(design, 1, l, r, A::a2);
        put(design, 2, l, r, A::a3);
        put(design, 3, l, r, A::k);
        break;
    }
    case VxFilter::Kind::stateVariable:
    {
        using A = StateVariableLanes;
        const auto& l = static_cast<const stmlib::Svf&>(left);
        const auto& r = static_cast<const stmlib::Svf&>(right);
        put(design, 0, l, r, A::g);
        put(design, 1, l, r, A::r);
        put(design, 2, l, r, A::h);
        break;
    }
    case VxFilter::Kind::biquad:
        recordSection(static_cast<const VxBiquad&>(left), static_cast<const VxBiquad&>(right), design, 0);
        break;
    case VxFilter::Kind::seriesBiquad:
    {
        const auto& l = static_cast<const VxSeriesBiquad&>(left);
        const auto& r = static_cast<const VxSeriesBiquad&>(right);
        recordSection(BiquadSection::firstOf(l), BiquadSection::firstOf(r), design, 0);
        recordSection(BiquadSection::secondOf(l), BiquadSection::secondOf(r), design, 5);
        break;
    }
    }
}

void recordLanes(const VxFilter* const* left, const VxFilter* const* right, LaneDesign& design)
{
    switch (left[0]->kind)
    {
    case VxFilter::Kind::trapezoidalSvf:
        for (int s = 0; s < LaneDesign::slots; ++s)
        {
            using A = TrapezoidalLanes;
            const auto& l = static_cast<const Svf&>(*left[s]);
            const auto& r = static_cast<const Svf&>(*right[s]);
            putLanes(design, 0, s, l, r, A::a1);
            putLanes(design, 1, s, l, r, A::a2);
            putLanes(design, 2, s, l, r, A::a3);
            putLanes(design, 3, s, l, r, A::k);
        }
        break;
    case VxFilter::Kind::stateVariable:
        for (int s = 0; s < LaneDesign::slots; ++s)
        {
            using A = StateVariableLanes;
            const auto& l = static_cast<const stmlib::Svf&>(*left[s]);
            const auto& r = static_cast<const stmlib::Svf&>(*right[s]);
            putLanes(design, 0, s, l, r, A::g);
            putLanes(design, 1, s, l, r, A::r);
            putLanes(design, 2, s, l, r, A::h);
        }
        break;
    case VxFilter::Kind::biquad:
        for (int s = 0; s < LaneDesign::slots; ++s)
            recordSectionLanes(static_cast<const VxBiquad&>(*left[s]),
                               static_cast<const VxBiquad&>(*right[s]), design, s, 0);
        break;
    case VxFilter::Kind::seriesBiquad:
        for (int s = 0; s < LaneDesign::slots; ++s)
        {
            const auto& l = static_cast<const VxSeriesBiquad&>(*left[s]);
            const auto& r = static_cast<const VxSeriesBiquad&>(*right[s]);
            recordSectionLanes(BiquadSection::firstOf(l), BiquadSection::firstOf(r), design, s, 0);
            recordSectionLanes(BiquadSection::secondOf(l), BiquadSection::secondOf(r), design, s, 5);
        }
        break;
    }
}

int slotsPerRun()
{
    return hasAvx2() ? maxSlotsPerRun : 2;
}

void process(const Slot* slots, int count, int length, const Design* designs)
{
    if (count <= 0)
        return;
    if (count > 2 && hasAvx2())
    {
        const Slot four[4] = {slots[0], slots[1], slots[2], slots[count > 3 ? 3 : 2]};
        processFourAvx2(four, length, designs);
        return;
    }
    for (int i = 0; i < count; i += 2)
    {
        const Slot two[2] = {slots[i], slots[i + 1 < count ? i + 1 : i]};
        kernel::run<Sse2>(two, length, designs);
    }
}

void processLanes(const Slot* slots, int count, int length, const LaneDesign* designs)
{
    if (count <= 0)
        return;
    if (count > 2 && hasAvx2())
    {
        const Slot four[4] = {slots[0], slots[1], slots[2], slots[count > 3 ? 3 : 2]};
        processFourLanesAvx2(four, length, designs);
        return;
    }
    processLanesInPairs(slots, count, length, designs);
}

void processLanesInPairs(const Slot* slots, int count, int length, const LaneDesign* designs)
{
    // Slots 0 and 1 in lanes 0 to 3, slots 2 and 3 in lanes 4 to 7.
    for (int i = 0; i < count; i += 2)
    {
        const Slot two[2] = {slots[i], slots[i + 1 < count ? i + 1 : i]};
        kernel::runLanes<Sse2>(two, length, designs, 2 * i);
    }
}

void process(const Slot& a, const Slot& b, int length, const Design* designs)
{
    const Slot two[2] = {a, b};
    kernel::run<Sse2>(two, length, designs);
}
} // namespace svf_pairs
