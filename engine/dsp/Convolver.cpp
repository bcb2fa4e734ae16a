/*
 * Convolves a stream with a long impulse response by multiplying spectra block by block. Convolver
 * cuts the response into equal parts, keeps a ring of recent input spectra and sums the products
 * of parts and inputs of matching age; what runs past a block's end is carried into the next as
 * overlap. ImprovConv splits the response over up to three Convolvers, so short blocks answer its
 * start at once and long blocks handle the rest cheaply. The pair functions run two channels in
 * step while their positions match. init comes before process, which accepts chunks of varying
 * length.
 */
#include "engine/dsp/Convolver.h"

#include "engine/dsp/DspAvx2.h"
#include "engine/dsp/DspAvx512.h"

#include <atomic>

#include <cmath>
#include <cstring>

namespace fftconvolver
{
namespace
{
// Larger blocks are refused rather than overflowing the power-of-two rounding.
constexpr size_t maxBlockSize = (size_t)1 << 24;

// Numbers count up from 1 without repeating, so sharesResponseWith can recognise the other
// convolver's state by its number alone. Relaxed order is enough because uniqueness is all that
// matters.
unsigned long long newGeneration()
{
    static std::atomic<unsigned long long> counter{0};
    return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

// 48 gives 64, 64 stays 64 and 0 gives 1. For a huge n the shift would end at 0 and the loop would
// not finish, so callers apply maxBlockSize first.
size_t nextPowerOfTwo(size_t n)
{
    size_t p = 1;
    while (p < n)
        p <<= 1;
    return p;
}
} // namespace

// Adds the complex product of a and b to acc, bin by bin. acc.count sets the length, so a and b
// must hold at least that many bins.
void multiplyAddSpectra(Spectrum& acc, const Spectrum& a, const Spectrum& b)
{
    static const bool wide = dsp_avx2::available();
    if (wide)
    {
        dsp_avx2::multiplyAddSpectraAvx2(acc.re.data(), acc.im.data(), a.re.data(), a.im.data(), b.re.data(),
                                         b.im.data(), acc.count);
        return;
    }
    float* accRe = acc.re.data();
    float* accIm = acc.im.data();
    const float* aRe = a.re.data();
    const float* aIm = a.im.data();
    const float* bRe = b.re.data();
    const float* bIm = b.im.data();
    for (size_t i = 0; i < acc.count; ++i)
    {
        accRe[i] += aRe[i] * bRe[i] - aIm[i] * bIm[i];
        accIm[i] += aIm[i] * bRe[i] + aRe[i] * bIm[i];
    }
}

// result may be the same array as a or b, which afterHead relies on.
void addArrays(float* result, const float* a, const float* b, size_t len)
{
    for (size_t i = 0; i < len; ++i)
        result[i] = a[i] + b[i];
}

// Trims the quiet end of a response, below 0.000001 or -120 dB, so that it costs no parts. Quiet
// samples ahead of a louder one stay, which keeps the timing.
size_t audibleLength(const float* ir, size_t irLen)
{
    if (ir == nullptr)
        return 0;
    while (irLen > 0 && std::fabs(ir[irLen - 1]) < 0.000001f)
        --irLen;
    return irLen;
}

// ---------------------------------------------------------------------------------------------------------

bool Convolver::init(size_t requestedBlockSize, const float* ir, size_t irLen)
{
    // Starting from empty means that a refused block size or a silent response leaves a convolver
    // whose process writes zeros. A silent response still counts as success.
    reset();
    if (requestedBlockSize == 0 || requestedBlockSize > maxBlockSize)
        return false;

    irLen = audibleLength(ir, irLen);
    if (irLen == 0)
        return true;

    // A request of 100 with a response of 300 samples gives blocks of 128, transforms of 256, 3
    // parts and 129 bins. The transform is twice the block because a block convolved with a part
    // spans up to 255 samples, which would wrap round in a shorter one.
    blockSize = nextPowerOfTwo(requestedBlockSize);
    fftSize = 2 * blockSize;
    partCount = (irLen + blockSize - 1) / blockSize;
    binCount = fftSize / 2 + 1;
    responseLength = irLen;

    fft.init(fftSize);
    work.resize(fftSize);

    inputSpectra.resize(partCount);
    irSpectra.resize(partCount);
    for (size_t i = 0; i < partCount; ++i)
    {
        inputSpectra[i].resize(binCount);
        irSpectra[i].resize(binCount);

        const size_t offset = i * blockSize;
        const size_t n = std::min(blockSize, irLen - offset);
        // Clears the previous part's samples and pads the upper half; the last part may also be
        // shorter than a block, 44 samples in the example above.
        work.setZero();
        std::memcpy(work.data(), ir + offset, n * sizeof(float));
        fft.fft(work.data(), irSpectra[i].re.data(), irSpectra[i].im.data());
    }

    olderSum.resize(binCount);
    total.resize(binCount);
    overlap.resize(blockSize);
    block.resize(blockSize);
    fill = 0;
    newest = 0;
    generation = newGeneration();
    return true;
}

void Convolver::process(const float* input, float* output, size_t len)
{
    if (partCount == 0)
    {
        if (output != nullptr && len > 0)
            std::fill(output, output + len, 0.0f);
        return;
    }

    size_t done = 0;
    while (done < len)
    {
        const size_t pos = fill;
        // Chunks stop at block ends: with blocks of 128 and fill at 100, a call of 64 samples runs
        // as 28 and then 36.
        const size_t n = std::min(len - done, blockSize - fill);
        takeChunk(input + done, n);
        // Products with earlier blocks stay the same while the current block fills, so they are
        // summed at its first chunk and reused by its later ones. giveChunk needs the sum ready.
        if (pos == 0)
            sumOlderProducts();
        giveChunk(output + done, pos, n);
        done += n;
    }
}

// Gives what two separate process calls would give, but sums the older products of both channels
// in one pass over the response.
void Convolver::processPair(Convolver& a, Convolver& b, const float* inputA, float* outputA,
                            const float* inputB, float* outputB, size_t len)
{
    // The paired sum uses a's response, part count and ring position for both sides, so all of
    // them have to agree. The response check stands last because it may compare whole spectra.
    const bool lockstep = a.partCount > 0 && a.blockSize == b.blockSize && a.partCount == b.partCount &&
                          a.fill == b.fill && a.newest == b.newest && a.sharesResponseWith(b);
    if (!lockstep)
    {
        a.process(inputA, outputA, len);
        b.process(inputB, outputB, len);
        return;
    }
    size_t done = 0;
    while (done < len)
    {
        const size_t pos = a.fill;
        const size_t n = std::min(len - done, a.blockSize - a.fill);
        a.takeChunk(inputA + done, n);
        b.takeChunk(inputB + done, n);
        if (pos == 0)
            sumOlderProductsPair(a, b);
        a.giveChunk(outputA + done, pos, n);
        b.giveChunk(outputB + done, pos, n);
        done += n;
    }
}

// Transforms the block as far as it is filled, with zeros for the rest, so output is available
// without waiting for a full block. The whole transform is repeated for each chunk, which makes
// many small chunks per block costly.
void Convolver::takeChunk(const float* input, size_t n)
{
    // The chunk's input is taken before its output is written, so in-place calls are safe.
    std::memmove(block.data() + fill, input, n * sizeof(float));
    std::memcpy(work.data(), block.data(), blockSize * sizeof(float));
    // work still holds the last inverse transform, and its upper half must be zero to leave room
    // for the part that runs past the block.
    std::fill(work.data() + blockSize, work.data() + fftSize, 0.0f);
    Spectrum& current = inputSpectra[newest];
    fft.fft(work.data(), current.re.data(), current.im.data());
}

// Expects takeChunk to have run for the same n samples; fill moves on here, not there.
void Convolver::giveChunk(float* output, size_t pos, size_t n)
{
    // The sum is copied because later chunks of this block start from it again.
    std::memcpy(total.re.data(), olderSum.re.data(), binCount * sizeof(float));
    std::memcpy(total.im.data(), olderSum.im.data(), binCount * sizeof(float));
    multiplyAddSpectra(total, inputSpectra[newest], irSpectra[0]);

    fft.ifft(work.data(), total.re.data(), total.im.data());
    // These n samples are final: input that arrives later in the block affects later output alone.
    // overlap adds what the previous block left beyond its end.
    addArrays(output, work.data() + pos, overlap.data() + pos, n);

    fill += n;
    // The upper half is complete only once the block is full, so overlap is taken here. newest
    // steps backwards, which makes newest + i the block from i blocks ago, and lands on the oldest
    // spectrum, the next to be overwritten.
    if (fill == blockSize)
    {
        block.setZero();
        fill = 0;
        std::memcpy(overlap.data(), work.data() + blockSize, blockSize * sizeof(float));
        newest = newest == 0 ? partCount - 1 : newest - 1;
    }
}

// The first meeting compares the spectra of all parts; the verdict is then kept under the other's
// generation, so that the audio path does not repeat the comparison for each call.
bool Convolver::sharesResponseWith(const Convolver& other) const
{
    if (other.generation == sameResponseAs)
        return true;
    if (other.generation == otherResponseThan)
        return false;
    // The comparison is by bits, so 0.0 and -0.0 count as different. A false result costs just the
    // shared pass, as processPair then runs the two sides separately.
    bool same = other.partCount == partCount && other.binCount == binCount;
    for (size_t i = 0; same && i < partCount; ++i)
        same =
            std::memcmp(irSpectra[i].re.data(), other.irSpectra[i].re.data(), binCount * sizeof(float)) ==
                0 &&
            std::memcmp(irSpectra[i].im.data(), other.irSpectra[i].im.data(), binCount * sizeof(float)) == 0;
    (same ? sameResponseAs : otherResponseThan) = other.generation;
    return same;
}

// Part i starts i blocks into the response and so meets the input from i blocks ago. With 4 parts
// and newest at 2, parts 1, 2 and 3 take slots 3, 0 and 1. Part 0 is left to giveChunk, since its
// input is still arriving.
void Convolver::sumOlderProducts()
{
    olderSum.setZero();
    static const bool wide = dsp_avx2::available();
    if (!wide)
    {
        for (size_t i = 1; i < partCount; ++i)
            multiplyAddSpectra(olderSum, irSpectra[i], inputSpectra[(newest + i) % partCount]);
        return;
    }
    // Each bin's sum stays in a register over a batch of terms, taken in the same order.
    constexpr size_t batch = 32;
    const float *aRe[batch], *aIm[batch], *bRe[batch], *bIm[batch];
    // The batch size bounds the pointer arrays on the stack: 70 parts run as batches of 32, 32 and
    // 5 terms.
    for (size_t first = 1; first < partCount; first += batch)
    {
        const size_t terms = std::min(batch, partCount - first);
        for (size_t t = 0; t < terms; ++t)
        {
            const Spectrum& ir = irSpectra[first + t];
            const Spectrum& in = inputSpectra[(newest + first + t) % partCount];
            aRe[t] = ir.re.data();
            aIm[t] = ir.im.data();
            bRe[t] = in.re.data();
            bIm[t] = in.im.data();
        }
        dsp_avx2::multiplyAddManySpectraAvx2(olderSum.re.data(), olderSum.im.data(), aRe, aIm, bRe, bIm,
                                             terms, binCount);
    }
}

// Reads the response, part count and ring position from a alone, so the caller must have
// established that b matches.
void Convolver::sumOlderProductsPair(Convolver& a, Convolver& b)
{
    static const bool wide = dsp_avx2::available();
    static const bool wider = wide && dsp_avx512::available();
    if (!wide)
    {
        a.sumOlderProducts();
        b.sumOlderProducts();
        return;
    }
    a.olderSum.setZero();
    b.olderSum.setZero();
    const size_t partCount = a.partCount, newest = a.newest;
    constexpr size_t batch = 32;
    const float *irRe[batch], *irIm[batch], *inRe[2][batch], *inIm[2][batch];
    float* accRe[2] = {a.olderSum.re.data(), b.olderSum.re.data()};
    float* accIm[2] = {a.olderSum.im.data(), b.olderSum.im.data()};
    // The kernels take the inputs by channel first and term second.
    const float* const* re[2] = {inRe[0], inRe[1]};
    const float* const* im[2] = {inIm[0], inIm[1]};
    for (size_t first = 1; first < partCount; first += batch)
    {
        const size_t terms = std::min(batch, partCount - first);
        for (size_t t = 0; t < terms; ++t)
        {
            const Spectrum& ir = a.irSpectra[first + t];
            irRe[t] = ir.re.data();
            irIm[t] = ir.im.data();
            Convolver* const sides[2] = {&a, &b};
            for (int c = 0; c < 2; ++c)
            {
                const Spectrum& in = sides[c]->inputSpectra[(newest + first + t) % partCount];
                inRe[c][t] = in.re.data();
                inIm[c][t] = in.im.data();
            }
        }
        if (wider)
            dsp_avx512::multiplyAddManySpectraPair(accRe, accIm, irRe, irIm, re, im, terms, a.binCount);
        else
            dsp_avx2::multiplyAddManySpectraPairAvx2(accRe, accIm, irRe, irIm, re, im, terms, a.binCount);
    }
}

// Handles one whole block whose spectrum was computed elsewhere, which saves the forward
// transform. The spectrum must come from a zero-padded block of the same size. In mid-block, with
// another bin count or without a response, output is left untouched.
void Convolver::processBlockSpectrum(const Spectrum& spectrum, float* output)
{
    if (partCount == 0 || fill != 0 || spectrum.count != binCount)
        return;
    Spectrum& current = inputSpectra[newest];
    std::memcpy(current.re.data(), spectrum.re.data(), binCount * sizeof(float));
    std::memcpy(current.im.data(), spectrum.im.data(), binCount * sizeof(float));

    sumOlderProducts();
    std::memcpy(total.re.data(), olderSum.re.data(), binCount * sizeof(float));
    std::memcpy(total.im.data(), olderSum.im.data(), binCount * sizeof(float));
    multiplyAddSpectra(total, current, irSpectra[0]);

    fft.ifft(work.data(), total.re.data(), total.im.data());
    addArrays(output, work.data(), overlap.data(), blockSize);
    // The old overlap has gone into the output by now and may be replaced. fill and block stay as
    // they were, so process can follow directly.
    std::memcpy(overlap.data(), work.data() + blockSize, blockSize * sizeof(float));
    newest = newest == 0 ? partCount - 1 : newest - 1;
}

void Convolver::reset()
{
    inputSpectra.clear();
    irSpectra.clear();
    blockSize = 0;
    fftSize = 0;
    partCount = 0;
    binCount = 0;
    responseLength = 0;
    newest = 0;
    fill = 0;
    work.release();
    olderSum.re.release();
    olderSum.im.release();
    olderSum.count = 0;
    total.re.release();
    total.im.release();
    total.count = 0;
    overlap.release();
    block.release();
    fft.init(0);
    generation = newGeneration();
}

// ---------------------------------------------------------------------------------------------------------

bool ImprovConv::init(size_t headSize, const float* ir, size_t irLen, size_t tailSize)
{
    reset();

    size_t head = headSize == 0 ? 1 : headSize;
    size_t tail = tailSize == 0 ? defaultTailBlockSize : tailSize;
    if (head > tail)
        std::swap(head, tail);
    head = std::min(head, maxBlockSize);
    tail = std::min(tail, maxBlockSize);

    irLen = audibleLength(ir, irLen);
    if (irLen == 0)
        return true;

    // With head no larger than tail, two powers of two make a tail block a whole number of head
    // blocks, which the boundary tests in afterHead depend on.
    headBlockSize = nextPowerOfTwo(head);
    tailBlockSize = nextPowerOfTwo(tail);

    // With blocks of 64 and 1024 and a response of 5000 samples, headConv takes samples 0 to 1023,
    // tail0Conv 1024 to 2047 and tailConv the other 2952. The later stages start one and two tail
    // blocks into the response, which is exactly how late their results are played.
    headConv.init(headBlockSize, ir, std::min(tailBlockSize, irLen));
    if (irLen > tailBlockSize)
    {
        tail0Conv.init(headBlockSize, ir + tailBlockSize, std::min(tailBlockSize, irLen - tailBlockSize));
        tail0Out.resize(tailBlockSize);
        tail0Ready.resize(tailBlockSize);
    }
    if (irLen > 2 * tailBlockSize)
    {
        tailConv.init(tailBlockSize, ir + 2 * tailBlockSize, irLen - 2 * tailBlockSize);
        tailOut.resize(tailBlockSize);
        tailReady.resize(tailBlockSize);
        tailJobIn.resize(tailBlockSize);
    }
    // tailIn stays empty when the response fits in headConv; process tests this to skip the tail
    // handling.
    if (!tail0Ready.empty() || !tailReady.empty())
        tailIn.resize(tailBlockSize);
    tailFill = 0;
    readyPos = 0;
    return true;
}

void ImprovConv::process(const float* input, float* output, size_t len)
{
    // This also catches an empty response, where headBlockSize is 0 and the remainder below would
    // divide by zero.
    if (tailIn.empty())
    {
        headConv.process(input, output, len);
        return;
    }

    // Chunks end on head-block boundaries. Each chunk's input is kept for the tail stages before the head
    // writes its output, which may be the same array.
    size_t done = 0;
    while (done < len)
    {
        const size_t n = std::min(len - done, headBlockSize - tailFill % headBlockSize);
        std::memmove(tailIn.data() + tailFill, input + done, n * sizeof(float));
        headConv.process(input + done, output + done, n);
        afterHead(output + done, n);
        done += n;
    }
}

void ImprovConv::processPair(ImprovConv& a, ImprovConv& b, float* bufferA, float* bufferB, size_t len)
{
    // Different responses are allowed here, as Convolver::processPair checks for them itself and
    // falls back to separate runs.
    const bool lockstep = a.headBlockSize == b.headBlockSize && a.tailBlockSize == b.tailBlockSize &&
                          a.tailIn.size() == b.tailIn.size() && a.tailFill == b.tailFill;
    if (!lockstep)
    {
        a.process(bufferA, bufferA, len);
        b.process(bufferB, bufferB, len);
        return;
    }
    if (a.tailIn.empty())
    {
        Convolver::processPair(a.headConv, b.headConv, bufferA, bufferA, bufferB, bufferB, len);
        return;
    }
    size_t done = 0;
    while (done < len)
    {
        const size_t n = std::min(len - done, a.headBlockSize - a.tailFill % a.headBlockSize);
        std::memmove(a.tailIn.data() + a.tailFill, bufferA + done, n * sizeof(float));
        std::memmove(b.tailIn.data() + b.tailFill, bufferB + done, n * sizeof(float));
        Convolver::processPair(a.headConv, b.headConv, bufferA + done, bufferA + done, bufferB + done,
                               bufferB + done, n);
        a.afterHead(bufferA + done, n);
        b.afterHead(bufferB + done, n);
        done += n;
    }
}

// Adds the finished output of the later stages to the head's, then gives those stages the input
// just stored whenever a block is complete. readyPos and tailFill move together and wrap at the
// end of a tail block.
void ImprovConv::afterHead(float* out, size_t n)
{
    if (!tail0Ready.empty())
        addArrays(out, out, tail0Ready.data() + readyPos, n);
    if (!tailReady.empty())
        addArrays(out, out, tailReady.data() + readyPos, n);
    readyPos += n;
    tailFill += n;

    // The second stage works in head-sized steps as input arrives, which spreads its cost over the
    // tail block.
    if (!tail0Ready.empty() && tailFill % headBlockSize == 0)
    {
        // If the first tail block of the response is silent, headConv is empty and has no spectrum
        // to lend, so tail0Conv transforms the samples itself.
        const size_t start = tailFill - headBlockSize;
        // The head has just transformed this very block: the second stage takes its spectrum.
        if (headConv.isEmpty())
            tail0Conv.process(tailIn.data() + start, tail0Out.data() + start, headBlockSize);
        else
            tail0Conv.processBlockSpectrum(headConv.lastBlockSpectrum(), tail0Out.data() + start);
        // Swapping sooner would replace results that are still being played.
        if (tailFill == tailBlockSize)
            tail0Ready.swap(tail0Out);
    }

    if (!tailReady.empty() && tailFill == tailBlockSize && tailJobIn.size() == tailBlockSize &&
        tailOut.size() == tailBlockSize)
    {
        // The previous job's result is swapped in before the new job writes to tailOut. Input from
        // one tail block is thus heard two blocks later, matching tailConv's place in the
        // response.
        finishTailBlock();
        tailReady.swap(tailOut);
        // The job gets its own copy because tailIn is refilled from the start straight afterwards.
        std::memcpy(tailJobIn.data(), tailIn.data(), tailBlockSize * sizeof(float));
        runTailBlock();
    }

    if (tailFill == tailBlockSize)
    {
        tailFill = 0;
        readyPos = 0;
    }
}

// The whole tail block is computed here at once, within the call that completes it.
void ImprovConv::runTailBlock()
{
    tailConv.process(tailJobIn.data(), tailOut.data(), tailBlockSize);
}

// There is nothing to wait for, as runTailBlock has its result ready when it returns.
void ImprovConv::finishTailBlock() {}

void ImprovConv::reset()
{
    headBlockSize = 0;
    tailBlockSize = 0;
    headConv.reset();
    tail0Conv.reset();
    tailConv.reset();
    tail0Out.release();
    tail0Ready.release();
    tailOut.release();
    tailReady.release();
    // An empty tailIn sends process to the empty headConv, which writes silence.
    tailIn.release();
    tailJobIn.release();
    tailFill = 0;
    readyPos = 0;
}
} // namespace fftconvolver
