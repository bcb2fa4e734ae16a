#include "engine/filter/SvfPairs.h"

#include <emmintrin.h>

#include "engine/filter/StmlibSvf.h"
#include "engine/filter/Svf.h"
#include "engine/filter/VxBiquad.h"

namespace svf_pairs
{
namespace
{
// A lane's mask and its channel partner's, both set: what a slot's two channels decide together.
__m128 bothChannels(__m128 m)
{
    return _mm_and_ps(m, _mm_shuffle_ps(m, m, _MM_SHUFFLE(2, 3, 0, 1)));
}

__m128 select(__m128 mask, __m128 ifSet, __m128 otherwise)
{
    return _mm_or_ps(_mm_and_ps(mask, ifSet), _mm_andnot_ps(mask, otherwise));
}

__m128 mask(bool l0, bool l1, bool l2, bool l3)
{
    return _mm_castsi128_ps(_mm_setr_epi32(l0 ? -1 : 0, l1 ? -1 : 0, l2 ? -1 : 0, l3 ? -1 : 0));
}

template <typename F> __m128 gather(F* const* f, float F::*member)
{
    return _mm_setr_ps(f[0]->*member, f[1]->*member, f[2]->*member, f[3]->*member);
}

template <typename F> void scatter(F* const* f, float F::*member, __m128 v)
{
    alignas(16) float x[4];
    _mm_store_ps(x, v);
    for (int l = 0; l < 4; ++l)
        f[l]->*member = x[l];
}

// A design's row i from the left and right filters' member.
template <typename F> void put(Design& d, int i, const F& left, const F& right, float F::*member)
{
    d.c[i][0] = d.c[i][2] = left.*member;
    d.c[i][1] = d.c[i][3] = right.*member;
}

__m128 row(const Design& d, int i)
{
    return _mm_load_ps(d.c[i]);
}
} // namespace

// Svf::process in four lanes.
struct TrapezoidalLanes
{
    using Filter = Svf;
    __m128 s1, s2, a1, a2, a3, k;

    explicit TrapezoidalLanes(Svf* const* f)
        : s1(gather(f, &Svf::ic1eq)), s2(gather(f, &Svf::ic2eq)), a1(gather(f, &Svf::a1)),
          a2(gather(f, &Svf::a2)), a3(gather(f, &Svf::a3)), k(gather(f, &Svf::k))
    {
    }
    void store(Svf* const* f) const
    {
        scatter(f, &Svf::ic1eq, s1);
        scatter(f, &Svf::ic2eq, s2);
    }
    static void record(const Svf& l, const Svf& r, Design& d)
    {
        put(d, 0, l, r, &Svf::a1);
        put(d, 1, l, r, &Svf::a2);
        put(d, 2, l, r, &Svf::a3);
        put(d, 3, l, r, &Svf::k);
    }
    void take(const Design& d)
    {
        a1 = row(d, 0);
        a2 = row(d, 1);
        a3 = row(d, 2);
        k = row(d, 3);
    }
    // The outputs of the three modes and the next states.
    void step(__m128 in, __m128& low, __m128& band, __m128& high, __m128& n1, __m128& n2) const
    {
        const __m128 two = _mm_set1_ps(2.0f);
        const __m128 d = _mm_sub_ps(in, s2);
        band = _mm_add_ps(_mm_mul_ps(a1, s1), _mm_mul_ps(a2, d));
        low = _mm_add_ps(_mm_add_ps(s2, _mm_mul_ps(a2, s1)), _mm_mul_ps(a3, d));
        high = _mm_sub_ps(_mm_sub_ps(in, _mm_mul_ps(k, band)), low);
        n1 = _mm_sub_ps(_mm_mul_ps(two, band), s1);
        n2 = _mm_sub_ps(_mm_mul_ps(two, low), s2);
    }
};

// stmlib::Svf::process in four lanes.
struct StateVariableLanes
{
    using Filter = stmlib::Svf;
    __m128 s1, s2, g, r, h;

