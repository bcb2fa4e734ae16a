#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <functional>

#include "EngineHarness.h"

// A voice that has fallen silent leaves the mix once its filters hold zeros; a note or any setting its
// filters or pans follow brings it back, its pans caught up with the steps it skipped. (That the output stays
// the same sample for sample is the golden renders' business.)

namespace
{
int quietVoices(const EngineHarness& h)
{
    int n = 0;
    for (int i = 0; i < h.engine->voicePool.getSlotCount(); ++i)
        n += h.engine->voicePool.getSlot(i)->isQuiet() ? 1 : 0;
    return n;
}

Voice* voiceOf(EngineHarness& h, int note)
{
    for (int i = 0; i < h.engine->voicePool.getSlotCount(); ++i)
        if (auto* v = h.engine->voicePool.getSlot(i); v->active && v->currentNote.note == note)
            return v;
    return nullptr;
}
// Steps of the eight pan smoothers that the voice Synths replayed to catch up, so far.
int64_t replayedPanSteps(const EngineHarness& h)
{
    int64_t n = 0;
    for (int i = 0; i < h.engine->voicePool.getSlotCount(); ++i)
        n += h.engine->voicePool.getSlot(i)->synth->panStepsReplayed;
    return n;
}
} // namespace

TEST(QuietVoices, ASilentVoiceLeavesTheMixUntilANoteOrASettingWakesIt)
{
    EngineHarness h;
    // The filters the plug-in's parameters choose ("LP-SVF" in both slots).
    h.engine->setFilterType(0, 0);
    h.engine->setFilterType(1, 0);
    h.render(64);
    const int slots = h.engine->voicePool.getSlotCount();
    EXPECT_EQ(quietVoices(h), slots) << "a new engine's voices are silent";

    h.noteOn(60);
    h.render(256);
    Voice* voice = voiceOf(h, 60);
    ASSERT_NE(voice, nullptr);
    EXPECT_FALSE(voice->isQuiet());
    EXPECT_EQ(quietVoices(h), slots - 1);

    // Released, then long enough for its filters to reach zero and its pans to settle.
    h.noteOff(60);
    h.render(2 * 44100);
    EXPECT_FALSE(voice->active);
    EXPECT_TRUE(voice->isQuiet());
    EXPECT_EQ(peakOf(h.left, h.left.size() - 4410), 0.0f);

    struct Wake
    {
        const char* what;
        std::function<void(Instrument&)> change;
    };
    const std::vector<Wake> wakes{
        {"filter cutoff", [](Instrument& e) { e.setFilterCutoff(1, 900.0f); }},
        {"filter resonance", [](Instrument& e) { e.setFilterResonance(0, 3.0f); }},
        {"filter type", [](Instrument& e) { e.setFilterType(0, 4); }},
        {"operator pan", [](Instrument& e) { e.setOperatorPan(2, -40.0f); }},
        {"cutoff modulation",
         [](Instrument& e)
         {
             e.bindMacroControls();
             e.assignMacroControl(0, 0, true, 0.5f, false, 0);
         }},
        {"sample rate", [](Instrument& e) { e.prepare(); }},
    };
    for (const auto& wake : wakes)
    {
        SCOPED_TRACE(wake.what);
        ASSERT_EQ(quietVoices(h), slots);
        wake.change(*h.engine);
        EXPECT_EQ(quietVoices(h), 0);
        h.render(2 * 44100);
    }
}

TEST(QuietVoices, AWokenVoiceTakesTheOperatorSwitchesItMissed)
{
    EngineHarness h;
    Synth& synth = *h.engine->voicePool.getSlot(3)->synth;
    ASSERT_TRUE(h.engine->voicePool.getSlot(3)->isQuiet());
    ASSERT_FALSE(synth.on[1]);

    // Switched on while the voice sleeps, and off again once its gain has ramped back to 0.
    h.engine->setOperatorMix(1, 0.5f);
    EXPECT_TRUE(synth.on[1]);
    h.engine->setOperatorMix(1, 0.0f);
    h.render(2048);
    EXPECT_TRUE(synth.on[1]) << "a quiet voice's switches are not touched";
    EXPECT_FALSE(h.engine->operatorsOn[1]);

    h.engine->voicePool.getSlot(3)->wake();
    EXPECT_FALSE(synth.on[1]);
    EXPECT_TRUE(synth.on[0]);
}

