#include "core/recorder/AudioRecorder.h"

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
    const juce::File folder =
        juce::File::getSpecialLocation(juce::File::userDocumentsDirectory).getChildFile("Vastrel");
    if (!folder.createDirectory())
        return {};
    const juce::String stem =
        "Torvex-TempRecord-" + juce::Time::getCurrentTime().formatted("%Y-%m-%d-%H-%M-%S");
    return folder.getNonexistentChildFile(stem, ".wav", true);
}

void AudioRecorder::startRecording()
{
    const juce::ScopedLock sl(controlLock);
    stopLocked();
    if (!(sampleRate > 0.0) || !std::isfinite(sampleRate))
        return;

    const juce::File file = createTempFile();
    if (file == juce::File())
        return;
    auto stream = std::make_unique<juce::FileOutputStream>(file, 32768);
    if (!stream->openedOk())
    {
        stream.reset();
        file.deleteFile();
        return;
    }
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer(
        wav.createWriterFor(stream.get(), sampleRate, 2, 24, {}, 0));
    if (writer == nullptr)
    {
        stream.reset();
        file.deleteFile();
        return;
    }
    stream.release(); // the writer owns it now

    // At least a second of audio may wait for the disk, whatever the rate.
    const int fifoSamples = juce::jmax(32768, (int)std::ceil(sampleRate));
    threadedWriter = std::make_unique<juce::AudioFormatWriter::ThreadedWriter>(writer.release(),
                                                                               backgroundThread, fifoSamples);
    lastFile = file;
    if (auto* d = display.load())
        d->reset(2, sampleRate);
    nextSampleNumber = 0;

    const juce::SpinLock::ScopedLockType swap(writerLock);
    activeWriter.store(threadedWriter.get(), std::memory_order_release);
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
        activeWriter.store(nullptr, std::memory_order_release);
    }
    if (threadedWriter == nullptr)
        return;
    // Deleting the threaded writer writes out what is buffered and closes the file (its header).
    threadedWriter.reset();
    finishedFile = lastFile.getFullPathName();
}

void AudioRecorder::write(const float* const* channels, int numSamples)
{
    if (channels == nullptr || numSamples <= 0 || activeWriter.load(std::memory_order_acquire) == nullptr)
        return;
    const juce::SpinLock::ScopedTryLockType tl(writerLock);
    if (!tl.isLocked())
        return;
    auto* writer = activeWriter.load(std::memory_order_acquire);
    if (writer == nullptr)
        return;
    const juce::int64 start = nextSampleNumber.load(std::memory_order_relaxed);
    if (!writer->write(channels, numSamples))
        return; // the FIFO is full: the disk fell behind
    if (auto* d = display.load())
        d->addBlock(start, channels, 2, numSamples);
    nextSampleNumber.store(start + numSamples, std::memory_order_relaxed);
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

void AudioRecorder::setDisplay(RecordingDisplay* newDisplay)
{
    const juce::SpinLock::ScopedLockType sl(writerLock);
    display.store(newDisplay);
}
