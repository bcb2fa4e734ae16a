/*
 * Drives AudioRecorder, alone and through DravelAudioProcessor, against real WAV files in the
 * user's documents folder, then reads the files back to compare frame counts and samples with what
 * was fed in. Most tests write a ramp whose value follows from the frame index, so a lost,
 * repeated or shifted block shows up in a few spot checks. Stream openers put a small or a slow
 * disk under the recorder to force refused writes and a full buffer. A rate has to be set before a
 * recording starts, an opener before the start it should affect, and a file is opened for reading
 * after its recording has ended.
 */
#include <gtest/gtest.h>

#include "core/DravelAudioProcessor.h"
#include "core/recorder/AudioRecorder.h"

#include "support/AllocationCounter.h"
#include "support/DiskWithRoom.h"
#include "support/WavFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <thread>

namespace
{
// Built here by hand rather than asked of the recorder, so a recorder that writes elsewhere fails
// the location checks.
juce::File recordingsFolder()
{
    return juce::File::getSpecialLocation(juce::File::userDocumentsDirectory).getChildFile("Vastrel");
}

// The tests own the whole folder: everything in it goes before and after each test. Two test
// processes that share one documents folder would therefore delete each other's files.
struct Recordings : testing::Test
{
    void SetUp() override { recordingsFolder().deleteRecursively(); }
    void TearDown() override { recordingsFolder().deleteRecursively(); }

    // Counts by name pattern in the top folder. A folder that does not exist counts as 0, which
    // the test without a sample rate relies on.
    static int countFiles()
    {
        return recordingsFolder().getNumberOfChildFiles(juce::File::findFiles, "Torvex-TempRecord-*.wav");
    }
};

// A ramp on the left, its negative on the right, in blocks of 256.
void writeRamp(AudioRecorder& recorder, int frames)
{
    std::vector<float> left((size_t)frames), right((size_t)frames);
    for (int i = 0; i < frames; ++i)
    {
        // The ramp repeats after 1000 frames and stays below full scale: frame 999 is 0.999, frame
        // 1000 is 0 again, frame 10006 is 0.006. Nothing clips, and the expected value of a frame
        // can be worked out anywhere from its index.
        left[(size_t)i] = (float)(i % 1000) / 1000.0f;
        right[(size_t)i] = -left[(size_t)i];
    }
    // The last block is cut to what is left. 10007 frames make 39 blocks of 256, which is 9984
    // frames, and one of 23.
    for (int start = 0; start < frames; start += 256)
    {
        const float* channels[2] = {left.data() + start, right.data() + start};
        recorder.write(channels, std::min(256, frames - start));
    }
}

// The same ramp from a host that renders offline, on a thread of its own (the message thread never
// waits for the disk): each block waits for room in the writer's buffer, so none is lost while the
// recording runs.
void feedRamp(AudioRecorder& recorder, int frames)
{
    std::vector<float> left((size_t)frames), right((size_t)frames);
    for (int i = 0; i < frames; ++i)
    {
        left[(size_t)i] = (float)(i % 1000) / 1000.0f;
        right[(size_t)i] = -left[(size_t)i];
    }
    std::thread host(
        [&]
        {
            // A refused write can end the recording while the host is still feeding, so the loop
            // asks before each block and leaves early instead of offering the rest to a stopped
            // recorder.
            for (int start = 0; start < frames && recorder.isRecording(); start += 256)
            {
                const float* channels[2] = {left.data() + start, right.data() + start};
                // The last argument asks write to wait for room in the buffer instead of giving
                // the block up.
                recorder.write(channels, std::min(256, frames - start), true);
            }
        });
    // Joining here keeps the vectors and the references in the lambda alive for as long as the
    // thread uses them, and means all blocks have been offered when the caller goes on.
    host.join();
}

// A disk that takes each write only after a pause, and none at all while it is held: slower than a
// host that renders offline.
class SlowDisk : public juce::OutputStream
{
public:
    // A stream buffer size of 0 passes each write straight on to the file, so no data gathers in a
    // second buffer behind the pause.
    SlowDisk(const juce::File& file, int pauseMs, const std::atomic<bool>& heldFlag)
        : out(file, 0), pause(pauseMs), held(heldFlag)
    {
    }
    bool openedOk() const { return out.openedOk(); }
    void flush() override { out.flush(); }
    bool setPosition(juce::int64 position) override { return out.setPosition(position); }
    juce::int64 getPosition() override { return out.getPosition(); }
    // The body runs before the test of the flag, so each write sleeps at least once. While the
    // flag is set it polls again after each pause, which means a held write returns only once
    // another thread clears the flag.
    bool write(const void* data, size_t numBytes) override
    {
        do
            juce::Thread::sleep(pause);
        while (held.load());
        return out.write(data, numBytes);
    }