TEST(QuietVoices, PansStillMovingKeepNoSilentVoiceInTheMixAndCatchUpOnWaking)
{
    // Woken early in the pans' glide, late in it, and long after it settled.
    for (const int samples : {100, 20000, 3 * 44100})
    {
        SCOPED_TRACE(samples);
        EngineHarness h;
        const int slots = h.engine->voicePool.getSlotCount();
        Synth& synth = *h.engine->voicePool.getSlot(5)->synth;
        OnePoleSmoother expected[2] = {synth.pans[2][0], synth.pans[2][1]};
        Synth::panGains(-40.0f, expected[0].target, expected[1].target);

        // Every voice wakes to take the new pan, and goes quiet again at once: its filters hold zeros.
        h.engine->setOperatorPan(2, -40.0f);
        h.render(64);
        EXPECT_EQ(quietVoices(h), slots);

        h.render(samples - 64);
        h.engine->voicePool.getSlot(5)->wake();
        for (auto& p : expected)
            for (int i = 0; i < samples; ++i)
                p.step();
        EXPECT_EQ(synth.pans[2][0].state, expected[0].state);
        EXPECT_EQ(synth.pans[2][1].state, expected[1].state);
        EXPECT_NE(synth.pans[2][0].state, synth.pans[2][1].state);
    }
}

TEST(QuietVoices, ASetterOrAWakeReplaysTheSkippedPanStepsOnceForAllVoicesAlike)
{
    // What wakes the voices, and how many pan steps the quiet ones skipped by then: blocks take none of
    // them, and the voices that glide alike replay them once between them, whichever wakes first.
    constexpr int noteAt = 200;
    constexpr int64_t skipped = 40 * 256;
    struct Wake
    {
        const char* what;
        std::function<void(EngineHarness&)> change;
        int64_t most;
    };
    const std::vector<Wake> wakes{
        {"operator pan", [](EngineHarness& h) { h.engine->setOperatorPan(1, 70.0f); }, skipped},
        {"filter cutoff", [](EngineHarness& h) { h.engine->setFilterCutoff(0, 40.0f); }, skipped},
        {"a note during a block",
         [](EngineHarness& h)
         {
             juce::MidiBuffer midi;
             midi.addEvent(juce::MidiMessage::noteOn(1, 64, (juce::uint8)100), noteAt);
             std::vector<float> l(256), r(256);
             float* channels[2] = {l.data(), r.data()};
             h.engine->render(channels, 2, midi, 256);
         },
         skipped + noteAt},
    };
    for (const auto& wake : wakes)
    {
        SCOPED_TRACE(wake.what);
        EngineHarness h;
        const int slots = h.engine->voicePool.getSlotCount();
        // Every voice wakes to take the new pan and goes quiet again at once, its pans gliding for
        // seconds: 40 blocks on, each owes 40 blocks' steps.
        h.engine->setOperatorPan(2, -40.0f);
        const int64_t before = replayedPanSteps(h);
        h.render((int)skipped);
        ASSERT_EQ(quietVoices(h), slots);
        EXPECT_EQ(replayedPanSteps(h), before) << "blocks of silence take no pan steps";

        wake.change(h);
        EXPECT_GT(replayedPanSteps(h) - before, 0);
        EXPECT_LE(replayedPanSteps(h) - before, wake.most);
    }
}

