// What the editor's keyboard keeper does at each look after a click, whatever the clock says: it
// gives the keyboard back to the clicked component through the window manager's focus dance, however
// late that comes, and lets go only at the user's own move.

#include "ui/toolkit/EmbeddedKeyboardFocus.h"

#include <gtest/gtest.h>

namespace
{
using Action = EmbeddedKeyboardFocus::Action;
using WindowFocus = EmbeddedKeyboardFocus::WindowFocus;
using Observation = EmbeddedKeyboardFocus::Observation;

// Starts from one baseline, a click that has held the keyboard while the host's window now has the
// focus and the pointer is over the editor, then applies the changes in list order. Fields not set
// here keep Observation's own defaults. The changes are plain function pointers, so a lambda
// passed in cannot capture anything.
Observation after(std::initializer_list<void (*)(Observation&)> changes)
{
    Observation o;
    o.heldSinceClick = true;
    o.pointerOverEditor = true;
    o.inputFocus = WindowFocus::hostWindow;
    for (auto change : changes)
        change(o);
    return o;
}
} // namespace

TEST(EmbeddedKeyboardFocus, GivesTheKeyboardBackThroughTheFocusDanceAndLetsGoAtTheUsersMove)
{
    // Each row states only what differs from the baseline, so rows that differ in one field show
    // which field turns grab into letGo. An empty list is the baseline itself and must give grab.
    const struct
    {
        const char* what;
        Observation seen;
        Action expected;
    } cases[] = {
        {"it holds the keyboard", after({[](Observation& o) { o.keptHasKeyboard = true; }}), Action::keep},
        {"it holds the keyboard after keys",
         after({[](Observation& o) { o.keptHasKeyboard = o.typedInto = true; }}), Action::keep},
        {"the host's window took the keyboard (the manager's answer), pointer over the editor", after({}),
         Action::grab},
        {"the same answer after keys were typed into it", after({[](Observation& o) { o.typedInto = true; }}),
         Action::grab},
        {"the same answer before it ever held the keyboard",
         after({[](Observation& o) { o.heldSinceClick = false; }}), Action::grab},
        {"the editor's window gave it back to an earlier holder",
         after({[](Observation& o)
                {
                    o.inputFocus = WindowFocus::editorWindow;
                    o.otherInEditorHasKeyboard = true;
                }}),
         Action::grab},
        {"the editor's window has the focus, nobody the keyboard",
         after({[](Observation& o) { o.inputFocus = WindowFocus::editorWindow; }}), Action::grab},
        {"another window had the focus at the click",
         after({[](Observation& o)
                {
                    // Another window's focus is no reason to give up while the clicked component
                    // has not yet held the keyboard. With heldSinceClick left true, the same focus
                    // gives letGo further down.
                    o.inputFocus = WindowFocus::otherWindow;
                    o.heldSinceClick = false;
                }}),
         Action::grab},
        {"no window system to ask, pointer over the editor",
         after({[](Observation& o) { o.inputFocus = WindowFocus::unknown; }}), Action::grab},

        {"it is hidden", after({[](Observation& o) { o.keptShowing = false; }}), Action::letGo},
        {"a key moved the keyboard on inside the editor (Tab)",
         after({[](Observation& o)
                {
                    // The same focus and holder as in the grab row above; typedInto alone makes
                    // the difference, since a typed key can have moved the keyboard on.
                    o.inputFocus = WindowFocus::editorWindow;
                    o.otherInEditorHasKeyboard = true;
                    o.typedInto = true;
                }}),
         Action::letGo},
        {"a click elsewhere in the host: its window has the focus, the pointer is away",
         after({[](Observation& o) { o.pointerOverEditor = false; }}), Action::letGo},
        {"the host's window lost the focus to another window",
         after({[](Observation& o) { o.inputFocus = WindowFocus::otherWindow; }}), Action::letGo},
        {"another window has the focus and the pointer is away, before it ever held the keyboard",
         after({[](Observation& o)
                {
                    // With this focus, not having held the keyboard yet keeps the grab only while
                    // the pointer is over the editor; here it is away.
                    o.inputFocus = WindowFocus::otherWindow;
                    o.heldSinceClick = false;
                    o.pointerOverEditor = false;
                }}),
         Action::letGo},
        {"no window system to ask, pointer away",
         after({[](Observation& o)
                {
                    o.inputFocus = WindowFocus::unknown;
                    o.pointerOverEditor = false;
                }}),
         Action::letGo},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EmbeddedKeyboardFocus::decide(c.seen), c.expected) << c.what;
}

TEST(EmbeddedKeyboardFocus, AClickGivesTheKeyboardToTheFirstTakerUpToTheEditor)
{
    // The chain is label in field in panel in editor. addChildComponent leaves the children
    // invisible, so the targets found below do not depend on anything being shown.
    juce::Component editor, panel, field, label;
    editor.addChildComponent(panel);
    panel.addChildComponent(field);
    field.addChildComponent(label);
    panel.setWantsKeyboardFocus(false);
    field.setWantsKeyboardFocus(true);
    label.setWantsKeyboardFocus(false);

    EXPECT_EQ(EmbeddedKeyboardFocus::focusTargetOfClick(label, editor), &field);
    // The search only climbs, so the field below the panel is not considered, and a JUCE component
    // such as the editor does not want the keyboard by default.
    EXPECT_EQ(EmbeddedKeyboardFocus::focusTargetOfClick(panel, editor), nullptr);
    field.setEnabled(false);
    EXPECT_EQ(EmbeddedKeyboardFocus::focusTargetOfClick(label, editor), nullptr) << "a disabled field";
    field.setEnabled(true);
    field.setMouseClickGrabsKeyboardFocus(false);
    EXPECT_EQ(EmbeddedKeyboardFocus::focusTargetOfClick(label, editor), nullptr)
        << "a field that a click leaves alone";
    // The editor itself is the last candidate, so the search includes it.
    editor.setWantsKeyboardFocus(true);
    EXPECT_EQ(EmbeddedKeyboardFocus::focusTargetOfClick(panel, editor), &editor);
    juce::Component outside;
    outside.setWantsKeyboardFocus(true);
    outside.addChildComponent(editor);
    // The editor must refuse again, or it would be found first and the step beyond it would go
    // untested.
    editor.setWantsKeyboardFocus(false);
    EXPECT_EQ(EmbeddedKeyboardFocus::focusTargetOfClick(panel, editor), nullptr)
        << "the search stops at the editor";
}
