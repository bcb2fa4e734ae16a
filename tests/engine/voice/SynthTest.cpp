/*
 * Checks the synth inside a voice against known numbers: pan gains, envelope limits, velocity
 * gain, solo and FM routing, decimator use, and the handover to a pending note. Tests either call
 * a synth's setters directly and read its fields back, or start a note through the pool and then
 * tick or render, reading the results from slot 0. Engine setters reach the voices' synths, while
 * a synth setter changes one voice, so tests that start notes loop over the synths to set
 * envelopes or FM. Settings persist within a test, so the order of its calls matters.
 */
#include <gtest/gtest.h>

#include "EngineHarness.h"
#include "engine/voice/VelocityCurves.h"

namespace
{
// GoogleTest builds a new fixture for each test, so every test starts with its own engine.
struct SynthFixture : ::testing::Test
{
    EngineHarness h;
    Synth& voiceSynth(int i = 0) { return *h.engine->voiceSynths[i]; }
    VoicePool& pool() { return h.engine->voicePool; }

    // Settles operator op's pan smoothers and returns the gains they reach (in single precision a slow
    // smoother stalls a few 1e-4 short of its target).
    std::pair<float, float> settledPan(Synth& s, int op)
    {
        float l = 0.0f, r = 0.0f;
        // Each step overwrites l and r, so the values returned are those of the last of the 60000
        // steps.
        for (int i = 0; i < 60000; ++i)
            s.stepPan(op, l, r);
        return {l, r};
    }
};

struct PanCase
{
    float p, left, right;
};

struct StageCase
{
    int stage;
    float value;
    float AmpEnvelope::*field;
    float expected;
};

// Takes the field as a pointer to member, so one loop can check all five envelope stages.
float read(const AmpEnvelope& e, Relaxed<float> AmpEnvelope::*field)
{
    return (e.*field).get();
}
} // namespace

TEST(SynthPan, LawValues)
{
    // The far side falls linearly to 0 and the near side rises linearly to 1.4125375, about +3 dB.
    // At 50 the left gain is 1 - 0.5 = 0.5 and the right is 1 + 0.5 * 0.4125375 = 1.2062688.
    // Opposite pans swap the two gains.
    const PanCase cases[] = {
        {100.0f, 0.0f, 1.4125375f}, {0.0f, 1.0f, 1.0f},         {-100.0f, 1.4125375f, 0.0f},
        {50.0f, 0.5f, 1.2062688f},  {-50.0f, 1.2062688f, 0.5f}, {-25.0f, 1.1031344f, 0.75f},
    };
    for (const auto& c : cases)
    {
        float l, r;
        Synth::panGains(c.p, l, r);
        EXPECT_FLOAT_EQ(l, c.left) << c.p;
        EXPECT_FLOAT_EQ(r, c.right) << c.p;
    }
}

TEST_F(SynthFixture, WidthOffsetIsLimitedButAPanChangeIsNot)
{
    Synth& s = voiceSynth();
    h.engine->setOperatorPan(0, 80.0f);
    s.updatePan(60.0f); // 140 is limited to 100
    auto [l, r] = settledPan(s, 0);
    EXPECT_NEAR(l, 0.0f, 1e-3f);
    EXPECT_NEAR(r, 1.4125375f, 1e-3f);

    // A pan change during a note applies without the voice's width offset.
    h.engine->setOperatorPan(0, -50.0f);
    // With the offset of 60 still applied the pan would be 10, giving about 0.9 and 1.04 instead
    // of the gains for -50.
    std::tie(l, r) = settledPan(s, 0);
    EXPECT_NEAR(l, 1.2062688f, 1e-3f);
    EXPECT_NEAR(r, 0.5f, 1e-3f);
}

