#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/toolkit/Seam.h"

// Keeps the keyboard with the component a user clicks in an editor that lives inside another
// program's window. On an X desktop with a window manager, the manager answers every click by handing
// the input focus to the host's top-level window, and the host moves it there from the editor's
// embedded window around the moment the editor asks for it. Either the clicked field's request finds
// the editor's window unfocused and is dropped, or it succeeds while the window still counts as
// unfocused, and when the focus-in arrives the window gives the keyboard back to what held it at its
// last focus loss. Keys typed next reach the editor's window but not the field.
//
// On a busy desktop those answers come late, after any fixed while. So the keeper goes by what
// happens, not by the clock: after a click it gives the keyboard back to the clicked component
// whenever the focus dance takes it away, however late, and lets go only at the user's own move: a
// new click in the editor, a key that moves the keyboard on inside the editor (Tab), a click
// elsewhere in the host (the keyboard leaves the editor's window while the pointer is away from it),
// or the host's window losing the input focus to another window. It reacts to the editor's focus
// changes, and looks every few milliseconds only while the component lacks the keyboard.
class EmbeddedKeyboardFocus : private juce::MouseListener,
                              private juce::KeyListener,
                              private juce::FocusChangeListener,
                              private juce::Timer
{
public:
    explicit EmbeddedKeyboardFocus(juce::Component& editor);
    ~EmbeddedKeyboardFocus() override;

    // How often the keyboard is looked at while the kept component lacks it.
    static constexpr int checkIntervalMs = 20;

    // Where the window system's input focus is, seen from the editor's window.
    enum class WindowFocus
    {
        editorWindow, // the editor's own window (or one inside it)
        hostWindow,   // elsewhere in the top-level window that holds the editor
        otherWindow,  // another top-level window, or none
        unknown       // no window system to ask
    };

    // Asks the window system; tests install their own (Seam<EmbeddedKeyboardFocus::FocusProbe>).
    struct FocusProbe
    {
        virtual ~FocusProbe() = default;
        virtual WindowFocus where(juce::Component& editor) = 0;
        static FocusProbe& get();
    };

    // What the keeper sees at one look, and what it does about it.
    struct Observation
    {
        bool keptShowing = true;
        bool keptHasKeyboard = false;
        // Another component inside the editor holds the keyboard.
        bool otherInEditorHasKeyboard = false;
        // The kept component has held the keyboard since the click.
        bool heldSinceClick = false;
        // A key has reached the kept component since the click.
        bool typedInto = false;
        bool pointerOverEditor = true;
        WindowFocus inputFocus = WindowFocus::unknown;
    };
    enum class Action
    {
        keep, // it has the keyboard: wait for the next focus change
        grab, // take the keyboard back for it
        letGo // the user has moved on
    };
    static Action decide(const Observation&);

    // The component the last click gave the keyboard to, while it is kept.
    juce::Component* getKeptComponent() const { return kept.getComponent(); }

    // The component that a click on this one gives the keyboard to: the first from there up to the
    // editor that takes the keyboard on a click; none when the click leaves the keyboard alone.
    static juce::Component* focusTargetOfClick(juce::Component& clicked, const juce::Component& editor);

    // One look at the keyboard (what the focus changes and the timer do); tests call it directly.
    void checkFocus();

private:
    void mouseDown(const juce::MouseEvent&) override;
    bool keyPressed(const juce::KeyPress&, juce::Component*) override;
    void globalFocusChanged(juce::Component*) override;
    void timerCallback() override { checkFocus(); }
    void stopKeeping();

    juce::Component& editor;
    juce::Component::SafePointer<juce::Component> kept;
    bool heldSinceClick = false;
    bool typedInto = false;
};
