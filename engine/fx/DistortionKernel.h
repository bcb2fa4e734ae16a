#pragma once

// One input sample of the distortion on one channel, its eight oversampled steps computed side by side:
// the gain stage and the low-pass are linear, so each step's stage output is a fixed weighted sum of the
// stage's state and the sample's inputs, and the low-pass's last output a weighted sum of the eight
// shaped steps (DistortionRows holds the weights of one design). No step waits for the one before it.
//
// Included by FxDistortion.cpp and by FxDistortionAvx2.cpp, which is compiled for AVX2: everything here
// has internal linkage, so each file keeps its own copy for its own instruction set. Both copies do the
// same arithmetic in the same order (no fused multiply-add), so they give the same bits.

#include "engine/Smoothing.h"
#include "engine/fx/FxDistortion.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#ifdef __AVX2__
#include <immintrin.h>
#endif

// Eight-lane values pass between these functions by value; they have internal linkage, so no call between
// files ever depends on how such a value is passed. GCC reports that only at the end of the including file,
// so the note stays off for the rest of it (the two files that include this pass no such values otherwise).
#pragma GCC diagnostic ignored "-Wpsabi"

namespace
{
namespace distortion_kernel
{
typedef float v8f __attribute__((vector_size(32)));
typedef int32_t v8i __attribute__((vector_size(32)));

inline __attribute__((always_inline)) v8f load8(const float* p)
{
    v8f v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline __attribute__((always_inline)) v8f splat(float f)
{
    return v8f{f, f, f, f, f, f, f, f};
}

// Sum of the eight lanes: (t0 + t4), (t1 + t5), (t2 + t6), (t3 + t7), then pairs of those.
inline __attribute__((always_inline)) float sum8(v8f t)
{
#ifdef __AVX2__
    const __m256 m = (__m256)t;
    const __m128 a = _mm_add_ps(_mm256_castps256_ps128(m), _mm256_extractf128_ps(m, 1));
    const __m128 b = _mm_add_ps(a, _mm_movehl_ps(a, a));
    return _mm_cvtss_f32(_mm_add_ss(b, _mm_shuffle_ps(b, b, 1)));
#else
    const float a0 = t[0] + t[4], a1 = t[1] + t[5], a2 = t[2] + t[6], a3 = t[3] + t[7];
    return (a0 + a2) + (a1 + a3);
#endif
}

// The optimal 2x four-point third-order interpolation (z-form) over ym1, y0, yp1, yp2 is the cubic
// ((c3 z + c2) z + c1) z + c0 at z = fraction - 0.5; its coefficients, one value or eight lanes, the same
// operations in the same order.
template <typename T> struct Cubic
{
    T c0, c1, c2, c3;
};

template <typename T> inline __attribute__((always_inline)) Cubic<T> cubicThrough(T ym1, T y0, T yp1, T yp2)
{
    const T even1 = yp1 + y0, odd1 = yp1 - y0;
    const T even2 = yp2 + ym1, odd2 = yp2 - ym1;
    return {even1 * 0.45868972f + even2 * 0.04131402f, odd1 * 0.48068026f + odd2 * 0.17577925f,
            even1 * -0.246185f + even2 * 0.24614027f, odd1 * -0.36030924f + odd2 * 0.10174986f};
}

template <typename T> inline __attribute__((always_inline)) T evaluate(const Cubic<T>& c, T f)
{
    const T z = f - 0.5f;
    return ((c.c3 * z + c.c2) * z + c.c1) * z + c.c0;
}

template <typename T> inline __attribute__((always_inline)) T interpolate(T ym1, T y0, T yp1, T yp2, T f)
{
    return evaluate(cubicThrough(ym1, y0, yp1, yp2), f);
}

// Stage outputs limited to +-4.5 as clampToTable limits them, a NaN to the upper edge: each choice is
// one minimum and one maximum.
template <typename V> inline __attribute__((always_inline)) V clampLanes(V g)
{
    const V below = g < FxDistortion::clampLevel ? g : FxDistortion::clampLevel;
    return below > -FxDistortion::clampLevel ? below : -FxDistortion::clampLevel;
}

#ifdef __AVX2__
// Every other float from `from`: a coefficient of each lane's entry.
inline __attribute__((always_inline)) v8f gather8(const float* from, v8i at)
{
    return (v8f)_mm256_i32gather_ps(from, (__m256i)at, 8);
}
#endif

// The diode curve at eight stage outputs, each as FxDistortion::shape reads it: limited to +-4.5, then the
// table's entry at a whole index or the cubic between entries.
inline __attribute__((always_inline)) v8f shape8(const CurveCoefficients& cc, const float* table, v8f g)
{
#ifdef __AVX2__
    const v8f c = (v8f)_mm256_max_ps(_mm256_min_ps((__m256)g, _mm256_set1_ps(FxDistortion::clampLevel)),
                                     _mm256_set1_ps(-FxDistortion::clampLevel));
#else
    const v8f c = clampLanes(g);
#endif
    const v8f t = c * 1000.0f + 5000.0f;
    const v8i k = __builtin_convertvector(t, v8i); // 500 to 9500: truncation is the floor
    const v8f f = t - __builtin_convertvector(k, v8f);
    Cubic<v8f> cubic{};
#ifdef __AVX2__
    cubic = {gather8(cc.low, k), gather8(cc.low + 1, k), gather8(cc.high, k), gather8(cc.high + 1, k)};
#else
    for (int i = 0; i < 8; ++i)
    {
        cubic.c0[i] = cc.c0(k[i]);
        cubic.c1[i] = cc.c1(k[i]);
        cubic.c2[i] = cc.c2(k[i]);
        cubic.c3[i] = cc.c3(k[i]);
    }
#endif
    const v8f curve = evaluate(cubic, f);
    const v8i whole = f == 0.0f;
#ifdef __AVX2__
    // A whole index is rare inside a signal and the rule in silence: the entries are read only then.
    if (_mm256_movemask_ps((__m256)whole) == 0)
        return curve;
    return (v8f)_mm256_mask_i32gather_ps((__m256)curve, table, (__m256i)k, (__m256)whole, 4);
#else
    v8f y0;
    for (int i = 0; i < 8; ++i)
        y0[i] = table[k[i]];
    return whole ? y0 : curve;
#endif
}

// Lane `lane` in all eight lanes.
inline __attribute__((always_inline)) v8f lane8(v8f v, int lane)
{
#ifdef __AVX2__
    return (v8f)_mm256_permutevar8x32_ps((__m256)v, _mm256_set1_epi32(lane));
#else
    return splat(v[lane]);
#endif
}

// The terms of the stage's state; the outputs of the sample before come last, as they are known last.
inline __attribute__((always_inline)) v8f stateTerms(const DistortionRows& w, const DistortionState& s,
                                                     v8f inputs)
{
    const v8f older = inputs + load8(w.xStep) * (s.x1 - s.x2) + load8(w.xLevel) * s.x1;
    return older + (load8(w.yStep) * (s.y1 - s.y2) + load8(w.yLevel) * s.y1);
}

// One input sample x with the drive resting at scaledDrive / 1.5: the low-pass's output after the eight
// steps.
inline __attribute__((always_inline)) float channelStep(const DistortionRows& w, DistortionState& s,
                                                        const float* table, const CurveCoefficients& cc,
                                                        float x, float scaledDrive)
{
    const float p = s.previous;
    const float d = (x - p) / (float)FxDistortion::oversampling;
    const v8f g = stateTerms(w, s, load8(w.p) * (scaledDrive * p) + load8(w.rise) * (scaledDrive * (x - p)));
    s.previous = x;
    s.x2 = scaledDrive * (p + 7.0f * d);
    s.x1 = scaledDrive * (p + 8.0f * d);
    s.y2 = g[6];
    s.y1 = g[7];
    const v8f shaped = shape8(cc, table, g);
    const float y = (sum8(shaped * load8(w.s)) + w.lx1 * s.lx1) + w.ly1 * s.ly1;
    s.lx1 = shaped[7];
    s.ly1 = y;
    return y;
}

inline __attribute__((always_inline)) float mixOut(float in, float filtered, float gain, float m)
{
    const float wet = filtered * gain;
    return (1.0f - m) * in + m * wet * 0.38f;
}

// A resting run goes in chunks: what does not wait for the stage's last outputs is taken for the whole
// chunk first, sample after sample in one vector, and the mix after the chunk.
constexpr int chunk = 64;

// One channel's stage inputs over a chunk, each sample's as channelStep takes them: the previous input and
// the rise to this one, each times 1.5 x the drive, and the stage's last two inputs (x1 - x2 and x1).
struct ChunkInputs
{
    alignas(64) float p[chunk], rise[chunk], xStep[chunk], x1[chunk];
};

// The chunk's m inputs x of a channel whose state is s; s takes its last input and stage inputs.
inline __attribute__((always_inline)) void chunkInputs(DistortionState& s, float scaledDrive, const float* x,
                                                       int m, ChunkInputs& in)
{
    float xs[chunk + 1], x1s[chunk + 1], x2s[chunk + 1];
    xs[0] = s.previous;
    std::memcpy(xs + 1, x, (size_t)m * sizeof(float));
    x1s[0] = s.x1;
    x2s[0] = s.x2;
    for (int n = 0; n < m; ++n)
    {
        const float p = xs[n], rise = xs[n + 1] - p;
        const float d = rise / (float)FxDistortion::oversampling;
        in.p[n] = scaledDrive * p;
        in.rise[n] = scaledDrive * rise;
        x2s[n + 1] = scaledDrive * (p + 7.0f * d);
        x1s[n + 1] = scaledDrive * (p + 8.0f * d);
    }
    for (int n = 0; n < m; ++n)
    {
        in.xStep[n] = x1s[n] - x2s[n];
        in.x1[n] = x1s[n];
    }
    s.previous = xs[m];
    s.x1 = x1s[m];
    s.x2 = x2s[m];
}

// x := mixOut of x and the filtered y (every stride-th value), the mix ramp stepping once per sample.
inline __attribute__((always_inline)) void mixInto(float* x, const float* y, int stride, int m, float gain,
                                                   LinearRamp& mix)
{
    int n = 0;
    for (; n < m && mix.remaining > 0; ++n)
        x[n] = mixOut(x[n], y[n * stride], gain, mix.next());
    const float w = mix.target;
    for (; n < m; ++n)
        x[n] = mixOut(x[n], y[n * stride], gain, w);
}

#ifdef __AVX2__
// sum8 of eight values at once, value j's sum in lane j: the same additions in the same order.
inline __attribute__((always_inline)) v8f sum8Of8(const v8f* t)
{
    // Each low half plus its high half: value 2j's in the low half of a[j], value 2j + 1's in the high.
    __m256 a[4];
    for (int j = 0; j < 4; ++j)
    {
        const __m256 x = (__m256)t[2 * j], y = (__m256)t[2 * j + 1];
        a[j] = _mm256_add_ps(_mm256_permute2f128_ps(x, y, 0x20), _mm256_permute2f128_ps(x, y, 0x31));
    }
    // Lanes 0 and 2, 1 and 3 of those: b[j] holds values 4j, 4j + 2 (low half) and 4j + 1, 4j + 3 (high).
    __m256 b[2];
    for (int j = 0; j < 2; ++j)
        b[j] = _mm256_add_ps(_mm256_shuffle_ps(a[2 * j], a[2 * j + 1], _MM_SHUFFLE(1, 0, 1, 0)),
                             _mm256_shuffle_ps(a[2 * j], a[2 * j + 1], _MM_SHUFFLE(3, 2, 3, 2)));
    // The two pairs' sums: values 0, 2, 4, 6 in the low half, 1, 3, 5, 7 in the high, then in order.
    const __m256 r = _mm256_add_ps(_mm256_shuffle_ps(b[0], b[1], _MM_SHUFFLE(2, 0, 2, 0)),
                                   _mm256_shuffle_ps(b[0], b[1], _MM_SHUFFLE(3, 1, 3, 1)));
    return (v8f)_mm256_permutevar8x32_ps(r, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
}
#endif

// One channel's recursion over a chunk: shaped[n + 1] receives sample n's shaped steps.
struct ChannelRun
{
    const DistortionRows& w;
    DistortionState& s;
    const ChunkInputs& in;
    v8f* shaped;
};

// No work beside the distortion's.
struct NoSideSteps
{
    bool done() const { return true; }
    void step() {}
};

// Both channels' gain stages and curves over m samples of a chunk, each sample's as channelStep takes them:
// the stage's state stays in registers, and nothing here waits for the low-pass. Each sample also takes
// one step of side's work (another effect's chain on other samples), whose waits the stage's work fills.
template <typename Side>
inline __attribute__((always_inline)) void runChunk(const ChannelRun& a, const ChannelRun& b, int m,
                                                    const float* table, const CurveCoefficients& cc,
                                                    Side& side)
{
    const DistortionRows &wa = a.w, &wb = b.w;
    v8f ya1 = splat(a.s.y1), ya2 = splat(a.s.y2), yb1 = splat(b.s.y1), yb2 = splat(b.s.y2);
    for (int n = 0; n < m; ++n)
    {
        if (!side.done())
            side.step();
        const v8f ga =
            ((load8(wa.p) * a.in.p[n] + load8(wa.rise) * a.in.rise[n]) + load8(wa.xStep) * a.in.xStep[n]) +
            load8(wa.xLevel) * a.in.x1[n] + (load8(wa.yStep) * (ya1 - ya2) + load8(wa.yLevel) * ya1);
        const v8f gb =
            ((load8(wb.p) * b.in.p[n] + load8(wb.rise) * b.in.rise[n]) + load8(wb.xStep) * b.in.xStep[n]) +
            load8(wb.xLevel) * b.in.x1[n] + (load8(wb.yStep) * (yb1 - yb2) + load8(wb.yLevel) * yb1);
        ya2 = lane8(ga, 6);
        ya1 = lane8(ga, 7);
        yb2 = lane8(gb, 6);
        yb1 = lane8(gb, 7);
        a.shaped[n + 1] = shape8(cc, table, ga);
        b.shaped[n + 1] = shape8(cc, table, gb);
    }
    a.s.y1 = ya1[0];
    a.s.y2 = ya2[0];
    b.s.y1 = yb1[0];
    b.s.y2 = yb2[0];
}

// The weighted sums of the shaped steps before the low-pass's own recursion, each sample's
// sum8(shaped x s) + lx1 x (the last shaped step before it) as channelStep adds them; shaped[0] holds the
// low-pass's last input before the chunk in lane 7.
inline __attribute__((always_inline)) void lowpassTerms(const DistortionRows& w, const v8f* shaped, int m,
                                                        float* terms)
{
    const v8f weights = load8(w.s);
    int n = 0;
#ifdef __AVX2__
    for (; n + 8 <= m; n += 8)
    {
        v8f t[8];
        for (int j = 0; j < 8; ++j)
            t[j] = shaped[n + 1 + j] * weights;
        const v8f before = (v8f)_mm256_i32gather_ps((const float*)(shaped + n) + 7,
                                                    _mm256_setr_epi32(0, 8, 16, 24, 32, 40, 48, 56), 4);
        const v8f sums = sum8Of8(t) + w.lx1 * before;
        std::memcpy(terms + n, &sums, sizeof sums);
    }
#endif
    for (; n < m; ++n)
        terms[n] = sum8(shaped[n + 1] * weights) + w.lx1 * shaped[n][7];
}

// Both channels' low-pass outputs over the chunk: the recursion on the last output, one step per sample.
inline __attribute__((always_inline)) void lowpassChunk(const ChannelRun& a, const ChannelRun& b, int m,
                                                        float* outA, float* outB)
{
    float termsA[chunk], termsB[chunk];
    lowpassTerms(a.w, a.shaped, m, termsA);
    lowpassTerms(b.w, b.shaped, m, termsB);
    const float wa = a.w.ly1, wb = b.w.ly1;
    float ya = a.s.ly1, yb = b.s.ly1;
    for (int n = 0; n < m; ++n)
    {
        ya = termsA[n] + wa * ya;
        yb = termsB[n] + wb * yb;
        outA[n] = ya;
        outB[n] = yb;
    }
    a.s.ly1 = ya;
    b.s.ly1 = yb;
    a.s.lx1 = a.shaped[m][7];
    b.s.lx1 = b.shaped[m][7];
}

// Both channels over n samples while both drives rest and both are weighed, each sample as channelStep
// renders it; side's steps beside the stage's, and those left over after.
template <typename Side>
inline __attribute__((always_inline)) void runRestingPair(const PairRun& run, float* l, float* r, int n,
                                                          Side& side)
{
    DistortionState a = *run.left, b = *run.right;
    const float dl = run.leftDrive->target * 1.5f, dr = run.rightDrive->target * 1.5f;
    for (int at = 0; at < n; at += chunk)
    {
        const int m = std::min(chunk, n - at);
        ChunkInputs inL, inR;
        v8f shapedL[chunk + 1], shapedR[chunk + 1];
        float outL[chunk], outR[chunk];
        // The inputs move the last input and the stage's inputs on, the recursion the stage's outputs and
        // the low-pass its own.
        chunkInputs(a, dl, l + at, m, inL);
        chunkInputs(b, dr, r + at, m, inR);
        shapedL[0] = splat(a.lx1);
        shapedR[0] = splat(b.lx1);
        const ChannelRun left{*run.leftRows, a, inL, shapedL}, right{*run.rightRows, b, inR, shapedR};
        runChunk(left, right, m, run.table, *run.curve, side);
        lowpassChunk(left, right, m, outL, outR);
        mixInto(l + at, outL, 1, m, run.leftGain, *run.leftMix);
        mixInto(r + at, outR, 1, m, run.rightGain, *run.rightMix);
    }
    while (!side.done())
        side.step();
    *run.left = a;
    *run.right = b;
}

#ifdef __AVX512F__
// Both channels in one sixteen-lane register, interleaved: lane 2k the left channel's step k, lane 2k + 1
// the right's. Every lane does what runRestingPair's lane does, in the same order; a channel's scalars (its
// state, its inputs) stand in every lane of its parity, so a pair of them is one 64-bit broadcast.
typedef float v16f __attribute__((vector_size(64)));
typedef int32_t v16i __attribute__((vector_size(64)));

// left, right, left, right, ... from the pair at p.
inline __attribute__((always_inline)) v16f pairAt(const float* p)
{
    double d;
    std::memcpy(&d, p, sizeof d);
    return (v16f)_mm512_set1_pd(d);
}

inline __attribute__((always_inline)) v16f pairOf(float left, float right)
{
    const float p[2] = {left, right};
    return pairAt(p);
}

inline __attribute__((always_inline)) v16f rows16(const float* left, const float* right)
{
    v16f v;
    for (int k = 0; k < 8; ++k)
    {
        v[2 * k] = left[k];
        v[2 * k + 1] = right[k];
    }
    return v;
}

// Lanes of v picked by idx; the permute intrinsic, since GCC and Clang spell a generic shuffle apart,
// in its masked form for the same reason as gather16.
inline __attribute__((always_inline)) v16f permute16(v16f v, v16i idx)
{
    return (v16f)_mm512_mask_permutexvar_ps(_mm512_setzero_ps(), (__mmask16)0xFFFF, (__m512i)idx, (__m512)v);
}

// Each channel's step `lane` in every lane of that channel.
inline __attribute__((always_inline)) v16f spread(v16f v, int lane)
{
    const int l = 2 * lane, r = 2 * lane + 1;
    return permute16(v, v16i{l, r, l, r, l, r, l, r, l, r, l, r, l, r, l, r});
}

// sum8 of each channel in every lane of that channel: (t0 + t4) + (t2 + t6), plus (t1 + t5) + (t3 + t7).
inline __attribute__((always_inline)) v16f sum8Pairs(v16f t)
{
    const v16f a = t + permute16(t, v16i{8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7});
    const v16f b = a + permute16(a, v16i{4, 5, 6, 7, 0, 1, 2, 3, 12, 13, 14, 15, 8, 9, 10, 11});
    return b + permute16(b, v16i{2, 3, 0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13});
}

inline __attribute__((always_inline)) v16f gather16(const float* table, v16i at)
{
    // The masked form: the plain one starts from an undefined register, which GCC 12 reports.
    return (v16f)_mm512_mask_i32gather_ps(_mm512_setzero_ps(), (__mmask16)0xFFFF, (__m512i)at, table, 4);
}

// Each lane's pair of coefficients in one 64-bit read: eight pairs a gather, then the pairs' first and
// second halves apart.
inline __attribute__((always_inline)) Cubic<v16f> cubicAt(const CurveCoefficients& cc, v16i k)
{
    const __m256i first = _mm512_maskz_extracti64x4_epi64((__mmask8)0xF, (__m512i)k, 0),
                  second = _mm512_maskz_extracti64x4_epi64((__mmask8)0xF, (__m512i)k, 1);
    auto pairs = [](const float* from, __m256i at)
    { return _mm512_castpd_ps(_mm512_mask_i32gather_pd(_mm512_setzero_pd(), (__mmask8)0xFF, at, from, 8)); };
    const __m512i even = _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
    const __m512i odd = _mm512_setr_epi32(1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31);
    const __m512 low1 = pairs(cc.low, first), low2 = pairs(cc.low, second);
    const __m512 high1 = pairs(cc.high, first), high2 = pairs(cc.high, second);
    return {(v16f)_mm512_permutex2var_ps(low1, even, low2), (v16f)_mm512_permutex2var_ps(low1, odd, low2),
            (v16f)_mm512_permutex2var_ps(high1, even, high2),
            (v16f)_mm512_permutex2var_ps(high1, odd, high2)};
}

inline __attribute__((always_inline)) v16f shape16(const CurveCoefficients& cc, const float* table, v16f g)
{
    // The masked forms, for the same reason as gather16's.
    const __m512 none = _mm512_setzero_ps();
    const __m512 below =
        _mm512_mask_min_ps(none, (__mmask16)0xFFFF, (__m512)g, _mm512_set1_ps(FxDistortion::clampLevel));
    const v16f c =
        (v16f)_mm512_mask_max_ps(none, (__mmask16)0xFFFF, below, _mm512_set1_ps(-FxDistortion::clampLevel));
    const v16f t = c * 1000.0f + 5000.0f;
    const v16i k = __builtin_convertvector(t, v16i); // 500 to 9500: truncation is the floor
    const v16f f = t - __builtin_convertvector(k, v16f);
    const Cubic<v16f> cubic = cubicAt(cc, k);
    const v16f curve = evaluate(cubic, f);
    const __mmask16 whole = _mm512_cmpeq_ps_mask((__m512)f, _mm512_setzero_ps());
    if (whole == 0)
        return curve;
    return (v16f)_mm512_mask_i32gather_ps((__m512)curve, whole, (__m512i)k, table, 4);
}

// runRestingPair's arithmetic, both channels at once. Each sample also takes one step of side's work (a
// later effect's chain on earlier samples, say): the distortion's steps do not wait on each other's whole
// latency, and the other chain's fill the time they leave. Side's steps left over come after.
template <typename Side>
inline __attribute__((always_inline)) void runRestingPair16(const PairRun& run, float* l, float* r, int n,
                                                            Side& side)
{
    const DistortionRows &wl = *run.leftRows, &wr = *run.rightRows;
    const v16f wP = rows16(wl.p, wr.p), wRise = rows16(wl.rise, wr.rise);
    const v16f wXStep = rows16(wl.xStep, wr.xStep), wXLevel = rows16(wl.xLevel, wr.xLevel);
    const v16f wYStep = rows16(wl.yStep, wr.yStep), wYLevel = rows16(wl.yLevel, wr.yLevel);
    const v16f wS = rows16(wl.s, wr.s), wLx1 = pairOf(wl.lx1, wr.lx1), wLy1 = pairOf(wl.ly1, wr.ly1);
    DistortionState &a = *run.left, &b = *run.right;
    const float dl = run.leftDrive->target * 1.5f, dr = run.rightDrive->target * 1.5f;
    v16f y1 = pairOf(a.y1, b.y1), y2 = pairOf(a.y2, b.y2);
    v16f lx1 = pairOf(a.lx1, b.lx1), ly1 = pairOf(a.ly1, b.ly1);
    for (int at = 0; at < n; at += chunk)
    {
        const int m = std::min(chunk, n - at);
        ChunkInputs inL, inR;
        chunkInputs(a, dl, l + at, m, inL);
        chunkInputs(b, dr, r + at, m, inR);
        alignas(64) float p[2 * chunk], rise[2 * chunk], xStep[2 * chunk], x1[2 * chunk], out[2 * chunk];
        for (int i = 0; i < m; ++i)
        {
            p[2 * i] = inL.p[i];
            p[2 * i + 1] = inR.p[i];
            rise[2 * i] = inL.rise[i];
            rise[2 * i + 1] = inR.rise[i];
            xStep[2 * i] = inL.xStep[i];
            xStep[2 * i + 1] = inR.xStep[i];
            x1[2 * i] = inL.x1[i];
            x1[2 * i + 1] = inR.x1[i];
        }
        for (int i = 0; i < m; ++i)
        {
            if (!side.done())
                side.step();
            const v16f inputs = wP * pairAt(p + 2 * i) + wRise * pairAt(rise + 2 * i);
            const v16f older = inputs + wXStep * pairAt(xStep + 2 * i) + wXLevel * pairAt(x1 + 2 * i);
            const v16f g = older + (wYStep * (y1 - y2) + wYLevel * y1);
            y2 = spread(g, 6);
            y1 = spread(g, 7);
            const v16f shaped = shape16(*run.curve, run.table, g);
            const v16f y = (sum8Pairs(shaped * wS) + wLx1 * lx1) + wLy1 * ly1;
            lx1 = spread(shaped, 7);
            ly1 = y;
            std::memcpy(out + 2 * i, &y, 2 * sizeof(float));
        }
        mixInto(l + at, out, 2, m, run.leftGain, *run.leftMix);
        mixInto(r + at, out + 1, 2, m, run.rightGain, *run.rightMix);
    }
    while (!side.done())
        side.step();
    a.y1 = y1[0];
    a.y2 = y2[0];
    a.lx1 = lx1[0];
    a.ly1 = ly1[0];
    b.y1 = y1[1];
    b.y2 = y2[1];
    b.lx1 = lx1[1];
    b.ly1 = ly1[1];
}
#endif
} // namespace distortion_kernel
} // namespace
