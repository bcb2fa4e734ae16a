/*
 * Lets tests drive the host's audio path step by step on their own thread. FakeServices registers
 * a TestDeviceType with JUCE's device manager, which creates and owns the TestDevice it opens, and
 * currentTestDevice() finds that device again. Each render() then sends one block through the
 * attached callback. Where a RecordingProcessor is the one being played, it notes the play head's
 * answer and the MIDI for that block. Devices must be opened and started before render() reaches a
 * callback.
 */
#pragma once

// Stand-ins for the host's surroundings: an audio device that plays only when a test asks for a
// block, dialogs that record instead of waiting for a user, and a plug-in that records what the
// player hands it.

#include "HostServices.h"
#include "MainContentComponent.h"
#include "support/NullAudioProcessor.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace hosttest
{

// Stereo output device with no thread of its own: render() is one device callback.
class TestDevice : public juce::AudioIODevice
{
public:
    // The type name must equal the one TestDeviceType reports. Saved setups refer to it as
    // deviceType="Test".
    explicit TestDevice(const juce::String& name) : juce::AudioIODevice(name, "Test") {}
    ~TestDevice() override { close(); }

    juce::StringArray getOutputChannelNames() override { return {"Left", "Right"}; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return {44100.0, 48000.0}; }
    juce::Array<int> getAvailableBufferSizes() override { return {128, 256, 512}; }
    int getDefaultBufferSize() override { return 512; }

    // Returns an error text, or an empty string for success, as JUCE expects. Both checks come
    // before any field changes, so a refused call leaves the earlier state intact.
    juce::String open(const juce::BigInteger&, const juce::BigInteger& outputs, double sampleRate,
                      int bufferSize) override
    {
        if (!getAvailableSampleRates().contains(sampleRate))
            return "unsupported rate";
        if (!getAvailableBufferSizes().contains(bufferSize))
            return "unsupported buffer size";
        rate = sampleRate;
        blockSize = bufferSize;
        activeOutputs = outputs;
        // Clears every channel bit above the two real outputs. With bits 0 to 5 set the highest is
        // 5, so six bits from bit 2 on are cleared and 0 and 1 remain. An empty set has highest
        // bit -1, which clears nothing.
        activeOutputs.setRange(2, activeOutputs.getHighestBit() + 1, false);
        opened = true;
        return {};
    }
    void close() override
    {
        // The callback hears that audio has stopped before the device counts as closed.
        stop();
        opened = false;
    }
    bool isOpen() override { return opened; }
    void start(juce::AudioIODeviceCallback* newCallback) override
    {
        // A second start is ignored until stop() has run. The callback is prepared before it is
        // stored, so it gets no block ahead of audioDeviceAboutToStart().
        if (newCallback != nullptr && callback == nullptr)
        {
            newCallback->audioDeviceAboutToStart(this);
            callback = newCallback;
        }
    }
    void stop() override
    {
        // The pointer is cleared before the callback is told, so repeated or nested stops notify
        // it only once per start.
        if (auto* previous = std::exchange(callback, nullptr))
            previous->audioDeviceStopped();
    }
    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return blockSize; }
    double getCurrentSampleRate() override { return rate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return {}; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

    // One device block; returns the peak of the two output channels.
    float render()
    {
        // The buffer is reused where it is large enough and its old contents are not kept, so it
        // must be cleared before use. Without a callback the peak is therefore 0.
        output.setSize(2, blockSize, false, false, true);
        output.clear();
        if (callback != nullptr)
            callback->audioDeviceIOCallbackWithContext(nullptr, 0, output.getArrayOfWritePointers(), 2,
                                                       blockSize, {});
        return output.getMagnitude(0, blockSize);
    }

private:
    double rate = 44100.0;
    int blockSize = 512;
    juce::BigInteger activeOutputs;
    bool opened = false;
    juce::AudioIODeviceCallback* callback = nullptr;
    juce::AudioBuffer<float> output;
};

class TestDeviceType : public juce::AudioIODeviceType
{
public:
    explicit TestDeviceType(int numDevices) : juce::AudioIODeviceType("Test"), numDevices(numDevices) {}

    void scanForDevices() override {}
    juce::StringArray getDeviceNames(bool wantInputNames) const override
    {
        juce::StringArray names;
        if (!wantInputNames)
            for (int i = 0; i < numDevices; ++i)
                names.add("Test Output " + juce::String(i + 1));
        return names;
    }
    // -1 means no default, which holds for inputs at all times and for outputs when there are no
    // devices.
    int getDefaultDeviceIndex(bool forInput) const override { return forInput || numDevices == 0 ? -1 : 0; }
    int getIndexOfDevice(juce::AudioIODevice* device, bool asInput) const override
    {
        return device == nullptr || asInput ? -1 : getDeviceNames(false).indexOf(device->getName());
    }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice(const juce::String& outputName, const juce::String&) override
    {
        // An unknown name, such as one from an outdated settings file, gives null. Otherwise the
        // caller takes ownership of the new device.
        if (!getDeviceNames(false).contains(outputName))
            return nullptr;
        return new TestDevice(outputName);
    }

private:
    int numDevices;
};

// Dialogs are recorded, the plug-in file and the device types are the test's choice.
struct FakeServices : HostServices
{
    juce::File pluginFile;
    // Read once for each registration, in addDeviceTypes().
    int numDevices = 1;
    juce::StringArray deviceDialogs;
    juce::StringArray warnings;     // "title|message"
    juce::StringArray messageBoxes; // "title|message"
    // May be empty. When set, it stands for what happens while a modal box is open, and it may
    // call back into the code that showed the box.
    std::function<void()> whileMessageBoxShows;

    juce::File getPluginFile() override { return pluginFile; }
    void addDeviceTypes(juce::AudioDeviceManager& deviceManager) override
    {
        deviceManager.addAudioDeviceType(std::make_unique<TestDeviceType>(numDevices));
    }
    void showDeviceDialog(juce::AudioDeviceManager&, const juce::String& title) override
    {
        deviceDialogs.add(title);
    }
    void showWarningAsync(const juce::String& title, const juce::String& message) override
    {
        warnings.add(title + "|" + message);
    }
    void showMessageBox(const juce::String& title, const juce::String& message) override
    {
        // Recorded before the callback runs, so code called from there already sees this message
        // in the list.
        messageBoxes.add(title + "|" + message);
        if (whileMessageBoxShows)
            whileMessageBoxShows();
    }
};

// Null when no device is open. The pointer belongs to the device manager and is lost when another
// device is opened.
inline TestDevice* currentTestDevice(MainContentComponent& content)
{
    return dynamic_cast<TestDevice*>(content.getDeviceManager()->getCurrentAudioDevice());
}

// A synthesizer stand-in that keeps what each block brought: the play head's answer and the MIDI.
class RecordingProcessor : public NullAudioProcessor
{
public:
    RecordingProcessor()
        : NullAudioProcessor(BusesProperties().withOutput("Output", juce::AudioChannelSet::stereo(), true))
    {
    }

    // The defaults are values that a real answer is unlikely to give. "playing" starts as true so
    // that a false can only come from the play head.
    struct Block
    {
        bool hadPosition = false;
        double bpm = -1.0;
        int numerator = 0;
        int denominator = 0;
        juce::int64 timeInSamples = -1;
        double ppq = -1.0;
        bool playing = true;
    };

    // One entry for each processBlock() call, in order.
    std::vector<Block> blocks;
    // Messages of all blocks in one list without block boundaries. Each timestamp is the sample
    // position within its own block.
    std::vector<juce::MidiMessage> midi;

    int countNoteOns(int note) const
    {
        return count([note](auto& m) { return m.isNoteOn() && m.getNoteNumber() == note; });
    }
    int countNoteOffs(int note) const
    {
        return count([note](auto& m) { return m.isNoteOff() && m.getNoteNumber() == note; });
    }
    int count(const std::function<bool(const juce::MidiMessage&)>& matches) const
    {
        int n = 0;
        for (const auto& m : midi)
            n += matches(m) ? 1 : 0;
        return n;
    }

    const juce::String getName() const override { return "Recorder"; }
    void prepareToPlay(double, int) override {}
    void releaseResources() override {}
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& messages) override
    {
        Block block;
        // A play head may be absent or have no position, and then the block keeps its defaults.
        // Single missing fields become -1, and a missing time signature stays 0/0.
        if (auto* head = getPlayHead())
            if (const auto position = head->getPosition())
            {
                block.hadPosition = true;
                block.bpm = position->getBpm().orFallback(-1.0);
                if (const auto signature = position->getTimeSignature())
                {
                    block.numerator = signature->numerator;
                    block.denominator = signature->denominator;
                }
                block.timeInSamples = position->getTimeInSamples().orFallback(-1);
                block.ppq = position->getPpqPosition().orFallback(-1.0);
                block.playing = position->getIsPlaying();
            }
        blocks.push_back(block);
        for (const auto metadata : messages)
            midi.push_back(metadata.getMessage());
        // The output is silent whatever the buffer held on entry.
        buffer.clear();
    }
};

// A MIDI message as a device hands it over: stamped with the time of arrival.
inline juce::MidiMessage fromDevice(juce::MidiMessage message)
{
    // The hires counter gives milliseconds and JUCE's MIDI input stamps in seconds, so 2500
    // becomes 2.5.
    message.setTimeStamp(juce::Time::getMillisecondCounterHiRes() * 0.001);
    return message;
}

} // namespace hosttest
