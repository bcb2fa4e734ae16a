#include <gtest/gtest.h>

#include "EngineHarness.h"

namespace
{
juce::MidiMessage raw(std::initializer_list<juce::uint8> bytes)
{
    const std::vector<juce::uint8> b(bytes);
    return juce::MidiMessage(b.data(), (int)b.size());
}

struct MidiFixture : ::testing::Test
{
    EngineHarness h;
    Instrument& engine() { return *h.engine; }
    NoteTracker& tracker() { return h.engine->noteTracker; }

    std::vector<int> notesOf(const std::vector<HeldNote>& list)
    {
        std::vector<int> n;
        for (const auto& e : list)
            n.push_back(e.note);
        return n;
    }

    // The voices that sound now (active and not releasing), as (note, serial) pairs.
    std::vector<std::pair<int, int>> sounding()
    {
        std::vector<std::pair<int, int>> out;
        for (auto* v : engine().voicePool.getActiveVoices())
            if (v->active && !v->isReleasing())
                out.push_back({(int)v->synth->note, v->currentNote.serial});
        return out;
    }

    // Renders until every stolen voice has started the note it waits for.
    void settle() { h.render(2205); }
};
} // namespace

TEST_F(MidiFixture, MessagesOfOtherSizesAreIgnored)
{
    h.send(raw({0xf8}));                // 1 byte
    h.send(raw({0x90, 60, 100, 0x00})); // 4 bytes
    h.send(raw({0xd0, 0x40}));          // channel pressure: not used
    h.send(raw({0xc0, 0x05}));          // program change: not used
    EXPECT_EQ(tracker().getSerial(), 0);
    EXPECT_TRUE(engine().voicePool.getActiveVoices().isEmpty());
    EXPECT_TRUE(h.app.parameterWrites.empty());
}

TEST_F(MidiFixture, PitchBendControllersAndKeyPressureBecomeParameterWrites)
{
    h.send(raw({0xe3, 0x00, 0x40})); // centre, any channel
    h.send(raw({0xb0, 64, 127}));    // sustain pedal with the default map
    engine().controllerMap[5] = 491; // morph Y is inverted
    h.send(raw({0xb0, 5, 0}));
    h.send(raw({0xb0, 6, 100})); // unmapped
    h.send(raw({0xa0, 60, 64})); // no aftertouch target yet
    engine().setAftertouchTarget(490);
    h.send(raw({0xa0, 61, 127}));

    ASSERT_EQ(h.app.parameterWrites.size(), 4u);
    const FakePluginApp::ParameterWrite expected[] = {
        {416, 8192.0f / 16383.0f, false}, {420, 1.0f, false}, {491, 1.0f, false}, {490, 1.0f, false}};
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        EXPECT_EQ(h.app.parameterWrites[i].index, expected[i].index) << i;
        EXPECT_FLOAT_EQ(h.app.parameterWrites[i].value, expected[i].value) << i;
        EXPECT_FALSE(h.app.parameterWrites[i].notifyHost) << i;
    }
}

TEST_F(MidiFixture, DataBytesAreMaskedToSevenBits)
{
    // Controller 0xc0 is controller 64 once masked; unmasked it would index past the 130-entry map.
    h.send(raw({0xb0, 0xc0, 0xff}));
    ASSERT_EQ(h.app.parameterWrites.size(), 1u);
    EXPECT_EQ(h.app.parameterWrites[0].index, 420);
    EXPECT_FLOAT_EQ(h.app.parameterWrites[0].value, 1.0f);

    // Learning from such a controller stores it in range too.
    engine().setCcLearnTarget(300);
    h.send(raw({0xb0, 0xfd, 10}));
    EXPECT_EQ(engine().controllerMap[0x7d], 300);

    // A velocity byte with the high bit set is 127, never above.
    MacroControl velocitySlot;
    velocitySlot.velocityScale = 0.0f;
    engine().modulatorBank.getVelocityModulator().addTarget(&velocitySlot);
    h.send(raw({0x90, 60, 0xff}));
    engine().modulatorBank.getVelocityModulator().forgetTarget(&velocitySlot);
    EXPECT_FLOAT_EQ(velocitySlot.velocityScale, 1.0f);
    ASSERT_EQ(engine().voicePool.getActiveVoices().size(), 1);
    EXPECT_EQ(engine().voicePool.getActiveVoices()[0]->currentNote.velocity, 127);
}

