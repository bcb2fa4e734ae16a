// The player between the audio device, the MIDI inputs, the on-screen keyboard and the plug-in.

#include "HostTestSupport.h"
#include "VxPluginProcessorPlayer.h"

#include <gtest/gtest.h>

#include <thread>

using namespace hosttest;

namespace
{

// The plug-in holds a pointer to the player as its play head, so the player is declared first and
// destroyed last. Each test gets a fresh set, already running, with the on-screen keyboard
// connected.
struct PlayerFixture : testing::Test
{
    VxPluginProcessorPlayer player{120.0};
    RecordingProcessor plugin;
    TestDevice device{"Test Output 1"};

    void SetUp() override
    {
        juce::BigInteger outputs;
        // Bits 0 and 1 ask for two output channels; the empty first argument to open asks for no
        // inputs.
        outputs.setRange(0, 2, true);
        ASSERT_TRUE(device.open({}, outputs, 44100.0, 512).isEmpty());
        plugin.setPlayHead(&player);
        player.setProcessor(&plugin);
        // The plug-in is set before the device starts, so that even the first rendered block
        // reaches it and is recorded.
        device.start(&player);
        player.setKeyboardSendsToQueue(true);
    }

    void TearDown() override
    {
        // The device stops before the plug-in is taken away, so no block is rendered while the
        // player lets go of it.
        device.stop();
        player.setProcessor(nullptr);
    }

    // Messages queued now arrive with the next block; two blocks leave nothing behind.
    void playBlocks(int count = 2)
    {
        for (int i = 0; i < count; ++i)
            device.render();
    }
};

TEST_F(PlayerFixture, PluginSeesTheTempoOfTheNextBlockAndAStoppedTransportAtZero)
{
    // One block per tempo keeps the recorded blocks in step with expectedBpm: block 0 has the
    // constructor's 120, block 1 has 95, block 2 has 0.
    playBlocks(1);
    player.setTempo(95.0);
    playBlocks(1);
    player.setTempo(0.0); // no range check: the plug-in gets what the box says
    playBlocks(1);

    ASSERT_EQ(plugin.blocks.size(), 3u);
    const double expectedBpm[] = {120.0, 95.0, 0.0};
    for (size_t i = 0; i < plugin.blocks.size(); ++i)
    {
        const auto& block = plugin.blocks[i];
        SCOPED_TRACE(i);
        EXPECT_TRUE(block.hadPosition);
        EXPECT_EQ(block.bpm, expectedBpm[i]);
        EXPECT_EQ(block.numerator, 4);
        EXPECT_EQ(block.denominator, 4);
        // The position must stay at zero in later blocks too; a running transport would reach 1024
        // by the third block of 512 samples.
        EXPECT_EQ(block.timeInSamples, 0);
        EXPECT_EQ(block.ppq, 0.0);
        EXPECT_FALSE(block.playing);
    }
}

TEST_F(PlayerFixture, DeviceNotesReachThePluginOnceAndShowOnTheKeyboard)
{
    auto& keyboard = player.getKeyboardState();

    player.handleIncomingMidiMessage(nullptr, fromDevice(juce::MidiMessage::noteOn(1, 60, (juce::uint8)100)));
    // Checked before any block is rendered: the keyboard state changes within the call, while the
    // plug-in gets the note with a block.
    EXPECT_TRUE(keyboard.isNoteOn(1, 60));
    playBlocks();
    // The note also changes the keyboard state, whose reports are queued in this fixture; a count
    // of 2 would mean it was sent by both routes.
    EXPECT_EQ(plugin.countNoteOns(60), 1);

    player.handleIncomingMidiMessage(nullptr, fromDevice(juce::MidiMessage::noteOff(1, 60)));
    EXPECT_FALSE(keyboard.isNoteOn(1, 60));
    playBlocks();
    EXPECT_EQ(plugin.countNoteOffs(60), 1);
    EXPECT_EQ(plugin.midi.size(), 2u);
}

TEST_F(PlayerFixture, AllNotesOffFromADeviceIsPassedOnWithoutExtraNoteOffs)
{
    player.handleIncomingMidiMessage(nullptr, fromDevice(juce::MidiMessage::noteOn(1, 62, (juce::uint8)90)));
    player.handleIncomingMidiMessage(nullptr, fromDevice(juce::MidiMessage::allNotesOff(1)));
    playBlocks();

    EXPECT_FALSE(player.getKeyboardState().isNoteOn(1, 62));
    EXPECT_EQ(plugin.countNoteOns(62), 1);
    EXPECT_EQ(plugin.countNoteOffs(62), 0) << "the keyboard state's own report of the release is not sent";
    EXPECT_EQ(plugin.count([](auto& m) { return m.isAllNotesOff(); }), 1);
}

TEST_F(PlayerFixture, OnScreenKeysAndDeviceNotesFromItsOwnThreadEachArriveOnce)
{
    auto& keyboard = player.getKeyboardState();

    // A played key on the message thread reaches the plug-in through the keyboard state.
    keyboard.noteOn(1, 64, 0.8f);

    // A device note arrives on a MIDI input thread.
    std::thread midiThread(
        [this]
        {
            player.handleIncomingMidiMessage(nullptr,
                                             fromDevice(juce::MidiMessage::noteOn(2, 67, (juce::uint8)70)));
        });
    // The join fixes the order: the device call has returned before key 65 is pressed. If that
    // call left the keyboard's reports muted, 65 would be lost.
    midiThread.join();

    // Another key on the message thread after the device thread has gone.
    keyboard.noteOn(1, 65, 0.8f);
    playBlocks();

    EXPECT_EQ(plugin.countNoteOns(64), 1);
    EXPECT_EQ(plugin.countNoteOns(67), 1);
    EXPECT_EQ(plugin.countNoteOns(65), 1);
    EXPECT_TRUE(keyboard.isNoteOn(2, 67));
}

TEST_F(PlayerFixture, KeyboardThatIsNotConnectedSendsNothingButDeviceNotesStillArrive)
{
    // This overrides the setting from SetUp. Key 70 depends on the keyboard's reports, while note
    // 72 must arrive without them.
    player.setKeyboardSendsToQueue(false);
    player.getKeyboardState().noteOn(1, 70, 0.8f);
    player.handleIncomingMidiMessage(nullptr, fromDevice(juce::MidiMessage::noteOn(1, 72, (juce::uint8)90)));
    playBlocks();

    EXPECT_EQ(plugin.countNoteOns(70), 0);
    EXPECT_EQ(plugin.countNoteOns(72), 1);
}

} // namespace
