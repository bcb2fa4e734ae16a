/*
 * Records through the panel's switch while phrases are rendered, and checks the panel, the
 * waveform, the WAV file and what a drag hands out. The recorder belongs to the processor and the
 * panel to the editor, so a recording can outlive the panel that started it. The tests call
 * updateFromRecorder where the panel has to catch up with the recorder before it is checked. The
 * last two tests feed a waveform display directly, without recorder or editor.
 */
#include "UtilityTestSupport.h"

#include "support/AllocationCounter.h"
#include "support/DiskWithRoom.h"
#include "support/FileSizeLimit.h"
#include "support/RenderPhrase.h"
#include "support/WavFiles.h"
#include "ui/toolkit/DvLookAndFeel.h"

#include <cerrno>
#include <cstring>
#include <thread>

namespace
{
class RecorderPanelTest : public UtilityPanelTest
{
protected:
    // Gives the recorder a sample rate before any test body runs. The test of a recording that
    // cannot start takes it away again.
    RecorderPanelTest() { processor.prepareToPlay(44100.0, 512); }
    ~RecorderPanelTest() override
    {
        // The order counts: the editor goes first, then the recorder stops and lets go of its
        // file, and only then is the folder deleted.
        close();
        recorder().stop();
        recordings().deleteRecursively();
    }

    static juce::File recordings()
    {
        return juce::File::getSpecialLocation(juce::File::userDocumentsDirectory).getChildFile("Vastrel");
    }
    AudioRecorder& recorder() { return *processor.recorder; }
    RecordComponent& panel() { return *editor->getUtilityPanel()->recorder; }
    // One press of the DRAG handle that drags a little: what it handed out.
    juce::StringArray dragOut()
    {
        juce::Component& b = *panel().dragButton;
        // The number of drags before the press tells a new drag from an older one. Without it a
        // press that hands out nothing would return the previous files instead of an empty list.
        const auto before = drags.fileDrags.size();
        b.mouseDown(mouseEventAt(b, {5.0f, 5.0f}, juce::ModifierKeys::leftButtonModifier, {5.0f, 5.0f}));
        b.mouseDrag(mouseEventAt(b, {15.0f, 5.0f}, juce::ModifierKeys::leftButtonModifier, {5.0f, 5.0f}));
        b.mouseUp(mouseEventAt(b, {15.0f, 5.0f}, {}, {5.0f, 5.0f}));
        return drags.fileDrags.size() > before ? drags.fileDrags.back() : juce::StringArray();
    }

    ScriptedDragRunner drags;
    // Must stay declared after drags, which it refers to: members are destroyed in reverse order,
    // so the seam ends before the runner does.
    Seam<VxDragRunner>::Scoped dragSeam{drags};
};

// The phrase as a host bounces it: offline (faster than real time) and on a thread of its own, so that
// every block waits for the recorder's writer rather than outrunning the disk.
PhraseLevels bouncePhrase(DravelAudioProcessor& processor, double seconds)
{
    processor.setNonRealtime(true);
    PhraseLevels levels;
    std::thread host([&] { levels = renderPhrase(processor, seconds); });
    // The thread writes levels through a reference, so it has to end before levels is read and
    // before the processor goes back to real time.
    host.join();
    processor.setNonRealtime(false);
    return levels;
}
} // namespace

TEST_F(RecorderPanelTest, LayoutTextsAndLooks)
{
    open();
    auto& p = panel();
    EXPECT_EQ(p.getBounds(), juce::Rectangle<int>(33, 90, 284, 130));
    EXPECT_EQ(p.thumbnail.getBounds(), juce::Rectangle<int>(4, 4, 276, 80));
    EXPECT_EQ(p.recordSwitch->getBounds(), juce::Rectangle<int>(50, 89, 43, 20));
    EXPECT_EQ(p.dragButton->getBounds(), juce::Rectangle<int>(191, 89, 43, 20));
    EXPECT_EQ(p.recordSwitch->getButtonText(), "RECORD");
    EXPECT_FALSE(p.recordSwitch->getToggleState());
    EXPECT_EQ(p.dragButton->getButtonText(), "DRAG");
    EXPECT_EQ(p.recordSwitch->getTooltip(), RecordComponent::recordTooltip);
    EXPECT_EQ(p.dragButton->getTooltip(), RecordComponent::dragTooltip);
    // Compares addresses, so the button must use the shared instance itself and not just a look of
    // the same class.
    EXPECT_EQ(&p.recordSwitch->getLookAndFeel(),
              static_cast<juce::LookAndFeel*>(DvModulatorLookAndFeel::getInstance()));
    EXPECT_EQ(&p.dragButton->getLookAndFeel(),
              static_cast<juce::LookAndFeel*>(DvSeq2DawButtonLookAndFeel::getInstance()));
    EXPECT_EQ(p.thumbnail.getTotalLength(), 0.0) << "the hint shows until a recording arrives";
    EXPECT_TRUE(dragOut().isEmpty()) << "nothing recorded yet";
}

