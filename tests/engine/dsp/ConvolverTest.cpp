/*
 * Checks the FFT convolvers against a plain time-domain sum. The helpers make a decaying noise
 * response, compute the expected output in double precision, and feed the input through a
 * convolver in calls of varying length, either into a second buffer or in place. The tests go from
 * the single-stage Convolver to ImprovConv, which splits a long response over a head and two tail
 * stages, and end with processPair, whose output must equal that of two convolvers run separately.
 * A convolver needs init before process, and a new init starts it with an empty history.
 */
#include <gtest/gtest.h>

#include "support/Signals.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "engine/dsp/Convolver.h"

namespace
{

// A decaying noise response, like a recorded cabinet or room.
std::vector<float> decayingResponse(size_t n, unsigned seed)
{
    auto ir = randomSignal(n, seed);
    // The envelope falls from 1 to about 0.05 (e to the -3) whatever n is, so the late parts of a
    // long response still weigh enough for an error in them to show.
    for (size_t i = 0; i < n; ++i)
        ir[i] *= (float)std::exp(-3.0 * (double)i / (double)n);
    return ir;
}

// The reference: each output is the sum of ir[k] * x[n - k], with k stopping at n so that nothing
// before the input's start is read. For n = 2 and a response of 5 samples only ir[0] to ir[2]
// count. The result is as long as x, so the ringing after the input's end is not compared.
std::vector<double> directConvolution(const std::vector<float>& x, const std::vector<float>& ir)
{
    std::vector<double> y(x.size(), 0.0);
    for (size_t n = 0; n < x.size(); ++n)
    {
        double sum = 0.0;
        const size_t kMax = std::min(ir.size(), n + 1);
        for (size_t k = 0; k < kMax; ++k)
            sum += (double)ir[k] * (double)x[n - k];
        y[n] = sum;
    }
    return y;
}

// Feeds x through process in calls whose lengths cycle through pattern; in place when asked.
template <typename Conv>
std::vector<float> runInCalls(Conv& conv, const std::vector<float>& x, const std::vector<size_t>& pattern,
                              bool inPlace)
{
    // 99 is far outside the expected output, so a sample that process leaves unwritten shows up as
    // a large error.
    std::vector<float> out(x.size(), 99.0f);
    std::vector<float> work = x;
    size_t pos = 0, call = 0;
    while (pos < x.size())
    {
        // The last call is cut to what remains. With 3000 samples and the pattern 3, 17, 64, 1,
        // 200, ten rounds take 2850, the next four calls take 85, and the final 200 becomes 65.
        const size_t n = std::min(pattern[call++ % pattern.size()], x.size() - pos);
        if (inPlace)
        {
            conv.process(work.data() + pos, work.data() + pos, n);
            // Only this call's range of work has been overwritten, so the samples after it are
            // still input for the next call.
            std::copy(work.begin() + (long)pos, work.begin() + (long)(pos + n), out.begin() + (long)pos);
        }
        else
            conv.process(x.data() + pos, out.data() + pos, n);
        pos += n;
    }
    return out;
}

// Runs over the length of got, so want must be at least as long.
double worstError(const std::vector<float>& got, const std::vector<double>& want)
{
    double worst = 0.0;
    for (size_t i = 0; i < got.size(); ++i)
        worst = std::max(worst, std::fabs((double)got[i] - want[i]));
    return worst;
}

double peak(const std::vector<double>& v)
{
    double p = 0.0;
    for (double x : v)
        p = std::max(p, std::fabs(x));
    return p;
}
} // namespace

TEST(Convolver, UnitResponsePassesInputWhateverTheCallLengths)
{
    // A single 1 is the identity, so output i must equal input i with no delay, even when a call
    // ends in the middle of a block.
    const float one = 1.0f;
    const auto x = randomSignal(1000, 1);
    for (size_t block : {1u, 16u, 100u, 512u})
        for (const std::vector<size_t>& pattern : {std::vector<size_t>{1}, {7, 1, 64}, {1000}})
        {
            fftconvolver::Convolver conv;
            ASSERT_TRUE(conv.init(block, &one, 1));
            const auto y = runInCalls(conv, x, pattern, false);
            for (size_t i = 0; i < x.size(); ++i)
                ASSERT_NEAR(y[i], x[i], 1e-5f) << "block " << block << " sample " << i;
        }
}

