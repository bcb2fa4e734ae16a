/*
 * Computes a real FFT of N samples through a complex FFT of n = N/2 points, with even samples as
 * real parts and odd ones as imaginary parts. init builds the tables and work arrays and must have
 * accepted a size before a transform does anything. fft loads in bit-reversed order, runs the
 * butterfly passes and splits the result into the real spectrum; ifft undoes the split first and
 * then runs the passes with the opposite sign. Both directions work in the same buffer, so one
 * object can run only one transform at a time.
 */
#include "engine/dsp/Fft.h"

#include "engine/dsp/DspAvx2.h"

#include <cmath>

namespace audiofft
{
namespace
{
constexpr double pi = 3.14159265358979323846264338327950288;

bool isPowerOfTwo(size_t n)
{
    // n & (n - 1) clears the lowest set bit, so it is 0 for 8 (1000 & 0111) but 8 for 12 (1100 &
    // 1011). Zero would pass that test too and is excluded first.
    return n != 0 && (n & (n - 1)) == 0;
}
} // namespace

} // namespace audiofft

bool dsp_avx2::available()
{
    return __builtin_cpu_supports("avx2");
}

namespace audiofft
{
void R4Fft::init(size_t newSize)
{
    if (newSize == size)
        return;

    // The size stays 0 until every table is ready. A rejected size, or an allocation that throws,
    // therefore leaves an object whose transforms return at once instead of reading half-built
    // tables.
    size = 0;
    bitReversed.clear();
    twiddleRe.clear();
    twiddleIm.clear();
    splitCos.clear();
    splitSin.clear();
    buffer.clear();
    spread.clear();
    if (newSize < 2 || !isPowerOfTwo(newSize))
        return;

    const size_t half = newSize / 2; // complex points
    // Counts the index bits of the complex transform: half = 8 gives 3. For newSize = 2 there is
    // one point and no bits, and the reversal below yields index 0.
    int bits = 0;
    while (((size_t)1 << bits) < half)
        ++bits;
    bitReversed.resize(half);
    for (size_t i = 0; i < half; ++i)
    {
        // Mirrors the low bits of i: with three bits, 3 (011) becomes 6 (110). The mapping is its
        // own inverse, so scattering through it and gathering through it give the same order.
        size_t r = 0;
        for (int b = 0; b < bits; ++b)
            if (i & ((size_t)1 << b))
                r |= (size_t)1 << (bits - 1 - b);
        bitReversed[i] = r;
    }

    twiddleRe.assign(half, 0.0);
    twiddleIm.assign(half, 0.0);
    // The passes share one array without gaps: h = 1 fills entry 1, h = 2 entries 2 and 3, h = 4
    // entries 4 to 7. Entry 0 belongs to no pass and stays 0.
    for (size_t h = 1; h < half; h <<= 1)
        for (size_t j = 0; j < h; ++j)
        {
            twiddleRe[h + j] = std::cos(pi * (double)j / (double)h);
            twiddleIm[h + j] = std::sin(pi * (double)j / (double)h);
        }

    // The split handles bins k and n - k together, so it needs angles only for k from 0 to n/2,
    // both included.
    splitCos.resize(half / 2 + 1);
    splitSin.resize(half / 2 + 1);
    for (size_t k = 0; k <= half / 2; ++k)
    {
        const double angle = 2.0 * pi * (double)k / (double)newSize;
        splitCos[k] = std::cos(angle);
        splitSin[k] = std::sin(angle);
    }

    buffer.assign(newSize, 0.0);
    spread.assign(newSize, 0.0);
    size = newSize;
}

template <bool inverse> void R4Fft::complexPasses()
{
    const size_t n = size / 2;
    double* zr = buffer.data();
    double* zi = zr + n;

    // In the first pass the only factor is 1, so the butterflies are a plain sum and difference. A
    // single point is its own transform and needs no pass.
    if (n >= 2)
        for (size_t i = 0; i < n; i += 2)
        {
            const double ar = zr[i], ai = zi[i], br = zr[i + 1], bi = zi[i + 1];
            zr[i] = ar + br;
            zi[i] = ai + bi;
            zr[i + 1] = ar - br;
            zi[i + 1] = ai - bi;
        }

    // The longer passes four butterflies at a time where the processor has AVX2.
    const size_t lastPlain = wide ? 4 : n;
    // With the wide loops on, only half-length 2 runs here and passes takes over from 4. fft and
    // ifft send wide transforms of 16 points and more another way, so that hand-over serves n = 8.
    for (size_t h = 2; h < n && h < lastPlain; h <<= 1)
    {
        const double* wr = twiddleRe.data() + h;
        const double* wi = twiddleIm.data() + h;
        for (size_t start = 0; start < n; start += 2 * h)
        {
            double* ar = zr + start;
            double* ai = zi + start;
            double* br = ar + h;
            double* bi = ai + h;
            for (size_t j = 0; j < h; ++j)
            {
                const double c = wr[j];
                // The tables hold exp(+i angle), which the inverse uses as it is; the forward
                // kernel needs the conjugate, hence the negated sine.
                const double s = inverse ? wi[j] : -wi[j];
                const double vr = br[j] * c - bi[j] * s;
                const double vi = br[j] * s + bi[j] * c;
                br[j] = ar[j] - vr;
                bi[j] = ai[j] - vi;
                ar[j] += vr;
                ai[j] += vi;
            }
        }
    }
    if (wide && n > 4)
        passes(zr, zi, n, inverse);
}

void R4Fft::passes(double* zr, double* zi, size_t n, bool inverse)
{
    if (widest)
        dsp_avx512::fftPasses(zr, zi, n, twiddleRe.data(), twiddleIm.data(), inverse);
    else
        dsp_avx2::fftPassesAvx2(zr, zi, n, twiddleRe.data(), twiddleIm.data(), inverse);
}

void R4Fft::fft(const float* data, float* re, float* im)
{
    if (size == 0)
        return;
    const size_t n = size / 2;
    double* zr = buffer.data();
    double* zi = zr + n;

    // Where the processor has AVX2, the load with the first two passes and the split run four or
    // sixteen points at a time with the same operations per point.
    if (wide && n >= 16)
    {
        dsp_avx2::fftFirstPassesAvx2(zr, zi, n, data, bitReversed.data(), twiddleRe.data(), twiddleIm.data());
        passes(zr, zi, n, false);
        // Bins 0 and n both come from point 0 alone: its real part is the sum of the even samples,
        // its imaginary part that of the odd ones. For the samples 1, 2, 3, 4 these are 4 and 6,
        // giving 10 and -2. The split starts at bin 1 and does not write them.
        re[0] = (float)(zr[0] + zi[0]);
        im[0] = 0.0f;
        re[n] = (float)(zr[0] - zi[0]);
        im[n] = 0.0f;
        dsp_avx2::fftSplitAvx2(zr, zi, n, splitCos.data(), splitSin.data(), re, im);
        return;
    }

    // Even samples as real parts, odd ones as imaginary parts, loaded in bit-reversed order.
    for (size_t i = 0; i < n; ++i)
    {
        zr[bitReversed[i]] = data[2 * i];
        zi[bitReversed[i]] = data[2 * i + 1];
    }
    complexPasses<false>();

    // Separate the transforms of the even and odd samples and combine them with the full-size twiddle.
    re[0] = (float)(zr[0] + zi[0]);
    im[0] = 0.0f;
    re[n] = (float)(zr[0] - zi[0]);
    im[n] = 0.0f;
    // Each step writes bin k and its mirror n - k. At k = n/2 the two are the same bin, written
    // twice; with n = 1 the loop does not run.
    for (size_t k = 1; k <= n / 2; ++k)
    {
        const double ar = zr[k], ai = zi[k];
        const double mr = zr[n - k], mi = zi[n - k];
        // The input was real, so conjugate symmetry separates the packed transforms: er, ei are
        // half the sum of point k and the conjugate of point n - k, and orr, oi half their
        // difference divided by i.
        const double er = 0.5 * (ar + mr), ei = 0.5 * (ai - mi);
        const double orr = 0.5 * (ai + mi), oi = -0.5 * (ar - mr);
        const double c = splitCos[k], s = splitSin[k];
        const double tr = c * orr + s * oi, ti = c * oi - s * orr;
        re[k] = (float)(er + tr);
        im[k] = (float)(ei + ti);
        // The mirror bin is the conjugate of the even part minus the turned odd part, which is why
        // the imaginary part is ti - ei.
        re[n - k] = (float)(er - tr);
        im[n - k] = (float)(ti - ei);
    }
}

void R4Fft::ifft(float* data, const float* re, const float* im)
{
    if (size == 0)
        return;
    const size_t n = size / 2;
    double* zr = buffer.data();
    double* zi = zr + n;
    const size_t* rev = bitReversed.data();

    if (wide && n >= 16)
    {
        // The rebuilt points in natural order first; the first passes then read them bit-reversed.
        double* sr = spread.data();
        // The rebuilt points need an array of their own, because the first passes gather them in
        // bit-reversed order while writing buffer.
        double* si = sr + n;
        sr[0] = 0.5 * ((double)re[0] + (double)re[n]);
        si[0] = 0.5 * ((double)re[0] - (double)re[n]);
        dsp_avx2::ifftSplitAvx2(re, im, n, splitCos.data(), splitSin.data(), sr, si);
        dsp_avx2::ifftFirstPassesAvx2(zr, zi, n, sr, si, rev, twiddleRe.data(), twiddleIm.data());
        passes(zr, zi, n, true);
        dsp_avx2::ifftOutputAvx2(zr, zi, n, 2.0 / (double)size, data);
        return;
    }

    // Rebuild the transforms of the even (real part) and odd (imaginary part) samples, stored in
    // bit-reversed order for the passes.
    zr[rev[0]] = 0.5 * ((double)re[0] + (double)re[n]);
    zi[rev[0]] = 0.5 * ((double)re[0] - (double)re[n]);
    for (size_t k = 1; k <= n / 2; ++k)
    {
        const double xr = re[k], xi = im[k];
        const double mr = re[n - k], mi = im[n - k];
        const double er = 0.5 * (xr + mr), ei = 0.5 * (xi - mi);
        const double dr = 0.5 * (xr - mr), di = 0.5 * (xi + mi);
        const double c = splitCos[k], s = splitSin[k];
        // Turns the half difference by the positive angle, undoing the forward split's factor. The
        // packed point is then the even part plus i times this odd part, so oi enters the real
        // part with a minus.
        const double orr = dr * c - di * s, oi = dr * s + di * c;
        zr[rev[k]] = er - oi;
        zi[rev[k]] = ei + orr;
        zr[rev[n - k]] = er + oi;
        zi[rev[n - k]] = orr - ei;
    }
    complexPasses<true>();

    // The unscaled passes leave a factor of n = size / 2, so size = 8 needs a scale of 0.25.
    const double scale = 2.0 / (double)size;
    for (size_t i = 0; i < n; ++i)
    {
        data[2 * i] = (float)(zr[i] * scale);
        data[2 * i + 1] = (float)(zi[i] * scale);
    }
}
} // namespace audiofft
