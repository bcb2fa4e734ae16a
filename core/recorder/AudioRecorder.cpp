#include "core/recorder/AudioRecorder.h"

#include <juce_events/juce_events.h>

#include <thread>

namespace
{
constexpr int numChannels = 2;
constexpr int bitsPerSample = 24;
constexpr int bytesPerFrame = numChannels * bitsPerSample / 8;
// The writer thread takes whole pieces while recording, so a disk that fills ends the file at the
// same frame however the thread was scheduled; only the last piece, written at stop, is shorter.
constexpr int pieceFrames = 4096;

juce::File recordingsFolder()
{
    return juce::File::getSpecialLocation(juce::File::userDocumentsDirectory).getChildFile("Vastrel");
}

// What the file's stream has refused so far; read once the stream is closed or by its own thread.
struct StreamState
{
    bool failed = false;
    juce::String error;
};

// Passes everything on to the file's stream and remembers the first write it refused. Writes after a
// refusal still go through: the WAV writer rewrites its header in place then, which needs no space.
// A file stream refuses everything once a write has failed, so after the first refusal the file is
// opened again at the same place for that.
class CheckedStream : public juce::OutputStream
{
public:
    CheckedStream(std::unique_ptr<juce::OutputStream> s, AudioRecorder::StreamOpener o, const juce::File& f,
                  StreamState& st)
        : sink(std::move(s)), opener(std::move(o)), file(f), state(st)
    {
    }

    void flush() override { sink->flush(); }
    bool setPosition(juce::int64 position) override { return sink->setPosition(position); }
    juce::int64 getPosition() override { return sink->getPosition(); }
    bool write(const void* data, size_t numBytes) override
    {
        auto* bytes = static_cast<const char*>(data);
        for (;;)
        {
            const auto before = sink->getPosition();
            if (sink->write(bytes, numBytes))
                return true;
            // A short write is no refusal yet: the rest goes again until the disk takes none of it,
            // which is also when a file stream learns the reason.
            const auto done = sink->getPosition() - before;
            if (done <= 0 || (size_t)done >= numBytes)
            {
                refused();
                return false;
            }
            bytes += done;
            numBytes -= (size_t)done;
        }
    }

private:
    void refused()
    {
        if (state.failed)
            return;
        state.failed = true;
        auto* fileStream = dynamic_cast<juce::FileOutputStream*>(sink.get());
        if (fileStream == nullptr || fileStream->getStatus().wasOk())
            return;
        state.error = fileStream->getStatus().getErrorMessage();
        const auto at = sink->getPosition();
        if (auto fresh = opener(file); fresh != nullptr && fresh->setPosition(at))
            sink = std::move(fresh);
    }

    std::unique_ptr<juce::OutputStream> sink;
    const AudioRecorder::StreamOpener opener;
    const juce::File file;
    StreamState& state;
};

std::unique_ptr<juce::OutputStream> openRecordingFile(const juce::File& file)
{
    // No buffer: each piece goes to the disk as one write, so its refusal is known at once and the
    // header never counts frames that wait in memory.
    auto stream = std::make_unique<juce::FileOutputStream>(file, 0);
    if (!stream->openedOk())
        return nullptr;
    return stream;
}

// After a refused write: the frames the closed file's header counts, with any partial piece beyond
// them cut off the end; -1 when the file cannot be read as a WAV file or its header counts none of
// the audio on disk (it is then left as it is).
juce::int64 keepWhatReachedTheDisk(const juce::File& file, juce::int64 dataStart)
{
    juce::int64 frames = -1;
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader(
            wav.createReaderFor(file.createInputStream().release(), true));
        if (reader == nullptr)
            return -1;
        frames = reader->lengthInSamples;
    }
    const juce::int64 present = juce::jmax((juce::int64)0, (file.getSize() - dataStart) / bytesPerFrame);
    if (frames <= 0 && present > 0)
        return -1; // audio the header never counted: left for the user rather than cut off
    frames = juce::jlimit((juce::int64)0, present, frames);
    const juce::int64 end = dataStart + frames * bytesPerFrame;
    if (file.getSize() > end)
    {
        juce::FileOutputStream out(file);
        if (out.openedOk() && out.setPosition(end))
            out.truncate();
    }
    return frames;
}

