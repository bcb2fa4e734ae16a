/*
 * Checks how the voice pool hands notes to voices: unison spread, stealing, legato, release by
 * press and rebuilds of the voice set. A note with no free voice marks a sounding one as pending,
 * and that voice fades before it plays the new note, so tests render a short block between the
 * steal and its result. Most tests call the pool directly with serials of their own, which tell
 * presses of the same key apart. Those that go through the harness get their serials from the
 * engine.
 */
#include <gtest/gtest.h>

#include "EngineHarness.h"

namespace
{
struct UnisonCase
{
    int count, detune, width;
    std::vector<std::pair<int, float>> events; // detune, width offset
};

struct PoolFixture : ::testing::Test
{
    EngineHarness h;
    VoicePool& pool() { return h.engine->voicePool; }

    // Reads the notes in the order of the active list, so a comparison checks the order of the
    // starts as well as their values. A note still pending is not seen, as only currentNote is
    // read.
    std::vector<std::pair<int, float>> startedSpread()
    {
        std::vector<std::pair<int, float>> out;
        for (auto* v : pool().getActiveVoices())
            out.push_back({v->currentNote.detune, v->currentNote.widthOffset});
        return out;
    }
    // Walks the slots and not the active list, so a pending voice that had dropped out of the list
    // would still be counted.
    int pendingCount()
    {
        int n = 0;
        for (int i = 0; i < pool().getSlotCount(); ++i)
            n += pool().getSlot(i)->pending ? 1 : 0;
        return n;
    }
};
} // namespace

// Voices come in pairs with opposite detune and width, and an odd count adds a centred voice last.
// For count 4, detune 25 and width 60, the first pair has detune 25 / 2 = 12 and width 60 * 1 / 2
// = 30; the second has the full 25 and 60 with the detune signs swapped. With 8 voices the widths
// rise in quarters, 15, 30, 45 and 60, while the detune alternates between 12 and 25.
TEST(VoicePoolUnison, SpreadTables)
{
    const UnisonCase cases[] = {
        {1, 25, 60, {{0, 0.0f}}},
        {2, 25, 60, {{12, 60.0f}, {-12, -60.0f}}},
        {3, 25, 60, {{12, 60.0f}, {-12, -60.0f}, {0, 0.0f}}},
        {4, 25, 60, {{12, 30.0f}, {-12, -30.0f}, {-25, 60.0f}, {25, -60.0f}}},
        {5, 100, 100, {{50, 50.0f}, {-50, -50.0f}, {-100, 100.0f}, {100, -100.0f}, {0, 0.0f}}},
        {8,
         25,
         60,
         {{12, 15.0f},
          {-12, -15.0f},
          {-25, 30.0f},
          {25, -30.0f},
          {12, 45.0f},
          {-12, -45.0f},
          {-25, 60.0f},
          {25, -60.0f}}},
    };
    for (const auto& c : cases)
    {
        NoteEvent events[VoicePool::maxUnison];
        const int n = VoicePool::makeUnisonEvents(60, 100, 7, c.count, c.detune, c.width, events);
        // Must stop the test on a mismatch, since n indexes the expected events below.
        ASSERT_EQ(n, (int)c.events.size()) << c.count;
        for (int i = 0; i < n; ++i)
        {
            EXPECT_EQ(events[i].detune, c.events[(size_t)i].first) << c.count << " event " << i;
            EXPECT_FLOAT_EQ(events[i].widthOffset, c.events[(size_t)i].second) << c.count << " event " << i;
            EXPECT_EQ(events[i].note, 60);
            EXPECT_EQ(events[i].serial, 7);
        }
    }
}

TEST_F(PoolFixture, UnisonIsLimitedByThePolyphony)
{
    h.engine->setPolyphony(4);
    h.engine->setUnison(0, 8);
    // The count is cut to 4 before the spread is worked out: the widths are 30 and 60, as for four
    // voices, not the 15 and 30 that open a spread of eight.
    pool().noteOn(60, 100, 1, true);
    // Two pairs and no centred voice.
    EXPECT_EQ(startedSpread(),
              (std::vector<std::pair<int, float>>{{12, 30.0f}, {-12, -30.0f}, {-25, 60.0f}, {25, -60.0f}}));
}

