#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <functional>
#include <memory>

// What shows a recording while it runs (the editor's waveform display). reset runs on the message
// thread when a recording starts; addBlock on the audio thread, so it must neither block nor
// allocate.
class RecordingDisplay
{
public:
    virtual ~RecordingDisplay() = default;
    virtual void reset(int numChannels, double sampleRate) = 0;
    virtual void addBlock(juce::int64 startSample, const float* const* channels, int numChannels,
                          int numSamples) = 0;
};

// Records the plug-in's stereo output to 24-bit WAV files in Documents/Vastrel. The audio thread only
// copies each block into a FIFO; the "Audio Recorder Thread" writes it to disk. Start and stop come
// from the message thread, the sample rate from wherever the host prepares the plug-in: those take
// turns under a lock the audio thread never touches.
//
// A disk that refuses data (full, removed, read-only) ends the recording: the writer thread closes the
// file at once with a header that counts only the frames that reached the disk, the recording is no
// longer offered for dragging out, and takeProblem tells the message thread what happened.
//
// A disk that cannot keep up (the FIFO holds a second of audio) ends the recording too, rather than
// leave a gap in it: everything before the block that found no room is written, the file is whole up
// to there, and takeProblem says so. A host that renders faster than real time says so (non-realtime);
// its blocks wait for the writer instead, up to offlineWaitLimitMs each.
class AudioRecorder
{
public:
    // Opens the stream a recording is written to; null when the file cannot be opened. The product
    // writes straight to the file (no buffer of its own, so a refused write is known at once); tests
    // give streams that fail the way a full disk does.
    using StreamOpener = std::function<std::unique_ptr<juce::OutputStream>(const juce::File&)>;

    AudioRecorder();
    ~AudioRecorder();

    // Ends a running recording, then opens a new file and records into it. Nothing is recorded before
    // a sample rate is known, or when no file can be made or written (takeProblem says why).
    void startRecording();
    // Ends the recording: what is still buffered is written and the file is closed. Nothing when idle.
    void stop();
    // False as soon as the disk refused data, before anyone has called stop.
    bool isRecording() const;

    // Audio thread: the first two channels of a rendered block. A block that meets a start or stop in
    // progress falls on its edge and is not recorded. Never waits unless the host renders offline
    // (hostRendersOffline) and the FIFO is full: then the block waits for the writer to make room,
    // never on the message thread and never longer than offlineWaitLimitMs. A block that finds no
    // room ends the recording (see above).
    void write(const float* const* channels, int numSamples, bool hostRendersOffline = false);

    // How long one block of an offline render waits for the disk before the recording ends.
    static constexpr int offlineWaitLimitMs = 2000;

    // The host's rate. A different rate ends a running recording (the file holds one rate).
    void setSampleRate(double rate);
    double getSampleRate() const;

    // The last recording that ended whole, complete on disk; empty before one has, and after a
    // recording the disk cut short, so a file is never handed out while it is still being written
    // or when it lacks part of what was recorded.
    juce::String getLastFilePath() const;
    // The file the running (or last) recording writes to.
    juce::File getCurrentFile() const;
    // Frames handed to the writer in this recording.
    juce::int64 getNumSamplesRecorded() const { return nextSampleNumber.load(); }

    // Message thread: why the last start failed or a recording broke off, for the user, once; empty
    // when nothing went wrong since the last call. A recording the disk cut short is closed here
    // when nothing else has closed it yet.
    juce::String takeProblem();

    // The display fed while recording; null for none. Message thread.
    void setDisplay(RecordingDisplay* display);

    // How recordings are opened from now on; null for the product's own files. Message thread.
    void setStreamOpener(StreamOpener opener);

    // Documents/Vastrel/Torvex-TempRecord-<local time>.wav, with " (2)" and so on added when a
    // recording of that second exists already (it is never deleted).
    static juce::File createTempFile();

    // The writer of one recording (defined with the recorder).
    class Session;

private:
    void stopLocked();
    void addProblem(const juce::String& text);

    juce::CriticalSection controlLock; // start, stop, rate and the file names; never the audio thread
    juce::SpinLock writerLock;         // the audio thread only tries it
    std::atomic<RecordingDisplay*> display{nullptr};
    juce::TimeSliceThread backgroundThread{"Audio Recorder Thread"};
    std::unique_ptr<Session> session;
    StreamOpener streamOpener;
    double sampleRate = 0.0;
    std::atomic<juce::int64> nextSampleNumber{0};
    juce::File lastFile;
    juce::String finishedFile;
    juce::String problem;
    std::atomic<Session*> activeSession{nullptr};
    std::atomic<bool> sessionFailed{false}; // the disk refused the active session's data, or fell behind
    std::atomic<int> displayUsers{0};       // audio threads inside the display's addBlock
    juce::WaitableEvent roomMade;           // the writer took a piece out of the FIFO

    JUCE_DECLARE_NON_COPYABLE(AudioRecorder)
};
