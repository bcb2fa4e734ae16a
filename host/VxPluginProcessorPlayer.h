#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

#include <atomic>

// Plays one plug-in from the audio device with a fixed tempo that never starts, and feeds it the
// MIDI of the input devices and of the on-screen keyboard through one queue.
class VxPluginProcessorPlayer : public juce::AudioProcessorPlayer, public juce::AudioPlayHead
{
public:
    explicit VxPluginProcessorPlayer(double bpm);
    ~VxPluginProcessorPlayer() override;

    // Written on the message thread, read by the audio device thread.
    void setTempo(double newBpm) { bpm.store(newBpm, std::memory_order_relaxed); }
    double getTempo() const { return bpm.load(std::memory_order_relaxed); }

    juce::MidiKeyboardState& getKeyboardState() { return keyboardState; }

    // Whether notes played on the keyboard state go to the plug-in's MIDI queue.
    void setKeyboardSendsToQueue(bool shouldSend);

    // MIDI input thread.
    void handleIncomingMidiMessage(juce::MidiInput* source, const juce::MidiMessage& message) override;

    // Audio device thread, through the plug-in's time-info request.
    juce::Optional<PositionInfo> getPosition() const override;

private:
    // Passes the keyboard state's note reports to the queue, except those caused by a device message
    // that this thread is handing over itself.
    class KeyboardToQueue : public juce::MidiKeyboardState::Listener
    {
    public:
        explicit KeyboardToQueue(juce::MidiMessageCollector& queue) : queue(queue) {}
        void handleNoteOn(juce::MidiKeyboardState*, int channel, int note, float velocity) override;
        void handleNoteOff(juce::MidiKeyboardState*, int channel, int note, float velocity) override;

    private:
        juce::MidiMessageCollector& queue;
    };

    std::atomic<double> bpm;
    juce::MidiKeyboardState keyboardState;
    KeyboardToQueue keyboardToQueue{getMidiMessageCollector()};
    bool keyboardSendsToQueue = false;
};