TEST(Convolver, MatchesDirectConvolutionForResponseLengthsAndCallLengths)
{
    const auto x = randomSignal(3000, 2);
    // 63, 64 and 65 straddle the edge of a 64-sample block, where the number of parts changes, and
    // 128 fills whole blocks exactly.
    const size_t irLengths[] = {1, 2, 5, 63, 64, 65, 128, 300, 1000, 2500};
    const size_t blockSizes[] = {1, 16, 64, 100};
    const std::vector<size_t> patterns[] = {{1}, {64}, {3, 17, 64, 1, 200}, {3000}};
    for (size_t irLen : irLengths)
    {
        const auto ir = decayingResponse(irLen, (unsigned)irLen + 10);
        const auto want = directConvolution(x, ir);
        // The allowed error grows with the loudest expected sample, but never drops below 2e-6 for
        // quiet results.
        const double tolerance = 2e-6 * std::max(1.0, peak(want));
        for (size_t block : blockSizes)
            for (const auto& pattern : patterns)
            {
                fftconvolver::Convolver conv;
                ASSERT_TRUE(conv.init(block, ir.data(), ir.size()));
                // Rounds up: 64 samples in blocks of 64 make one part, 65 make two. The block size
                // is read back from the convolver because init may have rounded it, as it does 100
                // to 128.
                EXPECT_EQ(conv.getPartCount(), (irLen + conv.getBlockSize() - 1) / conv.getBlockSize());
                for (bool inPlace : {false, true})
                {
                    // The second pass reuses the convolver, so init has to clear the first pass's
                    // history or its tail would leak into the output.
                    conv.init(block, ir.data(), ir.size());
                    const auto got = runInCalls(conv, x, pattern, inPlace);
                    EXPECT_LT(worstError(got, want), tolerance)
                        << "ir " << irLen << " block " << block << " first call " << pattern[0]
                        << (inPlace ? " in place" : "");
                }
            }
    }
}

TEST(Convolver, BlockSizeRoundsUpToPowerOfTwoAndTrailingSilenceIsDropped)
{
    auto ir = decayingResponse(300, 4);
    ir.resize(400, 0.0f);
    ir[350] = 5e-7f; // below the audible threshold: dropped with the zeros
    fftconvolver::Convolver conv;
    ASSERT_TRUE(conv.init(100, ir.data(), ir.size()));
    EXPECT_EQ(conv.getBlockSize(), 128u);
    EXPECT_EQ(conv.getFftSize(), 256u);
    EXPECT_EQ(conv.getResponseLength(), 300u);
    // 300 samples in blocks of 128 need 3 parts; the untrimmed 400 would need 4.
    EXPECT_EQ(conv.getPartCount(), 3u);
}

