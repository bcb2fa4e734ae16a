#include <gtest/gtest.h>

#include "support/Signals.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "engine/filter/FilterFactory.h"
#include "engine/filter/StmlibSvf.h"
#include "engine/filter/Svf.h"
#include "engine/filter/VxBiquad.h"

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr float butterworthQ = 0.70710677f;

// A filter set up the way a voice does it: mode, prepare, cutoff, resonance; then its ramp is run out.
std::unique_ptr<VxFilter> makeReady(int type, double rate, float cutoff, float resonance)
{
    auto f = voice_filter::create(type);
    f->prepare(rate);
    f->setCutoff(cutoff, rate);
    f->setResonance(resonance, rate);
    for (int i = 0; i < 200; ++i)
        f->setCutoff(cutoff, rate);
    return f;
}

// Gain in dB of a sine at hz, with the cutoff fed every sample as the engine does; whole periods measured.
double measuredDb(VxFilter& f, double hz, int rate, float cutoff)
{
    for (int i = 0; i < rate / 2; ++i)
    {
        f.setCutoff(cutoff, rate);
        f.process((float)std::sin(2.0 * pi * hz * i / rate));
    }
    double s = 0.0, c = 0.0;
    for (int i = 0; i < rate; ++i)
    {
        const double phase = 2.0 * pi * hz * (i + rate / 2) / rate;
        f.setCutoff(cutoff, rate);
        const double y = f.process((float)std::sin(phase));
        s += y * std::sin(phase);
        c += y * std::cos(phase);
    }
    return 20.0 * std::log10(2.0 * std::hypot(s, c) / rate);
}

} // namespace

TEST(VoiceFilterFactory, TypesMapToClassAndMode)
{
    for (int type = 0; type < voice_filter::numTypes; ++type)
    {
        SCOPED_TRACE(type);
        auto f = voice_filter::create(type);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->getMode(), type % 3);
        switch (type / 3)
        {
        case 0:
            EXPECT_NE(dynamic_cast<stmlib::Svf*>(f.get()), nullptr);
            break;
        case 1:
            EXPECT_NE(dynamic_cast<VxBiquad*>(f.get()), nullptr);
            break;
        default:
            EXPECT_NE(dynamic_cast<VxSeriesBiquad*>(f.get()), nullptr);
            break;
        }
        // Designed (the biquads design on setMode) from defined start values: silence in, silence out,
        // and a finite answer to a signal.
        EXPECT_EQ(f->getAppliedCutoff(), 0.0f);
        EXPECT_EQ(f->getResonance(), butterworthQ);
        EXPECT_EQ(f->process(0.0f), 0.0f);
        EXPECT_TRUE(std::isfinite(f->process(1.0f)));
    }
    EXPECT_EQ(voice_filter::modeOfType(-3), 0);
    EXPECT_EQ(voice_filter::modeOfType(42), 2);
    EXPECT_EQ(voice_filter::designOfType(42), voice_filter::Design::seriesBiquad);

    auto initial = voice_filter::createInitial();
    EXPECT_NE(dynamic_cast<Svf*>(initial.get()), nullptr);
    EXPECT_EQ(initial->getMode(), 0);
    EXPECT_EQ(initial->getSampleRate(), 44100.0f);
    EXPECT_EQ(initial->getRampLength(), 44);
}

TEST(VoiceFilter, CutoffRampLastsOneMillisecond)
{
    struct Case
    {
        double rate;
        int length;
    };
    const Case cases[] = {{44100, 44}, {48000, 48}, {96000, 96}};
    for (const auto& c : cases)
        for (int type = 0; type < voice_filter::numTypes; ++type)
        {
            SCOPED_TRACE(testing::Message() << c.rate << " Hz, type " << type);
            auto f = voice_filter::create(type);
            f->prepare(c.rate);
            EXPECT_EQ(f->getRampLength(), c.length);
            f->resetCutoff(200.0f);
            f->setCutoff(200.0f, c.rate);
            EXPECT_EQ(f->getAppliedCutoff(), 200.0f);

            const float step = (2000.0f - 200.0f) / (float)c.length;
            for (int i = 1; i < c.length; ++i)
                f->setCutoff(2000.0f, c.rate);
            EXPECT_NEAR(f->getAppliedCutoff(), 2000.0f - step, 0.01f);
            f->setCutoff(2000.0f, c.rate);
            EXPECT_NEAR(f->getAppliedCutoff(), 2000.0f, 0.01f);
            f->setCutoff(2000.0f, c.rate);
            EXPECT_EQ(f->getAppliedCutoff(), 2000.0f);
        }
}