juce::String describe(const juce::String& error)
{
    return error.isNotEmpty() ? error : juce::String("the disk refused the data");
}
} // namespace

//==============================================================================
// One recording: the FIFO the audio thread fills and the WAV writer the background thread empties it
// into. The writer is touched by the background thread while the session is one of its clients, and
// by the message thread only after it has been taken off.
class AudioRecorder::Session : private juce::TimeSliceClient
{
public:
    struct Outcome
    {
        bool whole = true;
        bool fellBehind = false;    // ended where a block found no room
        juce::int64 framesKept = 0; // -1: the file could not be read back
        juce::String error;
    };

    Session(juce::TimeSliceThread& t, std::atomic<bool>& failedFlag, juce::WaitableEvent& room,
            const juce::File& f, double rate)
        : thread(t), failed(failedFlag), roomMade(room), file(f), sampleRate(rate), fifo(fifoSize(rate)),
          buffer(numChannels, fifoSize(rate))
    {
    }

    ~Session() { thread.removeTimeSliceClient(this); }

    enum class Opened
    {
        ok,
        noWriter,
        refused // the disk did not take the header; the error says why when it is known
    };

    // Message thread: writes the WAV header to the sink and starts taking blocks.
    Opened open(std::unique_ptr<juce::OutputStream> sink, const StreamOpener& opener, juce::String& error)
    {
        auto checked = std::make_unique<CheckedStream>(std::move(sink), opener, file, state);
        juce::WavAudioFormat wav;
        writer.reset(wav.createWriterFor(checked.get(), sampleRate, numChannels, bitsPerSample, {}, 0));
        if (writer == nullptr)
            return Opened::noWriter;
        dataStart = checked->getPosition();
        checked.release(); // the writer owns it now
        if (state.failed)
        {
            error = state.error;
            writer.reset();
            return Opened::refused;
        }
        failed.store(false, std::memory_order_release);
        thread.addTimeSliceClient(this);
        return Opened::ok;
    }

    // Audio thread. False when the FIFO has no room for the block.
    bool push(const float* const* channels, int numSamples)
    {
        int start1, size1, start2, size2;
        fifo.prepareToWrite(numSamples, start1, size1, start2, size2);
        if (size1 + size2 < numSamples)
            return false;
        for (int c = 0; c < numChannels; ++c)
        {
            buffer.copyFrom(c, start1, channels[c], size1);
            if (size2 > 0)
                buffer.copyFrom(c, start2, channels[c] + size1, size2);
        }
        fifo.finishedWrite(size1 + size2);
        return true;
    }

    // Audio thread: a block found no room. What is in the FIFO still goes to the disk; nothing after it
    // is taken.
    void fellBehind()
    {
        behind.store(true, std::memory_order_relaxed);
        failed.store(true, std::memory_order_release);
    }

    // Message thread, once: writes what is buffered unless the disk already refused data, and closes
    // the file.
    Outcome finish()
    {
        thread.removeTimeSliceClient(this);
        outcome.fellBehind = behind.load(std::memory_order_relaxed);
        if (writer != nullptr && !state.failed)
            while (writePiece(true))
            {
            }
        close();
        return outcome;
    }

private:
    static int fifoSize(double rate)
    {
        // At least a second of audio may wait for the disk, in whole pieces.
        const int frames = juce::jmax(32768, (int)std::ceil(rate));
        return (frames + pieceFrames - 1) / pieceFrames * pieceFrames;
    }

    int useTimeSlice() override
    {
        if (writer == nullptr)
            return 500; // closed after a refused write; the message thread ends the session
        const bool wrote = writePiece(false);
        if (state.failed)
        {
            close();
            return 500;
        }
        return wrote ? 0 : 10;
    }

    // One piece, or with `all` whatever is left; false when there was none or the disk refused it.
    bool writePiece(bool all)
    {
        const int ready = fifo.getNumReady();
        const int frames = all ? juce::jmin(ready, pieceFrames) : (ready >= pieceFrames ? pieceFrames : 0);
        if (frames <= 0)
            return false;
        int start1, size1, start2, size2;
        fifo.prepareToRead(frames, start1, size1, start2, size2);
        bool ok = writer->writeFromAudioSampleBuffer(buffer, start1, size1);
        if (ok && size2 > 0)
            ok = writer->writeFromAudioSampleBuffer(buffer, start2, size2);
        fifo.finishedRead(size1 + size2);
        roomMade.signal();
        if (!ok || state.failed)
        {
            failed.store(true, std::memory_order_release);
            return false;
        }
        framesWritten += frames;
        // The header follows about once a second, so the file plays up to there whatever happens later.
        framesSinceHeader += frames;
        if (framesSinceHeader >= sampleRate)
        {
            framesSinceHeader = 0;
            writer->flush();
        }
        return true;
    }

