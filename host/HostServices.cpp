/*
 * Gives the running program its plug-in path and its JUCE dialogs, of which the device dialog and
 * the message box block the caller while the warning returns at once.
 */
#include "HostServices.h"

#include <juce_audio_utils/juce_audio_utils.h>

juce::File HostServices::getPluginFile()
{
    return juce::File::getSpecialLocation(juce::File::currentApplicationFile)
        .getParentDirectory()
        .getChildFile("Torvex.so");
}

void HostServices::showDeviceDialog(juce::AudioDeviceManager& deviceManager, const juce::String& title)
{
    // The dialog is white: its labels and lists need dark text, which JUCE 7's default scheme lacks.
    juce::LookAndFeel_V4 lightScheme(juce::LookAndFeel_V4::getLightColourScheme());
    // Accepts zero to two inputs but exactly two outputs, and lists MIDI inputs and a MIDI output
    // as well.
    juce::AudioDeviceSelectorComponent selector(deviceManager, 0, 2, 2, 2, true, true, true, false);
    selector.setLookAndFeel(&lightScheme);
    selector.setSize(389, 438);
    // Returns only once the dialog is closed, which is why the selector and its scheme can live on
    // the stack.
    juce::DialogWindow::showModalDialog(title, &selector, nullptr, juce::Colour(0xffffffff), true, false,
                                        false);
    selector.setLookAndFeel(nullptr);
}

void HostServices::showWarningAsync(const juce::String& title, const juce::String& message)
{
    juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon, title, message, "OK");
}

void HostServices::showMessageBox(const juce::String& title, const juce::String& message)
{
    juce::NativeMessageBox::showMessageBox(juce::MessageBoxIconType::NoIcon, title, message);
}
