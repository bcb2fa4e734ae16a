/*
 * Pins down a real-input FFT that turns n samples into n/2 + 1 bins and back. Known signals and a
 * direct DFT fix its sign, bin order and scale, round trips check the inverse, and a bitwise
 * comparison ties the wide loops to the plain ones. Each object needs init with a power of two
 * from 2 up before it transforms anything. The forward transform is unscaled and the inverse
 * undoes it completely, so callers need no factor of their own.
 */
#include <gtest/gtest.h>

#include "support/Signals.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <complex>
#include <random>
#include <vector>

#include "engine/dsp/Fft.h"

namespace
{
constexpr double pi = 3.14159265358979323846;

// Holds bins 0 to n/2, both ends included: n = 8 gives 5 bins. The other bins of a real signal are
// the conjugates of these and are not stored.
struct Spectrum
{
    std::vector<float> re, im;
    explicit Spectrum(size_t n) : re(n / 2 + 1), im(n / 2 + 1) {}
};

// Consecutive powers of two, so that odd and even exponents are both covered, down to the smallest
// size init accepts.
const size_t sizes[] = {2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192};
} // namespace

TEST(R4Fft, ImpulseGivesFlatSpectrumAndComesBack)
{
    for (size_t n : sizes)
    {
        SCOPED_TRACE(n);
        audiofft::R4Fft fft;
        fft.init(n);
        ASSERT_EQ(fft.getSize(), n);
        // The -7 marks samples the inverse failed to write.
        std::vector<float> x(n, 0.0f), back(n, -7.0f);
        // At sample 0 the kernel is 1 for every bin, so each bin is exactly this one sample.
        x[0] = 1.0f;
        Spectrum s(n);
        fft.fft(x.data(), s.re.data(), s.im.data());
        for (size_t k = 0; k <= n / 2; ++k)
        {
            EXPECT_NEAR(s.re[k], 1.0f, 1e-6f) << "bin " << k;
            EXPECT_NEAR(s.im[k], 0.0f, 1e-6f) << "bin " << k;
        }
        // Getting 1 back shows that the inverse divides by n: for n = 8, sample 0 would otherwise
        // be the sum of eight ones.
        fft.ifft(back.data(), s.re.data(), s.im.data());
        for (size_t i = 0; i < n; ++i)
            EXPECT_NEAR(back[i], x[i], 1e-6f) << "sample " << i;
    }
}

TEST(R4Fft, ConstantGoesToBinZeroOnly)
{
    audiofft::R4Fft fft;
    fft.init(1024);
    std::vector<float> x(1024, 1.0f);
    Spectrum s(1024);
    fft.fft(x.data(), s.re.data(), s.im.data());
    // Bin 0 is the plain sum of the samples, 1024 ones. The tolerance is wider than for the other
    // bins because floats near 1024 lie about 0.0001 apart.
    EXPECT_NEAR(s.re[0], 1024.0f, 1e-3f);
    for (size_t k = 0; k <= 512; ++k)
    {
        EXPECT_NEAR(s.im[k], 0.0f, 1e-4f) << "bin " << k;
        if (k > 0)
        {
            EXPECT_NEAR(s.re[k], 0.0f, 1e-4f) << "bin " << k;
        }
    }
    // The two ends must be exactly zero, not just near it.
    EXPECT_EQ(s.im[0], 0.0f);
    EXPECT_EQ(s.im[512], 0.0f);
}