TEST(Convolver, ZeroBlockSizeAndSilentResponsesWriteSilence)
{
    const auto ir = decayingResponse(64, 5);
    // Not all zeros: the small values, one of them negative, test that silence is judged by
    // magnitude against a threshold.
    const std::vector<float> silent = {0.0f, 5e-7f, -9e-7f, 0.0f};
    const auto x = randomSignal(500, 6);

    struct Case
    {
        const char* name;
        size_t block;
        const float* ir;
        size_t len;
        // Both kinds of case end up empty, but only a block size of 0 counts as a failure; a
        // response with nothing audible in it is a valid set-up.
        bool initResult;
    };
    const Case cases[] = {
        {"block size 0", 0, ir.data(), ir.size(), false},
        {"silent response", 64, silent.data(), silent.size(), true},
        {"empty response", 64, ir.data(), 0, true},
        {"no response", 64, nullptr, 10, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        fftconvolver::Convolver conv;
        EXPECT_EQ(conv.init(c.block, c.ir, c.len), c.initResult);
        EXPECT_TRUE(conv.isEmpty());
        // Filled with 3 so that an empty convolver has to write zeros, not merely return.
        std::vector<float> out(x.size(), 3.0f);
        conv.process(x.data(), out.data(), out.size());
        conv.process(x.data(), out.data(), 0);
        for (float v : out)
            ASSERT_EQ(v, 0.0f);

        fftconvolver::ImprovConv two;
        // Unlike Convolver, the two-stage version accepts a head block of 0 and uses 1 instead. It
        // then holds the real 64-sample response, so the silence check below skips that case.
        EXPECT_TRUE(two.init(c.block, c.ir, c.len));
        if (c.block != 0)
        {
            std::vector<float> buffer = x;
            two.process(buffer.data(), buffer.data(), buffer.size());
            for (float v : buffer)
                ASSERT_EQ(v, 0.0f);
        }
    }

    // A reset convolver is empty again.
    fftconvolver::Convolver conv;
    ASSERT_TRUE(conv.init(32, ir.data(), ir.size()));
    EXPECT_FALSE(conv.isEmpty());
    conv.reset();
    EXPECT_TRUE(conv.isEmpty());
    std::vector<float> out(16, 1.0f);
    conv.process(x.data(), out.data(), out.size());
    EXPECT_EQ(*std::max_element(out.begin(), out.end()), 0.0f);
}

// The head covers the first tail block's worth of the response, tail0 the second, and the tail
// whatever is left: 10000 = 4096 + 4096 + 1808. Head and tail0 both work in head-sized blocks;
// only the tail uses the large ones.
TEST(ImprovConv, SplitsTheResponseIntoHeadAndTwoTailStages)
{
    struct Case
    {
        size_t irLen, headBlock;
        size_t headBlockSize, tailBlockSize;
        size_t headLen, tail0Len, tailLen;
        size_t tailBlock = fftconvolver::ImprovConv::defaultTailBlockSize;
    };
    // Sizes are rounded up to powers of two and the larger becomes the tail block. A head of 5000
    // with the default 4096 gives a tail block of 8192 and a head block of 4096, leaving 10000 -
    // 8192 = 1808 for tail0.
    const Case cases[] = {
        {10000, 128, 128, 4096, 4096, 4096, 1808},
        {4274, 128, 128, 4096, 4096, 178, 0}, // the cabinet's audible part
        {3000, 128, 128, 4096, 3000, 0, 0},
        {10000, 5000, 4096, 8192, 8192, 1808, 0}, // a head above the tail block trades places
        {100, 0, 1, 4096, 100, 0, 0},
        {10000, 128, 128, 512, 512, 512, 8976, 512},     // a shorter tail block
        {4274, 128, 128, 8192, 4274, 0, 0, 8192},        // one stage over the whole response
        {4274, 128, 128, 4096, 4096, 178, 0, 0},         // a tail block of 0 is the default
        {10000, 1024, 256, 1024, 1024, 1024, 7952, 256}, // a tail block below the head trades places
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "ir " << c.irLen << " head " << c.headBlock << " tail " << c.tailBlock);
        // A constant audible level, so no trailing samples are dropped and the three lengths add
        // up to irLen.
        std::vector<float> ir(c.irLen, 0.25f);
        fftconvolver::ImprovConv conv;
        ASSERT_TRUE(conv.init(c.headBlock, ir.data(), ir.size(), c.tailBlock));
        EXPECT_EQ(conv.getHeadBlockSize(), c.headBlockSize);
        EXPECT_EQ(conv.getTailBlockSize(), c.tailBlockSize);
        EXPECT_EQ(conv.getHead().getResponseLength(), c.headLen);
        EXPECT_EQ(conv.getTail0().getResponseLength(), c.tail0Len);
        EXPECT_EQ(conv.getTail().getResponseLength(), c.tailLen);
        EXPECT_EQ(conv.getHead().getBlockSize(), c.headBlockSize);
        // A stage that got no samples has no block size to check.
        if (c.tail0Len > 0)
        {
            EXPECT_EQ(conv.getTail0().getBlockSize(), c.headBlockSize);
        }
        if (c.tailLen > 0)
        {
            EXPECT_EQ(conv.getTail().getBlockSize(), c.tailBlockSize);
        }
    }

    // The last 78 samples are zeros and are dropped. Of the 4274 left, the head takes 4096 (32
    // parts of 128) and tail0 the other 178 (2 parts).
    std::vector<float> cabinet(4352, 0.0f);
    for (size_t i = 0; i < 4274; ++i)
        cabinet[i] = 0.5f;
    fftconvolver::ImprovConv conv;
    conv.init(128, cabinet.data(), cabinet.size());
    EXPECT_EQ(conv.getHead().getPartCount(), 32u);
    EXPECT_EQ(conv.getHead().getFftSize(), 256u);
    EXPECT_EQ(conv.getTail0().getPartCount(), 2u);
    EXPECT_TRUE(conv.getTail().isEmpty());
}

