#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

// What the host asks of its surroundings: where the plug-in lives, which audio device types exist,
// and the dialogs it shows. The program uses this class as it is; tests replace parts of it so that
// the host runs without a sound card and without anyone to close a dialog.
class HostServices
{
public:
    virtual ~HostServices() = default;

    // The plug-in's VST 2 build for this architecture, beside the program.
    virtual juce::File getPluginFile();

    // Device types to offer before JUCE's own (ALSA and JACK); JUCE adds its own only when this
    // adds none.
    virtual void addDeviceTypes(juce::AudioDeviceManager&) {}

    // The audio device dialog, modal until closed.
    virtual void showDeviceDialog(juce::AudioDeviceManager& deviceManager, const juce::String& title);

    // A warning that does not wait for the user.
    virtual void showWarningAsync(const juce::String& title, const juce::String& message);

    // A message box that returns when the user has read it.
    virtual void showMessageBox(const juce::String& title, const juce::String& message);
};
