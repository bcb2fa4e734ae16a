// The effects inside the engine: the sample-rate set-up, the setters the dispatch and the modulation
// call, and the chain the render runs.
#include <gtest/gtest.h>

#include "engine/ParameterRanges.h"
#include "engine/dsp/DspAvx2.h"
#include "engine/voice/EngineHarness.h"
#include "engine/fx/RestingRuns.h"
#include "support/Signals.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace
{
// The values are the indices that setEffectParameter takes, so the order matters. They run from 0
// to 17, which makes 18 the first index past the table.
enum EffectIndex
{
    distAmount = 0,
    distDrive,
    distMix,
    chorusFreq,
    chorusDepth,
    chorusMix,
    phaserRate,
    phaserFeedback,
    phaserDepth,
    delayLeft,
    delayRight,
    delayFeedback,
    delayLoCut,
    delayHiCut,
    delayMix,
    reverbWidth,
    reverbSize,
    reverbMix
};

// Runs the chain on silence until every ramp has settled.
void settle(Instrument& e)
{
    // At 44.1 kHz an effect ramp lasts 441 samples, so 2000 samples outlast it more than four
    // times. At 96 kHz the 960-sample ramps would still fit.
    for (int i = 0; i < 2000; ++i)
    {
        float l = 0.0f, r = 0.0f;
        e.applyEffects(l, r, true);
    }
}

// Writes the switches directly and turns the others off, so an effect that should run alongside
// has to be switched on after this call.
void switchOnly(Instrument& e, int effect)
{
    for (int i = 0; i < Instrument::numEffectSwitches; ++i)
        e.effectSwitches[i] = i == effect;
}

// The stability triangle of a second-order section: both poles lie inside the unit circle exactly
// when these two conditions hold. The comparisons are strict, so a pole on the circle fails, and
// so does a coefficient that is not a number.
bool stable(const FxBiquad& s)
{
    return std::fabs(s.na2) < 1.0f && std::fabs(s.na1) < 1.0f + s.na2;
}
} // namespace

TEST(EffectsEngine, RampsTakeTenMillisecondsAtEveryRate)
{
    for (double rate : {44100.0, 48000.0, 96000.0})
    {
        EngineHarness h(rate);
        Instrument& e = *h.engine;
        // Gives 441, 480 and 960 samples for the three rates. A ramp that kept its 44.1 kHz length
        // would pass the first round and fail the others.
        const int32_t expected = (int32_t)std::floor(rate * 0.01);
        for (const LinearRamp* r : std::initializer_list<const LinearRamp*>{
                 &e.distortionLeft.amount, &e.distortionLeft.drive, &e.distortionRight.mix, &e.chorus.depth,
                 &e.chorus.mix, &e.delay.mix, &e.reverb.dampingRamp(), &e.reverb.feedbackRamp(),
                 &e.reverb.dryRamp(), &e.reverb.wetRamp(0), &e.reverb.wetRamp(1)})
            EXPECT_EQ(r->length, expected) << rate;
    }
}

TEST(EffectsEngine, EveryEffectAtMixZeroPassesItsInput)
{
    struct Case
    {
        const char* name;
        int effect;
        std::function<void(Instrument&)> setUp;
        // A tolerance of 0 asks for bit-equal values, so those effects must return the input
        // itself and not a rounded copy of it.
        float tolerance;
    };
    // The phaser has no mix index, so its depth is set to 0 instead. The delay gets a 441-sample
    // time and feedback, so echoes circulate well within the 5000 samples and any leak past a zero
    // mix would show.
    const Case cases[] = {
        {"distortion", Instrument::fxDistortion, [](Instrument& e) { e.setEffectParameter(0.0f, distMix); },
         0},
        {"chorus", Instrument::fxChorus, [](Instrument& e) { e.setEffectParameter(0.0f, chorusMix); }, 0},
        {"phaser", Instrument::fxPhaser, [](Instrument& e) { e.setEffectParameter(0.0f, phaserDepth); }, 0},
        {"delay", Instrument::fxDelay,
         [](Instrument& e)
         {
             e.setEffectParameter(0.0f, delayMix);
             e.setEffectParameter(0.01f, delayLeft);
             e.setEffectParameter(0.5f, delayFeedback);
         },
         0},
        {"reverb", Instrument::fxReverb, [](Instrument& e) { e.setEffectParameter(0.0f, reverbMix); }, 0},
        // The equaliser's bands at 0 dB are flat up to rounding.
        {"equaliser", Instrument::fxEqualiser, [](Instrument&) {}, 1e-4f},
    };
    const auto noise = randomSignal(5000, 31);
    for (const auto& c : cases)
    {
        EngineHarness h;
        Instrument& e = *h.engine;
        // The parameters come before settle, because a mix moves to 0 along its ramp and the input
        // passes unchanged only once it has arrived.
        c.setUp(e);
        switchOnly(e, c.effect);
        settle(e);
        for (size_t i = 0; i + 1 < noise.size(); ++i)
        {
            // The right channel is the left one shifted by a sample, so the two differ and a swap
            // or a sum of channels would be noticed.
            float l = noise[i], r = noise[i + 1];
            e.applyEffects(l, r, true);
            ASSERT_NEAR(l, noise[i], c.tolerance) << c.name << " " << i;
            ASSERT_NEAR(r, noise[i + 1], c.tolerance) << c.name << " " << i;
        }
    }
}