// The kernel is exp(-2 pi i k n / N): a sine lands on -i N/2 in its bin, a cosine on +N/2; the alternating
// sequence is the Nyquist bin.
TEST(R4Fft, SineAndCosineLandInTheirBinWithTheRightSign)
{
    struct Case
    {
        size_t n;
        size_t bin;
    };
    // Bins lie strictly between 0 and n/2, where a wave splits evenly between its bin and the
    // mirrored one. The first bin and the last one below Nyquist are among them (1 and 3 of 8, 511
    // of 1024).
    const Case cases[] = {{8, 1}, {8, 3}, {64, 5}, {256, 1}, {1024, 37}, {1024, 511}, {4096, 1000}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "n " << c.n << " bin " << c.bin);
        audiofft::R4Fft fft;
        fft.init(c.n);
        std::vector<float> sine(c.n), cosine(c.n);
        for (size_t i = 0; i < c.n; ++i)
        {
            // The whole turns are dropped in integers, which is exact, so the angle stays below 2
            // pi however long the signal. For bin 3, sample 5 of 8, 15 % 8 = 7 gives 7/8 of a
            // turn.
            const double phase = 2.0 * pi * (double)(c.bin * i % c.n) / (double)c.n;
            sine[i] = (float)std::sin(phase);
            cosine[i] = (float)std::cos(phase);
        }
        const float half = (float)c.n / 2.0f;
        // Grows with n as the peak does: for n = 8 the peak is 4 and the tolerance 0.00008.
        const float tol = 1e-5f * (float)c.n;
        Spectrum s(c.n), k(c.n);
        fft.fft(sine.data(), s.re.data(), s.im.data());
        fft.fft(cosine.data(), k.re.data(), k.im.data());
        for (size_t b = 0; b <= c.n / 2; ++b)
        {
            const bool here = b == c.bin;
            EXPECT_NEAR(s.re[b], 0.0f, tol) << "bin " << b;
            EXPECT_NEAR(s.im[b], here ? -half : 0.0f, tol) << "bin " << b;
            EXPECT_NEAR(k.re[b], here ? half : 0.0f, tol) << "bin " << b;
            EXPECT_NEAR(k.im[b], 0.0f, tol) << "bin " << b;
        }
    }

    audiofft::R4Fft fft;
    fft.init(16);
    std::vector<float> alternating(16);
    for (size_t i = 0; i < 16; ++i)
        alternating[i] = i % 2 ? -1.0f : 1.0f;
    Spectrum s(16);
    fft.fft(alternating.data(), s.re.data(), s.im.data());
    EXPECT_NEAR(s.re[8], 16.0f, 1e-5f);
    EXPECT_NEAR(s.re[0], 0.0f, 1e-5f);
}

TEST(R4Fft, MatchesDirectDftAndInvertsForward)
{
    for (size_t n : sizes)
    {
        SCOPED_TRACE(n);
        audiofft::R4Fft fft;
        fft.init(n);
        const auto x = randomSignal(n, (unsigned)n);
        Spectrum s(n);
        fft.fft(x.data(), s.re.data(), s.im.data());

        // The direct sum costs about n * n / 2 terms, 131584 at n = 512, so larger sizes rely on
        // the round trip below. A round trip alone would miss an error that the inverse undoes.
        if (n <= 512)
        {
            for (size_t k = 0; k <= n / 2; ++k)
            {
                // Summed in double, so that the reference's own rounding stays far below the 1e-4
                // allowed.
                std::complex<double> sum = 0.0;
                for (size_t i = 0; i < n; ++i)
                    sum += (double)x[i] * std::polar(1.0, -2.0 * pi * (double)(k * i % n) / (double)n);
                EXPECT_NEAR(s.re[k], sum.real(), 1e-4) << "bin " << k;
                EXPECT_NEAR(s.im[k], sum.imag(), 1e-4) << "bin " << k;
            }
        }

        std::vector<float> back(n);
        fft.ifft(back.data(), s.re.data(), s.im.data());
        float worst = 0.0f;
        for (size_t i = 0; i < n; ++i)
            worst = std::max(worst, std::fabs(back[i] - x[i]));
        EXPECT_LT(worst, 1e-5f);
    }
}

// The inverse reads neither im[0] nor im[N/2]: both are zero for any real signal.
TEST(R4Fft, InverseIgnoresImaginaryEnds)
{
    audiofft::R4Fft fft;
    fft.init(64);
    const auto x = randomSignal(64, 3);
    Spectrum s(64);
    fft.fft(x.data(), s.re.data(), s.im.data());
    // Values large enough to shift every sample well past the tolerance if the inverse read them.
    s.im[0] = 123.0f;
    s.im[32] = -45.0f;
    std::vector<float> back(64);
    fft.ifft(back.data(), s.re.data(), s.im.data());
    for (size_t i = 0; i < 64; ++i)
        EXPECT_NEAR(back[i], x[i], 1e-5f);
}

