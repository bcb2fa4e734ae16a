#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

// A file on a disk that lets it grow to `room` bytes: a write that does not fit puts what fits on the
// disk and fails, as a full disk does; writing over bytes already there needs no room.
class DiskWithRoom : public juce::OutputStream
{
public:
    DiskWithRoom(const juce::File& file, juce::int64 bytes) : out(file, 0), room(bytes) {}

    bool openedOk() const { return out.openedOk(); }

    void flush() override {}
    bool setPosition(juce::int64 position) override { return out.setPosition(position); }
    juce::int64 getPosition() override { return out.getPosition(); }
    bool write(const void* data, size_t numBytes) override
    {
        const auto fits =
            (size_t)juce::jlimit((juce::int64)0, (juce::int64)numBytes, room - out.getPosition());
        if (fits > 0 && !out.write(data, fits))
            return false;
        return fits == numBytes;
    }

    // What a recorder opens its files with on such a disk.
    static std::function<std::unique_ptr<juce::OutputStream>(const juce::File&)> opener(juce::int64 bytes)
    {
        return [bytes](const juce::File& file) -> std::unique_ptr<juce::OutputStream>
        {
            auto stream = std::make_unique<DiskWithRoom>(file, bytes);
            if (!stream->openedOk())
                return nullptr;
            return stream;
        };
    }

private:
    juce::FileOutputStream out;
    const juce::int64 room;
};

// The bytes before the first frame of the recorder's WAV files (24-bit stereo, no metadata).
inline juce::int64 recordingHeaderBytes()
{
    auto* memory = new juce::MemoryOutputStream();
    juce::WavAudioFormat wav;
    const std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(memory, 44100.0, 2, 24, {}, 0));
    return memory->getPosition();
}