// Five tail blocks of input through a response that uses all three stages, in calls of many lengths, both
// into a separate output and in place (the cabinet's way): the tail stages must see the input, never the
// head's output written over it.
class ImprovConvAgainstDirect : public testing::Test
{
protected:
    // Runs once for the whole suite, since the direct sum over 21257 inputs and 10000 taps takes
    // over 160 million products.
    static void SetUpTestSuite()
    {
        ir = new std::vector<float>(decayingResponse(10000, 21));
        input = new std::vector<float>(randomSignal(5 * 4096 + 777, 22));
        expected = new std::vector<double>(directConvolution(*input, *ir));
    }
    static void TearDownTestSuite()
    {
        delete ir;
        delete input;
        delete expected;
    }
    static double tolerance() { return 2e-6 * peak(*expected); }

    // Owned by the suite and shared by its tests, which must only read them; a test that needs to
    // write, such as an in-place run, works on a copy.
    static std::vector<float>* ir;
    static std::vector<float>* input;
    static std::vector<double>* expected;
};
std::vector<float>* ImprovConvAgainstDirect::ir = nullptr;
std::vector<float>* ImprovConvAgainstDirect::input = nullptr;
std::vector<double>* ImprovConvAgainstDirect::expected = nullptr;

TEST_F(ImprovConvAgainstDirect, SeparateAndInPlaceOutputMatch)
{
    // 5000 makes one call longer than either tail block, so block boundaries fall inside it;
    // 1000000 exceeds the input and so becomes a single call for all of it.
    const std::vector<size_t> patterns[] = {{128}, {1}, {64, 3, 500, 4096, 1, 77}, {4096}, {5000}, {1000000}};
    for (size_t tailBlock : {(size_t)4096, (size_t)512})
        for (const auto& pattern : patterns)
            for (bool inPlace : {false, true})
            {
                SCOPED_TRACE(testing::Message() << "tail block " << tailBlock << ", first call " << pattern[0]
                                                << (inPlace ? " in place" : ""));
                fftconvolver::ImprovConv conv;
                ASSERT_TRUE(conv.init(128, ir->data(), ir->size(), tailBlock));
                // Without a filled last stage the comparison could pass while never exercising it.
                ASSERT_FALSE(conv.getTail().isEmpty());
                const auto got = runInCalls(conv, *input, pattern, inPlace);
                EXPECT_LT(worstError(got, *expected), tolerance());
            }
}

TEST_F(ImprovConvAgainstDirect, ResetAndInitStartAFreshHistory)
{
    fftconvolver::ImprovConv conv;
    ASSERT_TRUE(conv.init(64, ir->data(), ir->size()));
    // 9000 samples is more than two tail blocks of 4096, enough to put history into every stage
    // before the reset.
    auto junk = randomSignal(9000, 30);
    conv.process(junk.data(), junk.data(), junk.size());
    conv.reset();
    ASSERT_TRUE(conv.init(64, ir->data(), ir->size()));
    const auto got = runInCalls(conv, *input, {256}, true);
    EXPECT_LT(worstError(got, *expected), tolerance());
}

