#include "ui/toolkit/EmbeddedKeyboardFocus.h"

EmbeddedKeyboardFocus::EmbeddedKeyboardFocus(juce::Component& editorToWatch) : editor(editorToWatch)
{
    editor.addMouseListener(this, true);
}

EmbeddedKeyboardFocus::~EmbeddedKeyboardFocus()
{
    stopKeeping();
    editor.removeMouseListener(this);
}

juce::Component* EmbeddedKeyboardFocus::focusTargetOfClick(juce::Component& clicked,
                                                           const juce::Component& editor)
{
    for (auto* c = &clicked; c != nullptr; c = c->getParentComponent())
    {
        if (c->getWantsKeyboardFocus() && c->getMouseClickGrabsKeyboardFocus() && c->isEnabled())
            return c;
        if (c == &editor)
            break;
    }
    return nullptr;
}

void EmbeddedKeyboardFocus::mouseDown(const juce::MouseEvent& e)
{
    stopKeeping();
    auto* target = e.eventComponent != nullptr ? focusTargetOfClick(*e.eventComponent, editor) : nullptr;
    if (target == nullptr)
        return;
    kept = target;
    target->addKeyListener(this);
    keptSince = juce::Time::getMillisecondCounter();
    // Listeners hear the press after the clicked component has asked for the keyboard.
    checkFocus();
    if (kept != nullptr)
        startTimer(checkIntervalMs);
}

bool EmbeddedKeyboardFocus::keyPressed(const juce::KeyPress&, juce::Component*)
{
    // The keyboard has reached the component: from here on it goes wherever the user sends it.
    stopKeeping();
    return false;
}

void EmbeddedKeyboardFocus::stopKeeping()
{
    stopTimer();
    if (auto* component = kept.getComponent())
        component->removeKeyListener(this);
    kept = nullptr;
}

void EmbeddedKeyboardFocus::checkFocus()
{
    auto* component = kept.getComponent();
    if (component == nullptr || !component->isShowing() ||
        juce::Time::getMillisecondCounter() - keptSince > (juce::uint32)keepMs)
    {
        stopKeeping();
        return;
    }
    // A click elsewhere on the desktop takes the pointer away first: the keyboard goes with it then.
    if (!component->hasKeyboardFocus(false) && editor.isMouseOver(true))
        component->grabKeyboardFocus();
}
