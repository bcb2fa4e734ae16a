#include "engine/fx/FxDistortion.h"

#include "engine/fx/CabinetImpulse.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <vector>

void OnePoleLowpass::design(float cutoffHz, float rate)
{
    const float K = (float)(1.0 / std::tan(M_PI * (double)cutoffHz / (double)rate));
    a0 = 1.0f + K;
    a1 = 1.0f - K;
    b0 = b1 = 1.0f;
    nb0 = nb1 = 1.0f / a0;
    na1 = a1 / a0;
}

namespace
{
// Solves x = y + 0.02 sinh(y / 0.026) by Newton's method, kept inside a shrinking bracket.
double diodeCurve(double x)
{
    constexpr double is = 0.02, vt = 0.026;
    double lo = -std::fabs(x), hi = std::fabs(x);
    double y = std::copysign(vt * std::asinh(std::fabs(x) / is), x);
    for (int i = 0; i < 100; ++i)
    {
        const double f = y + is * std::sinh(y / vt) - x;
        if (f == 0.0)
            return y;
        if (f > 0.0)
            hi = y;
        else
            lo = y;
        const double next = y - f / (1.0 + is / vt * std::cosh(y / vt));
        const double inside = (next >= lo && next <= hi) ? next : 0.5 * (lo + hi);
        if (std::fabs(inside - y) < 1.0e-16)
            return inside;
        y = inside;
    }
    return y;
}

std::vector<float> makeDiodeTable()
{
    std::vector<float> table((size_t)FxDistortion::tableSize);
    for (int i = 0; i < FxDistortion::tableSize; ++i)
        table[(size_t)i] = (float)diodeCurve((double)(i - 5000) / 1000.0);
    table[5000] = 0.0f;
    return table;
}
} // namespace

const float* FxDistortion::diodeTable()
{
    static const std::vector<float> table = makeDiodeTable();
    return table.data();
}

FxDistortion::FxDistortion()
{
    for (auto* r : {&amount, &drive, &mix})
        r->setLength(441);
    diodeTable();
    setTone(0.9f, 44100.0);
    drive.setTarget(1.0f);
    mix.setTarget(1.0f);
    setSampleRate(sampleRate);
    loadCabinet();
}

namespace
{
// The gain stage's coefficients (not normalised) for an amount at a host rate.
struct GainStage
{
    float b0, b1, b2, a0, a1, a2;
};

GainStage gainStageFor(float value, float rate)
{
    constexpr double C1 = 0.047e-6, C2 = 10.0e-12, Rf = 1.0e6;
    const float R = (1.0f - value) * 1.0e6f + 4700.0f;
    const double k = 2.0 * FxDistortion::oversampling * (double)rate;
    const double p = (C1 * R + C2 * Rf) * k;
    const double q = (C1 * R + C2 * Rf + C1 * Rf) * k;
    const double r = C1 * C2 * R * Rf * k * k;
    return {(float)(1.0 + q + r), (float)(2.0 - 2.0 * r), (float)(1.0 - q + r),
            (float)(1.0 + p + r), (float)(2.0 - 2.0 * r), (float)(1.0 - p + r)};
}
} // namespace

void FxDistortion::designGainStage(float value, float rate)
{
    const GainStage g = gainStageFor(value, rate);
    a0 = g.a0;
    a1 = g.a1;
    a2 = g.a2;
    b0 = g.b0;
    b1 = g.b1;
    b2 = g.b2;
    n0 = b0 / a0;
    n1 = b1 / a0;
    n2 = b2 / a0;
    c1 = a1 / a0;
    c2 = a2 / a0;
}

void FxDistortion::setTone(float newAmount, double rate)
{
    if (!std::isfinite(newAmount) || !std::isfinite(rate) || !(rate > 0.0))
        return;
    amount.setTarget(newAmount);
    const float value = amount.next();
    // a0 is 0 only before the first design, which must happen whatever the first value is.
    if (value == appliedAmount && a0 != 0.0f)
    {
        designIfOwed();
        return;
    }
    appliedAmount = value;
    sampleRate = (float)rate;
    designOwed = false;
    designGainStage(value, sampleRate);
}

void FxDistortion::followTone(float newAmount, double rate)
{
    if (!std::isfinite(newAmount) || !std::isfinite(rate) || !(rate > 0.0))
        return;
    amount.setTarget(newAmount);
    const float value = amount.next();
    if (value == appliedAmount && a0 != 0.0f)
        return;
    appliedAmount = value;
    sampleRate = (float)rate;
    // Only the last design counts, and it depends on nothing but these two.
    designOwed = true;
}

