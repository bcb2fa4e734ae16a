#include <gtest/gtest.h>

#include "../voice/EngineHarness.h"
#include "engine/sequencer/DvSequencer.h"

#include <cmath>
#include <limits>
#include <map>
#include <vector>

namespace
{
constexpr double increment = 1.0 / 64.0; // exact in binary: entry times land on ticks
constexpr int C = 60, E = 64, G = 67;

struct Sent
{
    double at; // beats from the start
    bool on;
    int note;
    int velocity;
};

// A sequencer that records what it would send instead of playing it.
struct RecordingSequencer : DvSequencer
{
    using DvSequencer::DvSequencer;
    void sendNote(const juce::MidiMessage& m) override
    {
        sent.push_back({position - origin, m.isNoteOn(), m.getNoteNumber(), m.getVelocity()});
    }
    std::vector<Sent> sent;
};

// Four steps of a quarter beat each, without swing (its constructor value is 0.5 until the parameter
// default replaces it).
void fourSixteenths(DvSequencer& s)
{
    s.setSyncedRate(4);
    s.setNumSteps(4);
    s.setSwing(0.0f);
}

// The tick at which an entry due at t plays: the first one at or after it (the first tick is one
// increment in).
double due(double t)
{
    return std::max(1.0, std::ceil(t / increment - 1e-9)) * increment;
}

struct SequencerFixture : ::testing::Test
{
    EngineHarness h;
    RecordingSequencer seq{h.engine.get()};

    void SetUp() override { fourSixteenths(seq); }
    void hold(std::initializer_list<int> notes)
    {
        for (int n : notes)
            h.noteOn(n);
    }
    void release(std::initializer_list<int> notes)
    {
        for (int n : notes)
            h.noteOff(n);
    }
    void start() { seq.start(1.0, seq.getStepLength(), increment, 0.0, true, true); }
    void playUntil(double beats)
    {
        while (seq.position - seq.origin < beats - 1e-12)
            seq.tick();
    }
    std::vector<Sent> ons(double from = 0.0, double to = 1e9) const
    {
        std::vector<Sent> r;
        for (const auto& s : seq.sent)
            if (s.on && s.at >= from && s.at < to)
                r.push_back(s);
        return r;
    }
    std::vector<int> notesOf(const std::vector<Sent>& v) const
    {
        std::vector<int> r;
        for (const auto& s : v)
            r.push_back(s.note);
        return r;
    }
    // Every note-on has its note-off later, and nothing sounds for zero time.
    void expectBalanced() const
    {
        std::map<int, std::vector<double>> open;
        for (const auto& s : seq.sent)
        {
            if (s.on)
                open[s.note].push_back(s.at);
            else if (!open[s.note].empty())
            {
                EXPECT_GT(s.at, open[s.note].front()) << "zero-length note " << s.note << " at " << s.at;
                open[s.note].erase(open[s.note].begin());
            }
        }
    }
};
} // namespace

TEST_F(SequencerFixture, DirectionsWalkTheHeldKeys)
{
    struct Case
    {
        int direction;
        bool mono;
        std::vector<int> firstPass, secondPass;
    };
    const Case cases[] = {
        {DvSequencer::up, false, {C, E, G, C}, {C, E, G, C}},
        {DvSequencer::down, false, {G, E, C, G}, {G, E, C, G}},
        {DvSequencer::upDown, false, {E, G, E, C}, {E, G, E, C}},
        {DvSequencer::downUp, false, {E, G, E, C}, {E, C, E, G}},
        {DvSequencer::up, true, {G, G, G, G}, {G, G, G, G}},
        {DvSequencer::downUp, true, {G, G, G, G}, {G, G, G, G}},
    };
    for (const auto& c : cases)
    {
        EngineHarness harness;
        RecordingSequencer s(harness.engine.get());
        fourSixteenths(s);
        s.setDirection(c.direction);
        harness.engine->mono = c.mono;
        for (int n : {G, C, E}) // in any order: the walk goes by pitch
            harness.noteOn(n);
        s.start(1.0, s.getStepLength(), increment, 0.0, true, true);
        while (s.position < 2.0)
            s.tick();

        std::vector<int> first, second;
        for (const auto& m : s.sent)
            if (m.on)
                (m.at < 1.0 ? first : second).push_back(m.note);
        second.resize(4);
        EXPECT_EQ(first, c.firstPass) << "direction " << c.direction << " mono " << c.mono;
        EXPECT_EQ(second, c.secondPass) << "direction " << c.direction << " mono " << c.mono;
    }
}