    // The opener and the streams it makes keep a reference to the flag, not a copy. The flag has
    // to outlive the recorder, so the tests declare it before the recorder or the processor.
    static AudioRecorder::StreamOpener opener(int pauseMs, const std::atomic<bool>& held)
    {
        return [pauseMs, &held](const juce::File& file) -> std::unique_ptr<juce::OutputStream>
        {
            auto stream = std::make_unique<SlowDisk>(file, pauseMs, held);
            // A file that did not open gives a null stream, so the caller does not receive one
            // that cannot write.
            if (!stream->openedOk())
                return nullptr;
            return stream;
        };
    }

private:
    juce::FileOutputStream out;
    const int pause;
    // Atomic because the test thread sets it while the thread that writes to the disk reads it.
    const std::atomic<bool>& held;
};
} // namespace

// Without a rate the start is refused outright: no recording state, no file, and a later stop has
// nothing to publish as the last file.
TEST_F(Recordings, NothingIsRecordedBeforeTheHostGivesARate)
{
    AudioRecorder recorder;
    recorder.startRecording();
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_EQ(countFiles(), 0);
    recorder.stop(); // idle: nothing happens
    EXPECT_EQ(recorder.getLastFilePath(), "");
}

TEST_F(Recordings, AStoppedRecordingHoldsExactlyTheFramesWritten)
{
    AudioRecorder recorder;
    recorder.setSampleRate(48000.0);
    recorder.startRecording();
    ASSERT_TRUE(recorder.isRecording());
    EXPECT_TRUE(recordingsFolder().isDirectory()); // made when missing
    // The running file is not handed out yet: its header is not written.
    EXPECT_EQ(recorder.getLastFilePath(), "");

    // Not a multiple of the block size, so a recorder that stored whole blocks only would come out
    // short.
    constexpr int frames = 10007;
    writeRamp(recorder, frames);
    EXPECT_EQ(recorder.getNumSamplesRecorded(), frames);
    recorder.stop();
    EXPECT_FALSE(recorder.isRecording());

    const juce::File file(recorder.getLastFilePath());
    EXPECT_TRUE(file.getFileName().startsWith("Torvex-TempRecord-")) << file.getFullPathName();
    EXPECT_TRUE(file.isAChildOf(recordingsFolder()));
    const auto reader = openWav(file);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->numChannels, 2u);
    EXPECT_EQ(reader->bitsPerSample, 24u);
    EXPECT_EQ(reader->sampleRate, 48000.0);
    ASSERT_EQ(reader->lengthInSamples, frames);
    juce::AudioBuffer<float> back(2, frames);
    ASSERT_TRUE(reader->read(&back, 0, frames, 0, true, true));
    // The picks cover the start, the top of the ramp, a wrapped position and the final frame. One
    // 24-bit step is about 1.2e-7, so the tolerance of 1.0e-6 allows for rounding but not for a
    // neighbouring frame, which differs by about 1.0e-3.
    for (int i : {0, 1, 999, 5000, frames - 1})
    {
        EXPECT_NEAR(back.getSample(0, i), (float)(i % 1000) / 1000.0f, 1.0e-6f) << i;
        EXPECT_NEAR(back.getSample(1, i), -(float)(i % 1000) / 1000.0f, 1.0e-6f) << i;
    }

    // A stop without a running recording must keep the path of the last finished file rather than
    // clear it.
    recorder.stop(); // idle again
    EXPECT_EQ(recorder.getLastFilePath(), file.getFullPathName());
}

