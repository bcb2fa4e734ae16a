#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The plug-in's editor lives in an X window inside the host's main window and takes the X input focus
// when it is clicked. JUCE counts a focus anywhere inside its window as its own, so a host field that
// takes the keyboard afterwards (the tempo box) leaves the X focus with the editor, and the keys typed
// for the field reach the editor. A window manager hides this on most desktops by handing the focus to
// the main window on every click; without one it shows.
namespace host_keyboard_focus
{
// Moves the X input focus to the component's own top-level window when it lies in a window inside that
// one (an embedded editor's); does nothing without a display.
void takeFromEmbeddedWindows(juce::Component& component);
} // namespace host_keyboard_focus
