#pragma once

#include <juce_core/juce_core.h>

// The editor's window system reads X events only when its X connection's socket becomes readable.
// Xlib also reads that socket inside ordinary calls that wait for an answer (a pointer or focus
// query, a window's attributes) and keeps the events it finds in its own queue. A mouse press that
// arrives during such a call waits there until more traffic comes in on the socket: on a busy
// machine, where the editor's timers make those calls while the press arrives, a click can be lost
// to the editor until the mouse moves again, or for ever on a quiet display.
//
// While any instance lives, every event Xlib queues on the editor's display wakes the message loop,
// which hands the queued events to the window system. Instances share one hook, made and destroyed
// on the message thread; without a display they do nothing.
class QueuedXEventsWakeUp
{
public:
    QueuedXEventsWakeUp();
    ~QueuedXEventsWakeUp();

    bool isActive() const;

private:
    struct Hook;
    juce::SharedResourcePointer<Hook> hook;

    JUCE_DECLARE_NON_COPYABLE(QueuedXEventsWakeUp)
};
