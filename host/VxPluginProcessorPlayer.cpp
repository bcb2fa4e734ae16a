/*
 * Device MIDI and notes played on the keyboard state meet in one queue here. A device message
 * updates the state and then enters the collector directly, while the state's own notes get there
 * through a listener. A per-thread flag silences that listener during the first path, so no note
 * is queued twice.
 */
#include "VxPluginProcessorPlayer.h"

namespace
{
// Set while a device message updates the keyboard state on this thread: that message reaches the
// queue directly with its own time stamp, so the state's reports of it must not add a copy.
thread_local bool handingOverDeviceMessage = false;
} // namespace

VxPluginProcessorPlayer::VxPluginProcessorPlayer(double initialBpm) : bpm(initialBpm) {}

VxPluginProcessorPlayer::~VxPluginProcessorPlayer()
{
    // Members are destroyed in reverse order, so the listener would go before the state that still
    // points to it.
    setKeyboardSendsToQueue(false);
    setProcessor(nullptr);
}

void VxPluginProcessorPlayer::setKeyboardSendsToQueue(bool shouldSend)
{
    if (shouldSend == keyboardSendsToQueue)
        return;
    keyboardSendsToQueue = shouldSend;
    if (shouldSend)
        keyboardState.addListener(&keyboardToQueue);
    else
        keyboardState.removeListener(&keyboardToQueue);
}

void VxPluginProcessorPlayer::handleIncomingMidiMessage(juce::MidiInput*, const juce::MidiMessage& message)
{
    {
        // The flag falls back when the block ends. A note played meanwhile on another thread sees
        // that thread's own flag and is still queued.
        const juce::ScopedValueSetter<bool> handingOver(handingOverDeviceMessage, true);
        keyboardState.processNextMidiEvent(message);
    }
    getMidiMessageCollector().addMessageToQueue(message);
}

void VxPluginProcessorPlayer::KeyboardToQueue::handleNoteOn(juce::MidiKeyboardState* state, int channel,
                                                            int note, float velocity)
{
    if (!handingOverDeviceMessage)
        queue.handleNoteOn(state, channel, note, velocity);
}

void VxPluginProcessorPlayer::KeyboardToQueue::handleNoteOff(juce::MidiKeyboardState* state, int channel,
                                                             int note, float velocity)
{
    if (!handingOverDeviceMessage)
        queue.handleNoteOff(state, channel, note, velocity);
}

juce::Optional<juce::AudioPlayHead::PositionInfo> VxPluginProcessorPlayer::getPosition() const
{
    PositionInfo info;
    info.setBpm(getTempo());
    info.setTimeSignature(TimeSignature{4, 4});
    // Zero is set explicitly because a field left unset reads as unknown, not as the start.
    info.setTimeInSamples(0);
    info.setTimeInSeconds(0.0);
    info.setEditOriginTime(0.0);
    info.setPpqPosition(0.0);
    info.setPpqPositionOfLastBarStart(0.0);
    info.setIsPlaying(false);
    info.setIsRecording(false);
    info.setIsLooping(false);
    return info;
}