TEST_F(SequencerFixture, UpPlaysEachStepOnTimeWithNoteOffsFirst)
{
    hold({C});
    start();
    playUntil(1.3);
    // C at 0, 0.25, 0.5, 0.75 and the next pass at 1.0 and 1.25; velocity 0.7 of 127.
    const auto on = ons();
    ASSERT_EQ(on.size(), 6u);
    for (size_t i = 0; i < on.size(); ++i)
    {
        EXPECT_DOUBLE_EQ(on[i].at, due(0.25 * (double)i)) << i;
        EXPECT_EQ(on[i].velocity, 89);
    }
    // Each repeated note ends in the same tick just before the next begins.
    for (size_t i = 1; i < seq.sent.size(); ++i)
        if (seq.sent[i].on && i > 0 && seq.sent[i].at > due(0.0))
        {
            EXPECT_FALSE(seq.sent[i - 1].on);
            EXPECT_EQ(seq.sent[i - 1].at, seq.sent[i].at);
        }
    expectBalanced();
}

TEST_F(SequencerFixture, CustomPlaysTheKeysOfItsMask)
{
    seq.setDirection(DvSequencer::custom);
    auto& map = seq.getMap();
    map.custom[0] = 5.0f; // keys 0 and 2
    seq.rebuildEvents();

    hold({C, E, G});
    start();
    playUntil(0.2);
    EXPECT_EQ(notesOf(ons()), (std::vector<int>{C, G}));
    EXPECT_EQ(ons()[0].at, ons()[1].at);

    // With two keys the third does not exist: C alone.
    release({G});
    seq.sent.clear();
    playUntil(1.2);
    EXPECT_EQ(notesOf(ons(1.0)), (std::vector<int>{C}));
}

TEST_F(SequencerFixture, SwingKeepsTheKeysOfACustomStepTogether)
{
    // Keys 0 and 1 on every step, swing 0.5: the swing moves only the first event of each swung
    // step, and the timeline keeps the order it had before, so the other key waits for it. Both
    // notes of a step start together, and both notes of the step before end there too.
    seq.setDirection(DvSequencer::custom);
    for (int s = 0; s < 4; ++s)
        seq.getMap().custom[(size_t)s] = 3.0f;
    seq.setSwing(0.5f);
    seq.rebuildEvents();
    hold({C, E, G});
    start();
    playUntil(0.98); // one pass: the last tick before the next one begins

    std::map<double, std::vector<int>> onsAt, offsAt;
    for (const auto& m : seq.sent)
        (m.on ? onsAt : offsAt)[m.at].push_back(m.note);
    const double q = 0.25;
    const std::map<double, std::vector<int>> expectedOns = {
        {due(0.0), {C, E}}, {due(1.5 * q), {C, E}}, {due(2 * q), {C, E}}, {due(3.5 * q), {C, E}}};
    const std::map<double, std::vector<int>> expectedOffs = {
        {due(1.5 * q), {C, E}}, {due(2 * q), {C, E}}, {due(3.5 * q), {C, E}}};
    EXPECT_EQ(onsAt, expectedOns);
    EXPECT_EQ(offsAt, expectedOffs);
    expectBalanced();
}

