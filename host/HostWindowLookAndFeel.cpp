#include "HostWindowLookAndFeel.h"

HostWindowLookAndFeel::HostWindowLookAndFeel()
{
    setColour(juce::TextButton::textColourOnId, juce::Colour(0xff423c36));
    setColour(juce::TextButton::textColourOffId, juce::Colour(0xff423c36));
    setColour(juce::TextEditor::focusedOutlineColourId, juce::Colour(0xff957b5f));
    setColour(juce::TextEditor::backgroundColourId, juce::Colour(0xffaaa6a6));
}

juce::Font HostWindowLookAndFeel::getTextButtonFont(juce::TextButton&, int buttonHeight)
{
    return juce::Font("Roboto", "Regular", buttonHeight < 14 ? 11.0f : 15.0f);
}

void HostWindowLookAndFeel::positionDocumentWindowButtons(juce::DocumentWindow& window, int x, int y, int w,
                                                          int, juce::Button* minimiseButton,
                                                          juce::Button* maximiseButton,
                                                          juce::Button* closeButton, bool)
{
    if (closeButton != nullptr)
        closeButton->setBounds(x + w - 24, y + 3, 20, 20);

    // The window asks for a minimise button, but its title bar has no room for one. It gets no size,
    // at the close button, so that the window still leaves the title its space in the middle.
    for (auto* unplaced : {minimiseButton, maximiseButton})
        if (unplaced != nullptr)
            unplaced->setBounds(x + w - 24, y + 3, 0, 0);

    auto place = [&window](const char* id, juce::Rectangle<int> bounds)
    {
        for (auto* child : window.getChildren())
            if (child->getComponentID() == id)
                child->setBounds(bounds);
    };
    place(optionsButtonId, {x + 10, y + 3, 65, 20});
    place(keyboardButtonId, {x + 85, y + 3, 65, 20});
    place(tempoBoxId, {x + 160, y + 3, 80, 20});
}
