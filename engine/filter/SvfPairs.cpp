/*
 * Filters stereo slots side by side in SIMD lanes, using coefficients recorded beforehand for each
 * sample. The record functions copy coefficients out of the filter objects into rows, one row per
 * coefficient; the process functions then run the audio through the kernel with those rows. A
 * Design is shared by the slots of a run, while a LaneDesign gives each slot lanes of its own.
 * Recording must be finished for the whole length before processing starts, and the row numbers
 * are the contract between the two stages.
 */
#include "engine/filter/SvfRuns.h"

#include <emmintrin.h>

#include "engine/filter/SvfPairsKernel.h"

namespace svf_pairs
{
// Both take exactly four slots and are called only after hasAvx2 has said yes; with three slots
// the callers repeat the last one.
void processFourAvx2(const Slot* slots, int length, const Design* designs);
void processFourLanesAvx2(const Slot* slots, int length, const LaneDesign* designs);

namespace
{
// The four-lane set of operations that the kernel templates are run with. The lanes hold slot 0
// left, slot 0 right, slot 1 left and slot 1 right, and every read and write below keeps that
// order.
struct Sse2
{
    static constexpr int width = 4;
    using F = __m128;

    // The aligned load and store need addresses that are multiples of 16 and may fault on others.
    // The audio pointers carry no such promise, so readFour and writeFour use the unaligned forms.
    static F load(const float* p) { return _mm_load_ps(p); }
    static void store(float* p, F v) { _mm_store_ps(p, v); }
    static F set1(float v) { return _mm_set1_ps(v); }
    static F zero() { return _mm_setzero_ps(); }
    static F add(F a, F b) { return _mm_add_ps(a, b); }
    static F sub(F a, F b) { return _mm_sub_ps(a, b); }
    static F mul(F a, F b) { return _mm_mul_ps(a, b); }
    static F andf(F a, F b) { return _mm_and_ps(a, b); }
    static F orf(F a, F b) { return _mm_or_ps(a, b); }
    // The first operand is the inverted one: the result is (not a) and b, so swapping the
    // arguments changes the meaning.
    static F andnot(F a, F b) { return _mm_andnot_ps(a, b); }
    static F eq(F a, F b) { return _mm_cmpeq_ps(a, b); }
    static int movemask(F a) { return _mm_movemask_ps(a); }
    // Exchanges left and right within each slot: lanes 0, 1, 2, 3 become 1, 0, 3, 2.
    static F swapPairs(F m) { return _mm_shuffle_ps(m, m, _MM_SHUFFLE(2, 3, 0, 1)); }
    static F loadRow(const float* row) { return _mm_load_ps(row); }