TEST_F(SequencerFixture, PatternShapesLinksStretchSliceNudgeAndSwing)
{
    struct Case
    {
        const char* name;
        std::function<void(DvSequencer&)> setUp;
        std::vector<std::pair<double, double>> notes; // start and end of each note in the first pass
        double passLength;
    };
    const double q = 0.25;
    const Case cases[] = {
        {"links",
         [](DvSequencer& s)
         {
             s.getMap().link[1] = true;
             s.getMap().link[2] = true;
             s.getMap().octave[1] = 2.0f; // inside a run: not read
         },
         {{0, 3 * q}, {3 * q, 4 * q}},
         4 * q},
        {"stretch",
         [](DvSequencer& s) { s.getMap().stretch[0] = 2.0f; },
         {{0, 2 * q}, {2 * q, 3 * q}, {3 * q, 4 * q}, {4 * q, 5 * q}},
         5 * q},
        {"slice",
         [](DvSequencer& s) { s.getMap().slice[1] = 3.0f; },
         {{0, q},
          {q, q + q / 3},
          {q + q / 3, q + 2 * q / 3},
          {q + 2 * q / 3, 2 * q},
          {2 * q, 3 * q},
          {3 * q, 4 * q}},
         4 * q},
        {"nudge",
         [](DvSequencer& s)
         {
             s.getMap().nudge[1] = 50.0f;  // a quarter step late
             s.getMap().nudge[0] = -50.0f; // ignored on step 0
         },
         {{0, q}, {q + q / 4, 2 * q + q / 4}, {2 * q, 3 * q}, {3 * q, 4 * q}},
         4 * q},
        {"swing",
         [](DvSequencer& s) { s.setSwing(0.5f); },
         {{0, 1.5 * q}, {1.5 * q, 2 * q}, {2 * q, 3.5 * q}, {3.5 * q, 4 * q}},
         4 * q},
        {"half length",
         [](DvSequencer& s) { s.getMap().length[2] = 0.5f; },
         {{0, q}, {q, 2 * q}, {2 * q, 2.5 * q}, {3 * q, 4 * q}},
         4 * q},
    };
    for (const auto& c : cases)
    {
        EngineHarness harness;
        RecordingSequencer s(harness.engine.get());
        fourSixteenths(s);
        c.setUp(s);
        s.rebuildEvents();
        EXPECT_DOUBLE_EQ(s.getPassLength(), c.passLength) << c.name;

        std::vector<std::pair<double, double>> notes;
        for (const auto& entry : s.getTimeline())
            if (entry.kind == SeqTimelineEntry::noteOn)
                notes.push_back({entry.event->startTime, entry.event->endTime});
        ASSERT_EQ(notes.size(), c.notes.size()) << c.name;
        for (size_t i = 0; i < notes.size(); ++i)
        {
            EXPECT_NEAR(notes[i].first, c.notes[i].first, 1e-12) << c.name << " note " << i;
            EXPECT_NEAR(notes[i].second, c.notes[i].second, 1e-12) << c.name << " note " << i;
        }

        // Played: every note starts at its time and is balanced.
        harness.noteOn(C);
        s.start(1.0, s.getStepLength(), increment, 0.0, true, true);
        while (s.position < c.passLength * 2)
            s.tick();
        std::vector<double> starts;
        for (const auto& m : s.sent)
            if (m.on && m.at < c.passLength - 1e-9)
                starts.push_back(m.at);
        ASSERT_EQ(starts.size(), c.notes.size()) << c.name;
        for (size_t i = 0; i < starts.size(); ++i)
            EXPECT_DOUBLE_EQ(starts[i], due(c.notes[i].first)) << c.name << " note " << i;
    }
}

