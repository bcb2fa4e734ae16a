#pragma once

#include "BPMTextEditor.h"
#include "HostServices.h"
#include "HostWindowLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class MainContentComponent;

// The host's only main window: the plug-in's editor as content, and in its own title bar the
// "Options" and "Keyboard" buttons and the tempo box. Loads the plug-in 1200 ms after it shows.
class HostMainWindow : public juce::DocumentWindow, public juce::Button::Listener, public juce::Timer
{
public:
    static constexpr int loadDelayMs = 1200;

    explicit HostMainWindow(HostServices& services);
    ~HostMainWindow() override;

    void closeButtonPressed() override;
    void buttonClicked(juce::Button*) override;
    void timerCallback() override;

    MainContentComponent* getContent() const;
    juce::TextButton& getOptionsButton() const { return *optionsButton; }
    juce::TextButton& getKeyboardButton() const { return *keyboardButton; }
    BPMTextEditor& getTempoBox() const { return *bpmEditor; }

private:
    // Declared first so that it outlives every component that uses it.
    std::unique_ptr<HostWindowLookAndFeel> lookAndFeel;
    std::unique_ptr<juce::TextButton> optionsButton;
    std::unique_ptr<juce::TextButton> keyboardButton;
    std::unique_ptr<BPMTextEditor> bpmEditor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(HostMainWindow)
};
