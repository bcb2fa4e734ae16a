/*
 * Turns a filter request into normalised biquad coefficients and runs stereo chains of such
 * sections over blocks of samples. A design works in double precision, divides by a0 and keeps
 * float results, which the filtering and the magnitude query both read. Block runs copy
 * coefficients and delay state into vector lanes, filter in place and write the state back, so the
 * next block continues where this one ended. The equaliser maps its active bands onto one such
 * chain per channel.
 */
#include "engine/fx/FxBiquad.h"

#include "engine/dsp/DspAvx2.h"
#include "engine/fx/FxBiquadAvx2.h"

#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <complex>

namespace
{
// Drops a value to float precision but hands it back as double, so the later division by a0 starts
// from rounded operands and is itself done in double.
double throughFloat(double v)
{
    return (double)(float)v;
}
} // namespace

void FxBiquad::design(int newType, double newFreq, double sampleRate, double newWidth, double newGainDb,
                      bool newUseBandwidth)
{
    if (!std::isfinite(newFreq) || !std::isfinite(sampleRate) || !(sampleRate > 0.0) ||
        !std::isfinite(newWidth) || !(newWidth > 0.0) || !std::isfinite(newGainDb))
        return;

    // The request is kept unclamped, so a later redesign at a higher rate can reach it. For
    // example, 30000 Hz at a rate of 48000 is designed at 0.45 * 48000 = 21600 Hz, yet at 96000 it
    // gets its full 30000.
    freq = (float)newFreq;
    width = (float)newWidth;
    gainDb = (float)newGainDb;
    type = newType;
    useBandwidth = newUseBandwidth;
    alpha = a0 = a1 = a2 = b0 = b1 = b2 = 0.0;

    // The clamp holds w0 above 0 and at most 0.9 pi, so sn stays above 0 and the division by it in
    // the bandwidth formula is defined.
    const double hz = std::clamp(newFreq, minFrequencyHz, maxFrequencyRatio * sampleRate);
    const double w0 = 2.0 * M_PI * hz / sampleRate;
    const double sn = std::sin(w0), cs = std::cos(w0);
    alpha =
        newUseBandwidth ? sn * std::sinh(std::log(2.0) / 2.0 * newWidth * w0 / sn) : sn / (2.0 * newWidth);
    // Shared by the pass filters and the peaking band; the shelves overwrite it below.
    a1 = -2.0 * cs;

    switch (newType)
    {
    case lowPass:
        b0 = b2 = (1.0 - cs) / 2.0;
        b1 = 1.0 - cs;
        a0 = 1.0 + alpha;
        a2 = 1.0 - alpha;
        break;
    case highPass:
        b0 = b2 = (1.0 + cs) / 2.0;
        b1 = -(1.0 + cs);
        a0 = 1.0 + alpha;
        a2 = 1.0 - alpha;
        break;
    case bandPass:
        b0 = alpha;
        b1 = 0.0;
        b2 = -alpha;
        a0 = 1.0 + alpha;
        a2 = 1.0 - alpha;
        break;
    case peaking:
    case lowShelf:
    case highShelf:
    {
        // A is the square root of the linear gain, since boost and cut are split between numerator
        // and denominator. +12 dB gives A of about 1.995 and a peak gain of A * A, about 3.98. At
        // 0 dB A is 1, numerator and denominator match, and the section passes its input.
        const double A = std::pow(10.0, newGainDb / 40.0);
        const double s = std::sqrt(A) * sn / newWidth; // the shelves take the width as Q
        if (newType == peaking)
        {
            b0 = 1.0 + alpha * A;
            b1 = -2.0 * cs;
            b2 = 1.0 - alpha * A;
            a0 = 1.0 + alpha / A;
            a2 = 1.0 - alpha / A;
        }
        else if (newType == lowShelf)
        {
            b0 = A * ((A + 1.0) - (A - 1.0) * cs + s);
            b1 = 2.0 * A * ((A - 1.0) - (A + 1.0) * cs);
            b2 = A * ((A + 1.0) - (A - 1.0) * cs - s);
            a0 = (A + 1.0) + (A - 1.0) * cs + s;
            a1 = -2.0 * ((A - 1.0) + (A + 1.0) * cs);
            a2 = (A + 1.0) + (A - 1.0) * cs - s;
        }
        else
        {
            b0 = A * ((A + 1.0) + (A - 1.0) * cs + s);
            b1 = -2.0 * A * ((A - 1.0) + (A + 1.0) * cs);
            b2 = A * ((A + 1.0) + (A - 1.0) * cs - s);
            a0 = (A + 1.0) - (A - 1.0) * cs + s;
            a1 = 2.0 * ((A - 1.0) - (A + 1.0) * cs);
            a2 = (A + 1.0) - (A - 1.0) * cs - s;
        }
        b0 = throughFloat(b0);
        b1 = throughFloat(b1);
        b2 = throughFloat(b2);
        a0 = throughFloat(a0);
        a1 = throughFloat(a1);
        a2 = throughFloat(a2);
        break;
    }
    default: // no such design: the section falls silent rather than run on stale numbers
        nb0 = nb1 = nb2 = na1 = na2 = 0.0f;
        return;
    }

    // Dividing by a0 makes the leading denominator term 1, which is why the filter loops need no
    // division and no sixth coefficient.
    nb0 = (float)(b0 / a0);
    nb1 = (float)(b1 / a0);
    nb2 = (float)(b2 / a0);
    na1 = (float)(a1 / a0);
    na2 = (float)(a2 / a0);
}