TEST(VoiceFilter, ResetCutoffJumpsWithoutRamp)
{
    for (int type = 0; type < voice_filter::numTypes; ++type)
    {
        auto f = makeReady(type, 48000.0, 500.0f, butterworthQ);
        f->resetCutoff(5000.0f);
        f->setCutoff(5000.0f, 48000.0);
        EXPECT_EQ(f->getAppliedCutoff(), 5000.0f) << type;
    }
}

// Once the ramp is done, a steady cutoff neither designs nor stores the rate passed with it: feeding it
// with another rate changes nothing, sample for sample.
TEST(VoiceFilter, SteadyCutoffDoesNotDesignAgain)
{
    const auto x = randomSignal(2000, 7);
    for (int type = 0; type < voice_filter::numTypes; ++type)
    {
        SCOPED_TRACE(type);
        auto quiet = makeReady(type, 44100.0, 1500.0f, 2.0f);
        auto fed = makeReady(type, 44100.0, 1500.0f, 2.0f);
        for (float v : x)
        {
            fed->setCutoff(1500.0f, 96000.0);
            ASSERT_EQ(fed->process(v), quiet->process(v));
        }
        EXPECT_EQ(fed->getSampleRate(), 44100.0f);
    }
}

TEST(VoiceFilter, GainAtCutoffForEachBiquadMode)
{
    struct Case
    {
        int type;
        float resonance;
        double db;
    };
    const Case cases[] = {
        {3, butterworthQ, -3.0103}, // LP-12
        {5, butterworthQ, -3.0103}, // HP-12
        {6, butterworthQ, -6.0206}, // LP-24
        {8, butterworthQ, -6.0206}, // HP-24
        {4, butterworthQ, 0.0},     // BP-12 at its centre, any resonance
        {4, 1.0f, 0.0},
        {4, 3.0f, 0.0},
        {4, 6.0f, 0.0},
        {7, 6.0f, 0.0}, // BP-24
        {3, 2.0f, 20.0 * std::log10(2.0)},
    };
    for (int rate : {44100, 48000})
        for (const auto& c : cases)
        {
            SCOPED_TRACE(testing::Message()
                         << "type " << c.type << " resonance " << c.resonance << " at " << rate);
            auto f = makeReady(c.type, rate, 1000.0f, c.resonance);
            EXPECT_NEAR(measuredDb(*f, 1000.0, rate, 1000.0f), c.db, 0.02);
        }

    // The trapezoidal Svf is exact at its cutoff too: Q 1/sqrt(2) is 3.01 dB down.
    Svf svf;
    svf.prepare(48000.0);
    svf.setMode(0);
    svf.resetCutoff(1000.0f);
    svf.setCutoff(1000.0f, 48000.0);
    svf.setResonance(butterworthQ, 48000.0);
    EXPECT_NEAR(measuredDb(svf, 1000.0, 48000, 1000.0f), -3.0103, 0.02);
}

TEST(VoiceFilter, StmlibSvfResonanceMap)
{
    stmlib::Svf f;
    EXPECT_FLOAT_EQ(f.getQ(), 0.5f);
    f.setResonance(butterworthQ, 44100.0);
    EXPECT_NEAR(f.getQ(), 0.5f, 1e-6f);
    f.setResonance(6.0f, 44100.0);
    EXPECT_NEAR(f.getQ(), 20.0f, 1e-4f);
    // Below the parameter's range the resonance stops at its minimum, so the damping never turns negative.
    f.setResonance(0.1f, 44100.0);
    EXPECT_NEAR(f.getQ(), 0.5f, 1e-6f);
    f.setResonance(NAN, 44100.0);
    EXPECT_NEAR(f.getQ(), 0.5f, 1e-6f);

    // With Q 0.5 the low-pass is 6.02 dB down at its cutoff (the tangent is a close polynomial).
    auto lp = makeReady(0, 48000.0, 1000.0f, butterworthQ);
    EXPECT_NEAR(measuredDb(*lp, 1000.0, 48000, 1000.0f), -6.0206, 0.05);
}

TEST(VoiceFilter, NewBiquadOutputsZeroUntilDesigned)
{
    VxBiquad b;
    VxSeriesBiquad s;
    for (float v : randomSignal(100, 8))
    {
        ASSERT_EQ(b.process(v), 0.0f);
        ASSERT_EQ(s.process(v), 0.0f);
    }
}