void FxDistortion::setSampleRate(double newRate)
{
    if (std::isfinite(newRate) && newRate > 0.0)
        sampleRate = (float)newRate;
    designOwed = false;
    designGainStage(appliedAmount, sampleRate);
    lowpass.design(sampleRate / 2.0f, (float)oversampling * sampleRate);
    reset();
}

float FxDistortion::gainStageCoefficient(int i) const
{
    // An owed design's, as it will be made.
    const GainStage g =
        designOwed ? gainStageFor(appliedAmount, sampleRate) : GainStage{b0, b1, b2, a0, a1, a2};
    const float c[6] = {g.b0, g.b1, g.b2, g.a0, g.a1, g.a2};
    return i >= 0 && i < 6 ? c[i] : 0.0f;
}

namespace
{
// The stage's output limited to +-4.5 before the table; written so that a NaN lands on the table's edge
// instead of outside it.
inline float clampToTable(float g)
{
    return g < FxDistortion::clampLevel ? (g > -FxDistortion::clampLevel ? g : -FxDistortion::clampLevel)
                                        : FxDistortion::clampLevel;
}

inline float readShape(const float* table, float c)
{
    const float t = c * 1000.0f + 5000.0f;
    const int k = (int)t; // t is 500 to 9500 here: truncation is the floor
    const float f = t - (float)k;
    if (f == 0.0f)
        return table[k];
    // Optimal 2x four-point third-order interpolation (z-form).
    const float ym1 = table[k - 1], y0 = table[k], y1 = table[k + 1], y2 = table[k + 2];
    const float z = f - 0.5f;
    const float even1 = y1 + y0, odd1 = y1 - y0;
    const float even2 = y2 + ym1, odd2 = y2 - ym1;
    const float c0 = even1 * 0.45868972f + even2 * 0.04131402f;
    const float c1 = odd1 * 0.48068026f + odd2 * 0.17577925f;
    const float c2 = even1 * -0.246185f + even2 * 0.24614027f;
    const float c3 = odd1 * -0.36030924f + odd2 * 0.10174986f;
    return ((c3 * z + c2) * z + c1) * z + c0;
}
} // namespace

float FxDistortion::shape(float x)
{
    return readShape(diodeTable(), clampToTable(x));
}

void FxDistortion::process(float& sample)
{
    const float x = sample;
    const float d = (x - previous) / (float)oversampling;
    float last = 0.0f;
    for (int i = 1; i <= oversampling; ++i)
    {
        const float u = previous + (float)i * d;
        const float v = drive.next() * 1.5f * u;
        // The older output's term first: it is known a step ahead, so only the last product waits.
        const float g = n0 * v + n1 * x1 + n2 * x2 - c2 * y2 - c1 * y1;
        x2 = x1;
        x1 = v;
        y2 = y1;
        y1 = g;
        last = lowpass.process(readShape(table, clampToTable(g)));
    }
    previous = x;
    const float wet = last * outputGain;
    const float m = mix.next();
    sample = (1.0f - m) * x + m * wet * 0.38f;
}