TEST_F(MidiFixture, ControllerLearnRefusesASecondMorphAxisForOneController)
{
    engine().controllerMap[20] = 491;
    engine().setCcLearnTarget(490);

    h.send(raw({0xb0, 20, 64}));
    EXPECT_EQ(engine().controllerMap[20], 491);
    EXPECT_EQ((int)engine().controllerLearnTarget, 490);
    EXPECT_TRUE(h.app.notifications.empty());

    h.send(raw({0xb0, 21, 64}));
    EXPECT_EQ(engine().controllerMap[21], 490);
    EXPECT_EQ((int)engine().controllerLearnTarget, -1);
    ASSERT_EQ(h.app.notifications.size(), 1u);
    EXPECT_EQ(h.app.notifications[0].code, 2);
    EXPECT_EQ(h.app.notifications[0].value, 21);
    EXPECT_TRUE(h.app.parameterWrites.empty()); // the learning message's value is not applied
}

TEST_F(MidiFixture, ControllerMapOperations)
{
    EXPECT_EQ(engine().findSustainPedalController(), 64);
    engine().assignSustainPedalController(11);
    EXPECT_EQ(engine().controllerMap[64], -1);
    EXPECT_EQ(engine().findSustainPedalController(), 11);
    engine().assignSustainPedalController(130); // out of range: only the old mapping goes
    EXPECT_EQ(engine().findSustainPedalController(), -1);
    engine().resetMidiControllerMap();
    EXPECT_EQ(engine().findControllerOfParameter(420), 64);
    for (int c = 0; c < Instrument::numControllers; ++c)
    {
        const int expected = c == 64 ? 420 : -1;
        EXPECT_EQ(engine().controllerMap[c], expected) << c;
    }
}

TEST_F(MidiFixture, KeySwitchLearnAndPlay)
{
    engine().setKeySwitchNote(0, 50);
    engine().setKeySwitchLearn(2);

    h.noteOn(50); // already modulator 0's key switch: ignored, learn stays armed
    EXPECT_EQ((int)engine().keySwitchLearn, 2);
    EXPECT_TRUE(h.app.notifications.empty());

    h.noteOn(52);
    EXPECT_EQ((int)engine().keySwitchNotes[2], 52);
    EXPECT_EQ((int)engine().keySwitchLearn, -1);
    ASSERT_EQ(h.app.notifications.size(), 1u);
    EXPECT_EQ(h.app.notifications[0].code, 6);
    EXPECT_EQ(h.app.notifications[0].value, 52);
    ASSERT_EQ(h.app.parameterWrites.size(), 1u);
    EXPECT_EQ(h.app.parameterWrites[0].index, 353);
    EXPECT_FLOAT_EQ(h.app.parameterWrites[0].value, 1.0f); // list item 3 of 3
    EXPECT_TRUE(h.app.parameterWrites[0].notifyHost);
    EXPECT_TRUE(engine().voicePool.getActiveVoices().isEmpty());

    // While a modulator follows key switches, the note selects it and plays nothing.
    engine().modulatorBank.setModulatorDynamic(5, true);
    h.noteOn(52);
    ASSERT_EQ(h.app.parameterWrites.size(), 2u);
    EXPECT_EQ(h.app.parameterWrites[1].index, 407);
    EXPECT_FLOAT_EQ(h.app.parameterWrites[1].value, 3.0f / 8.0f);
    EXPECT_TRUE(engine().voicePool.getActiveVoices().isEmpty());

    // Otherwise it is an ordinary note.
    engine().modulatorBank.setModulatorDynamic(5, false);
    h.noteOn(52);
    EXPECT_EQ(sounding(), (std::vector<std::pair<int, int>>{{52, 1}}));
}

