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

// Optimal 2x four-point third-order interpolation (z-form) at fraction f between y0 and yp1; one value or
// eight lanes, the same operations in the same order.
template <typename T> inline __attribute__((always_inline)) T interpolate(T ym1, T y0, T yp1, T yp2, T f)
{
    const T z = f - 0.5f;
    const T even1 = yp1 + y0, odd1 = yp1 - y0;
    const T even2 = yp2 + ym1, odd2 = yp2 - ym1;
    const T c0 = even1 * 0.45868972f + even2 * 0.04131402f;
    const T c1 = odd1 * 0.48068026f + odd2 * 0.17577925f;
    const T c2 = even1 * -0.246185f + even2 * 0.24614027f;
    const T c3 = odd1 * -0.36030924f + odd2 * 0.10174986f;
    return ((c3 * z + c2) * z + c1) * z + c0;
}

// The diode curve at eight stage outputs, each as FxDistortion::shape reads it: limited to +-4.5 (a NaN
// to the upper edge), then the table's entry at a whole index or the four-point interpolation between.
inline __attribute__((always_inline)) v8f shape8(const float* table, v8f g)
{
    const v8f high = splat(FxDistortion::clampLevel), low = splat(-FxDistortion::clampLevel);
    const v8f c = g < high ? (g > low ? g : low) : high;
    const v8f t = c * 1000.0f + 5000.0f;
    const v8i k = __builtin_convertvector(t, v8i); // 500 to 9500: truncation is the floor
    const v8f f = t - __builtin_convertvector(k, v8f);
    v8f ym1, y0, yp1, yp2;
#ifdef __AVX2__
    const __m256i at = (__m256i)k;
    ym1 = (v8f)_mm256_i32gather_ps(table, _mm256_sub_epi32(at, _mm256_set1_epi32(1)), 4);
    y0 = (v8f)_mm256_i32gather_ps(table, at, 4);
    yp1 = (v8f)_mm256_i32gather_ps(table, _mm256_add_epi32(at, _mm256_set1_epi32(1)), 4);
    yp2 = (v8f)_mm256_i32gather_ps(table, _mm256_add_epi32(at, _mm256_set1_epi32(2)), 4);
#else
    for (int i = 0; i < 8; ++i)
    {
        const float* e = table + k[i];
        ym1[i] = e[-1];
        y0[i] = e[0];
        yp1[i] = e[1];
        yp2[i] = e[2];
    }
#endif
    const v8f curve = interpolate(ym1, y0, yp1, yp2, f);
    return f == 0.0f ? y0 : curve;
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
                                                        const float* table, float x, float scaledDrive)
{
    const float p = s.previous;
    const float d = (x - p) / (float)FxDistortion::oversampling;
    const v8f g = stateTerms(w, s, load8(w.p) * (scaledDrive * p) + load8(w.rise) * (scaledDrive * (x - p)));
    s.previous = x;
    s.x2 = scaledDrive * (p + 7.0f * d);
    s.x1 = scaledDrive * (p + 8.0f * d);
    s.y2 = g[6];
    s.y1 = g[7];
    const v8f shaped = shape8(table, g);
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

// Both channels over n samples while both drives rest and both are weighed, each sample as channelStep
// renders it.
inline __attribute__((always_inline)) void runRestingPair(const PairRun& run, float* l, float* r, int n)
{
    DistortionState a = *run.left, b = *run.right;
    const float dl = run.leftDrive->target * 1.5f, dr = run.rightDrive->target * 1.5f;
    for (int i = 0; i < n; ++i)
    {
        const float yl = channelStep(*run.leftRows, a, run.table, l[i], dl);
        const float yr = channelStep(*run.rightRows, b, run.table, r[i], dr);
        l[i] = mixOut(l[i], yl, run.leftGain, run.leftMix->next());
        r[i] = mixOut(r[i], yr, run.rightGain, run.rightMix->next());
    }
    *run.left = a;
    *run.right = b;
}

#ifdef __AVX512F__
// Both channels in one sixteen-lane register: lanes 0-7 the left channel's eight steps, lanes 8-15 the
// right's. Every lane does what runRestingPair's lane does, in the same order; a channel's scalars (its
// state, its input) stand in all eight lanes of its half.
typedef float v16f __attribute__((vector_size(64)));
typedef int32_t v16i __attribute__((vector_size(64)));

inline __attribute__((always_inline)) v16f halves(float left, float right)
{
    return v16f{left,  left,  left,  left,  left,  left,  left,  left,
                right, right, right, right, right, right, right, right};
}

inline __attribute__((always_inline)) v16f rows16(const float* left, const float* right)
{
    v16f v;
    std::memcpy(&v, left, 8 * sizeof(float));
    std::memcpy((float*)&v + 8, right, 8 * sizeof(float));
    return v;
}

// Lanes of v picked by idx; the permute intrinsic, since GCC and Clang spell a generic shuffle apart,
// in its masked form for the same reason as gather16.
inline __attribute__((always_inline)) v16f permute16(v16f v, v16i idx)
{
    return (v16f)_mm512_mask_permutexvar_ps(_mm512_setzero_ps(), (__mmask16)0xFFFF, (__m512i)idx, (__m512)v);
}

// Lane `lane` of each half in all eight lanes of that half.
inline __attribute__((always_inline)) v16f spread(v16f v, int lane)
{
    const int h = 8 + lane;
    return permute16(v, v16i{lane, lane, lane, lane, lane, lane, lane, lane, h, h, h, h, h, h, h, h});
}

// sum8 of each half, in every lane of that half: (t0 + t4) + (t2 + t6), plus (t1 + t5) + (t3 + t7).
inline __attribute__((always_inline)) v16f sum8Halves(v16f t)
{
    const v16f a = t + permute16(t, v16i{4, 5, 6, 7, 0, 1, 2, 3, 12, 13, 14, 15, 8, 9, 10, 11});
    const v16f b = a + permute16(a, v16i{2, 3, 0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13});
    return b + permute16(b, v16i{1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14});
}

inline __attribute__((always_inline)) v16f gather16(const float* table, v16i at)
{
    // The masked form: the plain one starts from an undefined register, which GCC 12 reports.
    return (v16f)_mm512_mask_i32gather_ps(_mm512_setzero_ps(), (__mmask16)0xFFFF, (__m512i)at, table, 4);
}

inline __attribute__((always_inline)) v16f shape16(const float* table, v16f g)
{
    const float high = FxDistortion::clampLevel, low = -FxDistortion::clampLevel;
    const v16f c = g < high ? (g > low ? g : low) : high;
    const v16f t = c * 1000.0f + 5000.0f;
    const v16i k = __builtin_convertvector(t, v16i); // 500 to 9500: truncation is the floor
    const v16f f = t - __builtin_convertvector(k, v16f);
    const v16f ym1 = gather16(table, k - 1), y0 = gather16(table, k);
    const v16f yp1 = gather16(table, k + 1), yp2 = gather16(table, k + 2);
    const v16f curve = interpolate(ym1, y0, yp1, yp2, f);
    return f == 0.0f ? y0 : curve;
}

// runRestingPair's arithmetic, both channels at once.
inline __attribute__((always_inline)) void runRestingPair16(const PairRun& run, float* l, float* r, int n)
{
    const DistortionRows &wl = *run.leftRows, &wr = *run.rightRows;
    const v16f wP = rows16(wl.p, wr.p), wRise = rows16(wl.rise, wr.rise);
    const v16f wXStep = rows16(wl.xStep, wr.xStep), wXLevel = rows16(wl.xLevel, wr.xLevel);
    const v16f wYStep = rows16(wl.yStep, wr.yStep), wYLevel = rows16(wl.yLevel, wr.yLevel);
    const v16f wS = rows16(wl.s, wr.s), wLx1 = halves(wl.lx1, wr.lx1), wLy1 = halves(wl.ly1, wr.ly1);
    const DistortionState &a = *run.left, &b = *run.right;
    const v16f drive = halves(run.leftDrive->target * 1.5f, run.rightDrive->target * 1.5f);
    v16f previous = halves(a.previous, b.previous);
    v16f x1 = halves(a.x1, b.x1), x2 = halves(a.x2, b.x2), y1 = halves(a.y1, b.y1), y2 = halves(a.y2, b.y2);
    v16f lx1 = halves(a.lx1, b.lx1), ly1 = halves(a.ly1, b.ly1);
    for (int i = 0; i < n; ++i)
    {
        const v16f x = halves(l[i], r[i]);
        const v16f p = previous;
        const v16f d = (x - p) / (float)FxDistortion::oversampling;
        const v16f inputs = wP * (drive * p) + wRise * (drive * (x - p));
        const v16f older = inputs + wXStep * (x1 - x2) + wXLevel * x1;
        const v16f g = older + (wYStep * (y1 - y2) + wYLevel * y1);
        previous = x;
        x2 = drive * (p + 7.0f * d);
        x1 = drive * (p + 8.0f * d);
        y2 = spread(g, 6);
        y1 = spread(g, 7);
        const v16f shaped = shape16(run.table, g);
        const v16f y = (sum8Halves(shaped * wS) + wLx1 * lx1) + wLy1 * ly1;
        lx1 = spread(shaped, 7);
        ly1 = y;
        l[i] = mixOut(l[i], y[0], run.leftGain, run.leftMix->next());
        r[i] = mixOut(r[i], y[8], run.rightGain, run.rightMix->next());
    }
    for (auto [s, h] : {std::pair{run.left, 0}, std::pair{run.right, 8}})
    {
        s->previous = previous[h];
        s->x1 = x1[h];
        s->x2 = x2[h];
        s->y1 = y1[h];
        s->y2 = y2[h];
        s->lx1 = lx1[h];
        s->ly1 = ly1[h];
    }
}
#endif
} // namespace distortion_kernel
} // namespace
