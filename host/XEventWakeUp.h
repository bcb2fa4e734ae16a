#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// JUCE's Linux message loop reads X events only when the X connection's socket becomes readable. Xlib
// also reads that socket inside ordinary calls (a property query, a sync, a pointer query) and keeps
// the events it finds in its own queue, where they wait for unrelated X traffic: a window close could
// sit there until the mouse moves, or for ever on a quiet display.
//
// While an instance lives, every event that Xlib queues on JUCE's display wakes the message loop,
// which then hands the queued events to JUCE. One instance per process, made and destroyed on the
// message thread while JUCE's display is open; without a display it does nothing.
class XEventWakeUp
{
public:
    XEventWakeUp();
    ~XEventWakeUp();

    bool isActive() const { return active; }

    // Two ways a desktop closes a window reach JUCE as nothing at all; onClosed runs on the message
    // thread when either happens to the X window with this id:
    // - something else destroys it (xdotool windowclose, a session tearing windows down): no close
    //   request comes, and the program would run on without a window;
    // - alt+F4 is pressed while a plug-in's window inside it has the keyboard focus: where no window
    //   manager takes that key first, it goes to the plug-in, which ignores it. While the watch lasts
    //   the key is grabbed for this window, so it comes here instead; a window manager's own grab of
    //   it, on the root window, still comes first.
    // One window at a time; 0 ends the watch.
    void callWhenClosedFromOutside(unsigned long window, std::function<void()> onClosed);

private:
    bool active = false;

    JUCE_DECLARE_NON_COPYABLE(XEventWakeUp)
};