    // Writes the header and closes the file; after a refusal keeps only what reached the disk whole.
    void close()
    {
        if (writer == nullptr)
            return;
        writer.reset();
        outcome.whole = !state.failed;
        outcome.error = state.error;
        if (outcome.whole)
        {
            outcome.framesKept = framesWritten;
            return;
        }
        failed.store(true, std::memory_order_release);
        outcome.framesKept = keepWhatReachedTheDisk(file, dataStart);
        if (outcome.framesKept == 0)
            file.deleteFile(); // holds no audio: nothing of the user's is lost
    }

    juce::TimeSliceThread& thread;
    std::atomic<bool>& failed;
    juce::WaitableEvent& roomMade;
    std::atomic<bool> behind{false};
    const juce::File file;
    const double sampleRate;
    juce::AbstractFifo fifo;
    juce::AudioBuffer<float> buffer;
    StreamState state;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    juce::int64 dataStart = 0;
    juce::int64 framesWritten = 0;
    double framesSinceHeader = 0.0;
    Outcome outcome;
};

//==============================================================================
AudioRecorder::AudioRecorder()
{
    backgroundThread.startThread();
}

AudioRecorder::~AudioRecorder()
{
    stop();
    backgroundThread.stopThread(2000);
}

juce::File AudioRecorder::createTempFile()
{
    const juce::File folder = recordingsFolder();
    if (!folder.createDirectory())
        return {};
    const juce::String stem =
        "Torvex-TempRecord-" + juce::Time::getCurrentTime().formatted("%Y-%m-%d-%H-%M-%S");
    return folder.getNonexistentChildFile(stem, ".wav", true);
}

void AudioRecorder::addProblem(const juce::String& text)
{
    problem = problem.isEmpty() ? text : problem + "\n\n" + text;
}

void AudioRecorder::startRecording()
{
    const juce::ScopedLock sl(controlLock);
    stopLocked();
    if (!(sampleRate > 0.0) || !std::isfinite(sampleRate))
    {
        addProblem("The recording could not start: the host is not playing Torvex yet.");
        return;
    }
    const juce::String noFile = "The recording could not start: no file could be made in \"" +
                                recordingsFolder().getFullPathName() + "\".";

    const juce::File file = createTempFile();
    if (file == juce::File())
    {
        addProblem(noFile);
        return;
    }
    const StreamOpener opener = streamOpener ? streamOpener : StreamOpener(openRecordingFile);
    auto sink = opener(file);
    if (sink == nullptr)
    {
        file.deleteFile();
        addProblem(noFile);
        return;
    }
    auto next = std::make_unique<Session>(backgroundThread, sessionFailed, roomMade, file, sampleRate);
    juce::String error;
    const auto opened = next->open(std::move(sink), opener, error);
    if (opened != Session::Opened::ok)
    {
        next.reset();
        // Made a moment ago and holding at most part of a header.
        file.deleteFile();
        addProblem(opened == Session::Opened::noWriter
                       ? noFile
                       : "The recording could not start: no file could be written in \"" +
                             recordingsFolder().getFullPathName() + "\" (" + describe(error) + ").");
        return;
    }

    session = std::move(next);
    lastFile = file;
    if (auto* d = display.load())
        d->reset(numChannels, sampleRate);
    nextSampleNumber = 0;

    const juce::SpinLock::ScopedLockType swap(writerLock);
    activeSession.store(session.get(), std::memory_order_release);
}

void AudioRecorder::stop()
{
    const juce::ScopedLock sl(controlLock);
    stopLocked();
}