// End to end: two seconds recorded while notes play; STOP closes the file and DRAG hands out exactly it.
TEST_F(RecorderPanelTest, RecordTwoSecondsStopAndDragOutTheFinishedWav)
{
    open();
    auto& p = panel();
    click(p.recordSwitch);
    ASSERT_TRUE(recorder().isRecording());
    EXPECT_EQ(p.recordSwitch->getButtonText(), "STOP");
    // Taken while the recording runs, so the file handed out after STOP can be compared with the
    // one being written now.
    const auto file = recorder().getCurrentFile();
    EXPECT_TRUE(file.getFileName().startsWith("Torvex-TempRecord-")) << file.getFileName();
    EXPECT_TRUE(dragOut().isEmpty()) << "a file still being written is never handed out";

    const auto levels = bouncePhrase(processor, 2.0);
    ASSERT_GT(levels.rms, 0.001);
    p.updateFromRecorder();
    // Every block rendered, whole blocks of 512, reaches file and waveform alike.
    const auto recorded = recorder().getNumSamplesRecorded();
    // Two seconds are 88200 samples, or 172.3 blocks. Rounded up to 173 blocks that makes 88576
    // samples.
    EXPECT_EQ(recorded, (88200 + 511) / 512 * 512);
    // The length is in seconds, so it is multiplied by the rate. The waveform may differ from the
    // recorder by one stretch of 512 samples.
    EXPECT_NEAR(p.thumbnail.getTotalLength() * 44100.0, (double)recorded, 512.0)
        << "the waveform grows while it records";

    click(p.recordSwitch);
    EXPECT_FALSE(recorder().isRecording());
    EXPECT_EQ(p.recordSwitch->getButtonText(), "RECORD");
    EXPECT_EQ(dragOut(), juce::StringArray(file.getFullPathName()));

    const auto reader = openWav(file);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->numChannels, 2u);
    EXPECT_EQ(reader->bitsPerSample, 24u);
    EXPECT_EQ(reader->sampleRate, 44100.0);
    // Compared with the count read before STOP, so closing the file may neither drop nor add
    // frames.
    EXPECT_EQ(reader->lengthInSamples, recorded) << "every accepted frame is in the closed file";
    juce::AudioBuffer<float> audio(2, (int)reader->lengthInSamples);
    reader->read(&audio, 0, audio.getNumSamples(), 0, true, true);
    EXPECT_GT(audio.getRMSLevel(0, 0, audio.getNumSamples()), 0.001f) << "the notes are in the file";
    // A quarter of two seconds, read from the second channel, so both channels are known to carry
    // sound.
    EXPECT_GT(audio.getMagnitude(1, 0, audio.getNumSamples() / 4), 0.01f) << "from the first half second";

    // A new recording: while it runs DRAG still hands out the finished one.
    click(p.recordSwitch);
    EXPECT_EQ(dragOut(), juce::StringArray(file.getFullPathName()));
    click(p.recordSwitch);
}

TEST_F(RecorderPanelTest, ARecordingThatCannotStartIsShownAsStopped)
{
    processor.releaseResources();
    // With a rate of zero the recorder has no format to write, so the click must fail and the
    // switch must fall back by itself.
    recorder().setSampleRate(0.0); // the host never prepared the plug-in
    open();
    auto& p = panel();
    click(p.recordSwitch);
    EXPECT_FALSE(recorder().isRecording());
    EXPECT_FALSE(p.recordSwitch->getToggleState());
    EXPECT_EQ(p.recordSwitch->getButtonText(), "RECORD");
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_TRUE(alerts.shown[0].message.contains("could not start")) << alerts.shown[0].message;
}

