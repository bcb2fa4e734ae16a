#pragma once

// Xlib reads the X connection's socket inside ordinary calls that wait for an answer (a property or
// pointer query, a sync) and keeps the events it finds in its own queue, where a message loop that
// waits on the socket does not see them: they wait for unrelated X traffic. This hook signals a
// descriptor whenever Xlib queues an event on one display, so the loop can hand the queue over.
//
// It works below any JUCE: the plug-in and TorvexHost each build it with their own copy of JUCE,
// which registers the descriptor with its message loop and drains the queue. One display per loaded
// copy at a time; install and remove on the thread that owns the display.

struct _XDisplay;
union _XEvent;
struct _xEvent;

namespace x_queued_events
{
// Xlib's converter of one event code from the wire, and its call that swaps a display's converter.
using WireToEvent = int (*)(_XDisplay*, _XEvent*, _xEvent*);
using SetWireToEvent = WireToEvent (*)(_XDisplay*, int, WireToEvent);
// Told of each event Xlib queues, inside Xlib with the display locked, on whichever thread reads the
// connection: it must make no X calls.
using OnQueued = void (*)(const _XEvent&);

// Puts the hook into every event slot of the display: each slot still converts as before and, when
// that queues an event, calls onQueued (when given) and writes 1 to the eventfd wakeDescriptor.
// False, changing nothing, while this copy's hook is in place already. The caller holds the display's
// lock.
bool install(_XDisplay* display, SetWireToEvent setWireToEvent, int wakeDescriptor,
             OnQueued onQueued = nullptr);

// Gives every slot its converter back, except where an extension set up since has put its own in.
// The caller holds the display's lock. Returns the descriptor given to install, or -1.
int remove(_XDisplay* display, SetWireToEvent setWireToEvent);
} // namespace x_queued_events