namespace
{
// Two lanes of an SSE register: left and right.
inline __m128 pair(float l, float r)
{
    return _mm_setr_ps(l, r, 0.0f, 0.0f);
}
inline float laneOf(__m128 v, int lane)
{
    alignas(16) float f[4];
    _mm_store_ps(f, v);
    return f[lane];
}
inline __m128 select(__m128 mask, __m128 a, __m128 b)
{
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}

// The diode curve at four stage outputs, each as clampToTable and readShape take it.
inline __m128 shape4(const float* table, __m128 g)
{
    const __m128 high = _mm_set1_ps(FxDistortion::clampLevel), low = _mm_set1_ps(-FxDistortion::clampLevel);
    // A NaN lands on the upper edge, as clampToTable puts it.
    const __m128 c = select(_mm_cmpunord_ps(g, g), high, _mm_min_ps(_mm_max_ps(g, low), high));
    const __m128 t = _mm_add_ps(_mm_mul_ps(c, _mm_set1_ps(1000.0f)), _mm_set1_ps(5000.0f));
    const __m128i k = _mm_cvttps_epi32(t);
    const __m128 f = _mm_sub_ps(t, _mm_cvtepi32_ps(k));
    alignas(16) int32_t at[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(at), k);
    // Entries k - 1, k and k + 1, k + 2 of each lane, two 64-bit loads each.
    auto twoAt = [table](int32_t i)
    { return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(table + i))); };
    const __m128 lo01 = _mm_movelh_ps(twoAt(at[0] - 1), twoAt(at[1] - 1));
    const __m128 lo23 = _mm_movelh_ps(twoAt(at[2] - 1), twoAt(at[3] - 1));
    const __m128 hi01 = _mm_movelh_ps(twoAt(at[0] + 1), twoAt(at[1] + 1));
    const __m128 hi23 = _mm_movelh_ps(twoAt(at[2] + 1), twoAt(at[3] + 1));
    const __m128 ym1 = _mm_shuffle_ps(lo01, lo23, _MM_SHUFFLE(2, 0, 2, 0));
    const __m128 y0 = _mm_shuffle_ps(lo01, lo23, _MM_SHUFFLE(3, 1, 3, 1));
    const __m128 yp1 = _mm_shuffle_ps(hi01, hi23, _MM_SHUFFLE(2, 0, 2, 0));
    const __m128 yp2 = _mm_shuffle_ps(hi01, hi23, _MM_SHUFFLE(3, 1, 3, 1));
    const __m128 z = _mm_sub_ps(f, _mm_set1_ps(0.5f));
    const __m128 even1 = _mm_add_ps(yp1, y0), odd1 = _mm_sub_ps(yp1, y0);
    const __m128 even2 = _mm_add_ps(yp2, ym1), odd2 = _mm_sub_ps(yp2, ym1);
    const __m128 k0 =
        _mm_add_ps(_mm_mul_ps(even1, _mm_set1_ps(0.45868972f)), _mm_mul_ps(even2, _mm_set1_ps(0.04131402f)));
    const __m128 k1 =
        _mm_add_ps(_mm_mul_ps(odd1, _mm_set1_ps(0.48068026f)), _mm_mul_ps(odd2, _mm_set1_ps(0.17577925f)));
    const __m128 k2 =
        _mm_add_ps(_mm_mul_ps(even1, _mm_set1_ps(-0.246185f)), _mm_mul_ps(even2, _mm_set1_ps(0.24614027f)));
    const __m128 k3 =
        _mm_add_ps(_mm_mul_ps(odd1, _mm_set1_ps(-0.36030924f)), _mm_mul_ps(odd2, _mm_set1_ps(0.10174986f)));
    const __m128 curve =
        _mm_add_ps(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(k3, z), k2), z), k1), z), k0);
    return select(_mm_cmpeq_ps(f, _mm_setzero_ps()), y0, curve);
}

// One step of the gain stage on both channels. The older output's term comes first: it is known a step
// ahead, so only the last product waits.
inline __attribute__((always_inline)) __m128 gainStageStep(__m128 v, __m128 n0, __m128 n1, __m128 n2,
                                                           __m128 c1, __m128 c2, __m128& x1, __m128& x2,
                                                           __m128& y1, __m128& y2)
{
    const __m128 g = _mm_sub_ps(
        _mm_sub_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(n0, v), _mm_mul_ps(n1, x1)), _mm_mul_ps(n2, x2)),
                   _mm_mul_ps(c2, y2)),
        _mm_mul_ps(c1, y1));
    x2 = x1;
    x1 = v;
    y2 = y1;
    y1 = g;
    return g;
}
} // namespace

struct FxDistortion::PairState
{
    __m128 previous, x1, x2, y1, y2, lx1, ly1;
};

void FxDistortion::keepPairState(FxDistortion& left, FxDistortion& right, const PairState& state)
{
    FxDistortion* const channels[2] = {&left, &right};
    for (int ch = 0; ch < 2; ++ch)
    {
        FxDistortion& dist = *channels[ch];
        dist.previous = laneOf(state.previous, ch);
        dist.x1 = laneOf(state.x1, ch);
        dist.x2 = laneOf(state.x2, ch);
        dist.y1 = laneOf(state.y1, ch);
        dist.y2 = laneOf(state.y2, ch);
        dist.lowpass.x1 = laneOf(state.lx1, ch);
        dist.lowpass.y1 = laneOf(state.ly1, ch);
    }
}