TEST(EffectsEngine, ReverbKeepsItsDampingAtOneHalf)
{
    EngineHarness h;
    Instrument& e = *h.engine;
    EXPECT_EQ(e.reverb.getParameters().damping, 0.5f);
    // The ramp holds a mapped value and not the parameter itself: damping 0.5 arrives as 0.2. Room
    // size is mapped as well, so 0.8 becomes 0.8 * 0.28 + 0.7 = 0.924.
    EXPECT_FLOAT_EQ(e.reverb.dampingRamp().target, 0.2f);
    e.setEffectParameter(0.8f, reverbSize);
    e.setEffectParameter(0.3f, reverbWidth);
    e.setEffectParameter(0.4f, reverbMix);
    const auto& p = e.reverb.getParameters();
    EXPECT_EQ(p.damping, 0.5f);
    EXPECT_EQ(p.roomSize, 0.8f);
    EXPECT_EQ(p.width, 0.3f);
    EXPECT_EQ(p.wetLevel, 0.4f);
    // The single mix parameter sets both levels, with dry being what wet leaves of 1: a mix of 0.4
    // gives 0.6.
    EXPECT_EQ(p.dryLevel, 0.6f);
    EXPECT_EQ(p.freezeMode, 0.0f);
    EXPECT_FLOAT_EQ(e.reverb.feedbackRamp().target, 0.8f * 0.28f + 0.7f);
}

TEST(EffectsEngine, EqualiserBandsMoveOnBothChannels)
{
    EngineHarness h;
    Instrument& e = *h.engine;
    // New bands: low shelf 120 Hz, peak 4000 Hz, high shelf 12000 Hz, all flat.
    EXPECT_EQ(e.equaliser.left[0].type, FxBiquad::lowShelf);
    EXPECT_EQ(e.equaliser.left[1].freq, 4000.0f);
    EXPECT_EQ(e.equaliser.right[2].type, FxBiquad::highShelf);

    // The first argument chooses the property, 0 for frequency and 1 for gain in dB; the second
    // chooses the band. One call has to redesign that band in both channels.
    e.setEqBand(0, 1, 1000.0f);
    e.setEqBand(1, 1, 9.0f);
    for (const FxBiquad* s : {&e.equaliser.left[1], &e.equaliser.right[1]})
    {
        EXPECT_NEAR(20.0 * std::log10(s->magnitudeAt(1000.0, 44100.0)), 9.0, 0.01);
        EXPECT_EQ(s->width, 1.2f);
    }
    e.setEqBand(1, 0, -6.0f);
    // A low shelf reaches its full gain at 0 Hz, so the level can be read there without regard to
    // the corner frequency.
    EXPECT_NEAR(20.0 * std::log10(e.equaliser.right[0].magnitudeAt(0.0, 44100.0)), -6.0, 0.01);
    // Indices outside the table change nothing.
    const FxBiquad before = e.equaliser.left[2];
    // Three refusals: a band past the last one, a property that is neither frequency nor gain, and
    // a gain that is not a number. The last two name band 2, so accepting either could move the
    // coefficient compared below.
    e.setEqBand(1, 3, 12.0f);
    e.setEqBand(2, 2, 12.0f);
    e.setEqBand(1, 2, NAN);
    EXPECT_EQ(e.equaliser.left[2].nb0, before.nb0);
}