TEST_F(SequencerFixture, SilentAndEmptyPatternsPlayNothing)
{
    for (int s = 0; s < 32; ++s)
        seq.getMap().onOff[(size_t)s] = false;
    seq.rebuildEvents();
    EXPECT_TRUE(seq.getTimeline().empty());
    hold({C});
    start();
    for (int i = 0; i < 200; ++i)
        EXPECT_FALSE(seq.tick());
    EXPECT_TRUE(seq.sent.empty());

    // A velocity of 0 plays nothing at all (a note-on of velocity 0 would be a note-off).
    seq.getMap().resetAll();
    seq.getMap().velocity[1] = 0.0f;
    seq.rebuildEvents();
    start();
    playUntil(0.9);
    EXPECT_EQ(ons().size(), 3u);
    for (const auto& m : seq.sent)
        EXPECT_GT(m.velocity, m.on ? 0 : -1);
    for (const auto& m : ons())
        EXPECT_NE(m.at, due(0.25));

    // Notes outside MIDI's range are dropped, not folded into it.
    seq.sent.clear();
    seq.getMap().velocity[1] = 0.7f;
    seq.getMap().octave[2] = 3.0f;
    seq.rebuildEvents();
    release({C});
    hold({100});
    start();
    playUntil(0.9);
    EXPECT_EQ(notesOf(ons()), (std::vector<int>{100, 100, 100}));
    expectBalanced();
}

TEST_F(SequencerFixture, SetDirectionRebuildsOnlyIntoAndOutOfCustom)
{
    seq.getMap().onOff[3] = false; // not rebuilt yet
    seq.setDirection(DvSequencer::down);
    EXPECT_EQ(seq.getNumEvents(), 4);
    seq.setDirection(DvSequencer::custom); // every Custom mask is 0: no events
    EXPECT_EQ(seq.getNumEvents(), 0);
    seq.setDirection(DvSequencer::up);
    EXPECT_EQ(seq.getNumEvents(), 3);
    seq.setDirection(7); // not a direction
    EXPECT_EQ(seq.getDirection(), DvSequencer::up);
}

TEST_F(SequencerFixture, DueStepsWithoutKeysAdvanceAndKeysJoinOnTime)
{
    start();
    playUntil(0.6);
    EXPECT_TRUE(seq.sent.empty());
    EXPECT_EQ(seq.counter, 6.0); // each entry once: two at 0, 0.25 and 0.5
    hold({E});
    playUntil(1.1);
    // The key joins at the next step; the missed ones are not played in a burst.
    const auto on = ons();
    ASSERT_EQ(on.size(), 2u);
    EXPECT_DOUBLE_EQ(on[0].at, due(0.75));
    EXPECT_DOUBLE_EQ(on[1].at, due(1.0));
}

TEST_F(SequencerFixture, ADirectionChangeMidPassKeepsAValidKey)
{
    seq.setDirection(DvSequencer::down);
    hold({C, E, G});
    start();
    playUntil(0.3); // G, E: the walk stands below zero
    seq.setDirection(DvSequencer::up);
    playUntil(3.0);
    // UP goes on from where DOWN left the walk, wrapped into the held keys (index -3 is C), and
    // starts from the lowest key at the next pass.
    EXPECT_EQ(notesOf(ons(0.0, 3.0)), (std::vector<int>{G, E, C, E, C, E, G, C, C, E, G, C}));
    expectBalanced();
}