void AudioRecorder::stopLocked()
{
    {
        const juce::SpinLock::ScopedLockType sl(writerLock);
        activeSession.store(nullptr, std::memory_order_release);
    }
    if (session == nullptr)
        return;
    const auto outcome = session->finish();
    session.reset();
    if (outcome.whole)
    {
        // Ended early but without a gap: what it holds is one piece, offered like any other.
        finishedFile = lastFile.getFullPathName();
        if (outcome.fellBehind)
            addProblem("The recording stopped after " +
                       juce::String((double)outcome.framesKept / sampleRate, 1) +
                       " seconds: the disk could not keep up with the audio. Those seconds are kept in \"" +
                       lastFile.getFullPathName() + "\".");
        return;
    }

    // Cut short: not offered for dragging out, since it lacks part of what was recorded.
    finishedFile = {};
    juce::String text =
        "The recording stopped: its file could not be written (" + describe(outcome.error) + ").";
    if (outcome.framesKept > 0)
        text << " Its first " << juce::String((double)outcome.framesKept / sampleRate, 1)
             << " seconds are kept in \"" << lastFile.getFullPathName() << "\".";
    else if (outcome.framesKept == 0)
        text << " Nothing of it reached the disk.";
    else
        text << " What reached the disk stays in \"" << lastFile.getFullPathName() << "\".";
    addProblem(text);
}

bool AudioRecorder::isRecording() const
{
    return activeSession.load(std::memory_order_acquire) != nullptr &&
           !sessionFailed.load(std::memory_order_acquire);
}

void AudioRecorder::write(const float* const* channels, int numSamples, bool hostRendersOffline)
{
    if (channels == nullptr || numSamples <= 0 || !isRecording())
        return;
    // The message thread never waits for the disk: a host that renders there is treated as real time.
    const bool mayWait = hostRendersOffline && !juce::MessageManager::existsAndIsCurrentThread();
    double deadline = 0.0;
    for (;;)
    {
        {
            const juce::SpinLock::ScopedTryLockType tl(writerLock);
            if (!tl.isLocked())
                return;
            auto* current = activeSession.load(std::memory_order_acquire);
            if (current == nullptr || sessionFailed.load(std::memory_order_acquire))
                return;
            const juce::int64 start = nextSampleNumber.load(std::memory_order_relaxed);
            if (current->push(channels, numSamples))
            {
                // Counted before the display is read, so that setDisplay knows to wait for this block.
                displayUsers.fetch_add(1);
                if (auto* d = display.load())
                    d->addBlock(start, channels, numChannels, numSamples);
                displayUsers.fetch_sub(1);
                nextSampleNumber.store(start + numSamples, std::memory_order_relaxed);
                return;
            }
            const double now = juce::Time::getMillisecondCounterHiRes();
            if (deadline == 0.0)
                deadline = now + offlineWaitLimitMs;
            if (!mayWait || now >= deadline)
            {
                // A gap in the middle of a recording would pass for music: it ends here instead.
                current->fellBehind();
                return;
            }
        }
        // Without the lock, so that a stop can end the recording meanwhile.
        roomMade.wait(20);
    }
}

void AudioRecorder::setSampleRate(double rate)
{
    const juce::ScopedLock sl(controlLock);
    if (rate == sampleRate)
        return;
    stopLocked();
    sampleRate = rate;
}

double AudioRecorder::getSampleRate() const
{
    const juce::ScopedLock sl(controlLock);
    return sampleRate;
}

juce::String AudioRecorder::getLastFilePath() const
{
    const juce::ScopedLock sl(controlLock);
    return finishedFile;
}

juce::File AudioRecorder::getCurrentFile() const
{
    const juce::ScopedLock sl(controlLock);
    return lastFile;
}

juce::String AudioRecorder::takeProblem()
{
    const juce::ScopedLock sl(controlLock);
    if (session != nullptr && sessionFailed.load(std::memory_order_acquire))
        stopLocked();
    return std::exchange(problem, {});
}

void AudioRecorder::setDisplay(RecordingDisplay* newDisplay)
{
    // Without the writer lock, which would make a block that meets it fall out of the recording; the
    // display that goes is not freed while a block is still being added to it.
    display.store(newDisplay);
    while (displayUsers.load() != 0)
        std::this_thread::yield();
}

void AudioRecorder::setStreamOpener(StreamOpener opener)
{
    const juce::ScopedLock sl(controlLock);
    streamOpener = std::move(opener);
}