TEST_F(Recordings, TwoStartsGiveTwoFilesEvenWithinOneSecond)
{
    AudioRecorder recorder;
    recorder.setSampleRate(44100.0);
    recorder.startRecording();
    writeRamp(recorder, 500);
    // Taken before the second start, because from then on the recorder's current file is the new
    // one.
    const juce::File first = recorder.getCurrentFile();
    recorder.startRecording(); // ends the first
    writeRamp(recorder, 300);
    const juce::File second = recorder.getCurrentFile();
    // The second recording is still running here, so the last file is the first one: a path is
    // published when its recording ends, not when it starts.
    EXPECT_EQ(recorder.getLastFilePath(), first.getFullPathName());
    recorder.stop();

    EXPECT_NE(first, second);
    EXPECT_EQ(countFiles(), 2);
    for (const auto& [file, frames] : {std::pair{first, 500}, std::pair{second, 300}})
    {
        const auto reader = openWav(file);
        ASSERT_NE(reader, nullptr);
        EXPECT_EQ(reader->lengthInSamples, frames);
    }
}

TEST_F(Recordings, ANewSampleRateEndsTheRecording)
{
    AudioRecorder recorder;
    recorder.setSampleRate(44100.0);
    recorder.startRecording();
    writeRamp(recorder, 400);
    recorder.setSampleRate(44100.0); // the same rate again: still recording
    EXPECT_TRUE(recorder.isRecording());
    // A WAV header states one rate for the whole file, so frames at another rate cannot go into
    // the same recording.
    recorder.setSampleRate(96000.0);
    EXPECT_FALSE(recorder.isRecording());
    // After the end the current file still names the finished recording, which is why both paths
    // agree.
    EXPECT_EQ(recorder.getLastFilePath(), recorder.getCurrentFile().getFullPathName());
    writeRamp(recorder, 400); // no writer: ignored
}

TEST_F(Recordings, TheProcessorRecordsWhatItRenders)
{
    DravelAudioProcessor processor;
    ASSERT_NE(processor.recorder, nullptr);
    processor.prepareToPlay(44100.0, 512);
    processor.recorder->startRecording();
    ASSERT_TRUE(processor.recorder->isRecording());

    juce::AudioBuffer<float> buffer(2, 512);
    float peak = 0.0f;
    for (int b = 0; b < 20; ++b)
    {
        juce::MidiBuffer midi;
        // A single note-on without a note-off keeps the note held across all 20 blocks.
        if (b == 0)
            midi.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8)110), 0);
        processor.processBlock(buffer, midi);
        peak = std::max(peak, buffer.getMagnitude(0, 512));
    }
    processor.recorder->stop();
    // Guards the comparison below: a silent render would match a silent file and prove nothing.
    ASSERT_GT(peak, 0.01f);

    const auto reader = openWav(juce::File(processor.recorder->getLastFilePath()));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->lengthInSamples, 20 * 512);
    juce::AudioBuffer<float> back(2, 20 * 512);
    reader->read(&back, 0, 20 * 512, 0, true, true);
    // The peak was taken over both channels but the file is measured on the left one, so the check
    // needs a sound that is as loud on the left as on the right.
    EXPECT_NEAR(back.getMagnitude(0, 0, 20 * 512), peak, 1.0e-3f);
}