TEST_F(MidiFixture, RepeatedNoteOnReleasesTheEarlierPressFirst)
{
    h.noteOn(60, 90);
    h.noteOn(60, 100);
    EXPECT_EQ(notesOf(tracker().getPressed()), std::vector<int>{60});
    const auto played = tracker().getPlayed();
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].serial, 2);
    EXPECT_EQ(sounding(), (std::vector<std::pair<int, int>>{{60, 2}}));
    EXPECT_EQ(engine().voicePool.getActiveVoices().size(), 2); // the first press is releasing

    // Latched by the sequencer hold, a repeated key is ignored.
    engine().sequencerHold = true;
    h.noteOn(60, 110);
    EXPECT_EQ(tracker().getPlayed().size(), 1u);
    EXPECT_EQ(sounding(), (std::vector<std::pair<int, int>>{{60, 2}}));
}

TEST_F(MidiFixture, MonoFallsBackToTheNewestOlderKey)
{
    engine().setVoiceMode(2);
    ASSERT_EQ(engine().voicePool.getSlotCount(), 1);

    // All three keys arrive within one millisecond: only the order of the presses can tell them apart.
    h.noteOn(60, 70);
    h.noteOn(64, 80);
    h.noteOn(67, 90);
    settle();
    EXPECT_EQ(sounding(), (std::vector<std::pair<int, int>>{{67, 3}}));

    h.noteOff(64);
    settle();
    EXPECT_EQ(sounding(), (std::vector<std::pair<int, int>>{{60, 1}}));
    EXPECT_EQ(notesOf(tracker().getPlayed()), (std::vector<int>{60, 67}));

    // A note-off for a key that no longer has a played entry starts nothing.
    h.noteOff(64);
    settle();
    EXPECT_EQ(sounding(), (std::vector<std::pair<int, int>>{{60, 1}}));
}

TEST_F(MidiFixture, MonoLegatoGlidesBackWithoutRetrigger)
{
    engine().setVoiceMode(2);
    engine().setLegato(true);
    h.noteOn(60, 70);
    h.render(441);
    h.noteOn(64, 110);
    h.render(441);
    Voice* v = engine().voicePool.getSlot(0);
    EXPECT_EQ((int)v->synth->note, 64);
    EXPECT_EQ(v->currentNote.velocity, 70); // the glide keeps the earlier velocity
    EXPECT_FALSE(v->pending);

    h.noteOff(64);
    EXPECT_FALSE(v->pending); // no fade: the same voice glides
    EXPECT_TRUE(v->active);
    EXPECT_FALSE(v->isReleasing());
    EXPECT_EQ((int)v->synth->note, 60);
    EXPECT_EQ(v->currentNote.serial, 1);
}

TEST_F(MidiFixture, FirstKeyStartsAnIdleSequencerAndPlaysNothing)
{
    engine().sequencerOn = true;
    DvSequencer& seq = *engine().sequencers[0];

    h.noteOn(60);
    EXPECT_TRUE(seq.isRunning());
    seq.position = 5.0; // a second start would move the clock back to the song position
    h.noteOn(64);
    EXPECT_EQ(seq.position, 5.0);
    EXPECT_EQ(notesOf(tracker().getPressed()), (std::vector<int>{60, 64}));
    EXPECT_TRUE(tracker().getPlayed().empty());
    EXPECT_TRUE(engine().voicePool.getActiveVoices().isEmpty());

    // Sequencer notes play.
    engine().handleMidiMessage(juce::MidiMessage::noteOn(1, 72, (juce::uint8)100), true);
    EXPECT_EQ(sounding().size(), 1u);

    // The last key up stops it and releases what it played.
    h.noteOff(60);
    EXPECT_TRUE(seq.isRunning());
    h.noteOff(64);
    EXPECT_FALSE(seq.isRunning());
    EXPECT_TRUE(tracker().getPlayed().empty());
    EXPECT_TRUE(sounding().empty());
}

TEST_F(MidiFixture, NoteListsStayWithinTheirReservedCapacity)
{
    // A sequencer that never sends note-offs cannot make the played list grow on the audio thread.
    for (int i = 0; i < 3 * NoteTracker::listCapacity; ++i)
        engine().handleMidiMessage(juce::MidiMessage::noteOn(1, i % 128, (juce::uint8)100), true);
    EXPECT_EQ((int)tracker().getPlayed().size(), NoteTracker::listCapacity);
    EXPECT_EQ(tracker().getPlayed().back().serial, 3 * NoteTracker::listCapacity);
}