TEST(EffectsEngine, HighBandsStayStableAtLowRates)
{
    // Half of this rate is 16 kHz, so the 18 kHz shelf and high cut both lie above what the rate
    // can represent. The 24 dB gains make the equaliser bands far from flat.
    EngineHarness h(32000.0);
    Instrument& e = *h.engine;
    e.setEqBand(0, 2, 18000.0f);
    e.setEqBand(1, 2, 24.0f);
    e.setEqBand(0, 1, 8000.0f);
    e.setEqBand(1, 1, 24.0f);
    e.setEffectParameter(20.0f, delayLoCut);
    e.setEffectParameter(18000.0f, delayHiCut);
    for (const FxBiquad* s :
         {&e.equaliser.left[2], &e.equaliser.left[1], &e.delay.hiCutLeft, &e.delay.loCutRight})
        EXPECT_TRUE(stable(*s));

    // The delay's default HiCut (13213 Hz) at a 22.05 kHz host.
    EngineHarness low(22050.0);
    low.engine->setEffectParameter(13213.0f, delayHiCut);
    // The filter keeps the frequency delayCut gives, which does not depend on the rate. The value
    // set lies above half of 22050 Hz, 11025 Hz, yet the coefficients must still be stable.
    EXPECT_EQ(low.engine->delay.hiCutLeft.freq, parameter_ranges::delayCut(13213.0f));
    EXPECT_TRUE(stable(low.engine->delay.hiCutLeft));
    switchOnly(*low.engine, Instrument::fxDelay);
    low.engine->setEffectParameter(1.0f, delayMix);
    // Stable coefficients are not the whole proof, as the filter sits in the running delay. About
    // 0.9 s of noise gives a growing output time to pass the bound.
    float peak = 0.0f;
    for (float x : randomSignal(20000, 32))
    {
        float l = x, r = x;
        low.engine->applyEffects(l, r, true);
        peak = std::max(peak, std::fabs(l));
    }
    EXPECT_LT(peak, 10.0f);
}

TEST(EffectsEngine, SettersReachTheirUnits)
{
    EngineHarness h;
    Instrument& e = *h.engine;
    e.setEffectParameter(2.0f, chorusFreq);
    EXPECT_EQ(e.chorus.lfoLeft.frequency, 2.0f);
    // The right LFO runs 1.2 times as fast as the left, so 2 Hz on one side means 2.4 Hz on the
    // other.
    EXPECT_FLOAT_EQ(e.chorus.lfoRight.frequency, 2.4f);
    e.setEffectParameter(5.0f, phaserRate);
    const float hz = parameter_ranges::phaserRate(5.0f);
    EXPECT_EQ(e.phaserRight.rate, hz);
    // The increment is in radians per sample: the mapped rate over the sample rate, times two pi.
    EXPECT_FLOAT_EQ(e.phaserLeft.lfoIncrement, hz / 44100.0f * 6.2831855f);
    e.setEffectParameter(0.5f, phaserFeedback);
    EXPECT_EQ(e.phaserRight.feedback, 0.5f);
    e.setEffectParameter(0.25f, delayRight);
    // Times are given in seconds and kept as samples: 0.25 * 44100 = 11025. At the upper limit, 8
    // s give 352800, and asking for 8.01 leaves the time at 8.
    EXPECT_EQ(e.delay.lengthRight, 11025);
    e.setEffectParameter(8.0f, delayLeft);
    EXPECT_EQ(e.delay.lengthLeft, 352800);
    e.setEffectParameter(8.01f, delayLeft);
    EXPECT_EQ(e.delay.timeLeft, 8.0f);
    e.setEffectParameter(6241.0f, delayLoCut);
    EXPECT_EQ(e.delay.loCutRight.type, FxBiquad::highPass);
    EXPECT_EQ(e.delay.loCutRight.freq, parameter_ranges::delayCut(6241.0f));
    EXPECT_FLOAT_EQ(e.delay.loCutRight.width, 0.70710677f);
    e.setEffectParameter(0.9f, distDrive);
    EXPECT_EQ(e.distortionRight.drive.target, 0.9f);
    // Indices past the table change nothing.
    e.setEffectParameter(1.0f, 18);
    e.setEffectParameter(1.0f, -1);
    e.setEffectEnabled(true, 7);
    // The switches of a new engine are all off, so one found on here could only come from the
    // out-of-range call.
    for (int i = 0; i < Instrument::numEffectSwitches; ++i)
        EXPECT_FALSE(e.effectSwitches[i]);
}

