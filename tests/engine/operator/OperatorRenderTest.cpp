/*
 * Checks a voice operator's pitch, envelope, frequency modulation, glide, noise and note handling
 * one oversampled step at a time, without a whole engine. Each test gets a fresh rig in which
 * voice operators read the tables of template operators, so a test that needs a special table
 * changes the template. Tests set fields or start a note, then step either one part, such as the
 * envelope or the glide, or the whole rig, and compare with numbers worked out by hand. Repeated
 * direct calls of renderSample must clear visitCount and rendered in between, which renderStep
 * otherwise does.
 */
#include "OperatorTestSupport.h"

#include "engine/operator/TableRead.h"

#include <gtest/gtest.h>

#include "engine/modulation/Modulator.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>

namespace
{
constexpr int N = CtrlPtWavetable::N;

// Engine at 44.1 kHz with factor 2: operators step at 88.2 kHz.
class OperatorRenderTest : public ::testing::Test
{
protected:
    OperatorRig rig;
    // Must stay below rig, because the reference binds to an operator that the rig's constructor
    // creates.
    CtrlPtWavetable& op = rig.voice(0);

    // Holds the envelope at full level so that a sample shows the table read directly.
    static void holdFullLevel(CtrlPtWavetable& o)
    {
        o.envelope.stage = AmpEnvelope::sustain;
        o.envelope.value = 1.0f;
        o.envelope.sustainLevel = 1.0f;
    }

