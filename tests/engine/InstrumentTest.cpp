/*
 * Drives an Instrument through FakePluginApp and checks its set-up, clocks, silence, channel
 * handling, locking and the editor's access to operators and sequencers; the pitch table and the
 * MIDI cursor are tested without an engine. Each engine test creates the app first and hands its
 * address to the engine, then looks at the app's log, at rendered samples or directly at public
 * engine fields. Tests that set no rate or tempo rely on the defaults of 44100 Hz and 120 beats a
 * minute, from which their expected numbers are derived.
 */
#include <gtest/gtest.h>

#include "FakePluginApp.h"
#include "engine/BlockMidiCursor.h"
#include "engine/Instrument.h"
#include "engine/PitchTables.h"

#include <bit>
#include <chrono>
#include <cmath>
#include <future>
#include <thread>
#include <vector>

namespace
{
struct RateCase
{
    double rate;
    int controlPeriod;
};
} // namespace

TEST(Instrument, ControlPeriodFollowsEachEnginesRate)
{
    // The period is a hundredth of a second in whole samples: 22050 / 100 = 220.5 comes out as
    // 220.
    const RateCase cases[] = {{44100.0, 441}, {48000.0, 480}, {22050.0, 220}, {96000.0, 960}};
    // Declared before the engines and so destroyed after them, as each engine was given a pointer
    // to its app.
    FakePluginApp apps[std::size(cases)];
    std::vector<std::unique_ptr<Instrument>> engines;
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        apps[i].setSampleRate(cases[i].rate);
        engines.push_back(std::make_unique<Instrument>(&apps[i]));
        engines.back()->prepare();
    }
    // Engines in one process keep their own periods.
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(engines[i]->getControlPeriod(), cases[i].controlPeriod) << cases[i].rate;
}

TEST(Instrument, PrepareDoesNothingUntilTheTempoBlockIsReady)
{
    FakePluginApp app;
    app.ready = false;
    app.setSampleRate(48000.0);
    Instrument engine(&app);
    engine.prepare();
    // 441 is the period for 44100 Hz that the engine has from construction; taking up the app's
    // 48000 Hz would have given 480.
    EXPECT_EQ(engine.getControlPeriod(), 441);
    EXPECT_TRUE(app.reapplied.empty());
}

// The order can be checked because the fake logs each index as it is reapplied. Operator
// parameters lie 67 indices apart, so index 52 of operator 0 corresponds to 52 + 67 * 3 = 253 for
// operator 3.
TEST(Instrument, PrepareReappliesRateDependentParametersThenTempoOnes)
{
    FakePluginApp app;
    Instrument engine(&app);
    engine.prepare();
    ASSERT_FALSE(app.reapplied.empty());
    EXPECT_EQ(app.reapplied.front(), 284); // filter 1 cutoff first
    // Tempo update comes last and ends with the morph and delay sync switches.
    const std::vector<int> tail(app.reapplied.end() - 3, app.reapplied.end());
    EXPECT_EQ(tail, (std::vector<int>{489, 320, 321}));
    // Every operator's envelope times follow the rate.
    for (int k = 0; k < 4; ++k)
        for (int j : {52, 53, 54, 56})
            EXPECT_NE(std::find(app.reapplied.begin(), app.reapplied.end(), j + 67 * k), app.reapplied.end());
}

TEST(Instrument, TempoChangeGivesClocksTheNewBeatsPerSample)
{
    FakePluginApp app;
    Instrument engine(&app);
    app.setTempo(90.0, 4);
    engine.tempoChanged();
    // 90 beats a minute are 1.5 beats a second, divided by 44100 samples a second.
    for (auto* s : engine.sequencers)
        EXPECT_DOUBLE_EQ(s->increment.get(), 1.5 / 44100.0);
    for (auto* s : engine.modSequencers)
        EXPECT_DOUBLE_EQ(s->increment.get(), 1.5 / 44100.0);
}

TEST(PitchTables, CentsTableReferenceEntries)
{
    // The entries are pitch ratios, 1200 to the octave, with ratio 1 at index 2400: index 0 is two
    // octaves down (0.25) and index 3600 one octave up (2).
    const float* t = pitch_tables::centsTable();
    EXPECT_FLOAT_EQ(t[0], 0.25f);
    EXPECT_FLOAT_EQ(t[2400], 1.0f);
    EXPECT_FLOAT_EQ(t[3600], 2.0f);
    EXPECT_FLOAT_EQ(t[4800], 4.0f);
}