// Pairs of convolvers run together must give what each gives alone, to the bit: of one response in
// lockstep (the response read once for both), of two responses, out of step, and after the second one is
// set up again with another response once the two have run as a pair.
TEST(Convolver, PairsRenderWhatEachRendersAlone)
{
    const auto irA = decayingResponse(3000, 41), irB = decayingResponse(3000, 42);
    const auto irShort = decayingResponse(700, 43);
    const auto inA = randomSignal(4000, 44), inB = randomSignal(4000, 45);
    struct Case
    {
        const char* name;
        const std::vector<float>* second; // the second convolver's response
        size_t lead;                      // samples the second one takes alone first
        const std::vector<float>* later;  // its response after the first half, or none
    };
    // A lead of 5 puts the second convolver 5 samples into its block while the first is still at
    // the start, so their blocks never complete together.
    const Case cases[] = {{"one response", &irA, 0, nullptr},
                          {"two responses", &irB, 0, nullptr},
                          {"out of step", &irA, 5, nullptr},
                          {"one, then another", &irA, 0, &irB},
                          {"one, then a shorter one", &irA, 0, &irShort}};
    const std::vector<size_t> pattern = {128, 1, 300, 64, 7, 1000, 128};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        fftconvolver::Convolver pairA, pairB, aloneA, aloneB;
        pairA.init(128, irA.data(), irA.size());
        aloneA.init(128, irA.data(), irA.size());
        pairB.init(128, c.second->data(), c.second->size());
        aloneB.init(128, c.second->data(), c.second->size());
        // pairB and aloneB take the same lead, which keeps their histories equal; the output of
        // these calls is not compared.
        std::vector<float> lead(c.lead, 0.5f), leadOut(c.lead);
        pairB.process(lead.data(), leadOut.data(), lead.size());
        aloneB.process(lead.data(), leadOut.data(), lead.size());

        std::vector<float> outA(inA.size()), outB(inB.size()), wantA(inA.size()), wantB(inB.size());
        const std::vector<float>* later = c.later;
        size_t pos = 0;
        for (size_t call = 0; pos < inA.size(); ++call)
        {
            // The switch falls between calls, at the first one that starts in the second half: the
            // pattern's running total reaches 2057 after ten calls, past the 2000 mark.
            if (later != nullptr && pos >= inA.size() / 2)
            {
                pairB.init(128, later->data(), later->size());
                aloneB.init(128, later->data(), later->size());
                // The first convolver restarts with its old response so that the two are in step
                // again but no longer share a response. A pair that went on reading one response
                // for both would give a wrong outB.
                pairA.init(128, irA.data(), irA.size());
                aloneA.init(128, irA.data(), irA.size());
                // Cleared so that the switch happens once.
                later = nullptr;
            }
            const size_t n = std::min(pattern[call % pattern.size()], inA.size() - pos);
            fftconvolver::Convolver::processPair(pairA, pairB, inA.data() + pos, outA.data() + pos,
                                                 inB.data() + pos, outB.data() + pos, n);
            aloneA.process(inA.data() + pos, wantA.data() + pos, n);
            aloneB.process(inB.data() + pos, wantB.data() + pos, n);
            pos += n;
        }
        // Compared exactly, because running as a pair may not change even the rounding.
        for (size_t i = 0; i < inA.size(); ++i)
        {
            ASSERT_EQ(outA[i], wantA[i]) << "first, sample " << i;
            ASSERT_EQ(outB[i], wantB[i]) << "second, sample " << i;
        }
    }
}

// The same for the two-stage convolver, in place as the cabinet runs it, with both tail stages in use.
TEST_F(ImprovConvAgainstDirect, PairsRenderWhatEachRendersAlone)
{
    const auto other = decayingResponse(10000, 46);
    const std::vector<size_t> pattern = {512, 1, 128, 4096, 77, 300};
    // The first choice is the very response the first convolver uses, the second one of equal
    // length but different content.
    for (const std::vector<float>* second : {(const std::vector<float>*)ir, &other})
        for (size_t lead : {(size_t)0, (size_t)3})
        {
            SCOPED_TRACE(testing::Message()
                         << (second == ir ? "one response" : "two responses") << ", lead " << lead);
            fftconvolver::ImprovConv pairA, pairB, aloneA, aloneB;
            // A tail block of 512 leaves 10000 - 1024 = 8976 samples to the last stage and
            // completes 41 tail blocks over the input, against 5 with 4096.
            pairA.init(128, ir->data(), ir->size(), 512);
            aloneA.init(128, ir->data(), ir->size(), 512);
            pairB.init(128, second->data(), second->size(), 512);
            aloneB.init(128, second->data(), second->size(), 512);
            // Two buffers, because process runs in place and the first call would overwrite the
            // second one's input.
            std::vector<float> warm(lead, 0.25f), warmToo(lead, 0.25f);
            pairB.process(warm.data(), warm.data(), lead);
            aloneB.process(warmToo.data(), warmToo.data(), lead);

            // The second channel is the input reversed, so the channels differ and swapping or
            // mixing them would show.
            std::vector<float> a = *input, b(input->rbegin(), input->rend());
            std::vector<float> wantA = a, wantB = b;
            size_t pos = 0;
            for (size_t call = 0; pos < a.size(); ++call)
            {
                const size_t n = std::min(pattern[call % pattern.size()], a.size() - pos);
                fftconvolver::ImprovConv::processPair(pairA, pairB, a.data() + pos, b.data() + pos, n);
                aloneA.process(wantA.data() + pos, wantA.data() + pos, n);
                aloneB.process(wantB.data() + pos, wantB.data() + pos, n);
                pos += n;
            }
            for (size_t i = 0; i < a.size(); ++i)
            {
                ASSERT_EQ(a[i], wantA[i]) << "first, sample " << i;
                ASSERT_EQ(b[i], wantB[i]) << "second, sample " << i;
            }
        }
}