TEST(QuietVoices, AWakeLongAfterThePansCameToRestReplaysNoMoreThanTheirGlide)
{
    EngineHarness h;
    const int slots = h.engine->voicePool.getSlotCount();
    h.engine->setOperatorPan(0, 100.0f);
    h.render(256);
    int owing = 0;
    for (int i = 0; i < slots; ++i)
        owing += h.engine->voicePool.getSlot(i)->synth->owesPanSteps() ? 1 : 0;
    EXPECT_EQ(owing, slots) << "quiet with their pans gliding";

    // A pan glide comes to rest well within three seconds: the replay stops there, however long the
    // silence, and leaves nothing owed.
    h.render(20 * 44100);
    const int64_t before = replayedPanSteps(h);
    h.engine->voicePool.getSlot(0)->wake();
    const int64_t glide = replayedPanSteps(h) - before;
    EXPECT_GT(glide, 0);
    EXPECT_LT(glide, 3 * 44100);
    owing = 0;
    for (int i = 0; i < slots; ++i)
        owing += h.engine->voicePool.getSlot(i)->synth->owesPanSteps() ? 1 : 0;
    EXPECT_EQ(owing, 0);
    h.render(4 * 256);
    h.engine->voicePool.getSlot(1)->wake();
    EXPECT_EQ(replayedPanSteps(h), before + glide);
}

TEST(QuietVoices, VoicesGlidingAlikeReplayTheirPanStepsOnceAndEachLandsWhereItsOwnStepsWould)
{
    EngineHarness h;
    const int slots = h.engine->voicePool.getSlotCount();
    ASSERT_GE(slots, 7);
    const float operatorPan[Synth::numOperators] = {100.0f, 0.0f, -40.0f, 35.0f};
    for (int k = 0; k < Synth::numOperators; ++k)
        h.engine->setOperatorPan(k, operatorPan[k]);

    // Voices left as they are glide alike; these start elsewhere. Equal bits make one kind, and -0 is a kind
    // of its own although it steps like 0.
    struct Start
    {
        int voice, op, channel;
        float state;
    };
    const std::vector<Start> starts{
        {1, 2, 0, 0.25f}, {4, 2, 0, 0.25f}, {2, 1, 1, -0.0f},
        {5, 0, 1, 2.0f},  {6, 3, 0, 0.5f},  {6, 3, 1, 0.5f},
    };
    constexpr int kinds = 5;
    for (const auto& s : starts)
        h.engine->voicePool.getSlot(s.voice)->synth->pans[s.op][s.channel].state = s.state;

    std::vector<OnePoleSmoother> expected;
    for (int v = 0; v < slots; ++v)
        for (int k = 0; k < Synth::numOperators; ++k)
            for (int c = 0; c < 2; ++c)
            {
                OnePoleSmoother p = h.engine->voicePool.getSlot(v)->synth->pans[k][c];
                float gains[2];
                Synth::panGains(operatorPan[k], gains[0], gains[1]);
                p.target = gains[c];
                expected.push_back(p);
            }

    // Blocks of 256; the first wake pays what every quiet voice skipped.
    constexpr int samples = 3000;
    const int64_t before = replayedPanSteps(h);
    h.render(samples);
    ASSERT_EQ(quietVoices(h), slots);
    h.engine->voicePool.getSlot(0)->wake();
    EXPECT_GT(replayedPanSteps(h) - before, 0);
    EXPECT_LE(replayedPanSteps(h) - before, (int64_t)kinds * samples) << "voices alike replay once";

    for (auto& p : expected)
        for (int i = 0; i < samples; ++i)
            p.step();
    size_t i = 0;
    for (int v = 0; v < slots; ++v)
    {
        Voice& voice = *h.engine->voicePool.getSlot(v);
        voice.wake();
        for (int k = 0; k < Synth::numOperators; ++k)
            for (int c = 0; c < 2; ++c, ++i)
            {
                SCOPED_TRACE(testing::Message() << "voice " << v << " operator " << k << " channel " << c);
                EXPECT_EQ(std::bit_cast<uint32_t>(voice.synth->pans[k][c].state),
                          std::bit_cast<uint32_t>(expected[i].state));
            }
    }
}