// After the host rate changes, prepare designs again: a filter whose cutoff stays put answers at the new
// rate exactly like one built there, and LP-12 keeps its -3.01 dB point where it was set.
TEST(VoiceFilter, RateChangeDesignsAgain)
{
    for (int type = 0; type < voice_filter::numTypes; ++type)
    {
        SCOPED_TRACE(type);
        auto moved = makeReady(type, 44100.0, 1000.0f, 1.5f);
        for (float v : randomSignal(4410, 9))
        {
            moved->setCutoff(1000.0f, 44100.0);
            moved->process(v);
        }
        moved->prepare(96000.0);
        EXPECT_EQ(moved->getSampleRate(), 96000.0f);
        EXPECT_EQ(moved->getRampLength(), 96);

        auto fresh = makeReady(type, 96000.0, 1000.0f, 1.5f);
        for (double hz : {1000.0, 3000.0})
            EXPECT_NEAR(measuredDb(*moved, hz, 96000, 1000.0f), measuredDb(*fresh, hz, 96000, 1000.0f), 0.01)
                << hz << " Hz";
    }

    auto lp = makeReady(3, 44100.0, 1000.0f, butterworthQ);
    lp->prepare(96000.0);
    EXPECT_NEAR(measuredDb(*lp, 1000.0, 96000, 1000.0f), -3.0103, 0.02);

    // Both sections of a series biquad follow.
    VxSeriesBiquad series;
    series.prepare(96000.0);
    EXPECT_EQ(series.getFirst().getSampleRate(), 96000.0f);
    EXPECT_EQ(series.getSecond().getSampleRate(), 96000.0f);
    EXPECT_EQ(series.getFirst().getRampLength(), 96);
    EXPECT_EQ(series.getSecond().getRampLength(), 96);

    // Unusable rates are ignored.
    lp->prepare(0.0);
    lp->prepare(NAN);
    EXPECT_EQ(lp->getSampleRate(), 96000.0f);
}

// Cutoffs at or above half the rate (an 18 kHz cutoff at a 32 kHz host), at 0, negative or not a number
// keep every filter stable: the design frequency stays below 0.49 of the rate.
TEST(VoiceFilter, OutOfRangeCutoffsStayStable)
{
    const auto x = randomSignal(32000, 10);
    for (int type = 0; type < voice_filter::numTypes; ++type)
        for (float cutoff : {18000.0f, 15990.0f, 40000.0f, 0.0f, -500.0f})
            for (float resonance : {butterworthQ, 6.0f})
            {
                SCOPED_TRACE(testing::Message()
                             << "type " << type << " cutoff " << cutoff << " res " << resonance);
                auto f = makeReady(type, 32000.0, 1000.0f, resonance);
                float worst = 0.0f;
                for (float v : x)
                {
                    f->setCutoff(cutoff, 32000.0);
                    worst = std::max(worst, std::fabs(f->process(v)));
                }
                f->setCutoff(NAN, 32000.0);
                worst = std::max(worst, std::fabs(f->process(0.5f)));
                ASSERT_TRUE(std::isfinite(worst));
                EXPECT_LT(worst, 100.0f);
            }
}

// A filter that follows its twin's design (the other channel of a voice's slot) ends where its own
// setCutoff would: the same output, sample for sample, through ramps up and down, a cutoff that repeats,
// one that is not finite, and a rate that changes; a filter of other settings is no twin.
TEST(VoiceFilter, FollowingATwinsDesignMatchesDesigningAlone)
{
    const double rate = 44100.0;
    for (int type = -1; type < voice_filter::numTypes; ++type)
    {
        SCOPED_TRACE("type " + std::to_string(type));
        auto make = [&]
        {
            auto f = type < 0 ? voice_filter::createInitial() : voice_filter::create(type);
            f->prepare(rate);
            f->setResonance(2.2f, rate);
            f->setCutoff(900.0f, rate);
            return f;
        };
        auto leader = make(), follower = make(), alone = make(), other = make();
        other->setResonance(1.4f, rate);
        EXPECT_FALSE(other->designsLike(*leader));

        const float targets[] = {900.0f, 2500.0f, 2500.0f, 140.0f, NAN, 6000.0f, 6000.0f, 300.0f};
        std::mt19937 random(3);
        std::uniform_real_distribution<float> signal(-1.0f, 1.0f);
        int followed = 0;
        for (size_t t = 0; t < std::size(targets); ++t)
        {
            const double at = t == 5 ? 48000.0 : rate;
            for (int i = 0; i < 90; ++i)
            {
                const bool twins = follower->designsLike(*leader);
                leader->setCutoff(targets[t], at);
                if (twins)
                {
                    follower->setCutoffLike(*leader, targets[t], at);
                    ++followed;
                }
                else
                    follower->setCutoff(targets[t], at);
                alone->setCutoff(targets[t], at);
                const float x = signal(random);
                leader->process(x);
                const float a = follower->process(x), b = alone->process(x);
                ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << "target " << t << " sample " << i;
            }
        }
        EXPECT_EQ(followed, 90 * (int)std::size(targets));
    }
}