void FxBiquad::redesign(double sampleRate)
{
    // Width starts at 0 and design accepts only widths above 0, so this skips sections that have
    // had no design and leaves them silent.
    if (width > 0.0f)
        design(type, freq, sampleRate, width, gainDb, useBandwidth);
}

double FxBiquad::magnitudeAt(double hz, double sampleRate) const
{
    // z1 is a one-sample delay at hz, a point on the unit circle. At 0 Hz it is 1, so a low pass
    // gives 2 (1 - cs) / (2 - 2 cs) = 1. The rate must be the one the section was designed for.
    const std::complex<double> z1 = std::polar(1.0, -2.0 * M_PI * hz / sampleRate);
    const std::complex<double> z2 = z1 * z1;
    const auto num = (double)nb0 + (double)nb1 * z1 + (double)nb2 * z2;
    const auto den = 1.0 + (double)na1 * z1 + (double)na2 * z2;
    return std::abs(num / den);
}

namespace
{
// Lane 0 the left section's value, lane 1 the right one's; the unused lanes run on zeros.
inline __m128 lanes(float left, float right)
{
    return _mm_setr_ps(left, right, 0.0f, 0.0f);
}

// Works on local copies of the state for the whole block and stores them at the end, so each
// pointer must name a different section; a section listed twice would keep only the last state
// written.
template <int count> void runChains(FxBiquad* const* left, FxBiquad* const* right, float* l, float* r, int n)
{
    __m128 b0[count], b1[count], b2[count], a1[count], a2[count];
    __m128 x1[count], x2[count], y1[count], y2[count];
    for (int s = 0; s < count; ++s)
    {
        const FxBiquad& u = *left[s];
        const FxBiquad& v = *right[s];
        b0[s] = lanes(u.nb0, v.nb0);
        b1[s] = lanes(u.nb1, v.nb1);
        b2[s] = lanes(u.nb2, v.nb2);
        a1[s] = lanes(u.na1, v.na1);
        a2[s] = lanes(u.na2, v.na2);
        x1[s] = lanes(u.x1, v.x1);
        x2[s] = lanes(u.x2, v.x2);
        y1[s] = lanes(u.y1, v.y1);
        y2[s] = lanes(u.y2, v.y2);
    }
    for (int i = 0; i < n; ++i)
    {
        __m128 x = _mm_unpacklo_ps(_mm_load_ss(l + i), _mm_load_ss(r + i));
        for (int s = 0; s < count; ++s)
        {
            // nb0 x + nb1 x1 + nb2 x2 - na1 y1 - na2 y2, left to right, every step rounded as in process.
            __m128 y = _mm_add_ps(_mm_mul_ps(b0[s], x), _mm_mul_ps(b1[s], x1[s]));
            y = _mm_add_ps(y, _mm_mul_ps(b2[s], x2[s]));
            y = _mm_sub_ps(y, _mm_mul_ps(a1[s], y1[s]));
            y = _mm_sub_ps(y, _mm_mul_ps(a2[s], y2[s]));
            x2[s] = x1[s];
            x1[s] = x;
            y2[s] = y1[s];
            y1[s] = y;
            // The next section takes this output within the same sample, so the chain adds no
            // delay between sections.
            x = y;
        }
        _mm_store_ss(l + i, x);
        _mm_store_ss(r + i, _mm_shuffle_ps(x, x, _MM_SHUFFLE(1, 1, 1, 1)));
    }
    for (int s = 0; s < count; ++s)
    {
        alignas(16) float v[4][4];
        _mm_store_ps(v[0], x1[s]);
        _mm_store_ps(v[1], x2[s]);
        _mm_store_ps(v[2], y1[s]);
        _mm_store_ps(v[3], y2[s]);
        // Each row of v holds one state variable, and the column is the channel: 0 left, 1 right.
        FxBiquad* const sides[2] = {left[s], right[s]};
        for (int side = 0; side < 2; ++side)
        {
            sides[side]->x1 = v[0][side];
            sides[side]->x2 = v[1][side];
            sides[side]->y1 = v[2][side];
            sides[side]->y2 = v[3][side];
        }
    }
}
} // namespace