TEST_F(SynthFixture, EnvelopeStagesAreClamped)
{
    // Attack and release of 0 are raised to 0.001, while a hold of 0 is kept. A decay of 0.01
    // becomes 0.001 although 0.02 passes unchanged. A sustain of -100 and one of 3 both end at
    // -12.
    const StageCase cases[] = {
        {0, 0.0f, nullptr, 0.001f},    {0, 2.5f, nullptr, 2.5f},   {1, 0.0f, nullptr, 0.0f},
        {2, 0.01f, nullptr, 0.001f},   {2, 0.02f, nullptr, 0.02f}, {3, -12.0f, nullptr, -12.0f},
        {3, -100.0f, nullptr, -12.0f}, {3, 3.0f, nullptr, -12.0f}, {4, 0.0f, nullptr, 0.001f},
        {4, 1.5f, nullptr, 1.5f},
    };
    // Ordered by stage number, because c.stage indexes this array.
    Relaxed<float> AmpEnvelope::*fields[5] = {&AmpEnvelope::attackTime, &AmpEnvelope::holdTime,
                                              &AmpEnvelope::decayTime, &AmpEnvelope::sustainDb,
                                              &AmpEnvelope::releaseTime};
    Synth& s = voiceSynth();
    for (const auto& c : cases)
    {
        s.setEnvelopeStage(2, c.stage, c.value);
        EXPECT_FLOAT_EQ(read(s.getOperator(2)->envelope, fields[c.stage]), c.expected)
            << "stage " << c.stage << " value " << c.value;
    }
    // An unknown stage stores nothing.
    s.setEnvelopeStage(2, 5, 7.0f);
    // No case above stores 7, so finding it in a field would mean that the unknown stage had
    // written there.
    for (int stage = 0; stage < 5; ++stage)
        EXPECT_NE(read(s.getOperator(2)->envelope, fields[stage]), 7.0f);
}

TEST_F(SynthFixture, FactorOneLeavesTheDecimatorsUntouched)
{
    h.engine->setOversampling(0);
    h.render(1000, {juce::MidiMessage::noteOn(1, 69, (juce::uint8)100)});
    Synth& s = *pool().getSlot(0)->synth;
    // A silent voice would also leave zeros in the history, so the check below means something
    // only while the note sounds.
    ASSERT_TRUE(s.isSounding());
    for (float v : s.getDecimator(0).x)
        EXPECT_EQ(v, 0.0f);

    h.engine->setOversampling(1);
    h.render(1000, {juce::MidiMessage::noteOn(1, 70, (juce::uint8)100)});
    Synth& s2 = *pool().getSlot(0)->synth;
    ASSERT_TRUE(s2.isSounding());
    float history = 0.0f;
    // Absolute values are summed so that positive and negative samples cannot cancel out.
    for (float v : s2.getDecimator(0).x)
        history += std::abs(v);
    EXPECT_GT(history, 0.0f);
}

TEST_F(SynthFixture, SoloLeavesOnlyTheSoloedOperatorAudible)
{
    h.engine->setOperatorMix(1, 1.0f);
    pool().noteOn(69, 100, 1, true);
    Synth& s = *pool().getSlot(0)->synth;
    // The solo is set before the first tick, so the peaks hold nothing from before it and the
    // muted operator's peak can be compared with exactly 0.
    h.engine->setOperatorSolo(1, true);
    float peak[4] = {};
    for (int i = 0; i < 200; ++i)
    {
        pool().getSlot(0)->tick();
        for (int k = 0; k < 4; ++k)
            peak[k] = std::max(peak[k], std::abs(s.outputs[k]));
    }
    EXPECT_EQ(peak[0], 0.0f);
    EXPECT_GT(peak[1], 0.01f);
    EXPECT_TRUE(s.getOperator(0)->sounding); // muted, still running

    h.engine->setOperatorSolo(1, false);
    for (int k = 0; k < 4; ++k)
        EXPECT_TRUE((bool)s.audible[k]);
}

