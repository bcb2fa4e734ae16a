#pragma once

#include <cstddef>
#include <cstdint>

// AVX2 forms of the convolver's, the FFT's and the tables' crossfade inner loops, the same arithmetic to the
// bit; the callers use
// them only where the processor has AVX2.
namespace dsp_avx2
{
bool available();
// acc += a x b, bin by bin (complex product), as fftconvolver::multiplyAddSpectra.
void multiplyAddSpectraAvx2(float* accRe, float* accIm, const float* aRe, const float* aIm, const float* bRe,
                            const float* bIm, size_t count);
// dest += source, entry by entry (a table's crossfade step).
void addAvx2(float* dest, const float* source, size_t count);
// The same over terms pairs (a[t], b[t]) in turn, each bin's sum held in a register across the terms.
void multiplyAddManySpectraAvx2(float* accRe, float* accIm, const float* const* aRe, const float* const* aIm,
                                const float* const* bRe, const float* const* bIm, size_t terms, size_t count);
// The same for two accumulators c = 0, 1 that share the first factors a[t]: acc[c] += a[t] x b[c][t], each
// accumulator's bins summed in the same order as multiplyAddManySpectraAvx2 sums them.
void multiplyAddManySpectraPairAvx2(float* const* accRe, float* const* accIm, const float* const* aRe,
                                    const float* const* aIm, const float* const* const* bRe,
                                    const float* const* const* bIm, size_t terms, size_t count);
// The forward real FFT's first steps: the even (real part) and odd (imaginary part) samples of data
// loaded in bit-reversed order (rev: each position's bit-reversed index) and the butterfly passes of
// half-length 1 and 2 on them, into zr and zi; n (complex points) a multiple of 16.
void fftFirstPassesAvx2(double* zr, double* zi, size_t n, const float* data, const size_t* rev,
                        const double* twiddleRe, const double* twiddleIm);
// The inverse's first steps: zr[j] = spreadRe[rev[j]] (and im alike), then the same two passes.
void ifftFirstPassesAvx2(double* zr, double* zi, size_t n, const double* spreadRe, const double* spreadIm,
                         const size_t* rev, const double* twiddleRe, const double* twiddleIm);
// The forward real FFT's split of the n-point complex result into the real spectrum's bins 1 to n/2;
// n/2 a multiple of 4.
void fftSplitAvx2(const double* zr, const double* zi, size_t n, const double* splitCos,
                  const double* splitSin, float* re, float* im);
// The inverse's rebuild of bins 1 to n/2 and their mirrors into spreadRe and spreadIm in natural order.
void ifftSplitAvx2(const float* re, const float* im, size_t n, const double* splitCos, const double* splitSin,
                   double* spreadRe, double* spreadIm);
// data[2i] = zr[i] x scale, data[2i + 1] = zi[i] x scale, rounded to float; n a multiple of 4.
void ifftOutputAvx2(const double* zr, const double* zi, size_t n, double scale, float* data);
// The butterfly passes of half-length 4 and more of an n-point complex FFT in place.
void fftPassesAvx2(double* zr, double* zi, size_t n, const double* twiddleRe, const double* twiddleIm,
                   bool inverse);
// Four noise generators drawn rows times, each draw as noise_draw::nextFloat less 0.5, to the bit: seeds
// holds their states (updated), draw r of generator i goes to out[r x stride + i].
void noiseRowsAvx2(int64_t* seeds, float* out, int rows, int stride);
// Eight one-pole smoothers y := drive - decay x y (the product rounded before the difference) stepped
// steps times: smoother l's value after step n goes to rows[l][n]; state holds their values (updated).
void smootherRowsAvx2(float* state, const float* drive, const float* decay, float* const* rows, int steps);
} // namespace dsp_avx2