    explicit StateVariableLanes(stmlib::Svf* const* f)
        : s1(gather(f, &stmlib::Svf::state1)), s2(gather(f, &stmlib::Svf::state2)),
          g(gather(f, &stmlib::Svf::g)), r(gather(f, &stmlib::Svf::r)), h(gather(f, &stmlib::Svf::h))
    {
    }
    void store(stmlib::Svf* const* f) const
    {
        scatter(f, &stmlib::Svf::state1, s1);
        scatter(f, &stmlib::Svf::state2, s2);
    }
    static void record(const stmlib::Svf& l, const stmlib::Svf& r, Design& d)
    {
        put(d, 0, l, r, &stmlib::Svf::g);
        put(d, 1, l, r, &stmlib::Svf::r);
        put(d, 2, l, r, &stmlib::Svf::h);
    }
    void take(const Design& d)
    {
        g = row(d, 0);
        r = row(d, 1);
        h = row(d, 2);
    }
    void step(__m128 in, __m128& low, __m128& band, __m128& high, __m128& n1, __m128& n2) const
    {
        high =
            _mm_mul_ps(_mm_sub_ps(_mm_sub_ps(_mm_sub_ps(in, _mm_mul_ps(r, s1)), _mm_mul_ps(g, s1)), s2), h);
        band = _mm_add_ps(_mm_mul_ps(g, high), s1);
        n1 = _mm_add_ps(_mm_mul_ps(g, high), band);
        low = _mm_add_ps(_mm_mul_ps(g, band), s2);
        n2 = _mm_add_ps(_mm_mul_ps(g, band), low);
    }
};

// VxBiquad::process in four lanes; a skipped lane keeps its states.
struct BiquadSection
{
    __m128 b0, b1, b2, a1, a2, x1, x2, y1, y2;

    explicit BiquadSection(VxBiquad* const* f)
        : b0(gather(f, &VxBiquad::nb0)), b1(gather(f, &VxBiquad::nb1)), b2(gather(f, &VxBiquad::nb2)),
          a1(gather(f, &VxBiquad::na1)), a2(gather(f, &VxBiquad::na2)), x1(gather(f, &VxBiquad::x1)),
          x2(gather(f, &VxBiquad::x2)), y1(gather(f, &VxBiquad::y1)), y2(gather(f, &VxBiquad::y2))
    {
    }
    void store(VxBiquad* const* f) const
    {
        scatter(f, &VxBiquad::x1, x1);
        scatter(f, &VxBiquad::x2, x2);
        scatter(f, &VxBiquad::y1, y1);
        scatter(f, &VxBiquad::y2, y2);
    }
    // The section's five coefficients from row `from` on.
    static void record(const VxBiquad& l, const VxBiquad& r, Design& d, int from)
    {
        put(d, from, l, r, &VxBiquad::nb0);
        put(d, from + 1, l, r, &VxBiquad::nb1);
        put(d, from + 2, l, r, &VxBiquad::nb2);
        put(d, from + 3, l, r, &VxBiquad::na1);
        put(d, from + 4, l, r, &VxBiquad::na2);
    }
    static void record(const VxSeriesBiquad& l, const VxSeriesBiquad& r, Design& d)
    {
        record(l.first, r.first, d, 0);
        record(l.second, r.second, d, 5);
    }
    void take(const Design& d, int from)
    {
        b0 = row(d, from);
        b1 = row(d, from + 1);
        b2 = row(d, from + 2);
        a1 = row(d, from + 3);
        a2 = row(d, from + 4);
    }
    __m128 step(__m128 in, __m128 skip)
    {
        const __m128 out = _mm_sub_ps(
            _mm_sub_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(b0, in), _mm_mul_ps(b1, x1)), _mm_mul_ps(b2, x2)),
                       _mm_mul_ps(a1, y1)),
            _mm_mul_ps(a2, y2));
        x2 = select(skip, x2, x1);
        x1 = select(skip, x1, in);
        y2 = select(skip, y2, y1);
        y1 = select(skip, y1, out);
        return out;
    }
    // Lanes whose states are all exactly 0.
    __m128 holdsZeros() const
    {
        const __m128 zero = _mm_setzero_ps();
        return _mm_and_ps(_mm_and_ps(_mm_cmpeq_ps(x1, zero), _mm_cmpeq_ps(x2, zero)),
                          _mm_and_ps(_mm_cmpeq_ps(y1, zero), _mm_cmpeq_ps(y2, zero)));
    }
    static VxBiquad* firstOf(VxFilter* f) { return &static_cast<VxSeriesBiquad*>(f)->first; }
    static VxBiquad* secondOf(VxFilter* f) { return &static_cast<VxSeriesBiquad*>(f)->second; }
};