TEST_F(SynthFixture, PendingNoteStartsWhenTheLastOperatorStops)
{
    h.engine->setPolyphony(2);
    h.engine->setOperatorMix(1, 1.0f);
    // Set on every voice's synth, so the slow attack applies whichever voice takes the note.
    for (auto* s : h.engine->voiceSynths)
        s->setEnvelopeStage(1, 0, 2.0f); // operator 2 rises slowly, so its fade takes longer
    pool().noteOn(60, 100, 1, true);
    Voice* v = pool().getSlot(0);
    // At 44.1 kHz this is 10 ms, which leaves the second operator early in its two-second attack
    // when the fade begins.
    for (int i = 0; i < 441; ++i)
        v->tick();
    v->setPendingNote(true, {72, 90, 0, 0.0f, 9});
    v->fadeOut();

    bool sawFirstStopAlone = false;
    // The limit makes a pending note that never starts fail the checks below instead of looping
    // forever.
    for (int i = 0; i < 44100 && v->pending; ++i)
    {
        v->tick();
        // Between the two stops the voice must stay active on note 60: taking up 72 here would cut
        // off the operator that is still fading.
        if (!v->synth->getOperator(0)->sounding && v->synth->getOperator(1)->sounding)
        {
            sawFirstStopAlone = true;
            EXPECT_TRUE(v->active);
            EXPECT_EQ((int)v->synth->note, 60);
        }
    }
    // Without this the test could pass with both operators stopping on the same tick, never having
    // checked the time between.
    EXPECT_TRUE(sawFirstStopAlone);
    EXPECT_FALSE(v->pending);
    EXPECT_TRUE(v->active);
    EXPECT_EQ((int)v->synth->note, 72);
    EXPECT_EQ(v->currentNote.serial, 9);
}

TEST_F(SynthFixture, VelocityIsClampedAndTheSequencerPlaysTheFlatCurveAsLinear)
{
    Synth& s = voiceSynth();
    // startNote writes the limited velocity back into the event it is given, which is why the
    // event itself is checked after the call.
    NoteEvent loud{60, 300, 0, 0.0f, 1};
    s.startNote(loud, true);
    EXPECT_EQ(loud.velocity, 127);
    EXPECT_FLOAT_EQ(s.velocityGain, 1.0f);

    NoteEvent negative{60, -20, 0, 0.0f, 2};
    s.startNote(negative, true);
    EXPECT_EQ(negative.velocity, 0);
    EXPECT_FLOAT_EQ(s.velocityGain, 0.0f);

    h.engine->setVelocityCurve(0);
    NoteEvent mid{60, 64, 0, 0.0f, 3};
    s.startNote(mid, true);
    EXPECT_FLOAT_EQ(s.velocityGain, 1.0f);
    // Stays on for the rest of the test. Velocity 64 now gives 64 / 127, about 0.504, where the
    // flat curve gave 1.
    h.engine->sequencerOn = true;
    s.startNote(mid, true);
    EXPECT_FLOAT_EQ(s.velocityGain, 64.0f / 127.0f);

    h.engine->setVelocityCurve(3);
    s.startNote(mid, true);
    // The sequencer is still on, yet the gain is not the linear 0.504: only the flat curve is
    // replaced.
    EXPECT_NEAR(s.velocityGain, 0.13853f, 1e-5f);
    h.engine->setVelocityCurve(9); // unknown: the flat curve
    EXPECT_EQ(h.engine->velocityCurve, VelocityCurves::table(VelocityCurves::flat));
}