TEST_F(PoolFixture, StealsTheOldestVoiceAndStartsThereAfterItsFade)
{
    h.engine->setPolyphony(3);
    pool().noteOn(60, 100, 1, true);
    pool().noteOn(62, 100, 2, true);
    pool().noteOn(64, 100, 3, true);
    auto& list = pool().getActiveVoices();
    ASSERT_EQ(list.size(), 3);
    // Start times are set by hand to force a tie. The lower value is the older voice, so list[0]
    // with 500 is passed over although it is at the front.
    list[0]->startTime = 500;
    list[1]->startTime = 400;
    list[2]->startTime = 400; // same age as list[1]: the one nearer the front goes

    Voice* victim = list[1];
    pool().noteOn(65, 90, 4, true);
    EXPECT_TRUE(victim->pending);
    EXPECT_EQ(victim->pendingNote.note, 65);
    EXPECT_EQ(pendingCount(), 1);
    EXPECT_TRUE(victim->isReleasing());

    // About 1 ms later the voice plays the new note and keeps its place in the list.
    h.render(441);
    EXPECT_FALSE(victim->pending);
    EXPECT_TRUE(victim->active);
    EXPECT_EQ((int)victim->synth->note, 65);
    EXPECT_EQ(victim->currentNote.serial, 4);
    EXPECT_EQ(list.size(), 3);
    EXPECT_EQ(list[1], victim);
}

TEST_F(PoolFixture, StealsAndPanicFadeThroughAHeldSustainPedal)
{
    h.engine->setPolyphony(2);
    // With so long a release, only the fast fade can end a voice within the 441 and 4410 samples
    // rendered below, about 10 and 100 ms.
    for (int k = 0; k < 4; ++k)
        for (auto* s : h.engine->voiceSynths)
            s->setEnvelopeStage(k, 4, 2.0f); // a 2 s release
    h.engine->setSustainPedal(true);
    pool().noteOn(60, 100, 1, true);
    pool().noteOn(62, 100, 2, true);
    h.render(441);

    pool().noteOn(64, 100, 3, true);  // steals under the pedal
    h.engine->setSustainPedal(false); // lifting the pedal keeps the fade fast
    h.render(441);
    EXPECT_EQ(pendingCount(), 0);
    std::vector<int> notes;
    for (auto* v : pool().getActiveVoices())
        notes.push_back(v->synth->note);
    EXPECT_NE(std::find(notes.begin(), notes.end(), 64), notes.end());

    h.engine->setSustainPedal(true);
    h.engine->fadeOutAllVoices();
    h.render(4410);
    EXPECT_EQ(h.activeVoices(), 0);
}

TEST_F(PoolFixture, LegatoReusesASoundingVoiceAndFadesAReleasingOne)
{
    h.engine->setPolyphony(2);
    h.engine->setLegato(true);
    pool().noteOn(60, 100, 1, true);
    pool().noteOn(62, 100, 2, true);
    auto& list = pool().getActiveVoices();
    Voice* first = list[0];
    Voice* second = list[1];

    // Both voices are taken and retrigger is off, so the note goes to the voice at the front of
    // the list. The same voice is chosen again for the next note, where being in release is what
    // changes the outcome.
    pool().noteOn(64, 100, 3, false);
    EXPECT_FALSE(first->pending); // restarted in place, gliding
    EXPECT_EQ((int)first->synth->note, 64);
    EXPECT_EQ(first->currentNote.serial, 3);
    EXPECT_EQ(first->legatoMark, 0);

    first->release();
    pool().noteOn(65, 100, 4, false);
    EXPECT_TRUE(first->pending); // in release: faded and started afterwards
    EXPECT_EQ(first->pendingNote.note, 65);
    EXPECT_EQ((int)second->synth->note, 62);
}

TEST_F(PoolFixture, LegatoOnASilentVoiceStartsTheNote)
{
    h.engine->setLegato(true);
    pool().noteOn(60, 100, 1, false); // no retrigger, but nothing sounds to glide from
    ASSERT_EQ(pool().getActiveVoices().size(), 1);
    EXPECT_TRUE(pool().getActiveVoices()[0]->active);
    h.render(128); // (the master gain is still rising from 0)
    EXPECT_TRUE(pool().getSlot(0)->synth->isSounding());
    EXPECT_GT(peakOf(h.left), 1.0e-4f);
}

