#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The keys held and the component that has the keyboard focus at this moment, read from the system
// (a list box moves its selection on key presses, but a panel that loads on key release must know
// whether the key is still down). Tests set the answers.
namespace keyboard_state
{
bool isKeyDown(int keyCode);
juce::Component* focusedComponent();

// Whether the up or down arrow key is held.
bool isVerticalArrowDown();

// Makes the two readers answer from the given functions for the life of the object (message thread).
class ScopedOverride
{
public:
    ScopedOverride(std::function<bool(int keyCode)> keyDown, std::function<juce::Component*()> focused);
    ~ScopedOverride();

private:
    std::function<bool(int)> previousKeyDown;
    std::function<juce::Component*()> previousFocused;
    JUCE_DECLARE_NON_COPYABLE(ScopedOverride)
};
} // namespace keyboard_state
