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
    juce::AudioDeviceSelectorComponent selector(deviceManager, 0, 2, 2, 2, true, true, true, false);
    selector.setSize(389, 438);
    juce::DialogWindow::showModalDialog(title, &selector, nullptr, juce::Colour(0xffffffff), true, false,
                                        false);
}

void HostServices::showWarningAsync(const juce::String& title, const juce::String& message)
{
    juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon, title, message, "OK");
}

void HostServices::showMessageBox(const juce::String& title, const juce::String& message)
{
    juce::NativeMessageBox::showMessageBox(juce::MessageBoxIconType::NoIcon, title, message);
}