TEST_F(Recordings, TheAudioThreadsWriteTouchesNoHeapAndAClosingPluginFinishesItsFile)
{
    juce::File file;
    {
        // The inner scope matters: the processor is destroyed at its end without a stop, and its
        // destruction has to complete the WAV file.
        DravelAudioProcessor processor;
        processor.prepareToPlay(44100.0, 256);
        processor.recorder->startRecording();
        // Fetched while the recording runs, since the processor is gone by the time the file is
        // opened.
        file = processor.recorder->getCurrentFile();
        std::vector<float> left(256, 0.25f), right(256, -0.25f);
        const float* channels[2] = {left.data(), right.data()};
        processor.recorder->write(channels, 256); // the writer's first block may set things up
        // Both branches write the same 40 blocks, so the length checked at the end does not depend
        // on whether allocations can be counted on this platform.
        if (allocation_counter::available())
        {
            const allocation_counter::Scope heap;
            for (int b = 0; b < 40; ++b)
                processor.recorder->write(channels, 256);
            EXPECT_EQ(heap.count(), 0);
        }
        else
            for (int b = 0; b < 40; ++b)
                processor.recorder->write(channels, 256);
    } // the host closes the plug-in while it records

    const auto reader = openWav(file);
    ASSERT_NE(reader, nullptr);
    // One block to warm up plus 40 measured ones: 41 * 256 = 10496 frames.
    EXPECT_EQ(reader->lengthInSamples, 41 * 256);
}