TEST_F(SynthFixture, MutedAndSwitchedOffOperatorsStillModulate)
{
    // Operator 1's output alone over 300 samples, with operator 2 as its FM source in different states.
    auto render = [&](bool sourceOn, bool soloFirst, float fm)
    {
        // A new engine for each run, so the three outputs differ only through the arguments.
        EngineHarness e;
        e.engine->setOperatorMix(1, sourceOn ? 1.0f : 0.0f);
        for (auto* s : e.engine->voiceSynths)
        {
            s->on[1] = sourceOn;
            // The target comes first, then the source: the operator at index 0 reads the one at
            // index 1.
            s->setFmAmount(0, 1, fm);
        }
        e.engine->setOperatorSolo(0, soloFirst);
        e.engine->voicePool.noteOn(69, 100, 1, true);
        Voice* v = e.engine->voicePool.getSlot(0);
        std::vector<float> out;
        float second = 0.0f;
        for (int i = 0; i < 300; ++i)
        {
            v->tick();
            out.push_back(v->synth->outputs[0]);
            second = std::max(second, std::abs(v->synth->outputs[1]));
        }
        float history = 0.0f;
        for (float x : v->synth->getDecimator(1).x)
            history += std::abs(x);
        return std::make_tuple(out, second, history);
    };

    // The baseline has its source sounding but an FM amount of 0. The other two runs use an amount
    // of 1, so a difference from the baseline shows the modulation arriving.
    const auto [plain, plainSecond, plainHistory] = render(true, false, 0.0f);
    const auto [soloed, soloedSecond, soloedHistory] = render(true, true, 1.0f);
    const auto [off, offSecond, offHistory] = render(false, false, 1.0f);

    EXPECT_GT(plainSecond, 0.01f);
    EXPECT_EQ(soloedSecond, 0.0f); // muted by the solo...
    EXPECT_NE(soloed, plain);      // ...but it still modulates operator 1
    EXPECT_EQ(offSecond, 0.0f);    // switched off: no output, decimator left alone...
    EXPECT_EQ(offHistory, 0.0f);
    EXPECT_NE(off, plain); // ...but pulled in as a source
    EXPECT_GT(plainHistory, 0.0f);
}

// An operator without sources has level 0, and any other is one above the highest operator it
// reads, so going up the levels meets each source before its readers. Reading itself does not
// count.
TEST(SynthLayout, OperatorsSitOneLevelAboveTheirHighestSource)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<int, int>> reads; // (operator, the source it reads)
        int levels[4];
    };
    // In the case with a short and a long road, the first operator reads the last directly, which
    // alone would give level 1. The chain through the other two gives 0, 1, 2 and then 3, and the
    // longer road decides.
    const Case cases[] = {
        {"no modulation", {}, {0, 0, 0, 0}},
        {"a chain down to the first", {{0, 1}, {1, 2}, {2, 3}}, {3, 2, 1, 0}},
        {"a chain up to the last", {{1, 0}, {2, 1}, {3, 2}}, {0, 1, 2, 3}},
        {"a diamond", {{0, 1}, {0, 2}, {1, 3}, {2, 3}}, {2, 1, 1, 0}},
        {"a short and a long road to one operator", {{0, 1}, {0, 3}, {1, 2}, {2, 3}}, {3, 2, 1, 0}},
        {"feedback on itself", {{0, 0}, {0, 1}, {1, 1}}, {1, 0, 0, 0}},
        {"a reader visited after its source", {{3, 0}, {0, 1}}, {1, 0, 0, 2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EngineHarness e;
        // All four are switched on so that each is rendered, even where nothing reads it.
        for (int k = 0; k < 4; ++k)
            e.engine->setOperatorMix(k, 1.0f);
        for (auto* s : e.engine->voiceSynths)
            for (auto [target, source] : c.reads)
                s->setFmAmount(target, source, 0.5f);
        e.engine->voicePool.noteOn(60, 100, 1, true);
        Voice* v = e.engine->voicePool.getSlot(0);
        v->tick();
        OperatorLayout layout;
        ASSERT_TRUE(v->synth->operatorLayout(layout));
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_TRUE(layout.rendered[k]) << "operator " << k;
            EXPECT_EQ(layout.level[k], c.levels[k]) << "operator " << k;
        }
    }
}
