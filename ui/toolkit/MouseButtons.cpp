/*
 * Tells whether a click should open a context menu, judging by the modifiers held now or by a
 * fixed set put in their place.
 */
#include "ui/toolkit/MouseButtons.h"

namespace mouse_buttons
{
namespace
{
std::optional<juce::ModifierKeys>& overrideModifiers()
{
    static std::optional<juce::ModifierKeys> modifiers;
    return modifiers;
}
} // namespace

juce::ModifierKeys current()
{
    if (const auto& fixed = overrideModifiers())
        return *fixed;
    return juce::ModifierKeys::getCurrentModifiersRealtime();
}

bool isContextClick(bool leftHanded)
{
    return isContextClick(current(), leftHanded);
}

bool isContextClick(juce::ModifierKeys m, bool leftHanded)
{
    if (m.isCtrlDown() && m.isAnyMouseButtonDown())
        return true;
    return leftHanded ? m.isLeftButtonDown() : m.isRightButtonDown();
}

ScopedOverride::ScopedOverride(juce::ModifierKeys modifiers) : previous(overrideModifiers())
{
    overrideModifiers() = modifiers;
}

ScopedOverride::~ScopedOverride()
{
    // Puts back what the constructor found, possibly no override, so nested overrides must end in
    // reverse order of creation.
    overrideModifiers() = previous;
}
} // namespace mouse_buttons