// A disk that is full or fills: the user hears of it through the same alert as any failed start,
// whether the editor showed the recording when the disk filled or was opened after; DRAG never offers a
// recording the disk cut short. The file size limit makes the product's own files fail as a full disk.
TEST_F(RecorderPanelTest, AFullDiskIsReportedAndItsRecordingNeverDraggedOut)
{
    const juce::int64 header = recordingHeaderBytes();
    // Counted in frames. Two channels of 24 bits take 6 bytes a frame, so the limit below is the
    // header plus 132300 bytes.
    const int room = 22050; // half a second
    struct Case
    {
        const char* what;
        juce::int64 fileLimit;
        bool editorOpenWhenItFills;
    };
    const Case cases[] = {
        {"full before the start", 16, true},
        {"fills while the editor shows the recording", header + room * 6, true},
        {"fills while no editor is open", header + room * 6, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        recordings().deleteRecursively();
        alerts.shown.clear();
        open();
        // A whole recording is made first, while there is room. What DRAG does with it afterwards
        // differs: a failed start leaves it on offer, a recording cut short withdraws it.
        click(panel().recordSwitch);
        renderPhrase(processor, 0.2);
        click(panel().recordSwitch);
        const auto earlier = dragOut();
        ASSERT_EQ(earlier.size(), 1);
        ASSERT_TRUE(alerts.shown.empty());

        // Sixteen bytes are less than the header, so that recording cannot even begin. The other
        // limits hold the header and half a second of sound.
        const bool starts = c.fileLimit >= header;
        {
            const ScopedFileSizeLimit fullDisk((rlim_t)c.fileLimit);
            click(panel().recordSwitch);
            ASSERT_EQ(recorder().isRecording(), starts);
            if (starts)
            {
                // Closed while the recording runs, so no panel is there to notice the failure when
                // it happens.
                if (!c.editorOpenWhenItFills)
                    close();
                // Two seconds are four times what the limit has room for, so the disk is certain
                // to fill.
                bouncePhrase(processor, 2.0);
                // The writer may meet the limit a little after the last block was rendered. The
                // wait stays inside the scope of the limit, because the recording has to end
                // through it.
                while (recorder().isRecording())
                    std::this_thread::yield();
            }
        }
        if (editor == nullptr)
            open();
        auto& p = panel();
        p.updateFromRecorder();
        // The alerts were cleared at the start of the round, so this is the one for the failure,
        // also when the editor was opened after it.
        ASSERT_EQ(alerts.shown.size(), 1u);
        const auto alert = alerts.shown[0];
        EXPECT_EQ(alert.icon, juce::MessageBoxIconType::WarningIcon);
        EXPECT_EQ(alert.title, "Vastrel");
        EXPECT_FALSE(p.recordSwitch->getToggleState());
        EXPECT_EQ(p.recordSwitch->getButtonText(), "RECORD");
        p.updateFromRecorder();
        EXPECT_EQ(alerts.shown.size(), 1u) << "told once";

        if (!starts)
        {
            EXPECT_TRUE(alert.message.contains("could not start")) << alert.message;
            EXPECT_EQ(dragOut(), earlier) << "the last whole recording is still the last one";
            // The folder was emptied at the start of the round, so the one file left is the
            // earlier recording.
            EXPECT_EQ(recordings().getNumberOfChildFiles(juce::File::findFiles, "*.wav"), 1)
                << "no empty file is left behind";
        }
        else
        {
            const auto kept = recorder().getCurrentFile();
            EXPECT_TRUE(alert.message.startsWith("The recording stopped")) << alert.message;
            EXPECT_TRUE(alert.message.contains(kept.getFullPathName())) << alert.message;
            // EFBIG is the error a write past the file size limit gives, and its text must reach
            // the user.
            EXPECT_TRUE(alert.message.contains(std::strerror(EFBIG))) << "the reason: " << alert.message;
            EXPECT_TRUE(dragOut().isEmpty()) << "neither the cut-short file nor the one before";
            const auto reader = openWav(kept);
            ASSERT_NE(reader, nullptr);
            EXPECT_GT(reader->lengthInSamples, 0);
            EXPECT_LE(reader->lengthInSamples, room);
            // The size is exact: the header and whole frames of 6 bytes, with no part of a frame
            // at the end.
            EXPECT_EQ(kept.getSize(), header + reader->lengthInSamples * 6);
        }
        // DRAG may no longer offer the earlier recording, but its file must still open and hold
        // sound.
        const auto before = openWav(juce::File(earlier[0]));
        ASSERT_NE(before, nullptr) << "the earlier recording is untouched";
        EXPECT_GT(before->lengthInSamples, 0);
        close();
    }
}

TEST_F(RecorderPanelTest, TheSwitchShowsTheRecordersRealStateAcrossEditors)
{
    open();
    click(panel().recordSwitch);
    ASSERT_TRUE(recorder().isRecording());
    renderPhrase(processor, 0.2);
    close();
    EXPECT_TRUE(recorder().isRecording()) << "closing the editor does not stop a recording";
    renderPhrase(processor, 0.2);

    // The next editor can stop it.
    open();
    EXPECT_TRUE(panel().recordSwitch->getToggleState());
    EXPECT_EQ(panel().recordSwitch->getButtonText(), "STOP");
    renderPhrase(processor, 0.2);
    panel().updateFromRecorder();
    // Three phrases of 0.2 seconds were recorded, but this panel saw only the last. A waveform
    // that began at zero would be about 0.2 seconds long, while one placed by its position in the
    // recording reaches about 0.6.
    EXPECT_GT(panel().thumbnail.getTotalLength(), 0.3) << "blocks land where they belong in time";
    click(panel().recordSwitch);
    EXPECT_FALSE(recorder().isRecording());
    EXPECT_EQ(panel().recordSwitch->getButtonText(), "RECORD");

    // A recording that ends on its own (the host changes the rate) shows as stopped.
    click(panel().recordSwitch);
    ASSERT_TRUE(recorder().isRecording());
    // Nobody presses the switch here: the new rate ends the recording, and the panel learns of it
    // in the update that follows.
    processor.prepareToPlay(48000.0, 512);
    panel().updateFromRecorder();
    EXPECT_FALSE(panel().recordSwitch->getToggleState());
    EXPECT_EQ(panel().recordSwitch->getButtonText(), "RECORD");
}

TEST_F(RecorderPanelTest, TheWaveformFillsThirtySecondsAndIsCompressedBeyond)
{
    RecordingThumbnail thumbnail;
    thumbnail.setBounds(0, 0, 276, 80);
    // A low rate keeps the test quick and the numbers plain: each block of 1000 samples is one
    // second.
    const double rate = 1000.0;
    std::vector<float> ones(1000, 0.9f);
    for (size_t i = 1; i < ones.size(); i += 2)
        ones[i] = -0.9f; // a loud tone: its stretches span the middle line
    const float* channels[2] = {ones.data(), ones.data()};
    // Finds how far the waveform reaches: the last column whose pixel on the middle row, 40 of 80,
    // has exactly the waveform's colour, or -1 if none has.
    const auto drawnUpTo = [&thumbnail]
    {
        const auto image = thumbnail.createComponentSnapshot(thumbnail.getLocalBounds(), true, 1.0f);
        int last = -1;
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt(x, 40) == juce::Colour(0xffd3d3d3))
                last = x;
        return last;
    };

    thumbnail.reset(2, rate);
    for (int second = 0; second < 10; ++second)
        thumbnail.addBlock(second * 1000, channels, 2, 1000);
    thumbnail.drain();
    // 10000 samples fill 19.5 stretches of 512. The last one counts as whole, so 20 stretches make
    // 10240 samples, or 10.24 seconds.
    EXPECT_DOUBLE_EQ(thumbnail.getTotalLength(), 10.24) << "whole 512-sample stretches";
    // The drawing area is 272 wide, the 276 of the component less 2 on each side. 10.24 of 30
    // seconds reach about column 95.
    EXPECT_NEAR(drawnUpTo(), 2 + 272 * 10.24 / 30.0, 2.0) << "ten seconds: a third of the width";

    // Goes on from sample 10000 without a reset, so the same waveform grows to forty seconds and
    // has to be squeezed to fit.
    for (int second = 10; second < 40; ++second)
        thumbnail.addBlock(second * 1000, channels, 2, 1000);
    thumbnail.drain();
    EXPECT_GT(thumbnail.getTotalLength(), 30.0);
    EXPECT_GE(drawnUpTo(), 270) << "past thirty seconds the whole width";

    thumbnail.reset(2, rate);
    EXPECT_EQ(thumbnail.getTotalLength(), 0.0);
    EXPECT_TRUE(thumbnail.getPeaks().empty());
}

TEST_F(RecorderPanelTest, TheAudioThreadFeedsTheWaveformWithoutAllocating)
{
    // Without a working counter the count would prove nothing, so the test is skipped rather than
    // passed.
    if (!allocation_counter::available())
        GTEST_SKIP() << "the sanitizer owns the allocator";
    RecordingThumbnail thumbnail;
    thumbnail.reset(2, 44100.0);
    std::vector<float> block(512, 0.5f);
    const float* channels[2] = {block.data(), block.data()};
    // Added before the counting starts, so whatever the first block sets up once is left out.
    thumbnail.addBlock(0, channels, 2, 512); // warm
    // Counts from here to the end of the test. The samples and the channel list are made above, so
    // that they do not count.
    const allocation_counter::Scope counting;
    // Together with the first block these are 200 blocks, about 2.3 seconds of sound, and drain is
    // never called. The waveform must take them all without asking for memory.
    for (int i = 1; i < 200; ++i)
        thumbnail.addBlock(i * 512, channels, 2, 512);
    EXPECT_EQ(counting.count(), 0);
}
