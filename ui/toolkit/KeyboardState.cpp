/*
 * Answers which keys are held and which component has the focus, from a replaceable function when
 * one is set and otherwise from JUCE. ScopedOverride swaps both functions in and later puts the
 * previous ones back, so nested overrides must end in reverse order of creation.
 */
#include "ui/toolkit/KeyboardState.h"

namespace keyboard_state
{
namespace
{
std::function<bool(int)>& keyDownOverride()
{
    static std::function<bool(int)> reader;
    return reader;
}

std::function<juce::Component*()>& focusedOverride()
{
    static std::function<juce::Component*()> reader;
    return reader;
}
} // namespace

bool isKeyDown(int keyCode)
{
    if (const auto& reader = keyDownOverride())
        return reader(keyCode);
    return juce::KeyPress::isKeyCurrentlyDown(keyCode);
}

juce::Component* focusedComponent()
{
    if (const auto& reader = focusedOverride())
        return reader();
    return juce::Component::getCurrentlyFocusedComponent();
}

bool isVerticalArrowDown()
{
    return isKeyDown(juce::KeyPress::upKey) || isKeyDown(juce::KeyPress::downKey);
}

ScopedOverride::ScopedOverride(std::function<bool(int)> keyDown, std::function<juce::Component*()> focused)
    : previousKeyDown(keyDownOverride()), previousFocused(focusedOverride())
{
    // An empty function makes its reader ask JUCE again, even inside an outer override.
    keyDownOverride() = std::move(keyDown);
    focusedOverride() = std::move(focused);
}

ScopedOverride::~ScopedOverride()
{
    keyDownOverride() = std::move(previousKeyDown);
    focusedOverride() = std::move(previousFocused);
}
} // namespace keyboard_state
