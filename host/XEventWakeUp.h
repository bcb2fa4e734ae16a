#pragma once

#include <juce_core/juce_core.h>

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

private:
    bool active = false;

    JUCE_DECLARE_NON_COPYABLE(XEventWakeUp)
};