TEST_F(SequencerFixture, ARebuildWhilePlayingQueuesItsNoteOffsAndKeepsThePlace)
{
    hold({C});
    start();
    playUntil(0.3); // the note of step 1 sounds
    const size_t before = seq.sent.size();
    seq.getMap().velocity[3] = 1.0f;
    seq.rebuildEvents();
    // The rebuild itself sends nothing: its note-off comes with the next tick, on the audio side.
    EXPECT_EQ(seq.sent.size(), before);
    seq.tick();
    ASSERT_EQ(seq.sent.size(), before + 1);
    EXPECT_FALSE(seq.sent.back().on);
    EXPECT_EQ(seq.sent.back().note, C);

    // The pattern goes on where it was: steps 2 and 3 on time, step 3 with its new velocity.
    playUntil(0.9);
    const auto on = ons(0.3);
    ASSERT_EQ(on.size(), 2u);
    EXPECT_DOUBLE_EQ(on[0].at, due(0.5));
    EXPECT_DOUBLE_EQ(on[1].at, due(0.75));
    EXPECT_EQ(on[1].velocity, 127);

    // A shorter pattern continues from the same place in time: no burst, no restart.
    playUntil(1.6);
    seq.setNumSteps(2); // two steps: a pass of half a beat
    const size_t mark = seq.sent.size();
    playUntil(3.0);
    std::vector<double> at;
    for (size_t i = mark; i < seq.sent.size(); ++i)
        if (seq.sent[i].on)
            at.push_back(seq.sent[i].at);
    ASSERT_FALSE(at.empty());
    EXPECT_DOUBLE_EQ(at[0], due(1.75));
    for (size_t i = 1; i < at.size(); ++i)
        EXPECT_DOUBLE_EQ(at[i] - at[i - 1], 0.25);
    expectBalanced();
}

TEST_F(SequencerFixture, StopForgetsWhatSoundedSoLaterEditsCutNothing)
{
    hold({C});
    start();
    playUntil(0.3);
    seq.stop(); // the engine releases the voices itself
    seq.sent.clear();
    seq.getMap().length[0] = 0.5f;
    seq.rebuildEvents();
    start();
    seq.tick();
    // The first message of the new run is its own note-on, not a note-off for the old note.
    ASSERT_FALSE(seq.sent.empty());
    EXPECT_TRUE(seq.sent.front().on);
    EXPECT_EQ(seq.getLastPlayedStep(), 0);
}

TEST_F(SequencerFixture, UnchangedStepLengthsDoNotRebuild)
{
    hold({C});
    start();
    playUntil(0.9);
    ASSERT_GT(seq.collectPlayedNotes().getNumEvents(), 0);
    seq.setSyncedRate(4); // what a tempo change re-sends for a synced rate
    seq.setNumSteps(4);
    seq.setSwing(0.0f);
    EXPECT_GT(seq.collectPlayedNotes().getNumEvents(), 0) << "a rebuild forgets what played";
    seq.setSyncedRate(3);
    EXPECT_EQ(seq.collectPlayedNotes().getNumEvents(), 0);
    seq.setSyncedRate(-1);
    seq.setSyncedRate(7);
    EXPECT_DOUBLE_EQ(seq.getStepLength(), 0.5);
}

TEST_F(SequencerFixture, ALinkOnStepZeroHoldsTheLastStepIntoTheNextPass)
{
    seq.getMap().link[0] = true;
    seq.rebuildEvents();
    // The last step's note-off moved to the next pass, a step after its end.
    bool wrapped = false;
    for (const auto& e : seq.getTimeline())
        if (e.wrapped)
        {
            wrapped = true;
            EXPECT_EQ(e.kind, SeqTimelineEntry::noteOff);
            EXPECT_DOUBLE_EQ(e.time, 0.25);
            EXPECT_EQ(e.event->stepIndex, 3);
        }
    EXPECT_TRUE(wrapped);

    hold({C, E});
    start();
    playUntil(4.0);
    // Step 0 of every pass starts on time and sounds for its step, not for no time at all.
    for (int pass = 0; pass < 4; ++pass)
    {
        const auto first = ons(pass, pass + 0.1);
        ASSERT_EQ(first.size(), 1u) << pass;
        EXPECT_DOUBLE_EQ(first[0].at, due(pass));
    }
    expectBalanced();
}