void FxBiquad::processChains(FxBiquad* const* left, FxBiquad* const* right, int count, float* l, float* r,
                             int n)
{
    if (n <= 0)
        return;
    // With AVX2, two or three sections of both channels run in one register, each on its own sample.
    static const bool wide = dsp_avx2::available();
    if (wide && (count == 2 || count == 3))
    {
        biquad_avx2::Chains c;
        for (int lane = 0; lane < 8; ++lane)
        {
            // Lanes pair up by section: lane 5 is section 2 on the right. With two sections, lanes
            // 4 to 7 have s at 2 or 3, and the test on count keeps those indices from reading past
            // the pointer arrays.
            const int s = lane / 2;
            const FxBiquad* u = s < count ? (lane % 2 == 0 ? left[s] : right[s]) : nullptr;
            c.b0[lane] = u ? u->nb0 : 0.0f;
            c.b1[lane] = u ? u->nb1 : 0.0f;
            c.b2[lane] = u ? u->nb2 : 0.0f;
            c.a1[lane] = u ? u->na1 : 0.0f;
            c.a2[lane] = u ? u->na2 : 0.0f;
            c.x1[lane] = u ? u->x1 : 0.0f;
            c.x2[lane] = u ? u->x2 : 0.0f;
            c.y1[lane] = u ? u->y1 : 0.0f;
            c.y2[lane] = u ? u->y2 : 0.0f;
        }
        c.count = count;
        biquad_avx2::run(c, l, r, n);
        // Only the state returns to the sections; filtering does not alter their coefficients.
        for (int s = 0; s < count; ++s)
        {
            FxBiquad* const sides[2] = {left[s], right[s]};
            for (int side = 0; side < 2; ++side)
            {
                sides[side]->x1 = c.x1[2 * s + side];
                sides[side]->x2 = c.x2[2 * s + side];
                sides[side]->y1 = c.y1[2 * s + side];
                sides[side]->y2 = c.y2[2 * s + side];
            }
        }
        return;
    }
    // Single sections come here even with AVX2, as do all chains without it.
    switch (count)
    {
    case 1:
        runChains<1>(left, right, l, r, n);
        break;
    case 2:
        runChains<2>(left, right, l, r, n);
        break;
    case 3:
        runChains<3>(left, right, l, r, n);
        break;
    default:
        break;
    }
}

void FxEq::processBlock(float* l, float* r, int n)
{
    // Clamping keeps the range inside the band arrays: -1 to 5 becomes 0 to 2. A range left empty
    // returns with the signal untouched.
    const int from = std::max(first, 0), to = std::min(last, numBands - 1);
    if (to < from)
        return;
    FxBiquad* ls[numBands];
    FxBiquad* rs[numBands];
    for (int band = from; band <= to; ++band)
    {
        // Active bands are packed from index 0: with first 1 and last 2, ls[0] is band 1 and the
        // chain has two sections.
        ls[band - from] = &left[band];
        rs[band - from] = &right[band];
    }
    FxBiquad::processChains(ls, rs, to - from + 1, l, r, n);
}

void FxEq::design(int band, int type, double freq, double sampleRate, double width, double gainDb,
                  bool useBandwidth)
{
    if (band < 0 || band >= numBands)
        return;
    // Both channels get equal coefficients but keep separate delay state.
    left[band].design(type, freq, sampleRate, width, gainDb, useBandwidth);
    right[band].design(type, freq, sampleRate, width, gainDb, useBandwidth);
}

void FxEq::redesign(double sampleRate)
{
    for (int band = 0; band < numBands; ++band)
    {
        left[band].redesign(sampleRate);
        right[band].redesign(sampleRate);
    }
}

void FxEq::clear()
{
    // Covers bands outside first to last too, so one switched in later starts without old state.
    for (int band = 0; band < numBands; ++band)
    {
        left[band].clear();
        right[band].clear();
    }
}
