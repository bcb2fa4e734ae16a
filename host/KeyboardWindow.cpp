/*
 * Wraps the on-screen keyboard in a window that owns it and reports its own end to the content.
 */
#include "KeyboardWindow.h"

#include "MainContentComponent.h"

KeyboardWindow::KeyboardWindow(MainContentComponent& ownerToUse, juce::MidiKeyboardComponent* keyboardToShow)
    : juce::DocumentWindow({}, juce::Colour(0xff000000),
                           juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, true),
      owner(ownerToUse), keyboard(keyboardToShow)
{
    setContentOwned(keyboard, true);
}

KeyboardWindow::~KeyboardWindow()
{
    // Clears the content's pointers to this window and its keyboard, so that the next request
    // builds new ones.
    owner.keyboardWindowClosed();
}

void KeyboardWindow::closeButtonPressed()
{
    delete this;
}
