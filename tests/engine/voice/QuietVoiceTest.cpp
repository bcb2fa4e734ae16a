#include <gtest/gtest.h>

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