TEST(EffectsEngine, NewSampleRateRedesignsWhatDependsOnIt)
{
    EngineHarness h;
    Instrument& e = *h.engine;
    e.setEffectParameter(0.5f, delayLeft);
    e.setEffectParameter(0.25f, delayRight);
    e.setEffectParameter(5.0f, phaserRate);
    e.setEqBand(1, 1, 9.0f);
    e.setEffectParameter(3000.0f, delayHiCut);
    // Unit 305 drives the distortion amount, and the render gives the tone time to move before the
    // rate changes.
    h.app.units[305] = 0.8f;
    h.render(1000);

    // The new rate has to be in place before prepare, which derives everything checked below from
    // it. The parameters are not set again, so they must survive: a delay of 0.5 s becomes 24000
    // samples where it was 22050.
    h.app.setSampleRate(48000.0);
    e.prepare();
    EXPECT_EQ(e.delay.lengthLeft, 24000);
    EXPECT_EQ(e.delay.lengthRight, 12000);
    EXPECT_EQ(e.reverb.comb(0, 0).size, 1214);
    EXPECT_EQ(e.chorus.lineLeft.size, 4800);
    EXPECT_FLOAT_EQ(e.phaserLeft.lfoIncrement, parameter_ranges::phaserRate(5.0f) / 48000.0f * 6.2831855f);
    // The sweep limit is a fraction of half the sample rate, hence the division by 24000.
    EXPECT_FLOAT_EQ(e.phaserLeft.dmax, 6800.0f / 24000.0f);
    EXPECT_NEAR(20.0 * std::log10(e.equaliser.left[1].magnitudeAt(4000.0, 48000.0)), 9.0, 0.01);
    EXPECT_NEAR(20.0 *
                    std::log10(e.delay.hiCutLeft.magnitudeAt(parameter_ranges::delayCut(3000.0f), 48000.0)),
                -3.0103, 0.01);
    EXPECT_EQ(e.distortionLeft.getSampleRate(), 48000.0f);
    // A reference built without the rate change. Its amount ramp has length 0, so one setTone call
    // reaches the tone at once, and the coefficients must then be equal exactly, not just closely.
    FxDistortion fresh;
    fresh.amount.setLength(0);
    fresh.setTone(e.distortionLeft.getAppliedAmount(), 48000.0);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(e.distortionLeft.gainStageCoefficient(i), fresh.gainStageCoefficient(i)) << i;
}

TEST(EffectsEngine, DistortionFollowsTheSmoothedAmountOrItsModulation)
{
    EngineHarness h;
    Instrument& e = *h.engine;
    // 1000 samples exceed the 441-sample ramp, so the applied amount must have landed on its
    // target exactly, with no rounding left over.
    h.app.units[305] = 0.9999f;
    h.render(1000);
    e.settleDistortionDrive(); // off, it owes the steps until it plays
    EXPECT_EQ(e.distortionLeft.getAppliedAmount(), parameter_ranges::fxDist(0.9999f));
    EXPECT_EQ(e.distortionRight.getAppliedAmount(), parameter_ranges::fxDist(0.9999f));

    // While this slot is enabled its realValue takes the place of the smoothed amount, and it is
    // used as it is: 0.5 arrives as 0.5, without the fxDist mapping.
    MacroControl& slot = *e.getGlobalSlot(4);
    slot.realValue = 0.5f;
    slot.enabled = true;
    h.render(1000);
    e.settleDistortionDrive();
    EXPECT_EQ(e.distortionLeft.getAppliedAmount(), 0.5f);
    slot.enabled = false;
}

