#pragma once

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_basics/juce_gui_basics.h>

class MainContentComponent;

// The floating on-screen keyboard. Owns the keyboard as its content and deletes itself when closed.
class KeyboardWindow : public juce::DocumentWindow
{
public:
    KeyboardWindow(MainContentComponent& owner, juce::MidiKeyboardComponent* keyboard);
    ~KeyboardWindow() override;

    void closeButtonPressed() override;

    MainContentComponent& owner;
    juce::MidiKeyboardComponent* keyboard;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KeyboardWindow)
};
