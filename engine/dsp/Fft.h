#pragma once

#include "engine/dsp/DspAvx2.h"
#include "engine/dsp/DspAvx512.h"

#include <cstddef>
#include <vector>

namespace audiofft
{
// A real FFT behind a small interface, so its users do not depend on one implementation.
//
// Bin layout: for size N, re and im hold N/2 + 1 values each, re[k] + i im[k] being bin k of the DFT with
// kernel exp(-2 pi i k n / N), unscaled; im[0] and im[N/2] are 0. The inverse reads re[0..N/2] and
// im[1..N/2 - 1] and scales by 1/N, so ifft(fft(x)) returns x.
class FFTAbstract
{
public:
    virtual ~FFTAbstract() = default;
    // Prepares transforms of size points (a power of two, 2 or more; 0 frees everything). Nothing happens
    // when size is the current size. Allocates: call it outside the audio loop.
    virtual void init(size_t size) = 0;
    virtual void fft(const float* data, float* re, float* im) = 0;
    virtual void ifft(float* data, const float* re, const float* im) = 0;
};

// Double-precision real FFT of any power-of-two size: a complex radix-2 transform of N/2 points on the
// even/odd packed input, then the split into the real spectrum. Tables are built once per size; the
// transforms allocate nothing.
class R4Fft : public FFTAbstract
{
public:
    R4Fft() = default;

    // A size that is not a power of two of at least 2 leaves the object empty (size 0), and the transforms
    // then write nothing.
    void init(size_t size) override;
    void fft(const float* data, float* re, float* im) override;
    void ifft(float* data, const float* re, const float* im) override;

    size_t getSize() const { return size; }
    // The plain loops only, also where the processor has AVX2 (for tests: both give the same bits).
    void usePlainLoops() { wide = widest = false; }
    // The AVX2 loops where the processor has AVX-512 too (for tests: all give the same bits).
    void useAvx2Loops() { widest = false; }

private:
    // In-place complex DFT of size/2 points held as separate real and imaginary halves of buffer, already
    // in bit-reversed order; forward has the kernel exp(-i ...), inverse exp(+i ...), both unscaled.
    template <bool inverse> void complexPasses();
    // The passes of half-length 4 and more in the widest loops the object may use.
    void passes(double* zr, double* zi, size_t n, bool inverse);

    size_t size = 0;
    bool wide = dsp_avx2::available();
    bool widest = wide && dsp_avx512::available();
    std::vector<size_t> bitReversed; // size/2 entries: the bit-reversed index of each position
    std::vector<double> twiddleRe;   // per pass of half-length h: cos(pi j / h) at h + j, j < h
    std::vector<double> twiddleIm;   // sin(pi j / h) at h + j
    std::vector<double> splitCos;    // cos(2 pi k / size), k <= size/4: real-spectrum split
    std::vector<double> splitSin;    // sin(2 pi k / size), k <= size/4
    std::vector<double> buffer;      // size doubles: size/2 real parts, then size/2 imaginary parts
    std::vector<double> spread;      // as buffer: the inverse's rebuilt points before bit reversal
};
} // namespace audiofft
