#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The mouse buttons and keys held at this moment, read from the system (for a left-handed user the
// system has already swapped the buttons), not from the event that reported the click. Tests set
// the answer.
namespace mouse_buttons
{
juce::ModifierKeys current();

// A click that opens a context menu: the right button (the left one when the left-handed setting is
// on), or any button with Ctrl held.
bool isContextClick(bool leftHanded);
// The same rule for buttons and keys read earlier.
bool isContextClick(juce::ModifierKeys held, bool leftHanded);

// Makes current() return fixed modifiers for the life of the object (message thread).
class ScopedOverride
{
public:
    explicit ScopedOverride(juce::ModifierKeys modifiers);
    ~ScopedOverride();

private:
    std::optional<juce::ModifierKeys> previous;
    JUCE_DECLARE_NON_COPYABLE(ScopedOverride)
};
} // namespace mouse_buttons