void FxDistortion::processPair(FxDistortion& left, FxDistortion& right, float& l, float& r)
{
    // Three passes over the eight steps, each as process takes them: the gain stage's recursion for both
    // channels side by side, the diode curve for all sixteen outputs four at a time, then the low-pass.
    FxDistortion* const channels[2] = {&left, &right};
    const __m128 x = pair(l, r);
    const __m128 previous = pair(left.previous, right.previous);
    const __m128 d = _mm_div_ps(_mm_sub_ps(x, previous), _mm_set1_ps((float)oversampling));
    const __m128 n0 = pair(left.n0, right.n0), n1 = pair(left.n1, right.n1), n2 = pair(left.n2, right.n2);
    const __m128 c1 = pair(left.c1, right.c1), c2 = pair(left.c2, right.c2);
    __m128 x1 = pair(left.x1, right.x1), x2 = pair(left.x2, right.x2);
    __m128 y1 = pair(left.y1, right.y1), y2 = pair(left.y2, right.y2);
    // A resting ramp's next() changes nothing and gives its target.
    const bool rampsRest = left.drive.remaining == 0 && right.drive.remaining == 0;
    const __m128 restingDrive = rampsRest ? pair(left.drive.target, right.drive.target) : _mm_setzero_ps();
    alignas(16) float gains[oversampling][4];
    for (int i = 1; i <= oversampling; ++i)
    {
        const __m128 u = _mm_add_ps(previous, _mm_mul_ps(_mm_set1_ps((float)i), d));
        const __m128 drive = rampsRest ? restingDrive : pair(left.drive.next(), right.drive.next());
        const __m128 v = _mm_mul_ps(_mm_mul_ps(drive, _mm_set1_ps(1.5f)), u);
        _mm_store_ps(gains[i - 1], gainStageStep(v, n0, n1, n2, c1, c2, x1, x2, y1, y2));
    }

    // The diode curve, as readShape reads it, steps 1-4 and 5-8 of each channel.
    alignas(16) float shaped[2][oversampling];
    for (int ch = 0; ch < 2; ++ch)
        for (int half = 0; half < 2; ++half)
        {
            const float* g0 = gains[4 * half];
            const __m128 g = _mm_setr_ps(g0[ch], g0[4 + ch], g0[8 + ch], g0[12 + ch]);
            _mm_store_ps(&shaped[ch][4 * half], shape4(left.table, g));
        }

    // The low-pass at the host's Nyquist frequency, both channels side by side.
    const __m128 lb0 = pair(left.lowpass.nb0, right.lowpass.nb0),
                 lb1 = pair(left.lowpass.nb1, right.lowpass.nb1);
    const __m128 la1 = pair(left.lowpass.na1, right.lowpass.na1);
    __m128 lx1 = pair(left.lowpass.x1, right.lowpass.x1), ly1 = pair(left.lowpass.y1, right.lowpass.y1);
    for (int i = 0; i < oversampling; ++i)
    {
        const __m128 in = pair(shaped[0][i], shaped[1][i]);
        ly1 = _mm_sub_ps(_mm_add_ps(_mm_mul_ps(lb0, in), _mm_mul_ps(lb1, lx1)), _mm_mul_ps(la1, ly1));
        lx1 = in;
    }

    keepPairState(left, right, {x, x1, x2, y1, y2, lx1, ly1});
    for (int ch = 0; ch < 2; ++ch)
    {
        FxDistortion& dist = *channels[ch];
        const float in = ch == 0 ? l : r;
        const float wet = laneOf(ly1, ch) * dist.outputGain;
        const float m = dist.mix.next();
        (ch == 0 ? l : r) = (1.0f - m) * in + m * wet * 0.38f;
    }
}

void FxDistortion::processPairBlock(FxDistortion& left, FxDistortion& right, float* l, float* r, int n)
{
    if (left.drive.remaining != 0 || right.drive.remaining != 0)
    {
        for (int i = 0; i < n; ++i)
            processPair(left, right, l[i], r[i]);
        return;
    }
    pairRun(left, right, l, r, n);
}