namespace
{
// Sample j of both slots' two channels, one lane each.
void writeOut(const Slot& a, const Slot& b, int j, __m128 out)
{
    alignas(16) float o[4];
    _mm_store_ps(o, out);
    a.outLeft[j] = o[0];
    a.outRight[j] = o[1];
    b.outLeft[j] = o[2];
    b.outRight[j] = o[3];
}

// Samples j to j + 3 of the four lanes, one vector per sample: four loads turned about, rather than sixteen
// single ones.
void readFour(const Slot& a, const Slot& b, int j, __m128 (&in)[4])
{
    __m128 r0 = _mm_loadu_ps(a.inLeft + j), r1 = _mm_loadu_ps(a.inRight + j);
    __m128 r2 = _mm_loadu_ps(b.inLeft + j), r3 = _mm_loadu_ps(b.inRight + j);
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
    in[0] = r0;
    in[1] = r1;
    in[2] = r2;
    in[3] = r3;
}

void writeFour(const Slot& a, const Slot& b, int j, const __m128 (&out)[4])
{
    __m128 r0 = out[0], r1 = out[1], r2 = out[2], r3 = out[3];
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
    // b may be a: the same values then go to the same place twice.
    _mm_storeu_ps(a.outLeft + j, r0);
    _mm_storeu_ps(a.outRight + j, r1);
    _mm_storeu_ps(b.outLeft + j, r2);
    _mm_storeu_ps(b.outRight + j, r3);
}

// Every sample of the run through sample (j, input vector) -> output vector, four at a time.
template <typename Sample>
[[gnu::always_inline]] inline void runSamples(const Slot& a, const Slot& b, int length, Sample&& sample)
{
    int j = 0;
    for (; j + 4 <= length; j += 4)
    {
        __m128 in[4], out[4];
        readFour(a, b, j, in);
        for (int t = 0; t < 4; ++t)
            out[t] = sample(j + t, in[t]);
        writeFour(a, b, j, out);
    }
    for (; j < length; ++j)
        writeOut(a, b, j, sample(j, _mm_setr_ps(a.inLeft[j], a.inRight[j], b.inLeft[j], b.inRight[j])));
}

// One biquad section per lane (12 dB), or two in series (24 dB), with the mix's skipping of slots that
// hold and take zeros.
template <bool series, bool ramped>
void runBiquads(const Slot& a, const Slot& b, int length, const Design* designs)
{
    VxFilter* const f[4] = {a.left, a.right, b.left, b.right};
    VxBiquad* first[4];
    VxBiquad* second[4];
    for (int l = 0; l < 4; ++l)
    {
        first[l] = series ? BiquadSection::firstOf(f[l]) : static_cast<VxBiquad*>(f[l]);
        second[l] = series ? BiquadSection::secondOf(f[l]) : first[l];
    }
    BiquadSection one(first), two(second);
    const __m128 zero = _mm_setzero_ps();
    __m128 hold = mask(*a.holdsZeros, *a.holdsZeros, *b.holdsZeros, *b.holdsZeros);

    runSamples(
        a, b, length, [&](int j, __m128 in) __attribute__((always_inline)) {
            const __m128 silent = bothChannels(_mm_cmpeq_ps(in, zero));
            const __m128 skip = _mm_and_ps(silent, hold);

            if constexpr (ramped)
            {
                one.take(designs[j], 0);
                if constexpr (series)
                    two.take(designs[j], 5);
            }
            __m128 out = one.step(in, skip);
            __m128 statesZero = one.holdsZeros();
            if constexpr (series)
            {
                out = two.step(out, skip);
                statesZero = _mm_and_ps(statesZero, two.holdsZeros());
            }
            out = _mm_andnot_ps(skip, out);
            const __m128 gaveZeros = bothChannels(_mm_and_ps(_mm_cmpeq_ps(out, zero), statesZero));
            hold = _mm_or_ps(skip, _mm_and_ps(silent, gaveZeros));
            return out;
        });

    one.store(first);
    if constexpr (series)
        two.store(second);
    const int held = _mm_movemask_ps(hold);
    *a.holdsZeros = (held & 1) != 0;
    *b.holdsZeros = (held & 4) != 0;
}

template <typename Lanes, bool ramped>
void run(const Slot& a, const Slot& b, int length, const Design* designs)
{
    using F = typename Lanes::Filter;
    F* const f[4] = {static_cast<F*>(a.left), static_cast<F*>(a.right), static_cast<F*>(b.left),
                     static_cast<F*>(b.right)};
    Lanes lanes(f);
    const __m128 lowPass =
        mask(f[0]->getMode() == 0, f[1]->getMode() == 0, f[2]->getMode() == 0, f[3]->getMode() == 0);
    const __m128 bandPass =
        mask(f[0]->getMode() == 1, f[1]->getMode() == 1, f[2]->getMode() == 1, f[3]->getMode() == 1);
    const __m128 zero = _mm_setzero_ps();
    __m128 hold = mask(*a.holdsZeros, *a.holdsZeros, *b.holdsZeros, *b.holdsZeros);

    runSamples(
        a, b, length, [&](int j, __m128 in) __attribute__((always_inline)) {
            const __m128 silent = bothChannels(_mm_cmpeq_ps(in, zero));
            const __m128 skip = _mm_and_ps(silent, hold);

            if constexpr (ramped)
                lanes.take(designs[j]);
            __m128 low, band, high, n1, n2;
            lanes.step(in, low, band, high, n1, n2);
            const __m128 out = _mm_andnot_ps(skip, select(lowPass, low, select(bandPass, band, high)));
            lanes.s1 = select(skip, lanes.s1, n1);
            lanes.s2 = select(skip, lanes.s2, n2);

            // A skipped slot still holds zeros; another holds them when both channels took and gave zeros
            // and their states are zeros.
            const __m128 statesZero = _mm_and_ps(_mm_cmpeq_ps(lanes.s1, zero), _mm_cmpeq_ps(lanes.s2, zero));
            const __m128 gaveZeros = bothChannels(_mm_and_ps(_mm_cmpeq_ps(out, zero), statesZero));
            hold = _mm_or_ps(skip, _mm_and_ps(silent, gaveZeros));
            return out;
        });

    lanes.store(f);
    const int held = _mm_movemask_ps(hold);
    *a.holdsZeros = (held & 1) != 0;
    *b.holdsZeros = (held & 4) != 0;
}

template <bool ramped> void processKind(const Slot& a, const Slot& b, int length, const Design* designs)
{
    switch (a.left->kind)
    {
    case VxFilter::Kind::trapezoidalSvf:
        run<TrapezoidalLanes, ramped>(a, b, length, designs);
        break;
    case VxFilter::Kind::stateVariable:
        run<StateVariableLanes, ramped>(a, b, length, designs);
        break;
    case VxFilter::Kind::biquad:
        runBiquads<false, ramped>(a, b, length, designs);
        break;
    case VxFilter::Kind::seriesBiquad:
        runBiquads<true, ramped>(a, b, length, designs);
        break;
    }
}
} // namespace

void record(const VxFilter& left, const VxFilter& right, Design& design)
{
    switch (left.kind)
    {
    case VxFilter::Kind::trapezoidalSvf:
        TrapezoidalLanes::record(static_cast<const Svf&>(left), static_cast<const Svf&>(right), design);
        break;
    case VxFilter::Kind::stateVariable:
        StateVariableLanes::record(static_cast<const stmlib::Svf&>(left),
                                   static_cast<const stmlib::Svf&>(right), design);
        break;
    case VxFilter::Kind::biquad:
        BiquadSection::record(static_cast<const VxBiquad&>(left), static_cast<const VxBiquad&>(right), design,
                              0);
        break;
    case VxFilter::Kind::seriesBiquad:
        BiquadSection::record(static_cast<const VxSeriesBiquad&>(left),
                              static_cast<const VxSeriesBiquad&>(right), design);
        break;
    }
}

void process(const Slot& a, const Slot& b, int length, const Design* designs)
{
    if (designs != nullptr)
        processKind<true>(a, b, length, designs);
    else
        processKind<false>(a, b, length, nullptr);
}
} // namespace svf_pairs