    // Steps until the envelope leaves the stage it is in (bounded).
    static int ticksInStage(AmpEnvelope& env, int limit = 10000000)
    {
        const int stage = env.stage;
        int n = 0;
        while (env.stage == stage && n < limit)
        {
            env.tick();
            ++n;
        }
        return n;
    }
};

TEST_F(OperatorRenderTest, IncrementFollowsNoteOctaveAndHarmonic)
{
    struct Case
    {
        int key, octave, semitone;
        float harmonic;
        float expectedHz;
    };
    // The played note is key + 12 x octave + semitone, kept within 0 to 127, and the harmonic
    // multiplies its frequency. Key 69 with semitone -12 is note 57 at 220 Hz, and harmonic 2
    // brings it back to 440 Hz. Key 60 with octave 10 would be note 180 and plays 127.
    const Case cases[] = {
        {69, 0, 0, 1.0f, 440.0f},      {60, 0, 0, 1.0f, 261.62558f},  {69, 1, 0, 1.0f, 880.0f},
        {69, 0, -12, 2.0f, 440.0f},    {60, 10, 0, 1.0f, 12543.854f}, // beyond 127 plays 127
        {60, -10, 0, 1.0f, 8.175799f},                                // below 0 plays 0
    };
    op.continuous = 0.0f;
    for (const auto& c : cases)
    {
        op.octave = c.octave;
        op.semitone = c.semitone;
        op.harmonic = c.harmonic;
        op.updatePitch(c.key);
        // The increment counts table entries per oversampled step: 1024 x 440 / 88200 is about
        // 5.108 for note 69.
        EXPECT_NEAR(op.baseIncrement, 1024.0f * c.expectedHz / 88200.0f, 1e-4f) << c.key << " " << c.octave;
        // With no glide running and the host's bend and concert ratios at 1, nothing separates the
        // played increment from the base.
        EXPECT_EQ(op.increment, op.baseIncrement);
    }
    op.octave = 0;
    op.harmonic = 1.0f;
    op.updatePitch(69);
    EXPECT_NEAR(op.increment, 5.1083903f, 1e-5f);
    op.updatePitch(60);
    EXPECT_NEAR(op.increment, 3.0374694f, 1e-5f);

    // The shared table is band limited for the pitch a voice set last.
    EXPECT_FLOAT_EQ(rig.tmpl(0).bandLimitFrequency, 261.62558f);
    EXPECT_TRUE(rig.tmpl(0).tableDirty);
}

TEST_F(OperatorRenderTest, CentsContinuousAndDetuneBendThePitch)
{
    op.continuous = 1.0f; // one semitone
    op.updatePitch(69);
    EXPECT_NEAR(op.increment * 88200.0f / 1024.0f, 440.0f * std::pow(2.0f, 1.0f / 12.0f), 1e-2f);
    op.continuous = 0.0f;
    // Cents and detune add up in the same unit, so +50 and -50 cancel and the note is back at 440
    // Hz.
    op.cents = 50;
    op.setDetune(-50);
    op.updatePitch(69);
    EXPECT_NEAR(op.increment * 88200.0f / 1024.0f, 440.0f, 1e-3f);
}

TEST_F(OperatorRenderTest, PitchSlotsModulateCentsContinuousAndHarmonic)
{
    op.continuous = 0.0f;
    rig.voiceHost.note = 69;
    MacroControl slot;
    const struct
    {
        int id;
        float value;
        float expectedHz;
    } cases[] = {
        {24, 1200.9f, 880.0f}, // whole cents, towards zero
        {29, -12.0f, 220.0f},
        {34, 3.0f, 1320.0f},
    };
    // For note 69, 1200.9 cents count as 1200, one octave up to 880 Hz; -12 semitones halve 440 to
    // 220 Hz; a harmonic of 3 gives 3 x 440 = 1320 Hz.
    for (const auto& c : cases)
    {
        // A new rig for each case keeps the modulation of one slot out of the next expectation.
        OperatorRig fresh;
        auto& o = fresh.voice(0);
        o.continuous = 0.0f;
        // The modulation call carries no key, so the pitch has to come from the host's current
        // note.
        fresh.voiceHost.note = 69;
        slot.destinationId = c.id;
        o.modulationValueChanged(slot, c.value);
        EXPECT_NEAR(o.increment * 88200.0f / 1024.0f, c.expectedHz, 1e-2f) << "slot " << c.id;
    }
    // Id 40 is none of the three pitch destinations tried above, so the increment must stay
    // exactly as it was.
    slot.destinationId = 40;
    op.updatePitch(60);
    const float before = op.increment;
    op.modulationValueChanged(slot, 5.0f);
    EXPECT_EQ(op.increment, before);
}

TEST_F(OperatorRenderTest, EnabledPitchSlotsOfBankModulatorsJoinTheirPlayingList)
{
    Modulator third(nullptr, 3), velocity(nullptr, Modulator::velocityIndex), second(nullptr, 1);
    op.pitchSlots[0].enabled = true;
    op.pitchSlots[0].source = &third;
    op.pitchSlots[1].enabled = true;
    op.pitchSlots[1].source = &velocity; // the velocity modulator keeps no playing list
    op.pitchSlots[2].source = &second;   // not assigned
    op.startNote(60, true);
    // Of the three slots only the first counts: the second has a source without a playing list and
    // the third is not enabled.
    EXPECT_EQ(rig.voiceHost.playingSlotsAdded, 1);
    rig.voiceHost.legato = true;
    op.legatoNote(62);
    // The host counts calls, not distinct slots, so the legato note adds the same slot again and
    // the total becomes 2.
    EXPECT_EQ(rig.voiceHost.playingSlotsAdded, 2);
    // The modulators are locals that die when this body ends, while the operator lives on in the
    // fixture, so its slots must drop them first.
    for (auto& slot : op.pitchSlots)
        slot.clear();
}

TEST_F(OperatorRenderTest, EnvelopeStagesTakeTheirTimes)
{
    const float rate = 88200.0f;
    // Steps for a one-pole move from `from` towards `target` to cross `level`.
    auto expectedSteps = [](float coefficient, double remainingFraction)
    { return (int)std::ceil(std::log(remainingFraction) / std::log(1.0 - (double)coefficient)); };

    for (float time : {0.001f, 0.01f, 0.25f})
    {
        AmpEnvelope env;
        env.attackTime = time;
        env.releaseTime = time;
        env.prepare(rate);
        env.start();
        const int attackSteps = ticksInStage(env);
        // The attack aims at 1.5873016 but ends at 1, leaving 0.5873 / 1.5873 = 0.37 of the way.
        // Since ln 0.37 is about -0.994, it takes nearly one time constant: about 877 steps for
        // 0.01 s, where rate x time is 882.
        EXPECT_NEAR(attackSteps, expectedSteps(env.attackCoefficient, 1.0 - 1.0 / 1.5873016), 1) << time;
        EXPECT_NEAR(attackSteps, rate * time, rate * time * 0.02 + 2) << "about one attack time";
        EXPECT_EQ(env.value, 1.0f);

        env.startRelease();
        int releaseSteps = 0;
        while (env.tick() > FLT_EPSILON && releaseSteps < 10000000)
            ++releaseSteps;
        // The loop does not count the tick that reached the end, so it is added here.
        ++releaseSteps;
        // The release mirrors the attack: it aims at -0.5873016 and ends at 0, which again leaves
        // 0.37 of the distance.
        EXPECT_NEAR(releaseSteps, expectedSteps(env.releaseCoefficient, 0.5873016 / 1.5873016), 1) << time;
    }
}

TEST_F(OperatorRenderTest, HoldDecayAndSustain)
{
    AmpEnvelope env;
    env.holdTime = 0.001f;
    env.sustainDb = -6.0f;
    env.prepare(88200.0f);
    // 0.001 s x 88200 is 88.2, cut to whole samples.
    EXPECT_EQ(env.holdSamples, 88);
    env.start();
    ticksInStage(env);
    ASSERT_EQ(env.stage, AmpEnvelope::hold);
    // The 88 held samples are followed by one step that leaves the stage.
    EXPECT_EQ(ticksInStage(env), 89);
    ASSERT_EQ(env.stage, AmpEnvelope::decay);
    // The decay ends only on an exact match, which rounding may never give: it then stays in decay
    // just above the level.
    for (int i = 0; i < 100000; ++i)
        env.tick();
    EXPECT_NEAR(env.value, env.sustainLevel, 1e-4f);
    EXPECT_GE(env.value, env.sustainLevel);
    // -6 dB as a gain is 10^(-6 / 20) = 0.5011872.
    EXPECT_NEAR(env.sustainLevel, 0.5011872f, 1e-6f);

    // A sustain at full level ends the decay at its first step; no hold still spends one step there.
    AmpEnvelope full;
    full.prepare(88200.0f);
    full.start();
    ticksInStage(full);
    EXPECT_EQ(ticksInStage(full), 1);
    EXPECT_EQ(ticksInStage(full), 1);
    EXPECT_EQ(full.stage, AmpEnvelope::sustain);

    AmpEnvelope quiet;
    // The decibel formula would give about 0.0000126 here, but the level has to be exactly zero.
    quiet.sustainDb = -98.0f;
    quiet.prepare(88200.0f);
    EXPECT_EQ(quiet.sustainLevel, 0.0f);
}

TEST_F(OperatorRenderTest, SustainPedalHoldsAReleaseButNotAFade)
{
    // Set before the note starts, because startNote takes the pedal state into the envelope.
    rig.app.units[420] = 1.0f;
    op.startNote(60, true);
    EXPECT_TRUE(op.envelope.pedalHold);
    for (int i = 0; i < 2000; ++i)
        rig.renderStep();
    op.envelope.startRelease();
    const float held = op.envelope.value;
    // 100000 steps are more than a second, yet the value must stay bit for bit what it was when
    // the release began.
    for (int i = 0; i < 100000; ++i)
        rig.renderStep();
    EXPECT_EQ(op.envelope.value, held);
    EXPECT_TRUE(op.sounding);

    // A stolen voice or the panic button still falls silent.
    op.envelope.setFastRelease(88200.0f);
    op.envelope.fadeOut();
    int steps = 0;
    while (op.sounding && steps < 100000)
    {
        rig.renderStep();
        ++steps;
    }
    EXPECT_FALSE(op.sounding);
    // 400 steps at 88200 per second are about 4.5 ms.
    EXPECT_LT(steps, 400);
    EXPECT_EQ(rig.listener.finished, 1);

    // Lifting the pedal restores the release coefficient; the next note clears the fade.
    op.envelope.releaseTime = 1.0f;
    op.startNote(60, true);
    EXPECT_FALSE(op.envelope.fading);
    // The rate is passed in rather than remembered: one second at 96000 gives 1 - exp(-1 / 96000),
    // whatever rate the rig runs at.
    op.envelope.setPedalHold(false, 96000.0f);
    EXPECT_FLOAT_EQ(op.envelope.releaseCoefficient, 1.0f - std::exp(-1.0f / 96000.0f));
}

TEST_F(OperatorRenderTest, ReleaseFromSilenceStopsAtTheNextStep)
{
    // No step runs between start and release, so the envelope is still at zero and the first
    // release step already finishes the note.
    op.startNote(60, true);
    op.envelope.startRelease();
    rig.renderStep();
    EXPECT_FALSE(op.sounding);
    EXPECT_EQ(op.increment, 0.0f);
    EXPECT_EQ(rig.listener.finished, 1);
}

TEST_F(OperatorRenderTest, FrequencyModulationOffsetsThePhaseBy5500PerUnit)
{
    // The template table is the ramp 0..N-1 and the map is off, so a sample shows the position read.
    for (int i = 0; i < N; ++i)
        rig.tmpl(0).currentTable[i] = (float)i;
    op.setPhaseMapMode(3);
    holdFullLevel(op);
    op.phase = 100.0f;
    op.lastOutput = 0.1f;
    // The operator is its own source, which makes this feedback: the input is the output of the
    // previous step, set to 0.1 above.
    op.setFmAmount(&op, 0.5f);
    ASSERT_TRUE(op.fmInputs[0].enabled);

    float acc = 0.0f;
    op.renderSample(&acc);
    // One smoother step: 0.0015 x 0.5; times 5500 x the previous output 0.1.
    EXPECT_NEAR(op.fmInputs[0].state, 0.00075f, 1e-9f);
    // The offset is 0.00075 x 5500 x 0.1 = 0.4125, so the ramp is read at 100.4125. Dividing by
    // the level removes the output gain.
    EXPECT_NEAR(acc / op.level, 100.0f + 0.00075f * 5500.0f * 0.1f, 1e-4f);
}

TEST_F(OperatorRenderTest, FmAmountsSwitchInputsOnButNeverOff)
{
    // The input is found by its source operator: the rig connects operator 2 of the same bank to
    // input 2.
    op.setFmAmount(&rig.voice(2), 0.0f);
    EXPECT_FALSE(op.fmInputs[2].enabled);
    op.setFmAmount(&rig.voice(2), 0.3f);
    EXPECT_TRUE(op.fmInputs[2].enabled);
    op.setFmAmount(&rig.voice(2), 0.0f);
    EXPECT_TRUE(op.fmInputs[2].enabled);
    EXPECT_EQ(op.fmInputs[2].amount, 0.0f);
    // A source from another Synth is not connected.
    op.setFmAmount(&rig.tmpl(3), 0.7f);
    EXPECT_FALSE(op.fmInputs[3].enabled);
    op.disableFmInputs();
    for (const auto& input : op.fmInputs)
        EXPECT_FALSE(input.enabled);
}

TEST_F(OperatorRenderTest, ModulationCycleEndsAfterOneExtraVisit)
{
    auto& a = rig.voice(0);
    auto& b = rig.voice(1);
    a.setFmAmount(&b, 1.0f);
    b.setFmAmount(&a, 1.0f);
    a.startNote(60, true);
    b.startNote(67, true);
    // This copy is ticked beside the real envelope to show how often that one stepped.
    AmpEnvelope reference = a.envelope;
    const float startPhase = a.phase;

    float acc = 0.0f;
    a.renderSample(&acc);
    // A asks B for its output and B asks A again; that second visit ends the chain, so A is
    // visited twice and B once.
    EXPECT_EQ(a.visitCount, 2);
    EXPECT_EQ(b.visitCount, 1);
    EXPECT_TRUE(a.rendered);
    EXPECT_TRUE(b.rendered);
    // A's envelope stepped twice, its phase once.
    reference.tick();
    EXPECT_EQ(a.envelope.value, reference.tick());
    EXPECT_NEAR(a.phase, std::fmod(startPhase + a.increment, (float)N), 1e-3f);
}

TEST_F(OperatorRenderTest, ReadTableLinearInterpolatesAndWraps)
{
    const float table[4] = {0.0f, 1.0f, 3.0f, -1.0f};
    struct Case
    {
        float position, expected;
    };
    // Position 1.25 gives 1 + 0.25 x (3 - 1) = 1.5. Position 3.5 lies between the last entry and
    // the first, halfway from -1 to 0. 5 wraps to 1, -0.5 wraps to 3.5, and a NaN reads as 0.
    const Case cases[] = {
        {0.0f, 0.0f},    {0.5f, 0.5f}, {1.25f, 1.5f},         {3.5f, -0.5f},
        {3.75f, -0.25f}, {5.0f, 1.0f}, {std::nanf(""), 0.0f}, {-0.5f, -0.5f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(readTableLinear(c.position, table, 4), c.expected) << c.position;

    // A fraction below the single-precision epsilon reads the entry itself.
    const float steep[2] = {0.0f, 1.0e9f};
    // Interpolating at 1e-8 would give 10, so the exact zero shows that the fraction was dropped;
    // 1e-6 is large enough to count.
    EXPECT_EQ(readTableLinear(1.0e-8f, steep, 2), 0.0f);
    EXPECT_GT(readTableLinear(1.0e-6f, steep, 2), 0.0f);
}

TEST_F(OperatorRenderTest, GlideMovesTheFrequencyRatioOverTheGlideTime)
{
    rig.voiceHost.mono = true;
    rig.voiceHost.glide = 0.01f; // 882 steps
    op.continuous = 0.0f;
    // The first note has no earlier pitch to glide from, so its ratio is 1.
    op.startNote(60, true);
    op.stepGlide();
    EXPECT_EQ(op.glideRatio, 1.0f);
    const float inc60 = op.increment;

    op.startNote(72, true);
    // The ratio is the old frequency over the new one, here an octave, and runs linearly to 1:
    // halfway, after 441 of 882 steps, it is 0.75.
    EXPECT_FLOAT_EQ(op.glideRatio, 0.5f);
    for (int i = 0; i < 441; ++i)
        op.stepGlide();
    EXPECT_NEAR(op.glideRatio, 0.75f, 1e-3f);
    const float midway = op.increment;

    // A new note mid-glide continues from the frequency reached.
    op.startNote(60, true);
    op.stepGlide();
    EXPECT_NEAR(op.increment, midway, midway * 1e-3f);
    // 2000 steps exceed the 882 of the glide, so the ratio must have landed on exactly 1.
    for (int i = 0; i < 2000; ++i)
        op.stepGlide();
    EXPECT_EQ(op.glideRatio, 1.0f);
    EXPECT_FLOAT_EQ(op.increment, inc60);

    // Pitch bend and concert pitch multiply the played increment.
    rig.voiceHost.bend = 2.0f;
    rig.voiceHost.concert = 0.5f;
    op.stepGlide();
    EXPECT_FLOAT_EQ(op.increment, inc60);

    // No glide time, or poly mode: the new note sounds at once.
    rig.voiceHost.glide = 0.0f;
    op.startNote(72, true);
    EXPECT_EQ(op.glideRatio, 1.0f);
    rig.voiceHost.glide = 0.01f;
    rig.voiceHost.mono = false;
    op.startNote(60, true);
    EXPECT_EQ(op.glideRatio, 1.0f);
}

TEST_F(OperatorRenderTest, LegatoKeepsPhaseAndEnvelope)
{
    rig.voiceHost.legato = true;
    rig.voiceHost.glide = 0.01f;
    op.setRandomPhase(false);
    op.startNote(60, true);
    // Moves phase and envelope away from their start values, so that a restart by the legato note
    // would show.
    for (int i = 0; i < 300; ++i)
        rig.renderStep();
    const float phase = op.phase;
    const float level = op.envelope.value;
    const int stage = op.envelope.stage;
    op.legatoNote(64);
    EXPECT_EQ(op.phase, phase);
    EXPECT_EQ(op.envelope.value, level);
    EXPECT_EQ(op.envelope.stage, stage);
    EXPECT_EQ(op.finalNote, 64);
    // From 60 up to 64 is four semitones, so the glide starts at about 0.794 of the new frequency.
    EXPECT_FLOAT_EQ(op.glideRatio, std::pow(2.0f, -4.0f / 12.0f));

    rig.voiceHost.legato = false;
    // With legato off at the host the call is ignored and the note stays 64.
    op.legatoNote(70);
    EXPECT_EQ(op.finalNote, 64);
}

TEST_F(OperatorRenderTest, HighNoteWithLargeHarmonicKeepsThePhaseInsideTheTable)
{
    rig.tmpl(0).setWaveType(CtrlPtWavetable::sawWave);
    // renderStep runs voice operators only, so the template's table crossfade has to be stepped
    // here.
    for (int i = 0; i < CtrlPtWavetable::tableCrossfadeSteps; ++i)
        rig.tmpl(0).stepTableCrossfade();
    op.harmonic = 10.0f;
    op.startNote(127, true);
    // The increment is about 1456 entries, more than the whole table of 1024, so taking off N once
    // per step would not be enough to keep the phase in range.
    ASSERT_GT(op.increment, (float)N);
    op.setFmAmount(&op, 1.0f);
    float outputs[4] = {};
    for (int i = 0; i < 20000; ++i)
    {
        rig.renderStep(outputs);
        ASSERT_TRUE(std::isfinite(outputs[0])) << "step " << i;
        ASSERT_GE(op.phase, 0.0f) << "step " << i;
        ASSERT_LT(op.phase, (float)N) << "step " << i;
    }
}

TEST_F(OperatorRenderTest, NoisePlaysWithoutReadingInputs)
{
    op.setWaveType(CtrlPtWavetable::noiseWave);
    ASSERT_TRUE(op.noise);
    op.setFmAmount(&rig.voice(1), 1.0f);
    op.startNote(60, true);
    holdFullLevel(op);
    float acc = 0.0f;
    // The extremes start at the wrong ends, so the first sample replaces both.
    float low = 1.0f, high = -1.0f;
    for (int i = 0; i < 1000; ++i)
    {
        float out = 0.0f;
        const float phase = op.phase;
        op.renderSample(&out);
        // Cleared by hand because renderSample is called directly; otherwise the operator would
        // still count as rendered in the next step.
        op.visitCount = 0;
        op.rendered = false;
        low = std::min(low, out / op.level);
        high = std::max(high, out / op.level);
        acc += out;
        ASSERT_NE(op.phase, phase);
    }
    // The smoother of the enabled input never moved, which shows that noise skips its inputs.
    EXPECT_EQ(op.fmInputs[1].state, 0.0f);
    EXPECT_LT(low, -0.4f);
    EXPECT_GT(high, 0.4f);
    EXPECT_GE(low, -0.5f);
    EXPECT_LT(high, 0.5f);
}

TEST_F(OperatorRenderTest, RandomStartPhaseLeavesTheProcessGeneratorAlone)
{
    // The same seed gives the same first number. If startNote drew from std::rand, the sequence
    // would have moved on and the last comparison would fail.
    std::srand(77);
    const int expected = std::rand();
    std::srand(77);
    for (int i = 0; i < 20; ++i)
    {
        op.startNote(60, true);
        EXPECT_GE(op.phase, 0.0f);
        EXPECT_LT(op.phase, (float)N);
        // Random start phases fall on whole table entries.
        EXPECT_EQ(op.phase, std::floor(op.phase));
    }
    EXPECT_EQ(std::rand(), expected);

    op.setRandomPhase(false);
    op.startNote(62, true);
    EXPECT_EQ(op.phase, 0.0f);
}

TEST_F(OperatorRenderTest, StopSilencesAndTellsTheListener)
{
    op.startNote(60, true);
    rig.renderStep();
    op.stop();
    EXPECT_FALSE(op.sounding);
    EXPECT_EQ(op.phase, 0.0f);
    EXPECT_EQ(op.increment, 0.0f);
    EXPECT_EQ(op.baseIncrement, 0.0f);
    EXPECT_EQ(op.lastOutput, 0.0f);
    EXPECT_EQ(op.envelope.stage, AmpEnvelope::release);
    EXPECT_EQ(op.envelope.value, 0.0f);
    EXPECT_EQ(rig.listener.finished, 1);
}

} // namespace