TEST_F(PoolFixture, ReleaseNoteReleasesOnlyThatPress)
{
    pool().noteOn(60, 100, 1, true);
    pool().noteOn(60, 100, 2, true);
    pool().releaseNote(60, 1);
    auto& list = pool().getActiveVoices();
    ASSERT_EQ(list.size(), 2);
    EXPECT_TRUE(list[0]->isReleasing());
    EXPECT_FALSE(list[1]->isReleasing());
    // A voice in release stays in the active list but no longer counts as sounding, so the first
    // press can't be found.
    EXPECT_EQ(pool().findSoundingVoice(60, 1), nullptr);
    EXPECT_EQ(pool().findSoundingVoice(60, 2), list[1]);
    pool().releaseNote(60, 0); // serial 0 matches no press
    EXPECT_FALSE(list[1]->isReleasing());
}

TEST_F(PoolFixture, ResetAllLeavesNothingActiveOrPending)
{
    h.engine->setPolyphony(2);
    pool().noteOn(60, 100, 1, true);
    pool().noteOn(62, 100, 2, true);
    pool().noteOn(64, 100, 3, true); // one voice now waits for its fade
    ASSERT_EQ(pendingCount(), 1);
    pool().resetAll();
    EXPECT_TRUE(pool().getActiveVoices().isEmpty());
    EXPECT_EQ(h.activeVoices(), 0);
    EXPECT_EQ(pendingCount(), 0);
    // A pending note that had survived the reset would start during this block.
    h.render(441);
    EXPECT_EQ(h.activeVoices(), 0);
    EXPECT_EQ(peakOf(h.left), 0.0f);
}

TEST_F(PoolFixture, VoiceModeAndUnisonKeepTheVoiceCountRight)
{
    h.engine->setUnison(0, 4);
    EXPECT_EQ(pool().getSlotCount(), 8); // poly: unison leaves the polyphony alone
    h.engine->setPolyphony(12);
    h.engine->setVoiceMode(2);
    EXPECT_EQ(pool().getSlotCount(), 4); // mono: one note's unison voices
    h.engine->setUnison(0, 6);
    EXPECT_EQ(pool().getSlotCount(), 6);
    // The 12 set earlier comes back: mono changes the number of slots but not the stored
    // polyphony.
    h.engine->setVoiceMode(1);
    EXPECT_EQ(pool().getSlotCount(), 12);
}

TEST_F(PoolFixture, PolyphonyChangeStopsEveryVoice)
{
    pool().noteOn(60, 100, 1, true);
    pool().noteOn(64, 100, 2, true);
    h.engine->setPolyphony(4);
    EXPECT_EQ(pool().getSlotCount(), 4);
    EXPECT_TRUE(pool().getActiveVoices().isEmpty());
    EXPECT_EQ(h.activeVoices(), 0);
    // Each slot must be bound to the synth of the same index after a rebuild, and an index past
    // the last slot gives null.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(pool().getSlot(i)->synth, h.engine->voiceSynths[i]);
    EXPECT_EQ(pool().getSlot(4), nullptr);
    h.render(441);
    // Exactly zero, so the old notes leave no fade tail behind.
    EXPECT_EQ(peakOf(h.left), 0.0f);
}

TEST_F(PoolFixture, NoteOffReleasesEveryUnisonVoiceOfThePress)
{
    h.engine->setUnison(0, 5);
    h.noteOn(60);
    h.noteOn(64);
    ASSERT_EQ(pool().getActiveVoices().size(), 8); // the second press takes 3 free voices and steals 2
    h.noteOff(60);
    int releasing = 0;
    for (auto* v : pool().getActiveVoices())
        releasing += v->isReleasing() ? 1 : 0;
    // The first press had 5 of the 8 voices. Its 2 stolen ones were already fading before the note
    // off, and the 3 voices of the second press play on.
    EXPECT_EQ(releasing, 5); // 3 released, 2 fading for the second press
    EXPECT_EQ(pool().findSoundingVoice(60, 1), nullptr);
    EXPECT_NE(pool().findSoundingVoice(64, 2), nullptr);
}