void FxDistortion::pairRun(FxDistortion& left, FxDistortion& right, float* l, float* r, int n)
{
    // The stage's recursion, the curve and the low-pass of one sample depend on each other, but the next
    // sample's stage does not wait for this one's low-pass: with the states in registers the processor
    // runs the two recursions side by side.
    const __m128 drive = _mm_mul_ps(pair(left.drive.target, right.drive.target), _mm_set1_ps(1.5f));
    const __m128 n0 = pair(left.n0, right.n0), n1 = pair(left.n1, right.n1), n2 = pair(left.n2, right.n2);
    const __m128 c1 = pair(left.c1, right.c1), c2 = pair(left.c2, right.c2);
    const __m128 lb0 = pair(left.lowpass.nb0, right.lowpass.nb0),
                 lb1 = pair(left.lowpass.nb1, right.lowpass.nb1);
    const __m128 la1 = pair(left.lowpass.na1, right.lowpass.na1);
    const __m128 gain = pair(left.outputGain, right.outputGain);
    __m128 previous = pair(left.previous, right.previous);
    __m128 x1 = pair(left.x1, right.x1), x2 = pair(left.x2, right.x2);
    __m128 y1 = pair(left.y1, right.y1), y2 = pair(left.y2, right.y2);
    __m128 lx1 = pair(left.lowpass.x1, right.lowpass.x1), ly1 = pair(left.lowpass.y1, right.lowpass.y1);
    const float* const table = left.table;
    if (n <= 0)
        return;
    // Each sample passes three stages: the gain stage's recursion, the curve, the low-pass's recursion.
    // Sample j's gain stage, sample j - 1's curve and sample j - 2's low-pass do not wait on each other, so
    // one pass runs all three and the processor keeps both recursions going.
    auto stage = [&](__m128 d, int k) __attribute__((always_inline))
    {
        const __m128 u = _mm_add_ps(previous, _mm_mul_ps(_mm_set1_ps((float)(k + 1)), d));
        const __m128 v = _mm_mul_ps(drive, u);
        return gainStageStep(v, n0, n1, n2, c1, c2, x1, x2, y1, y2);
    };
    auto lowpassStep = [&](__m128 in) __attribute__((always_inline))
    {
        ly1 = _mm_sub_ps(_mm_add_ps(_mm_mul_ps(lb0, in), _mm_mul_ps(lb1, lx1)), _mm_mul_ps(la1, ly1));
        lx1 = in;
    };

    __m128 staged[2][oversampling]; // the gain stage's (L R) per step, of samples j and j - 1
    __m128 shaped[2][oversampling]; // the curve's (L R) per step, of samples j - 1 and j - 2
    __m128 inputs[3] = {};          // the inputs of samples j, j - 1, j - 2
    for (int j = 0; j < n + 2; ++j)
    {
        const int now = j & 1, before = now ^ 1;
        const bool staging = j < n, shaping = j >= 1 && j <= n, filtering = j >= 2;
        inputs[2] = inputs[1];
        inputs[1] = inputs[0];
        __m128 d = _mm_setzero_ps();
        if (staging)
        {
            inputs[0] = pair(l[j], r[j]);
            d = _mm_div_ps(_mm_sub_ps(inputs[0], previous), _mm_set1_ps((float)oversampling));
        }
        for (int k = 0; k < oversampling; ++k)
        {
            if (staging)
                staged[now][k] = stage(d, k);
            if (filtering)
                lowpassStep(shaped[now][k]);
        }
        if (staging)
            previous = inputs[0];
        if (filtering)
        {
            const __m128 wet = _mm_mul_ps(ly1, gain);
            const __m128 m = pair(left.mix.next(), right.mix.next());
            const __m128 out = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(_mm_set1_ps(1.0f), m), inputs[2]),
                                          _mm_mul_ps(_mm_mul_ps(m, wet), _mm_set1_ps(0.38f)));
            l[j - 2] = _mm_cvtss_f32(out);
            r[j - 2] = laneOf(out, 1);
        }
        if (shaping)
        {
            const __m128* g = staged[before];
            for (int half = 0; half < 2; ++half, g += 4)
            {
                // (L1 L2 R1 R2) and (L3 L4 R3 R4) give L1-4 and R1-4; back to (L R) pairs after the curve.
                const __m128 a = _mm_unpacklo_ps(g[0], g[1]), b = _mm_unpacklo_ps(g[2], g[3]);
                const __m128 shapedLeft = shape4(table, _mm_movelh_ps(a, b));
                const __m128 shapedRight = shape4(table, _mm_movehl_ps(b, a));
                const __m128 lo = _mm_unpacklo_ps(shapedLeft, shapedRight);
                const __m128 hi = _mm_unpackhi_ps(shapedLeft, shapedRight);
                __m128* out = shaped[before] + 4 * half;
                out[0] = lo;
                out[1] = _mm_movehl_ps(lo, lo);
                out[2] = hi;
                out[3] = _mm_movehl_ps(hi, hi);
            }
        }
    }

    keepPairState(left, right, {previous, x1, x2, y1, y2, lx1, ly1});
}

void FxDistortion::loadCabinet()
{
    for (int i = 0; i < cabinet_impulse::length; ++i)
        impulse[i] = (float)cabinet_impulse::samples[i] / 32768.0f;
    cabinet.reset();
    cabinet.init((size_t)cabinetHeadBlock, impulse, (size_t)cabinet_impulse::length);
}

void FxDistortion::processCabinet(float* buffer, int numSamples)
{
    if (cabinetBypass || numSamples <= 0)
        return;
    for (int i = 0; i < numSamples; ++i)
        buffer[i] *= 0.02f;
    cabinet.process(buffer, buffer, (size_t)numSamples);
    for (int i = 0; i < numSamples; ++i)
        buffer[i] *= 2.7f;
}