TEST(BlockMidiCursor, EventsAtOneSampleInBufferOrderAndOutOfBlockOnesDropped)
{
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, 0.5f), 3);
    midi.addEvent(juce::MidiMessage::noteOn(1, 61, 0.5f), 3);
    midi.addEvent(juce::MidiMessage::noteOff(1, 60), 3);
    midi.addEvent(juce::MidiMessage::noteOn(1, 62, 0.5f), 0);
    midi.addEvent(juce::MidiMessage::noteOn(1, 63, 0.5f), 8); // at the block length: never handled

    // The buffer sorts by sample and keeps insertion order within one sample, so note 62, added
    // fourth, is handled first. The cursor is asked once for each sample, in rising order.
    BlockMidiCursor cursor(midi);
    std::vector<std::pair<int, int>> handled; // sample, note (negative for note-off)
    for (int s = 0; s < 8; ++s)
        cursor.handleEventsAt(
            s,
            [&](const juce::MidiMessage& m) {
                handled.push_back({s, m.isNoteOn() ? m.getNoteNumber() : -m.getNoteNumber()});
            });
    const std::vector<std::pair<int, int>> expected{{0, 62}, {3, 60}, {3, 61}, {3, -60}};
    EXPECT_EQ(handled, expected);
}

TEST(Instrument, MasterGainConvergesWithTheSlowCoefficient)
{
    FakePluginApp app;
    Instrument engine(&app);
    EXPECT_FLOAT_EQ(engine.masterGain.b0, 1.1998415e-4f);
    // Steps a copy, so the engine's own smoother keeps its state. With b0 close to 1 / 8334, 8333
    // steps are about one time constant, after which a rise from 0 to 1 has reached 1 - 1/e, about
    // 0.632.
    OnePoleSmoother g = engine.masterGain;
    float m = 0.0f;
    for (int i = 0; i < 8333; ++i)
        m = g.step();
    EXPECT_NEAR(m, 1.0f - std::exp(-1.0f), 1e-3f);
}

TEST(Instrument, RenderWithNoVoicesIsSilentAndHandlesEmptyBlocks)
{
    FakePluginApp app;
    Instrument engine(&app);
    engine.prepare();
    float left[64], right[64];
    // Filled with 1 so that the zeros expected below can only come from render() writing them.
    std::fill(std::begin(left), std::end(left), 1.0f);
    std::fill(std::begin(right), std::end(right), 1.0f);
    float* channels[] = {left, right};
    juce::MidiBuffer midi;
    engine.render(channels, 2, midi, 64);
    for (int i = 0; i < 64; ++i)
    {
        EXPECT_EQ(left[i], 0.0f);
        EXPECT_EQ(right[i], 0.0f);
    }
    // Blocks of zero or negative length must leave the clock where the 64 samples put it.
    const double before = engine.songPosition;
    engine.render(channels, 2, midi, 0);
    engine.render(channels, 2, midi, -5);
    EXPECT_EQ((double)engine.songPosition, before);
}

TEST(Instrument, AOneChannelOutputGetsTheStereoRendersLeftChannel)
{
    // The effects that mix the right channel into the left run on a one-channel output too (the right channel
    // then goes to a buffer of the engine's own); distortion is left off, as its right unit does not run.
    auto renderLeft = [](int numChannels)
    {
        FakePluginApp app;
        Instrument engine(&app);
        engine.prepare();
        // A second operator and opposite pans make the two channels differ, so a wrong right
        // channel would show in the left through the effects.
        engine.setOperatorMix(1, 0.7f);
        engine.setOperatorPan(0, -80.0f);
        engine.setOperatorPan(1, 60.0f);
        for (int index = 2; index <= 6; ++index)
            engine.setEffectEnabled(true, index);
        constexpr int blockSize = 256, blocks = 24;
        // The left channel is kept for the whole run, while each block overwrites the same right
        // buffer, which is not compared.
        std::vector<float> left(blockSize * blocks), right(blockSize);
        for (int b = 0; b < blocks; ++b)
        {
            juce::MidiBuffer midi;
            if (b == 0)
                for (int n = 0; n < 4; ++n)
                    midi.addEvent(juce::MidiMessage::noteOn(1, 48 + 5 * n, (juce::uint8)90), 10 + n);
            // The release comes in block 12 of 24, so the comparison covers held notes as well as
            // their release and the effect tails.
            if (b == blocks / 2)
                for (int n = 0; n < 4; ++n)
                    midi.addEvent(juce::MidiMessage::noteOff(1, 48 + 5 * n), 100);
            float* channels[] = {left.data() + b * blockSize, right.data()};
            engine.render(channels, numChannels, midi, blockSize);
        }
        return left;
    };
    const std::vector<float> stereo = renderLeft(2), mono = renderLeft(1);
    ASSERT_EQ(stereo.size(), mono.size());
    bool sounds = false;
    for (size_t i = 0; i < stereo.size(); ++i)
    {
        // Compares bit patterns, which also tells 0 from -0, where == would not.
        ASSERT_EQ(std::bit_cast<uint32_t>(stereo[i]), std::bit_cast<uint32_t>(mono[i])) << i;
        sounds = sounds || stereo[i] != 0.0f;
    }
    // Two silent renders would match as well, so at least one sample must be nonzero.
    EXPECT_TRUE(sounds);
}

TEST(Instrument, SongPositionAdvancesByBeatsPerSample)
{
    FakePluginApp app;
    Instrument engine(&app);
    engine.prepare();
    float left[100], right[100];
    float* channels[] = {left, right};
    juce::MidiBuffer midi;
    engine.songPosition = 4.0;
    engine.render(channels, 2, midi, 100);
    // 120 beats a minute are 2 a second, so 100 samples advance the position by 200 / 44100, about
    // 0.0045 beats.
    EXPECT_NEAR((double)engine.songPosition, 4.0 + 100.0 * 2.0 / 44100.0, 1e-12);
}