TEST_F(SequencerFixture, ValuesFromOutsideAreClampedBeforeUse)
{
    auto& map = seq.getMap();
    map.slice[0] = 1e9f;
    map.stretch[1] = std::numeric_limits<float>::quiet_NaN();
    map.nudge[2] = -1e6f;
    map.length[3] = std::numeric_limits<float>::infinity();
    map.velocity[3] = 40.0f;
    map.custom[0] = -7.0f;
    seq.rebuildEvents();
    // Eight slices, stretch back to 1, nudge at most half a step, full length and velocity.
    EXPECT_EQ(seq.getNumEvents(), 8 + 3);
    EXPECT_DOUBLE_EQ(seq.getPassLength(), 1.0);
    for (const auto& e : seq.getTimeline())
    {
        EXPECT_GE(e.time, 0.0);
        EXPECT_LT(e.time, 1.0);
        EXPECT_LE(e.event->velocity, 1.0f);
    }

    // Counts outside their ranges.
    seq.setNumSteps(1000);
    EXPECT_EQ(seq.getNumSteps(), 32);
    seq.setNumSteps(-3);
    EXPECT_EQ(seq.getNumSteps(), 1);
    seq.setSwing(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(seq.getSwing(), 0.0f);
    seq.setSwing(7.0f);
    EXPECT_FLOAT_EQ(seq.getSwing(), 0.99f);
    seq.setStepSeconds(-1.0f);
    seq.setStepSeconds(std::numeric_limits<float>::infinity());
    EXPECT_DOUBLE_EQ(seq.getStepLength(), 0.25);
}

TEST_F(SequencerFixture, AHostJumpAheadSkipsWholePassesInsteadOfPlayingThem)
{
    hold({C});
    start();
    playUntil(0.5);
    const size_t before = ons().size();
    seq.syncTo(100.0 + 0.25 - increment / 2); // 99 passes ahead, just before a step
    seq.tick();
    seq.tick();
    // At most the entry due now: not the hundreds in between.
    EXPECT_LE(ons().size(), before + 1);
    playUntil(102.0);
    EXPECT_LE(ons().size(), before + 1 + 8 + 1);
    expectBalanced();
}

TEST(DvSequencerNames, DirectionNamesAndRateLabels)
{
    EXPECT_EQ(DvSequencer::directionFromName("DOWNUP"), 3);
    EXPECT_EQ(DvSequencer::directionFromName("CUSTOM"), 4);
    EXPECT_EQ(DvSequencer::directionFromName("UP"), 0);
    EXPECT_EQ(DvSequencer::directionFromName("downup"), 0);
    EXPECT_EQ(DvSequencer::directionFromName(""), 0);
    EXPECT_EQ(DvSequencer::directionFromName("Custom"), 0);

    struct Case
    {
        int denominator;
        std::vector<const char*> labels;
    };
    const Case cases[] = {{4, {"1", "1/2", "1/4", "1/8", "1/16", "1/32", "1/64"}},
                          {8, {"1/2", "1/4", "1/8", "1/16", "1/32", "1/64", "1/128"}},
                          {2, {"2", "1", "1/2", "1/4", "1/8", "1/16", "1/32"}}};
    for (const auto& c : cases)
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(formatNoteLength(c.denominator, (float)DvSequencer::syncedRates[i]),
                      c.labels[(size_t)i])
                << c.denominator << " " << i;
    EXPECT_EQ(formatNoteLength(4, std::numeric_limits<float>::quiet_NaN()), "1/8");
    EXPECT_EQ(formatNoteLength(4, std::numeric_limits<float>::infinity()), "1/8");
    EXPECT_EQ(formatNoteLength(4, 0.0f), "1/8");
    EXPECT_EQ(formatNoteLength(0, 1.0f), "1/8");

    // A sequencer's labels follow the time signature's denominator.
    EngineHarness h;
    DvSequencer& s = *h.engine->sequencers[0];
    EXPECT_EQ(s.rateLabels[0], "1");
    s.updateRateLabels(8);
    EXPECT_EQ(s.rateLabels[6], "1/128");
    s.updateRateLabels(100000); // no table for it: the labels stay
    EXPECT_EQ(s.rateLabels[6], "1/128");
}