    // Four loads turned about, rather than sixteen single ones.
    static void readFour(const Slot* s, int j, F (&in)[4])
    {
        __m128 r0 = _mm_loadu_ps(s[0].inLeft + j), r1 = _mm_loadu_ps(s[0].inRight + j);
        __m128 r2 = _mm_loadu_ps(s[1].inLeft + j), r3 = _mm_loadu_ps(s[1].inRight + j);
        // Before this each register holds four successive samples of one channel; afterwards in[n]
        // holds sample j + n of all four channels. Samples j to j + 3 must therefore exist in
        // every input.
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        in[0] = r0;
        in[1] = r1;
        in[2] = r2;
        in[3] = r3;
    }
    // A repeated slot gets the same values twice.
    static void writeFour(const Slot* s, int j, const F (&out)[4])
    {
        // The transpose macro overwrites its arguments, so it works on copies and leaves out
        // unchanged.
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
    // Left goes to lanes 0 and 2, right to lanes 1 and 3, so both slots of a pair are filtered
    // with the same stereo design.
    d.c[i][0] = d.c[i][2] = left.*member;
    d.c[i][1] = d.c[i][3] = right.*member;
}

// Each coefficient row a filter of the class holds, as fn(row, value).
template <typename Fn> void visitRows(const Svf& f, Fn&& fn)
{
    using A = TrapezoidalLanes;
    // These row numbers must agree with those in record and with the row count in repeatLastSlot.
    // g is left out because the filter step reads only a1, a2, a3 and k.
    fn(0, f.*A::a1);
    fn(1, f.*A::a2);
    fn(2, f.*A::a3);
    fn(3, f.*A::k);
}

template <typename Fn> void visitRows(const stmlib::Svf& f, Fn&& fn)
{
    using A = StateVariableLanes;
    fn(0, f.*A::g);
    fn(1, f.*A::r);
    fn(2, f.*A::h);
}

template <typename Fn> void visitSection(const VxBiquad& f, int from, Fn&& fn)
{
    using A = BiquadSection;
    fn(from, f.*A::b0);
    fn(from + 1, f.*A::b1);
    fn(from + 2, f.*A::b2);
    fn(from + 3, f.*A::a1);
    fn(from + 4, f.*A::a2);
}

template <typename Fn> void visitRows(const VxBiquad& f, Fn&& fn)
{
    visitSection(f, 0, fn);
}

template <typename Fn> void visitRows(const VxSeriesBiquad& f, Fn&& fn)
{
    // Each section takes five rows, so the first fills rows 0 to 4 and the second rows 5 to 9.
    visitSection(BiquadSection::firstOf(f), 0, fn);
    visitSection(BiquadSection::secondOf(f), 5, fn);
}

// Records one filter's coefficients while its cutoff moves towards hz, and returns how many
// samples passed before it was steady. If the cutoff settles after three steps the result is 3 and
// entries 0 to 3 are written; recordSteady can go on from there, writing entry 3 again with the
// same values. If it never settles the result is length.
template <typename Filter>
int rampLanes(Filter& f, float hz, double rate, int length, LaneDesign* designs, int lane, int twinLane)
{
    for (int j = 0; j < length; ++j)
    {
        auto& d = designs[j];
        visitRows(
            f, [&](int i, float v) __attribute__((always_inline)) {
                d.c[i][lane] = v;
                d.c[i][twinLane] = v;
            });
        // Tested after the row is written and before the cutoff moves, so sample j gets the design
        // in force at its start. The design from the last setCutoff of the block stays in the
        // filter for the next one.
        if (f.isCutoffSteadyAt(hz))
            return j;
        f.setCutoff(hz, rate);
    }
    return length;
}

// Writes the same coefficients to entries from up to, but not including, to. The filter is not
// changed, and an empty range writes nothing.
template <typename Filter>
void steadyLanes(const Filter& f, LaneDesign* designs, int from, int to, int lane, int twinLane)
{
    for (int j = from; j < to; ++j)
    {
        auto& d = designs[j];
        visitRows(
            f, [&](int i, float v) __attribute__((always_inline)) {
                d.c[i][lane] = v;
                d.c[i][twinLane] = v;
            });
    }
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
    // The processor is asked once, on the first call, and later calls reuse the answer.
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
} // namespace

// Stores the current coefficients of a left and a right filter as one sample's design. Only the
// left filter's kind is examined and both are cast to that class, so the two must be of the same
// class.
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

// Chooses the class once, outside the sample loop, so rampLanes works on the concrete type
// throughout. Each value goes to lane and twinLane alike, which lets one filter's design serve two
// channels. The filter itself is moved along its ramp.
int recordRamp(VxFilter& filter, float hz, double rate, int length, LaneDesign* designs, int lane,
               int twinLane)
{
    switch (filter.kind)
    {
    case VxFilter::Kind::trapezoidalSvf:
        return rampLanes(static_cast<Svf&>(filter), hz, rate, length, designs, lane, twinLane);
    case VxFilter::Kind::stateVariable:
        return rampLanes(static_cast<stmlib::Svf&>(filter), hz, rate, length, designs, lane, twinLane);
    case VxFilter::Kind::biquad:
        return rampLanes(static_cast<VxBiquad&>(filter), hz, rate, length, designs, lane, twinLane);
    case VxFilter::Kind::seriesBiquad:
        return rampLanes(static_cast<VxSeriesBiquad&>(filter), hz, rate, length, designs, lane, twinLane);
    }
    return length;
}

void recordSteady(const VxFilter& filter, LaneDesign* designs, int from, int to, int lane, int twinLane)
{
    switch (filter.kind)
    {
    case VxFilter::Kind::trapezoidalSvf:
        steadyLanes(static_cast<const Svf&>(filter), designs, from, to, lane, twinLane);
        break;
    case VxFilter::Kind::stateVariable:
        steadyLanes(static_cast<const stmlib::Svf&>(filter), designs, from, to, lane, twinLane);
        break;
    case VxFilter::Kind::biquad:
        steadyLanes(static_cast<const VxBiquad&>(filter), designs, from, to, lane, twinLane);
        break;
    case VxFilter::Kind::seriesBiquad:
        steadyLanes(static_cast<const VxSeriesBiquad&>(filter), designs, from, to, lane, twinLane);
        break;
    }
}

// Copies the last slot's coefficients into the unused half of its pair. With an odd count the
// process functions run the last slot twice, and the second copy must see the same coefficients to
// give the same output. An even count has no half-filled pair.
void repeatLastSlot(LaneDesign* designs, int length, VxFilter::Kind kind, int count)
{
    if (count % 2 == 0 || count >= LaneDesign::slots)
        return;
    // The number of rows each class records, as in visitRows; a class that gains a coefficient
    // needs both changed.
    const int rows = kind == VxFilter::Kind::trapezoidalSvf  ? 4
                     : kind == VxFilter::Kind::stateVariable ? 3
                     : kind == VxFilter::Kind::biquad        ? 5
                                                             : 10;
    // A slot owns two lanes: with count = 3, lanes 4 and 5 are copied to lanes 6 and 7.
    const int from = 2 * (count - 1), to = 2 * count;
    for (int j = 0; j < length; ++j)
        for (int i = 0; i < rows; ++i)
        {
            float* row = designs[j].c[i];
            row[to] = row[from];
            row[to + 1] = row[from + 1];
        }
}

// The largest count to pass to one process call. The AVX2 path runs slots 0 to 3 and no further
// ones, so a longer list has to be divided by the caller.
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
        // With three slots the third also fills the fourth place. Both copies read the same input
        // and write the same values to the same output, so the duplicate does not show.
        const Slot four[4] = {slots[0], slots[1], slots[2], slots[count > 3 ? 3 : 2]};
        processFourAvx2(four, length, designs);
        return;
    }
    for (int i = 0; i < count; i += 2)
    {
        // With count = 3 the second round has i = 2 and no slot 3, so slot 2 takes both places.
        // Every pair uses the same designs.
        const Slot two[2] = {slots[i], slots[i + 1 < count ? i + 1 : i]};
        kernel::run<Sse2>(two, length, designs);
    }
}

// As process, but each slot is filtered with the coefficients in its own lanes. For an odd count
// those of the repeated slot must have been filled in by repeatLastSlot.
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
        // The last argument is the pair's first lane: i = 2 gives lane 4, where slot 2's left
        // channel is recorded.
        kernel::runLanes<Sse2>(two, length, designs, 2 * i);
    }
}

// Runs exactly two slots with a shared design, without the processor check or the padding for odd
// counts.
void process(const Slot& a, const Slot& b, int length, const Design* designs)
{
    const Slot two[2] = {a, b};
    kernel::run<Sse2>(two, length, designs);
}
} // namespace svf_pairs
