/*
 * Drives the whole instrument through key presses and rendered audio to check how its sequencers
 * start, switch, hold and stop. A key press starts the active pattern but sounds nothing; notes
 * appear in the tracker once rendering moves the clock. Stopping or switching, in contrast, must
 * empty the tracker at once, before another sample is rendered.
 */
#include <gtest/gtest.h>

#include "../voice/EngineHarness.h"

#include <algorithm>
#include <vector>

// The engine's sequencer operations with the real render: what sounds is what the tracker plays.

namespace
{
std::vector<int> playedNotes(Instrument& e)
{
    std::vector<int> notes;
    for (const auto& p : e.noteTracker.getPlayed())
        notes.push_back(p.note);
    return notes;
}

struct EngineSequencerFixture : ::testing::Test
{
    EngineHarness h;
    Instrument& e() { return *h.engine; }
    void SetUp() override
    {
        // Every sequencer is set up, not just the active one, because a test switches to another.
        // Without swing and at a quarter beat per step, step n starts at n x 0.25 beats.
        for (auto* s : e().sequencers)
        {
            s->setSwing(0.0f);
            s->setSyncedRate(4);
        }
        e().setSequencerEnabled(true);
    }
    // Samples of n beats at the harness's tempo.
    int samples(double beats) const { return (int)(beats / h.app.beatsPerSample); }
};
} // namespace

TEST_F(EngineSequencerFixture, TheFirstKeyStartsThePatternWhichPlaysTheHeldKeys)
{
    h.noteOn(60);
    h.noteOn(64);
    EXPECT_TRUE(e().getActiveSequencer()->isRunning());
    EXPECT_TRUE(playedNotes(e()).empty()); // the keys themselves play nothing
    // At 0.1 beats step 0 sounds the lower key. The next 0.25 beats lead to 0.35, inside step 1,
    // which sounds the upper one.
    h.render(samples(0.1));
    EXPECT_EQ(playedNotes(e()), (std::vector<int>{60}));
    h.render(samples(0.25));
    EXPECT_EQ(playedNotes(e()), (std::vector<int>{64}));
    EXPECT_EQ(e().getActiveSequencer()->getLastPlayedStep(), 1);
    EXPECT_GT(peakOf(h.left), 0.01f);

    h.noteOff(60);
    h.noteOff(64);
    EXPECT_FALSE(e().getActiveSequencer()->isRunning());
    EXPECT_TRUE(playedNotes(e()).empty());
}

TEST_F(EngineSequencerFixture, SwitchingSequencersEndsTheOldNotesAndGoesOnWithTheNewPattern)
{
    auto& second = *e().sequencers[2];
    for (int s = 0; s < 32; ++s)
        second.getMap().octave[(size_t)s] = 1.0f;
    // Edits made through getMap reach the played events only after a rebuild. One octave up on all
    // steps turns key 48 into 60, which tells the new pattern from the old.
    second.rebuildEvents();

    h.noteOn(48);
    h.render(samples(0.1));
    ASSERT_EQ(playedNotes(e()), (std::vector<int>{48}));

    e().selectSequencer(2);
    EXPECT_FALSE(e().sequencers[0]->isRunning());
    EXPECT_TRUE(second.isRunning());
    EXPECT_TRUE(playedNotes(e()).empty()) << "the old pattern's note is left sounding";
    h.render(samples(1.0));
    EXPECT_EQ(playedNotes(e()), (std::vector<int>{60}));

    // Not a sequencer: nothing changes.
    e().selectSequencer(4);
    e().selectSequencer(-1);
    EXPECT_EQ((int)e().activeSequencer, 2);

    h.noteOff(48);
    EXPECT_TRUE(playedNotes(e()).empty());
    // An empty tracker does not mean silence, since released voices may still fade. Two beats, one
    // second at 120 bpm, give them time to end.
    h.render(samples(2.0));
    EXPECT_EQ(h.activeVoices(), 0);
}

TEST_F(EngineSequencerFixture, ClearingHoldStopsThePatternThenLetsTheKeysGo)
{
    e().setSequencerHold(true);
    h.noteOn(50);
    h.noteOff(50);
    h.render(samples(0.6));
    ASSERT_TRUE(e().getActiveSequencer()->isRunning());
    ASSERT_FALSE(playedNotes(e()).empty());

    e().setSequencerHold(false);
    EXPECT_FALSE(e().getActiveSequencer()->isRunning());
    EXPECT_FALSE(e().noteTracker.hasPressedKeys());
    EXPECT_TRUE(playedNotes(e()).empty());
    // Another beat of rendering shows that the released key does not restart the pattern.
    h.render(samples(1.0));
    EXPECT_TRUE(playedNotes(e()).empty());
}

TEST_F(EngineSequencerFixture, IndicesOutsideTheirRangesChangeNothing)
{
    const double step = e().modSequencers[0]->getStepLength();
    e().setModSequencerSyncedRate(0, 7);
    e().setModSequencerSyncedRate(0, -1);
    e().setModSequencerSyncedRate(8, 2);
    EXPECT_EQ(e().modSequencers[0]->getStepLength(), step);
    e().setSequencerSteps(4, 3);
    e().setSequencerSwing(-1, 0.5f);
    e().setSequencerTime(9, 1.0f);
    e().setModSequencerSteps(8, 3);
    e().setModSequencerTime(-2, 1.0f);
    for (auto* s : e().sequencers)
        EXPECT_EQ(s->getNumSteps(), 32);
    for (auto* m : e().modSequencers)
        EXPECT_EQ(m->getNumSteps(), 32);

    // A free time is in seconds: at 120 bpm, 0.5 s of the skewed knob is so many beats.
    e().setSequencerTime(1, 4.0f);
    EXPECT_DOUBLE_EQ(e().sequencers[1]->getStepLength(), 4.0 * 2.0);
    e().setModSequencerTime(2, 8.0f); // the third mod sequencer reaches 8 s
    EXPECT_DOUBLE_EQ(e().modSequencers[2]->getStepLength(), 8.0 * 2.0);
    // The limit depends on the index: this one stops at 4 s, so asking for 8 s gives 4 x 2 = 8
    // beats.
    e().setModSequencerTime(3, 8.0f);
    EXPECT_DOUBLE_EQ(e().modSequencers[3]->getStepLength(), 4.0 * 2.0);
}
