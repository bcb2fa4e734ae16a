#include "engine/dsp/Fft.h"

#include <cmath>
#include <utility>

namespace audiofft
{
namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;

bool isPowerOfTwo(size_t n)
{
    return n != 0 && (n & (n - 1)) == 0;
}
} // namespace

void R4Fft::init(size_t newSize)
{
    if (newSize == size)
        return;

    size = 0;
    bitReversed.clear();
    cosTable.clear();
    sinTable.clear();
    splitCos.clear();
    splitSin.clear();
    buffer.clear();
    if (newSize < 2 || !isPowerOfTwo(newSize))
        return;

    const size_t half = newSize / 2; // complex points
    int bits = 0;
    while (((size_t)1 << bits) < half)
        ++bits;
    bitReversed.resize(half);
    for (size_t i = 0; i < half; ++i)
    {
        size_t r = 0;
        for (int b = 0; b < bits; ++b)
            if (i & ((size_t)1 << b))
                r |= (size_t)1 << (bits - 1 - b);
        bitReversed[i] = r;
    }

    cosTable.resize(half / 2);
    sinTable.resize(half / 2);
    for (size_t t = 0; t < half / 2; ++t)
    {
        const double angle = twoPi * (double)t / (double)half;
        cosTable[t] = std::cos(angle);
        sinTable[t] = std::sin(angle);
    }

    splitCos.resize(half / 2 + 1);
    splitSin.resize(half / 2 + 1);
    for (size_t k = 0; k <= half / 2; ++k)
    {
        const double angle = twoPi * (double)k / (double)newSize;
        splitCos[k] = std::cos(angle);
        splitSin[k] = std::sin(angle);
    }

    buffer.assign(newSize, 0.0);
    size = newSize;
}

void R4Fft::complexTransform(bool inverse)
{
    const size_t n = size / 2;
    double* z = buffer.data();

    for (size_t i = 0; i < n; ++i)
    {
        const size_t j = bitReversed[i];
        if (i < j)
        {
            std::swap(z[2 * i], z[2 * j]);
            std::swap(z[2 * i + 1], z[2 * j + 1]);
        }
    }

    const double sign = inverse ? 1.0 : -1.0;
    for (size_t len = 2; len <= n; len <<= 1)
    {
        const size_t half = len / 2;
        const size_t stride = n / len;
        for (size_t start = 0; start < n; start += len)
        {
            double* u = z + 2 * start;
            double* v = z + 2 * (start + half);
            for (size_t j = 0; j < half; ++j)
            {
                const double wr = cosTable[j * stride];
                const double wi = sign * sinTable[j * stride];
                const double vr = v[2 * j] * wr - v[2 * j + 1] * wi;
                const double vi = v[2 * j] * wi + v[2 * j + 1] * wr;
                v[2 * j] = u[2 * j] - vr;
                v[2 * j + 1] = u[2 * j + 1] - vi;
                u[2 * j] += vr;
                u[2 * j + 1] += vi;
            }
        }
    }
}

void R4Fft::fft(const float* data, float* re, float* im)
{
    if (size == 0)
        return;
    const size_t n = size / 2;
    double* z = buffer.data();
    for (size_t i = 0; i < size; ++i)
        z[i] = data[i];

    complexTransform(false);

    // z[k] holds the DFT of evens + i odds; separate the two and combine them with the half-size twiddle.
    re[0] = (float)(z[0] + z[1]);
    im[0] = 0.0f;
    re[n] = (float)(z[0] - z[1]);
    im[n] = 0.0f;
    for (size_t k = 1; k <= n / 2; ++k)
    {
        const double zr = z[2 * k], zi = z[2 * k + 1];
        const double mr = z[2 * (n - k)], mi = z[2 * (n - k) + 1];
        const double er = 0.5 * (zr + mr), ei = 0.5 * (zi - mi);
        const double orr = 0.5 * (zi + mi), oi = -0.5 * (zr - mr);
        const double c = splitCos[k], s = splitSin[k];
        const double tr = c * orr + s * oi, ti = c * oi - s * orr;
        re[k] = (float)(er + tr);
        im[k] = (float)(ei + ti);
        re[n - k] = (float)(er - tr);
        im[n - k] = (float)(ti - ei);
    }
}

void R4Fft::ifft(float* data, const float* re, const float* im)
{
    if (size == 0)
        return;
    const size_t n = size / 2;
    double* z = buffer.data();

    z[0] = 0.5 * ((double)re[0] + (double)re[n]);
    z[1] = 0.5 * ((double)re[0] - (double)re[n]);
    for (size_t k = 1; k <= n / 2; ++k)
    {
        const double xr = re[k], xi = im[k];
        const double mr = re[n - k], mi = im[n - k];
        const double er = 0.5 * (xr + mr), ei = 0.5 * (xi - mi);
        const double dr = 0.5 * (xr - mr), di = 0.5 * (xi + mi);
        const double c = splitCos[k], s = splitSin[k];
        const double orr = dr * c - di * s, oi = dr * s + di * c;
        z[2 * k] = er - oi;
        z[2 * k + 1] = ei + orr;
        z[2 * (n - k)] = er + oi;
        z[2 * (n - k) + 1] = orr - ei;
    }

    complexTransform(true);

    const double scale = 2.0 / (double)size;
    for (size_t i = 0; i < size; ++i)
        data[i] = (float)(z[i] * scale);
}
} // namespace audiofft
