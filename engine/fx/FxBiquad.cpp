#include "engine/fx/FxBiquad.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace
{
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

    freq = (float)newFreq;
    width = (float)newWidth;
    gainDb = (float)newGainDb;
    type = newType;
    useBandwidth = newUseBandwidth;
    alpha = a0 = a1 = a2 = b0 = b1 = b2 = 0.0;

    const double hz = std::clamp(newFreq, minFrequencyHz, maxFrequencyRatio * sampleRate);
    const double w0 = 2.0 * M_PI * hz / sampleRate;
    const double sn = std::sin(w0), cs = std::cos(w0);
    alpha =
        newUseBandwidth ? sn * std::sinh(std::log(2.0) / 2.0 * newWidth * w0 / sn) : sn / (2.0 * newWidth);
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

    nb0 = (float)(b0 / a0);
    nb1 = (float)(b1 / a0);
    nb2 = (float)(b2 / a0);
    na1 = (float)(a1 / a0);
    na2 = (float)(a2 / a0);
}

void FxBiquad::redesign(double sampleRate)
{
    if (width > 0.0f)
        design(type, freq, sampleRate, width, gainDb, useBandwidth);
}

double FxBiquad::magnitudeAt(double hz, double sampleRate) const
{
    const std::complex<double> z1 = std::polar(1.0, -2.0 * M_PI * hz / sampleRate);
    const std::complex<double> z2 = z1 * z1;
    const auto num = (double)nb0 + (double)nb1 * z1 + (double)nb2 * z2;
    const auto den = 1.0 + (double)na1 * z1 + (double)na2 * z2;
    return std::abs(num / den);
}

void FxEq::design(int band, int type, double freq, double sampleRate, double width, double gainDb,
                  bool useBandwidth)
{
    if (band < 0 || band >= numBands)
        return;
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
    for (int band = 0; band < numBands; ++band)
    {
        left[band].clear();
        right[band].clear();
    }
}
