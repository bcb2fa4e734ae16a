/*
 * Computes a real signal's spectrum and turns it back by direct summation, so each call costs on
 * the order of size squared. init must set the size before either transform; fft leaves its sums
 * unscaled and ifft divides by size, so a round trip restores the input.
 */
#pragma once

// Plain DFT with the real-FFT interface, until the engine's FFT lands.
#include <cmath>
#include <vector>

namespace audiofft
{
class FFTAbstract
{
public:
    virtual ~FFTAbstract() = default;
    virtual void init(size_t size) = 0;
    virtual void fft(const float* data, float* re, float* im) = 0;
    virtual void ifft(float* data, const float* re, const float* im) = 0;
};

class R4Fft : public FFTAbstract
{
public:
    void init(size_t s) override { size = s; }
    void fft(const float* data, float* re, float* im) override
    {
        for (size_t k = 0; k <= size / 2; ++k)
        {
            double r = 0, i = 0;
            for (size_t n = 0; n < size; ++n)
            {
                // Whole turns are dropped to keep the angle small: at size 1024, k = 512 and n = 3
                // give 1536 % 1024 = 512, half a turn.
                const double a = -2.0 * M_PI * (double)(k * n % size) / (double)size;
                r += data[n] * std::cos(a);
                i += data[n] * std::sin(a);
            }
            re[k] = (float)r;
            im[k] = (float)i;
        }
        im[0] = 0;
        im[size / 2] = 0;
    }
    void ifft(float* data, const float* re, const float* im) override
    {
        for (size_t n = 0; n < size; ++n)
        {
            // Bins 0 and size / 2 have no mirrored partner, so they count once; the rest are
            // doubled below. This needs an even size.
            double v = re[0] + re[size / 2] * ((n % 2) ? -1.0 : 1.0);
            for (size_t k = 1; k < size / 2; ++k)
            {
                const double a = 2.0 * M_PI * (double)(k * n % size) / (double)size;
                v += 2.0 * (re[k] * std::cos(a) - im[k] * std::sin(a));
            }
            data[n] = (float)(v / (double)size);
        }
    }

private:
    size_t size = 0;
};
} // namespace audiofft
