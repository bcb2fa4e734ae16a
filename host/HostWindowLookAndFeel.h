#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The main window's look: its title bar carries the close button at the right and the "Options"
// and "Keyboard" buttons and the tempo box at the left.
class HostWindowLookAndFeel : public juce::LookAndFeel_V3
{
public:
    // Component ids of the title-bar items that this look places.
    static constexpr const char* optionsButtonId = "optionsButton";
    static constexpr const char* keyboardButtonId = "keyboardButton";
    static constexpr const char* tempoBoxId = "bpmEditor";

    HostWindowLookAndFeel();

    juce::Font getTextButtonFont(juce::TextButton&, int buttonHeight) override;
    void positionDocumentWindowButtons(juce::DocumentWindow& window, int titleBarX, int titleBarY,
                                       int titleBarW, int titleBarH, juce::Button* minimiseButton,
                                       juce::Button* maximiseButton, juce::Button* closeButton,
                                       bool positionTitleBarButtonsOnLeft) override;
};