// A disk that fills before or while a recording runs: the user is told, the recording is never handed
// out unless it holds everything recorded, what reached the disk stays a readable WAV of exactly the
// frames it holds, and the recording before it is untouched.
TEST_F(Recordings, ADiskThatRefusesDataEndsTheRecordingAndSaysSo)
{
    const juce::int64 header = recordingHeaderBytes();
    constexpr int piece = 4096; // the most a refused write may take with it
    struct Case
    {
        const char* what;
        // Bytes the disk takes for the whole file, header included. One frame is 6 bytes: two
        // channels of 24 bits.
        juce::int64 room;
        int frames;
        bool waitForTheWriter; // the writer thread finds the refusal, not stop
    };
    // The 5 spare bytes in two of the cases are less than a frame, so the disk fills in the middle
    // of one. In the case that fills at stop, 12378 of 12388 frames fit, so the refusal concerns
    // the last ten. The final case has no byte to spare and must still succeed.
    const Case cases[] = {
        {"a full disk", 0, 1000, false},
        {"room for part of the header", header / 2, 1000, false},
        {"room for the header only", header, 10000, false},
        {"fills while recording", header + 37376 * 6 + 5, 88064, true},
        {"fills while recording, stopped at once", header + 37376 * 6 + 5, 88064, false},
        {"fills in the last piece, written at stop", header + (3 * piece + 90) * 6, 3 * piece + 100, false},
        {"room for exactly the recording", header + 20000 * 6, 20000, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        recordingsFolder().deleteRecursively();
        AudioRecorder recorder;
        recorder.setSampleRate(44100.0);
        recorder.startRecording();
        // A complete recording on the ordinary disk comes first. It gives the failing one an
        // earlier file to leave alone and an earlier path to compare with.
        feedRamp(recorder, 500);
        recorder.stop();
        const juce::String earlier = recorder.getLastFilePath();
        ASSERT_TRUE(juce::File(earlier).existsAsFile());
        ASSERT_EQ(recorder.takeProblem(), "");

        recorder.setStreamOpener(DiskWithRoom::opener(c.room));
        recorder.startRecording();
        // Whole frames that fit behind the header. Integer division drops the spare bytes: (37376
        // * 6 + 5) / 6 is 37376. A room smaller than the header would give a negative number,
        // hence the floor of 0.
        const juce::int64 fits = juce::jmax((juce::int64)0, (c.room - header) / 6);
        // The header is written during the start, so a disk without room for it makes the start
        // itself fail. The one file counted is the earlier recording.
        if (c.room < header)
        {
            EXPECT_FALSE(recorder.isRecording());
            EXPECT_TRUE(recorder.takeProblem().contains("could not start"));
            EXPECT_EQ(countFiles(), 1) << "no empty file is left behind";
            EXPECT_EQ(recorder.getLastFilePath(), earlier) << "nothing new was recorded";
            continue;
        }
        ASSERT_TRUE(recorder.isRecording());
        const juce::File file = recorder.getCurrentFile();
        feedRamp(recorder, c.frames);
        // Here nobody calls stop: the loop ends when the recorder has met the refusal and ended
        // the recording by itself. The other cases call stop at once, so the refusal may first
        // appear while the rest of the buffer is written out.
        if (c.waitForTheWriter)
            while (recorder.isRecording())
                std::this_thread::yield();
        else
            recorder.stop();
        // Reading the problem also clears it, so the text is kept for the checks below and a
        // second read must be empty.
        const juce::String problem = recorder.takeProblem();
        EXPECT_FALSE(recorder.isRecording());
        EXPECT_EQ(recorder.takeProblem(), "") << "told once";

        const auto before = openWav(juce::File(earlier));
        ASSERT_NE(before, nullptr);
        EXPECT_EQ(before->lengthInSamples, 500) << "the earlier recording is untouched";

        if (fits >= c.frames)
        {
            EXPECT_EQ(problem, "");
            EXPECT_EQ(recorder.getLastFilePath(), file.getFullPathName());
            const auto reader = openWav(file);
            ASSERT_NE(reader, nullptr);
            EXPECT_EQ(reader->lengthInSamples, c.frames);
            continue;
        }
        EXPECT_TRUE(problem.startsWith("The recording stopped")) << problem;
        EXPECT_EQ(recorder.getLastFilePath(), "") << "DRAG offers no file that lacks part of the recording";
        // Of the cases that get this far, only the one with room for the header alone has fewer
        // than 4096 frames of space. If its file is gone, the message has to say that nothing was
        // kept.
        if (fits < piece && !file.existsAsFile())
        {
            EXPECT_TRUE(problem.contains("Nothing")) << problem;
            continue;
        }
        ASSERT_TRUE(file.existsAsFile()) << "what reached the disk is kept";
        EXPECT_TRUE(problem.contains(file.getFullPathName())) << problem;
        const auto reader = openWav(file);
        ASSERT_NE(reader, nullptr);
        const auto kept = reader->lengthInSamples;
        EXPECT_LE(kept, fits);
        // A refused write may lose a piece of up to 4096 frames, so with 37376 frames of space the
        // file holds between 33281 and 37376.
        EXPECT_GT(kept, fits - piece);
        EXPECT_EQ(file.getSize(), header + kept * 6) << "no partial piece after the frames the header counts";
        juce::AudioBuffer<float> back(2, (int)kept);
        ASSERT_TRUE(reader->read(&back, 0, (int)kept, 0, true, true));
        for (int i : {0, 999, (int)kept - 1})
        {
            EXPECT_NEAR(back.getSample(0, i), (float)(i % 1000) / 1000.0f, 1.0e-6f) << i;
            EXPECT_NEAR(back.getSample(1, i), -(float)(i % 1000) / 1000.0f, 1.0e-6f) << i;
        }
    }
}

// A host that renders faster than the disk writes. Offline (the host says so) every block waits for the
// writer and the file holds all of them; in real time the recording ends at the first block that finds
// no room, the user is told, and the file holds everything before it, without a gap.
TEST_F(Recordings, AHostThatOutrunsTheDiskLosesNoBlockOfflineAndIsToldInRealTime)
{
    // 144000 frames in blocks of 512 make 281 full blocks and a last one of 128.
    constexpr int frames = 3 * 48000;
    for (const bool offline : {true, false})
    {
        SCOPED_TRACE(offline ? "offline" : "real time");
        std::atomic<bool> held{false};
        AudioRecorder recorder;
        recorder.setSampleRate(48000.0);
        recorder.setStreamOpener(SlowDisk::opener(2, held));
        recorder.startRecording();
        ASSERT_TRUE(recorder.isRecording());
        // In real time the disk takes nothing until the host is done, so the FIFO surely fills.
        held = !offline;
        const juce::File file = recorder.getCurrentFile();

        std::vector<float> left((size_t)frames), right((size_t)frames);
        for (int i = 0; i < frames; ++i)
        {
            left[(size_t)i] = (float)(i % 1000) / 1000.0f;
            right[(size_t)i] = -left[(size_t)i];
        }
        std::thread host(
            [&]
            {
                // This loop does not ask whether the recording still runs. In real time it keeps
                // offering blocks after the recorder has given up, and those must not be appended
                // behind the gap.
                for (int start = 0; start < frames; start += 512)
                {
                    const float* channels[2] = {left.data() + start, right.data() + start};
                    recorder.write(channels, std::min(512, frames - start), offline);
                }
            });
        host.join();
        // Released before stop: the writer may be waiting inside a held write, and the buffered
        // frames can reach the file only when that write returns.
        held = false;
        const auto handed = recorder.getNumSamplesRecorded();
        EXPECT_EQ(recorder.isRecording(), offline);
        recorder.stop();
        const juce::String problem = recorder.takeProblem();

        const auto reader = openWav(file);
        ASSERT_NE(reader, nullptr);
        // What the recorder counted as taken must equal what the file holds, so a block refused
        // for lack of room may not be counted.
        EXPECT_EQ(reader->lengthInSamples, handed);
        if (offline)
        {
            EXPECT_EQ(handed, frames);
            EXPECT_EQ(problem, "");
        }
        else
        {
            EXPECT_LT(handed, frames);
            EXPECT_TRUE(problem.contains("could not keep up")) << problem;
            EXPECT_TRUE(problem.contains(file.getFullPathName())) << problem;
        }
        // Unlike after a full disk, the shortened file is offered here, since it holds all the
        // frames the recorder accepted.
        EXPECT_EQ(recorder.getLastFilePath(), file.getFullPathName()) << "what it holds has no gap";
        const int length = (int)reader->lengthInSamples;
        juce::AudioBuffer<float> back(2, length);
        ASSERT_TRUE(reader->read(&back, 0, length, 0, true, true));
        // A block of 512 missing in the middle would move the later samples by 512 steps of the
        // ramp, so the picks behind the middle and at the end would show it.
        for (int i : {0, 999, length / 2 + 7, length - 1})
        {
            EXPECT_NEAR(back.getSample(0, i), (float)(i % 1000) / 1000.0f, 1.0e-6f) << i;
            EXPECT_NEAR(back.getSample(1, i), -(float)(i % 1000) / 1000.0f, 1.0e-6f) << i;
        }
    }
}

// The processor passes the host's word on to the recorder: an offline bounce through a slow disk is
// recorded whole.
TEST_F(Recordings, AnOfflineBounceThroughTheProcessorIsRecordedWhole)
{
    const std::atomic<bool> held{false};
    DravelAudioProcessor processor;
    // Set on the processor before any block is rendered. The recorder is not told directly, so the
    // test fails if the processor does not pass the mode on.
    processor.setNonRealtime(true);
    processor.prepareToPlay(48000.0, 512);
    processor.recorder->setStreamOpener(SlowDisk::opener(2, held));
    processor.recorder->startRecording();
    ASSERT_TRUE(processor.recorder->isRecording());
    constexpr int blocks = 300;
    std::thread host(
        [&]
        {
            juce::AudioBuffer<float> buffer(2, 512);
            for (int b = 0; b < blocks; ++b)
            {
                juce::MidiBuffer midi;
                if (b == 0)
                    midi.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8)110), 0);
                processor.processBlock(buffer, midi);
            }
        });
    host.join();
    // Still recording after 300 blocks on the slow disk means that no block was turned away. A
    // recorder in real-time mode would have ended at the first block without room.
    EXPECT_TRUE(processor.recorder->isRecording());
    processor.recorder->stop();
    EXPECT_EQ(processor.recorder->takeProblem(), "");
    const auto reader = openWav(juce::File(processor.recorder->getLastFilePath()));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->lengthInSamples, blocks * 512);
}