TEST(Instrument, TheEditorReachesTheTemplateOperatorsAndTheActiveSequencer)
{
    FakePluginApp app;
    Instrument engine(&app);
    for (int op = 0; op < 4; ++op)
    {
        ASSERT_NE(engine.getTemplateOperator(op), nullptr);
        EXPECT_EQ(engine.getTemplateOperator(op), engine.templateSynth.getOperator(op));
        EXPECT_TRUE(engine.getTemplateOperator(op)->isTemplateOperator());
    }
    // An operator index outside 0 to 3 gives null, unlike an out-of-range activeSequencer, which
    // is clamped to the nearest end.
    EXPECT_EQ(engine.getTemplateOperator(-1), nullptr);
    EXPECT_EQ(engine.getTemplateOperator(4), nullptr);

    engine.activeSequencer = 2;
    EXPECT_EQ(engine.getActiveSequencer(), engine.sequencers[2]);
    engine.activeSequencer = 9; // a damaged value stays inside the four
    EXPECT_EQ(engine.getActiveSequencer(), engine.sequencers[3]);
}

TEST(Instrument, TheActiveSequencerIsReadUnderTheEngineLock)
{
    FakePluginApp app;
    Instrument engine(&app);
    // held reports that the renderer thread owns the lock, release lets it go, and read carries
    // the editor thread's answer back.
    std::promise<void> held, release;
    std::promise<DvSequencer*> read;
    std::thread renderer(
        [&]
        {
            const juce::ScopedLock sl(engine.engineLock);
            held.set_value();
            release.get_future().wait();
        });
    // The editor thread may start only once the lock is taken; otherwise it could read before the
    // renderer holds it.
    held.get_future().wait();
    std::thread editor([&] { read.set_value(engine.getActiveSequencer()); });
    auto answer = read.get_future();
    // While another thread holds the engine lock the answer cannot come.
    EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    // Must come before get() and the joins, which would otherwise wait forever. The timeout check
    // uses EXPECT, not ASSERT, so that a failure still gets here: returning early would destroy
    // joinable threads and end the process.
    release.set_value();
    EXPECT_EQ(answer.get(), engine.sequencers[0]);
    editor.join();
    renderer.join();
}

TEST(Instrument, ABulkPointUpdateStoresEachXAsGiven)
{
    FakePluginApp app;
    Instrument engine(&app);
    // Reads the template's copy of operator 1. In the calls below the first argument 0 selects x
    // (1 selects y), followed by operator, point and value.
    auto storedX = [&](int point) { return engine.getTemplateOperator(1)->basePoints[(size_t)point].x; };

    // One at a time, a point keeps 0.01 from its neighbours.
    engine.setControlPointPosition(0, 1, 2, 0.0005f);
    // The requested 0.0005 is too close to point 1 or left of it, so it is raised to that point's
    // x plus 0.01.
    EXPECT_FLOAT_EQ(storedX(2), storedX(1) + 0.01f);

    // A batch of random positions is stored as it comes, in any order.
    engine.bulkPointUpdate = true;
    engine.setControlPointPosition(0, 1, 2, 0.0005f);
    engine.setControlPointPosition(0, 1, 4, 0.995f);
    // Switched off again, as the neighbour spacing is not applied while the flag is set.
    engine.bulkPointUpdate = false;
    EXPECT_FLOAT_EQ(storedX(2), 0.0005f);
    EXPECT_FLOAT_EQ(storedX(4), 0.995f);
    for (auto* synth : engine.voiceSynths) // every voice's copy alike
        EXPECT_FLOAT_EQ(synth->getOperator(1)->basePoints[2].x, 0.0005f);
}

TEST(Instrument, TheTemplateOperatorShowsItsControlPointsAndPhaseMapDepth)
{
    FakePluginApp app;
    Instrument engine(&app);
    CtrlPtWavetable& op = *engine.getTemplateOperator(3);
    engine.setControlPointPosition(0, 3, 2, 0.4f);
    engine.setControlPointPosition(1, 3, 2, -0.5f);
    engine.setPhaseMapDepth(3, 0.7f);

    const CurvePointList points = op.getControlPoints();
    ASSERT_EQ(points.size(), 6u); // both fixed ends and the four control points
    EXPECT_FLOAT_EQ(points.front().x, 0.0f);
    EXPECT_FLOAT_EQ(points.back().x, 1.0f);
    // The fixed ends take indices 0 and 5, so control points 1 to 4 have the same number in this
    // list as in setControlPointPosition.
    EXPECT_FLOAT_EQ(points[2].x, 0.4f);
    EXPECT_FLOAT_EQ(points[2].y, -0.5f);
    EXPECT_FLOAT_EQ(op.getPhaseMapDepth(), 0.7f);
    // The depth set on operator 3 must not reach another operator.
    EXPECT_FLOAT_EQ(engine.getTemplateOperator(0)->getPhaseMapDepth(), 0.0f);
}