TEST(EffectsEngine, ADistortionSwitchedOnPlaysTheToneItFollowedWhileOff)
{
    // One engine runs the distortion all along, at mix 0 on silence (where it changes nothing), the other
    // has it off; the amount moves in both. Switched on while the tone still moves or once it has
    // settled, both play the same from then on.
    struct Case
    {
        float units;
        // The amount ramp takes 441 samples, so 150 switches on in the middle of the move and 1500
        // well after it.
        int samplesOff;
    };
    for (const auto& [units, samplesOff] : {Case{0.95f, 150}, Case{0.6f, 1500}})
    {
        SCOPED_TRACE(samplesOff);
        EngineHarness on, off;
        for (EngineHarness* h : {&on, &off})
        {
            Instrument& e = *h->engine;
            e.setEffectEnabled(false, 1); // no cabinet
            for (FxDistortion* d : {&e.distortionLeft, &e.distortionRight})
            {
                // The target goes first, because setLength then puts the ramp on it. In the other
                // order the mix would still have to travel to 0.
                d->mix.setTarget(0.0f);
                d->mix.setLength(d->mix.length); // at 0 at once
            }
        }
        on.engine->setEffectEnabled(true, 0);
        for (EngineHarness* h : {&on, &off})
        {
            h->app.units[305] = units;
            h->render(samplesOff);
        }
        off.engine->setEffectEnabled(true, 0);
        // Both engines raise the mix from 0 at the same moment and drop what they rendered before,
        // so the comparison starts at the switch-on.
        for (EngineHarness* h : {&on, &off})
        {
            h->engine->setEffectParameter(1.0f, distMix);
            h->clearOutput();
            h->noteOn(60);
            h->render(3000);
        }
        // Two silent outputs would be equal too, so the signal has to be shown to exist first.
        EXPECT_GT(peakOf(off.left), 1.0e-2f);
        EXPECT_EQ(on.left, off.left);
        EXPECT_EQ(on.right, off.right);
    }
}

TEST(EffectsEngine, ClearingEmptiesDelayAndReverb)
{
    EngineHarness h;
    Instrument& e = *h.engine;
    e.setEffectParameter(0.01f, delayLeft);
    e.setEffectParameter(0.9f, delayFeedback);
    e.setEffectParameter(0.5f, reverbMix);
    // The order matters: switchOnly clears every other switch, so the reverb is added afterwards.
    switchOnly(e, Instrument::fxDelay);
    e.effectSwitches[Instrument::fxReverb] = true;
    for (float x : randomSignal(10000, 33))
    {
        float l = x, r = x;
        e.applyEffects(l, r, true);
    }
    e.clearDelayAndReverb();
    // With a 441-sample delay, 5000 samples cover eleven full rounds, so anything left in the
    // delay line would come out. Feedback of 0.9 would keep it audible, and even a tiny remainder
    // fails the comparison with 0.
    for (int i = 0; i < 5000; ++i)
    {
        float l = 0.0f, r = 0.0f;
        e.applyEffects(l, r, true);
        ASSERT_EQ(l, 0.0f) << i;
        ASSERT_EQ(r, 0.0f) << i;
    }
}

// A setter from another thread never changes a design while the render holds the engine lock: it
// waits and then installs the whole new set.
TEST(EffectsEngine, SettersWaitForTheRender)
{
    EngineHarness h;
    Instrument& e = *h.engine;
    // One setter for each of four effects: equaliser, delay, reverb and chorus. Each round watches
    // all four values, so a setter that touched another effect early would show too.
    const std::function<void()> setters[] = {
        [&] { e.setEqBand(1, 1, 12.0f); }, [&] { e.setEffectParameter(500.0f, delayHiCut); },
        [&] { e.setEffectParameter(0.9f, reverbSize); }, [&] { e.setEffectParameter(0.8f, chorusDepth); }};
    for (const auto& set : setters)
    {
        // Taken afresh in each round, since the setters of earlier rounds have already changed the
        // engine.
        const FxBiquad eqBefore = e.equaliser.left[1];
        const FxBiquad cutBefore = e.delay.hiCutLeft;
        const float sizeBefore = e.reverb.getParameters().roomSize;
        const float depthBefore = e.chorus.depth.target;
        std::atomic<bool> started{false}, done{false};
        std::thread other;
        {
            const juce::ScopedLock sl(e.engineLock);
            other = std::thread(
                [&]
                {
                    started = true;
                    set();
                    done = true;
                });
            // Without this wait, done could be false merely because the thread had not begun to
            // run. The 20 ms count from a point where the setter is about to be called.
            while (!started)
                std::this_thread::yield();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            EXPECT_FALSE(done);
            EXPECT_EQ(e.equaliser.left[1].nb0, eqBefore.nb0);
            EXPECT_EQ(e.delay.hiCutLeft.nb0, cutBefore.nb0);
            EXPECT_EQ(e.reverb.getParameters().roomSize, sizeBefore);
            EXPECT_EQ(e.chorus.depth.target, depthBefore);
        }
        // The join has to come after the lock's scope ends: the setter needs the lock to finish,
        // so joining inside would leave both threads waiting for each other.
        other.join();
        EXPECT_TRUE(done);
    }
    EXPECT_NEAR(20.0 * std::log10(e.equaliser.right[1].magnitudeAt(4000.0, 44100.0)), 12.0, 0.01);
    EXPECT_EQ(e.reverb.getParameters().roomSize, 0.9f);
}

