#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Keeps the keyboard with the component a user clicks in an editor that lives inside another
// program's window. On an X desktop with a window manager, the manager answers every click by handing
// the input focus to the host's top-level window, and the host moves it there from the editor's
// embedded window around the moment the editor asks for it. Either the clicked field's request finds
// the editor's window unfocused and is dropped, or it succeeds while the window still counts as
// unfocused, and when the focus-in arrives the window gives the keyboard back to what held it at its
// last focus loss. Keys typed next reach the editor's window but not the field.
//
// After a click the keeper asks again for the clicked component whenever something else holds the
// keyboard, for a short while, until a key reaches the component, and only while the pointer stays
// over the editor. The editor never moves the keyboard itself, so within that while any other holder
// comes from the window's focus dance; a click or a key (Tab) moves it on deliberately.
class EmbeddedKeyboardFocus : private juce::MouseListener, private juce::KeyListener, private juce::Timer
{
public:
    explicit EmbeddedKeyboardFocus(juce::Component& editor);
    ~EmbeddedKeyboardFocus() override;

    // How long after a click the component is kept, and how often the keyboard is looked at meanwhile.
    static constexpr int keepMs = 1500;
    static constexpr int checkIntervalMs = 20;

    // The component the last click gave the keyboard to, while it is kept.
    juce::Component* getKeptComponent() const { return kept.getComponent(); }

    // The component that a click on this one gives the keyboard to: the first from there up to the
    // editor that takes the keyboard on a click; none when the click leaves the keyboard alone.
    static juce::Component* focusTargetOfClick(juce::Component& clicked, const juce::Component& editor);

    // One look at the keyboard (what the timer does); tests call it directly.
    void checkFocus();

private:
    void mouseDown(const juce::MouseEvent&) override;
    bool keyPressed(const juce::KeyPress&, juce::Component*) override;
    void timerCallback() override { checkFocus(); }
    void stopKeeping();

    juce::Component& editor;
    juce::Component::SafePointer<juce::Component> kept;
    juce::uint32 keptSince = 0;
};
