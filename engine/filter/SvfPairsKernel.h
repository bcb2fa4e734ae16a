#pragma once

// The filter lanes' run, for any vector width V offers: two lanes (left, right) per voice's slot, every
// lane a scalar step's arithmetic in the same order. Included by the SSE2 and the AVX2 translation units
// alone.

#include <cstdint>

#include "engine/filter/StmlibSvf.h"
#include "engine/filter/Svf.h"
#include "engine/filter/SvfRuns.h"
#include "engine/filter/VxBiquad.h"

namespace svf_pairs
{
// Where the filters keep what the lanes read and write.
struct TrapezoidalLanes
{
    using Filter = Svf;
    static constexpr float Svf::*s1 = &Svf::ic1eq;
    static constexpr float Svf::*s2 = &Svf::ic2eq;
    static constexpr float Svf::*a1 = &Svf::a1;
    static constexpr float Svf::*a2 = &Svf::a2;
    static constexpr float Svf::*a3 = &Svf::a3;
    static constexpr float Svf::*k = &Svf::k;
};

struct StateVariableLanes
{
    using Filter = stmlib::Svf;
    static constexpr float stmlib::Svf::*s1 = &stmlib::Svf::state1;
    static constexpr float stmlib::Svf::*s2 = &stmlib::Svf::state2;
    static constexpr float stmlib::Svf::*g = &stmlib::Svf::g;
    static constexpr float stmlib::Svf::*r = &stmlib::Svf::r;
    static constexpr float stmlib::Svf::*h = &stmlib::Svf::h;
};

struct BiquadSection
{
    static constexpr float VxBiquad::*b0 = &VxBiquad::nb0;
    static constexpr float VxBiquad::*b1 = &VxBiquad::nb1;
    static constexpr float VxBiquad::*b2 = &VxBiquad::nb2;
    static constexpr float VxBiquad::*a1 = &VxBiquad::na1;
    static constexpr float VxBiquad::*a2 = &VxBiquad::na2;
    static constexpr float VxBiquad::*x1 = &VxBiquad::x1;
    static constexpr float VxBiquad::*x2 = &VxBiquad::x2;
    static constexpr float VxBiquad::*y1 = &VxBiquad::y1;
    static constexpr float VxBiquad::*y2 = &VxBiquad::y2;
    static VxBiquad* firstOf(VxFilter* f) { return &static_cast<VxSeriesBiquad*>(f)->first; }
    static VxBiquad* secondOf(VxFilter* f) { return &static_cast<VxSeriesBiquad*>(f)->second; }
    static const VxBiquad& firstOf(const VxSeriesBiquad& f) { return f.first; }
    static const VxBiquad& secondOf(const VxSeriesBiquad& f) { return f.second; }
};

namespace kernel
{
// Where a ramped run reads sample j's coefficient row i: nowhere (the filters' own), one design every slot
// shares, or each slot's own lanes of a lane design (from lane `offset` on).
struct OwnCoefficients
{
    static constexpr bool ramped = false;
};
struct SharedRows
{
    static constexpr bool ramped = true;
    const Design* designs;
    template <typename V> typename V::F row(int j, int i) const { return V::loadRow(designs[j].c[i]); }
};
struct LaneRows
{
    static constexpr bool ramped = true;
    const LaneDesign* designs;
    int offset;
    template <typename V> typename V::F row(int j, int i) const { return V::load(designs[j].c[i] + offset); }
};

// V: width (lanes, two per slot), F, load/store (aligned), set1, zero, add, sub, mul, andf, orf,
// andnot (not a, and b), eq, movemask, swapPairs (each lane with its channel partner), loadRow (a design's
// row of four lanes, repeated over the width), readFour/writeFour (samples j to j + 3 of every slot's
// lanes, one vector per sample) and readOne/writeOne (sample j).
template <typename V> struct Lanes
{
    using F = typename V::F;
    static constexpr int width = V::width;

    template <typename T> static F gather(T* const* f, float T::*member)
    {
        alignas(32) float x[width];
        for (int l = 0; l < width; ++l)
            x[l] = f[l]->*member;
        return V::load(x);
    }
    template <typename T> static void scatter(T* const* f, float T::*member, F v)
    {
        alignas(32) float x[width];
        V::store(x, v);
        for (int l = 0; l < width; ++l)
            f[l]->*member = x[l];
    }
    static F mask(const bool* set)
    {
        alignas(32) uint32_t x[width];
        for (int l = 0; l < width; ++l)
            x[l] = set[l] ? 0xFFFFFFFFu : 0u;
        return V::load(reinterpret_cast<const float*>(x));
    }
    static F select(F m, F ifSet, F otherwise) { return V::orf(V::andf(m, ifSet), V::andnot(m, otherwise)); }
    // A lane's mask and its channel partner's, both set: what a slot's two channels decide together.
    static F bothChannels(F m) { return V::andf(m, V::swapPairs(m)); }
};

template <typename V> struct TrapezoidalStep
{
    using F = typename V::F;
    using L = Lanes<V>;
    using A = TrapezoidalLanes;
    using Filter = Svf;
    F s1, s2, a1, a2, a3, k;

    explicit TrapezoidalStep(Svf* const* f)
        : s1(L::gather(f, A::s1)), s2(L::gather(f, A::s2)), a1(L::gather(f, A::a1)), a2(L::gather(f, A::a2)),
          a3(L::gather(f, A::a3)), k(L::gather(f, A::k))
    {
    }
    void store(Svf* const* f) const
    {
        L::scatter(f, A::s1, s1);
        L::scatter(f, A::s2, s2);
    }
    template <typename Rows> void take(const Rows& rows, int j)
    {
        a1 = rows.template row<V>(j, 0);
        a2 = rows.template row<V>(j, 1);
        a3 = rows.template row<V>(j, 2);
        k = rows.template row<V>(j, 3);
    }
    // The outputs of the three modes and the next states.
    void step(F in, F& low, F& band, F& high, F& n1, F& n2) const
    {
        const F two = V::set1(2.0f);
        const F d = V::sub(in, s2);
        band = V::add(V::mul(a1, s1), V::mul(a2, d));
        low = V::add(V::add(s2, V::mul(a2, s1)), V::mul(a3, d));
        high = V::sub(V::sub(in, V::mul(k, band)), low);
        n1 = V::sub(V::mul(two, band), s1);
        n2 = V::sub(V::mul(two, low), s2);
    }
};

template <typename V> struct StateVariableStep
{
    using F = typename V::F;
    using L = Lanes<V>;
    using A = StateVariableLanes;
    using Filter = stmlib::Svf;
    F s1, s2, g, r, h;

    explicit StateVariableStep(stmlib::Svf* const* f)
        : s1(L::gather(f, A::s1)), s2(L::gather(f, A::s2)), g(L::gather(f, A::g)), r(L::gather(f, A::r)),
          h(L::gather(f, A::h))
    {
    }
    void store(stmlib::Svf* const* f) const
    {
        L::scatter(f, A::s1, s1);
        L::scatter(f, A::s2, s2);
    }
    template <typename Rows> void take(const Rows& rows, int j)
    {
        g = rows.template row<V>(j, 0);
        r = rows.template row<V>(j, 1);
        h = rows.template row<V>(j, 2);
    }
    void step(F in, F& low, F& band, F& high, F& n1, F& n2) const
    {
        high = V::mul(V::sub(V::sub(V::sub(in, V::mul(r, s1)), V::mul(g, s1)), s2), h);
        band = V::add(V::mul(g, high), s1);
        n1 = V::add(V::mul(g, high), band);
        low = V::add(V::mul(g, band), s2);
        n2 = V::add(V::mul(g, band), low);
    }
};

// VxBiquad::process in lanes; a skipped lane keeps its states.
template <typename V> struct BiquadStep
{
    using F = typename V::F;
    using L = Lanes<V>;
    using A = BiquadSection;
    F b0, b1, b2, a1, a2, x1, x2, y1, y2;

    explicit BiquadStep(VxBiquad* const* f)
        : b0(L::gather(f, A::b0)), b1(L::gather(f, A::b1)), b2(L::gather(f, A::b2)), a1(L::gather(f, A::a1)),
          a2(L::gather(f, A::a2)), x1(L::gather(f, A::x1)), x2(L::gather(f, A::x2)), y1(L::gather(f, A::y1)),
          y2(L::gather(f, A::y2))
    {
    }
    void store(VxBiquad* const* f) const
    {
        L::scatter(f, A::x1, x1);
        L::scatter(f, A::x2, x2);
        L::scatter(f, A::y1, y1);
        L::scatter(f, A::y2, y2);
    }
    // The section's five coefficients from row `from` on.
    template <typename Rows> void take(const Rows& rows, int j, int from)
    {
        b0 = rows.template row<V>(j, from);
        b1 = rows.template row<V>(j, from + 1);
        b2 = rows.template row<V>(j, from + 2);
        a1 = rows.template row<V>(j, from + 3);
        a2 = rows.template row<V>(j, from + 4);
    }
    F output(F in) const
    {
        return V::sub(V::sub(V::add(V::add(V::mul(b0, in), V::mul(b1, x1)), V::mul(b2, x2)), V::mul(a1, y1)),
                      V::mul(a2, y2));
    }
    F step(F in, F skip)
    {
        const F out = output(in);
        x2 = L::select(skip, x2, x1);
        x1 = L::select(skip, x1, in);
        y2 = L::select(skip, y2, y1);
        y1 = L::select(skip, y1, out);
        return out;
    }
    // The step where no lane is skipped.
    F step(F in)
    {
        const F out = output(in);
        x2 = x1;
        x1 = in;
        y2 = y1;
        y1 = out;
        return out;
    }
    // Lanes whose states are all exactly 0.
    F holdsZeros() const
    {
        const F zero = V::zero();
        return V::andf(V::andf(V::eq(x1, zero), V::eq(x2, zero)), V::andf(V::eq(y1, zero), V::eq(y2, zero)));
    }
};

// Every sample of the run through sample (j, input vector) -> output vector, four at a time.
template <typename V, typename Sample>
[[gnu::always_inline]] inline void runSamples(const Slot* slots, int length, Sample&& sample)
{
    using F = typename V::F;
    int j = 0;
    for (; j + 4 <= length; j += 4)
    {
        F in[4], out[4];
        V::readFour(slots, j, in);
        for (int t = 0; t < 4; ++t)
            out[t] = sample(j + t, in[t]);
        V::writeFour(slots, j, out);
    }
    for (; j < length; ++j)
        V::writeOne(slots, j, sample(j, V::readOne(slots, j)));
}

// As runSamples, but four samples where no lane holds zeros and no lane takes a zero go to
// steady (j, inputs, outputs) instead: no lane is skipped there and none starts to hold zeros, so the
// steps need none of the bookkeeping of zeros. hold: the lanes' hold mask, as sample leaves it.
template <typename V, typename Sample, typename Steady>
[[gnu::always_inline]] inline void runSamplesSteady(const Slot* slots, int length, const typename V::F& hold,
                                                    Sample&& sample, Steady&& steady)
{
    using F = typename V::F;
    const F zero = V::zero();
    int j = 0;
    for (; j + 4 <= length; j += 4)
    {
        F in[4], out[4];
        V::readFour(slots, j, in);
        const F zeros = V::orf(V::orf(V::eq(in[0], zero), V::eq(in[1], zero)),
                               V::orf(V::eq(in[2], zero), V::eq(in[3], zero)));
        if (V::movemask(V::orf(zeros, hold)) == 0)
            steady(j, in, out);
        else
            for (int t = 0; t < 4; ++t)
                out[t] = sample(j + t, in[t]);
        V::writeFour(slots, j, out);
    }
    for (; j < length; ++j)
        V::writeOne(slots, j, sample(j, V::readOne(slots, j)));
}

// The slots' marks from the lanes' hold mask (a slot's two lanes agree).
template <typename V> void storeHolds(const Slot* slots, typename V::F hold)
{
    const int held = V::movemask(hold);
    for (int s = 0; s < V::width / 2; ++s)
        *slots[s].holdsZeros = (held >> (2 * s) & 1) != 0;
}

template <typename V> void holdMarks(const Slot* slots, bool* set)
{
    for (int s = 0; s < V::width / 2; ++s)
        set[2 * s] = set[2 * s + 1] = *slots[s].holdsZeros;
}

// One biquad section per lane (12 dB), or two in series (24 dB), with the mix's skipping of slots that
// hold and take zeros.
template <typename V, bool series, typename Rows>
void runBiquads(const Slot* slots, int length, const Rows& rows)
{
    using F = typename V::F;
    using L = Lanes<V>;
    constexpr int width = V::width;
    VxBiquad* first[width];
    VxBiquad* second[width];
    for (int l = 0; l < width; ++l)
    {
        VxFilter* f = l % 2 == 0 ? slots[l / 2].left : slots[l / 2].right;
        first[l] = series ? BiquadSection::firstOf(f) : static_cast<VxBiquad*>(f);
        second[l] = series ? BiquadSection::secondOf(f) : first[l];
    }
    BiquadStep<V> one(first), two(second);
    const F zero = V::zero();
    bool marks[width];
    holdMarks<V>(slots, marks);
    F hold = L::mask(marks);

    const auto take = [&](int j) __attribute__((always_inline))
    {
        if constexpr (Rows::ramped)
        {
            one.take(rows, j, 0);
            if constexpr (series)
                two.take(rows, j, 5);
        }
    };
    runSamplesSteady<V>(
        slots, length, hold,
        [&](int j, F in) __attribute__((always_inline)) {
            const F silent = L::bothChannels(V::eq(in, zero));
            const F skip = V::andf(silent, hold);
            take(j);
            F out = one.step(in, skip);
            F statesZero = one.holdsZeros();
            if constexpr (series)
            {
                out = two.step(out, skip);
                statesZero = V::andf(statesZero, two.holdsZeros());
            }
            out = V::andnot(skip, out);
            const F gaveZeros = L::bothChannels(V::andf(V::eq(out, zero), statesZero));
            hold = V::orf(skip, V::andf(silent, gaveZeros));
            return out;
        },
        [&](int j, const F(&in)[4], F(&out)[4]) __attribute__((always_inline)) {
            for (int t = 0; t < 4; ++t)
            {
                take(j + t);
                out[t] = one.step(in[t]);
                if constexpr (series)
                    out[t] = two.step(out[t]);
            }
        });

    one.store(first);
    if constexpr (series)
        two.store(second);
    storeHolds<V>(slots, hold);
}

template <typename V, template <typename> class Step, typename Rows>
void runStateVariable(const Slot* slots, int length, const Rows& rows)
{
    using F = typename V::F;
    using L = Lanes<V>;
    using Filter = typename Step<V>::Filter;
    constexpr int width = V::width;
    Filter* f[width];
    bool lowMode[width], bandMode[width];
    for (int l = 0; l < width; ++l)
    {
        f[l] = static_cast<Filter*>(l % 2 == 0 ? slots[l / 2].left : slots[l / 2].right);
        lowMode[l] = f[l]->getMode() == 0;
        bandMode[l] = f[l]->getMode() == 1;
    }
    Step<V> lanes(f);
    const F lowPass = L::mask(lowMode);
    const F bandPass = L::mask(bandMode);
    const F zero = V::zero();
    bool marks[width];
    holdMarks<V>(slots, marks);
    F hold = L::mask(marks);

    // Every lane in one mode (the usual case) takes its output without the selects.
    int oneMode = lowMode[0] ? 0 : bandMode[0] ? 1 : 2;
    for (int l = 1; l < width; ++l)
        if ((lowMode[l] ? 0 : bandMode[l] ? 1 : 2) != oneMode)
            oneMode = -1;

    runSamplesSteady<V>(
        slots, length, hold,
        [&](int j, F in) __attribute__((always_inline)) {
            const F silent = L::bothChannels(V::eq(in, zero));
            const F skip = V::andf(silent, hold);
            if constexpr (Rows::ramped)
                lanes.take(rows, j);
            F low, band, high, n1, n2;
            lanes.step(in, low, band, high, n1, n2);
            const F out = V::andnot(skip, L::select(lowPass, low, L::select(bandPass, band, high)));
            lanes.s1 = L::select(skip, lanes.s1, n1);
            lanes.s2 = L::select(skip, lanes.s2, n2);
            // A skipped slot still holds zeros; another holds them when both channels took and gave
            // zeros and their states are zeros.
            const F statesZero = V::andf(V::eq(lanes.s1, zero), V::eq(lanes.s2, zero));
            const F gaveZeros = L::bothChannels(V::andf(V::eq(out, zero), statesZero));
            hold = V::orf(skip, V::andf(silent, gaveZeros));
            return out;
        },
        [&](int j, const F(&in)[4], F(&out)[4]) __attribute__((always_inline)) {
            const auto four = [&](auto pick) __attribute__((always_inline))
            {
                for (int t = 0; t < 4; ++t)
                {
                    if constexpr (Rows::ramped)
                        lanes.take(rows, j + t);
                    F low, band, high, n1, n2;
                    lanes.step(in[t], low, band, high, n1, n2);
                    out[t] = pick(low, band, high);
                    lanes.s1 = n1;
                    lanes.s2 = n2;
                }
            };
            switch (oneMode)
            {
            case 0:
                four([](F low, F, F) { return low; });
                break;
            case 1:
                four([](F, F band, F) { return band; });
                break;
            case 2:
                four([](F, F, F high) { return high; });
                break;
            default:
                four([&](F low, F band, F high)
                     { return L::select(lowPass, low, L::select(bandPass, band, high)); });
                break;
            }
        });

    lanes.store(f);
    storeHolds<V>(slots, hold);
}

// V::width / 2 slots whose filters are all of one kind that runs (a slot may repeat).
template <typename V, typename Rows> void runKind(const Slot* slots, int length, const Rows& rows)
{
    switch (slots[0].left->kind)
    {
    case VxFilter::Kind::trapezoidalSvf:
        runStateVariable<V, TrapezoidalStep>(slots, length, rows);
        break;
    case VxFilter::Kind::stateVariable:
        runStateVariable<V, StateVariableStep>(slots, length, rows);
        break;
    case VxFilter::Kind::biquad:
        runBiquads<V, false>(slots, length, rows);
        break;
    case VxFilter::Kind::seriesBiquad:
        runBiquads<V, true>(slots, length, rows);
        break;
    }
}

template <typename V> void run(const Slot* slots, int length, const Design* designs)
{
    if (designs != nullptr)
        runKind<V>(slots, length, SharedRows{designs});
    else
        runKind<V>(slots, length, OwnCoefficients{});
}

// The slots' lanes from lane offset on in each of designs (V::width lanes of them).
template <typename V> void runLanes(const Slot* slots, int length, const LaneDesign* designs, int offset)
{
    runKind<V>(slots, length, LaneRows{designs, offset});
}
} // namespace kernel
} // namespace svf_pairs
