#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "engine/dsp/Fft.h"

namespace fftconvolver
{
// An owned array whose every resize, also to the same size, zeroes it. Sizes change only in init, never
// while audio runs.
template <typename T> class Buffer
{
public:
    Buffer() = default;
    explicit Buffer(size_t n) { resize(n); }
    virtual ~Buffer() = default;
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    Buffer(Buffer&& other) noexcept { swap(other); }
    Buffer& operator=(Buffer&& other) noexcept
    {
        swap(other);
        return *this;
    }

    void resize(size_t n)
    {
        if (n != count)
        {
            values.reset(n > 0 ? new T[n] : nullptr);
            count = n;
        }
        setZero();
    }
    void setZero() { std::fill(values.get(), values.get() + count, T()); }
    void release()
    {
        values.reset();
        count = 0;
    }
    void swap(Buffer& other) noexcept
    {
        std::swap(values, other.values);
        std::swap(count, other.count);
    }

    size_t size() const { return count; }
    bool empty() const { return count == 0; }
    T* data() { return values.get(); }
    const T* data() const { return values.get(); }
    T& operator[](size_t i) { return values[i]; }
    const T& operator[](size_t i) const { return values[i]; }

private:
    std::unique_ptr<T[]> values;
    size_t count = 0;
};

using SampleBuffer = Buffer<float>;

// One half spectrum: count = N/2 + 1 bins for an FFT of size N.
struct Spectrum
{
    size_t count = 0;
    Buffer<float> re;
    Buffer<float> im;

    void resize(size_t bins)
    {
        count = bins;
        re.resize(bins);
        im.resize(bins);
    }
    void setZero()
    {
        re.setZero();
        im.setZero();
    }
};

// acc += a x b, bin by bin (complex product).
void multiplyAddSpectra(Spectrum& acc, const Spectrum& a, const Spectrum& b);
// result = a + b, element by element (result may be a or b).
void addArrays(float* result, const float* a, const float* b, size_t len);

// Samples of ir that remain after trailing values below 0.000001 in magnitude are dropped.
size_t audibleLength(const float* ir, size_t irLen);

// Uniformly partitioned overlap-add convolution without latency: every call returns output for every input
// sample it was given. Products with the older input blocks are formed once per block; each call costs one
// forward and one inverse FFT per chunk. Empty (silent) until a successful init with an audible response.
class Convolver
{
public:
    Convolver() = default;
    virtual ~Convolver() = default;
    Convolver(const Convolver&) = delete;
    Convolver& operator=(const Convolver&) = delete;

    // False for a block size of 0 (the convolver stays empty); true with an empty convolver for a response
    // that is missing or below 0.000001 throughout. The block size is rounded up to a power of two.
    bool init(size_t blockSize, const float* ir, size_t irLen);
    // Input and output may be the same array. An empty convolver writes zeros.
    void process(const float* input, float* output, size_t len);
    // As process over one whole block at a block boundary, given the spectrum process would take of it
    // (another convolver's of the same block size, say): the forward transform is skipped. Does nothing
    // unless the convolver is at a block boundary and the spectrum has its bin count.
    void processBlockSpectrum(const Spectrum& spectrum, float* output);
    // a.process(inputA, outputA, len) and b.process(inputB, outputB, len), to the bit. Two convolvers of one
    // response that have taken the same count of samples read the response's spectra once for both.
    static void processPair(Convolver& a, Convolver& b, const float* inputA, float* outputA,
                            const float* inputB, float* outputB, size_t len);
    void reset();

    bool isEmpty() const { return partCount == 0; }
    // The spectrum of the block that the last process call completed; valid until the next call.
    const Spectrum& lastBlockSpectrum() const { return inputSpectra[(newest + 1) % partCount]; }
    size_t getBlockSize() const { return blockSize; }
    size_t getFftSize() const { return fftSize; }
    size_t getPartCount() const { return partCount; }
    // The response samples in use (trailing silence dropped).
    size_t getResponseLength() const { return responseLength; }

private:
    // olderSum: the products of the response's later blocks with the older input blocks.
    void sumOlderProducts();
    // Both convolvers' sumOlderProducts, a's response spectra serving both.
    static void sumOlderProductsPair(Convolver& a, Convolver& b);
    // A chunk of process: the input into the block and its spectrum, then (after the older products at a
    // block start) the output.
    void takeChunk(const float* input, size_t n);
    void giveChunk(float* output, size_t pos, size_t n);
    // Whether other's response spectra are this one's, to the bit (the answer kept until either is set up
    // again).
    bool sharesResponseWith(const Convolver& other) const;

    size_t blockSize = 0;
    size_t fftSize = 0;
    size_t partCount = 0;
    size_t binCount = 0;
    size_t responseLength = 0;
    std::vector<Spectrum> inputSpectra; // ring of the last partCount input blocks
    std::vector<Spectrum> irSpectra;    // the response cut into blocks
    SampleBuffer work;
    audiofft::R4Fft fft;
    Spectrum olderSum;
    Spectrum total;
    SampleBuffer overlap;
    size_t newest = 0;
    SampleBuffer block;
    size_t fill = 0;
    // Every set-up and reset gives a new one.
    unsigned long long generation = 0;
    mutable unsigned long long sameResponseAs = 0, otherResponseThan = 0;
};

// Two-stage convolution for long responses: a head convolver with a short block over the first tail block
// of the response, a second convolver with the short block over the next tail block (its result delayed
// by one tail block), and a long-block convolver over the rest, run once per tail block on the calling
// thread (delayed by two tail blocks). No latency; input and output may be the same array.
class ImprovConv
{
public:
    static constexpr size_t defaultTailBlockSize = 4096;

    ImprovConv() = default;
    virtual ~ImprovConv() = default;
    ImprovConv(const ImprovConv&) = delete;
    ImprovConv& operator=(const ImprovConv&) = delete;

    // A head block of 0 counts as 1 (a tail block of 0 as the default); a head block above the tail block
    // trades places with it. Always true: a silent response leaves the convolver empty, and it then writes
    // zeros.
    bool init(size_t headBlockSize, const float* ir, size_t irLen,
              size_t tailBlockSize = defaultTailBlockSize);
    void process(const float* input, float* output, size_t len);
    // a.process(bufferA, bufferA, len) and b.process(bufferB, bufferB, len), to the bit; two convolvers of
    // one response fed alike share their response's reads.
    static void processPair(ImprovConv& a, ImprovConv& b, float* bufferA, float* bufferB, size_t len);
    void reset();

    size_t getHeadBlockSize() const { return headBlockSize; }
    size_t getTailBlockSize() const { return tailBlockSize; }
    const Convolver& getHead() const { return headConv; }
    const Convolver& getTail0() const { return tail0Conv; }
    const Convolver& getTail() const { return tailConv; }

protected:
    // Convolves tailJobIn into tailOut; the result is added during the tail block after the next one.
    virtual void runTailBlock();
    virtual void finishTailBlock();

private:
    // A chunk's work after the head's: the tail stages' outputs added to out, out being the chunk's n
    // samples (within one head block), the chunk's input already kept.
    void afterHead(float* out, size_t n);

    size_t headBlockSize = 0;
    size_t tailBlockSize = 0;
    Convolver headConv;
    Convolver tail0Conv;
    Convolver tailConv;
    SampleBuffer tail0Out;
    SampleBuffer tail0Ready;
    SampleBuffer tailOut;
    SampleBuffer tailReady;
    SampleBuffer tailIn;
    SampleBuffer tailJobIn;
    size_t tailFill = 0;
    size_t readyPos = 0;
};
} // namespace fftconvolver