TEST(R4Fft, SizeChangesAndInvalidSizes)
{
    audiofft::R4Fft fft;
    EXPECT_EQ(fft.getSize(), 0u);
    fft.init(256);
    EXPECT_EQ(fft.getSize(), 256u);
    fft.init(256);
    EXPECT_EQ(fft.getSize(), 256u);
    // Shrinking from 256 must leave nothing of the larger size in use, which the round trip shows.
    fft.init(32);
    const auto x = randomSignal(32, 9);
    Spectrum s(32);
    std::vector<float> back(32);
    fft.fft(x.data(), s.re.data(), s.im.data());
    fft.ifft(back.data(), s.re.data(), s.im.data());
    for (size_t i = 0; i < 32; ++i)
        EXPECT_NEAR(back[i], x[i], 1e-6f);

    // Not a power of two (or below 2): the object stays empty and writes nothing.
    for (size_t bad : {size_t(0), size_t(1), size_t(3), size_t(100), size_t(1000)})
    {
        // A refused size also drops the one set before: the first of these calls takes the object
        // from 32 to 0.
        fft.init(bad);
        EXPECT_EQ(fft.getSize(), 0u) << bad;
    }
    // The last init was refused, so the inverse has to return without touching this buffer, which
    // is shorter than the 32 samples of the last valid size.
    std::vector<float> untouched(4, 5.0f);
    fft.ifft(untouched.data(), s.re.data(), s.im.data());
    EXPECT_EQ(untouched[0], 5.0f);
}

TEST(R4Fft, WideAndPlainLoopsGiveTheSameBits)
{
    // Where the processor has AVX2 (or AVX-512) the transforms take wider loops with the same operations
    // per point: forward and inverse agree with the plain loops to the bit, zero signs included, at every
    // size (those below the wide loops' least size take the plain loops either way).
    for (const bool widest : {false, true})
        for (size_t n : sizes)
        {
            SCOPED_TRACE(widest ? "widest loops" : "AVX2 loops");
            SCOPED_TRACE(n);
            audiofft::R4Fft wide, plain;
            wide.init(n);
            plain.init(n);
            plain.usePlainLoops();
            // Caps this object at the AVX2 loops; otherwise it keeps the widest ones the processor
            // offers.
            if (!widest)
                wide.useAvx2Loops();
            auto x = randomSignal(n, (unsigned)n + 5);
            // Zeros of both signs go in. At n = 2 both writes hit sample 1, so only the positive
            // zero remains.
            x[n / 2] = -0.0f;
            x[1] = 0.0f;
            for (int pass = 0; pass < 2; ++pass)
            {
                Spectrum a(n), b(n);
                wide.fft(x.data(), a.re.data(), a.im.data());
                plain.fft(x.data(), b.re.data(), b.im.data());
                for (size_t k = 0; k <= n / 2; ++k)
                {
                    ASSERT_EQ(std::bit_cast<uint32_t>(a.re[k]), std::bit_cast<uint32_t>(b.re[k]))
                        << "bin " << k;
                    ASSERT_EQ(std::bit_cast<uint32_t>(a.im[k]), std::bit_cast<uint32_t>(b.im[k]))
                        << "bin " << k;
                }
                // The inverse of a spectrum whose mirrored bins differ (no real signal's), too.
                a.im[n / 2] = 0.25f;
                // At n = 2 this index would be bin 0, so the change is left to sizes where it
                // falls on an inner bin.
                if (n >= 4)
                    a.re[n / 2 - 1] += 0.5f;
                std::vector<float> backWide(n), backPlain(n);
                // Both inverses read the same altered spectrum, so a difference can only come from
                // the inverse loops.
                wide.ifft(backWide.data(), a.re.data(), a.im.data());
                plain.ifft(backPlain.data(), a.re.data(), a.im.data());
                for (size_t i = 0; i < n; ++i)
                    ASSERT_EQ(std::bit_cast<uint32_t>(backWide[i]), std::bit_cast<uint32_t>(backPlain[i]))
                        << "sample " << i;
                x = backWide; // the transforms reuse their buffers: a second round must not see the first
            }
        }
}