TEST(EffectsEngine, SegmentsRenderWhatSingleSamplesRender)
{
    // The render runs the chain over segments of any length, some effects taking several at once or
    // running a stretch behind others; each sample must come out as the chain renders it alone.
    struct Case
    {
        const char* name;
        std::vector<int> off;
        std::function<void(Instrument&)> setUp;
    };
    // The last two cases change something after the ramps have settled: one sets the phasers' LFOs
    // apart, the other starts a drive ramp that is still under way when the comparison begins.
    const Case cases[] = {
        {"all six", {}, [](Instrument&) {}},
        {"no chorus", {Instrument::fxChorus}, [](Instrument&) {}},
        {"no distortion", {Instrument::fxDistortion}, [](Instrument&) {}},
        {"phasers sweeping apart", {}, [](Instrument& e) { e.phaserRight.lfoPhase = 1.0f; }},
        {"drive moving", {}, [](Instrument& e) { e.setEffectParameter(0.3f, distDrive); }},
    };
    // Lengths on both sides of 64, a single sample and longer runs. The 441-sample drive ramp ends
    // inside the 256-sample segment, which covers samples 393 to 648, so a change from moving to
    // resting happens within one call.
    const int lengths[] = {1, 63, 64, 65, 200, 256, 7, 128};
    const auto noise = randomSignal(2 * 3000, 47);
    // In every form of the distortion's resting run the processor has (some take the phasers' steps in
    // their own loop).
    for (const auto& [form, formName] : restingRunsHere())
        for (const auto& c : cases)
        {
            SCOPED_TRACE(formName);
            SCOPED_TRACE(c.name);
            // This setting belongs to the class, so it holds for both engines and outlasts them.
            FxDistortion::useRestingRun(form);
            EngineHarness single, segments;
            for (EngineHarness* h : {&single, &segments})
            {
                Instrument& e = *h->engine;
                e.setEffectEnabled(false, 1); // the cabinet runs over whole blocks elsewhere
                for (int i = 0; i < Instrument::numEffectSwitches; ++i)
                    e.effectSwitches[i] = std::find(c.off.begin(), c.off.end(), i) == c.off.end();
                e.setEffectParameter(1.0f, distMix);
                e.setEffectParameter(0.7f, phaserDepth);
                e.setEffectParameter(0.6f, phaserFeedback);
                e.setEffectParameter(0.4f, phaserRate);
                e.setEffectParameter(0.01f, delayLeft);
                e.setEffectParameter(0.5f, delayFeedback);
                e.setEffectParameter(0.4f, reverbMix);
                // Settling comes before the case's own set-up; otherwise the drive ramp would be
                // finished before any sample is compared.
                settle(e);
                c.setUp(e);
            }
            std::vector<float> expectedLeft, expectedRight, left, right;
            for (size_t i = 0; i + 1 < noise.size(); i += 2)
            {
                // The noise is interleaved, even indices left and odd ones right, which gives 3000
                // samples per channel.
                float l = 0.3f * noise[i], r = 0.3f * noise[i + 1];
                single.engine->applyEffects(l, r, true);
                expectedLeft.push_back(l);
                expectedRight.push_back(r);
                left.push_back(0.3f * noise[i]);
                right.push_back(0.3f * noise[i + 1]);
            }
            const int total = (int)left.size();
            for (int at = 0, k = 0; at < total; ++k)
            {
                // The lengths repeat after 784 samples, and the last segment is cut to what
                // remains: 255 samples in place of 256.
                const int n = std::min(lengths[k % std::size(lengths)], total - at);
                segments.engine->applyEffects(left.data() + at, right.data() + at, n, true);
                at += n;
            }
            EXPECT_GT(peakOf(expectedLeft), 1.0e-2f);
            EXPECT_EQ(left, expectedLeft);
            EXPECT_EQ(right, expectedRight);
        }
    // Clears the forced form, which would otherwise carry over into later tests in the same
    // process. The checks above are EXPECTs, so a mismatch does not skip this line.
    FxDistortion::useRestingRun(std::nullopt);
}
