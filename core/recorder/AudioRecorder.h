#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>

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
// copies each block into the writer's FIFO; the "Audio Recorder Thread" writes it to disk. Start and
// stop come from the message thread, the sample rate from wherever the host prepares the plug-in:
// those take turns under a lock the audio thread never touches.
class AudioRecorder
{
public:
    AudioRecorder();
    ~AudioRecorder();

    // Ends a running recording, then opens a new file and records into it. Nothing is recorded before
    // a sample rate is known, or when no file can be made.
    void startRecording();
    // Ends the recording: what is still buffered is written and the file is closed. Nothing when idle.
    void stop();
    bool isRecording() const { return activeWriter.load(std::memory_order_acquire) != nullptr; }

    // Audio thread: the first two channels of a rendered block. Never waits: a block that meets a
    // start or stop in progress, or a full FIFO, is dropped.
    void write(const float* const* channels, int numSamples);

    // The host's rate. A different rate ends a running recording (the file holds one rate).
    void setSampleRate(double rate);
    double getSampleRate() const;

    // The last finished recording, complete on disk; empty before the first one has ended, so a
    // file is never handed out while it is still being written.
    juce::String getLastFilePath() const;
    // The file the running (or last) recording writes to.
    juce::File getCurrentFile() const;
    // Frames handed to the writer in this recording.
    juce::int64 getNumSamplesRecorded() const { return nextSampleNumber.load(); }

    // The display fed while recording; null for none. Message thread.
    void setDisplay(RecordingDisplay* display);

    // Documents/Vastrel/Torvex-TempRecord-<local time>.wav, with " (2)" and so on added when a
    // recording of that second exists already (it is never deleted).
    static juce::File createTempFile();

private:
    void stopLocked();

    juce::CriticalSection controlLock; // start, stop, rate and the file names; never the audio thread
    juce::SpinLock writerLock;         // the audio thread only tries it
    std::atomic<RecordingDisplay*> display{nullptr};
    juce::TimeSliceThread backgroundThread{"Audio Recorder Thread"};
    std::unique_ptr<juce::AudioFormatWriter::ThreadedWriter> threadedWriter;
    double sampleRate = 0.0;
    std::atomic<juce::int64> nextSampleNumber{0};
    juce::File lastFile;
    juce::String finishedFile;
    std::atomic<juce::AudioFormatWriter::ThreadedWriter*> activeWriter{nullptr};

    JUCE_DECLARE_NON_COPYABLE(AudioRecorder)
};
