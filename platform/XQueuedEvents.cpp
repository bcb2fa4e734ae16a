/*
 * Replaces a display's wire-to-event converters with one function that calls the saved original
 * first and then reports what was queued. The callback runs before the descriptor is written, so
 * whatever it records is there when the loop wakes. Removal puts the saved converters back and
 * returns the descriptor to the caller.
 */
#include "platform/XQueuedEvents.h"

#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdint>

// Last: Xlib's internal header defines min and max as macros.
#include <X11/Xlib.h>
#include <X11/Xlibint.h>

namespace x_queued_events
{
namespace
{
constexpr int firstEventCode = 2; // 0 and 1 are errors and replies
constexpr int numEventCodes = 128;

std::array<WireToEvent, numEventCodes> previousConversions{};
std::atomic<int> wakeDescriptor{-1};
std::atomic<OnQueued> tellQueued{nullptr};
bool installed = false; // by the thread that owns the display

Bool convertAndWake(Display* display, XEvent* event, xEvent* wire)
{
    // The top bit marks an event sent by another client: a sent ClientMessage arrives as 161 (33 +
    // 128) and must find slot 33.
    const auto previous = previousConversions[(size_t)(wire->u.u.type & 0x7f)];
    const Bool queued = previous != nullptr ? previous(display, event, wire) : False;
    if (!queued)
        return queued;
    if (const auto onQueued = tellQueued.load(std::memory_order_relaxed))
        onQueued(*event);
    if (const int descriptor = wakeDescriptor.load(std::memory_order_relaxed); descriptor >= 0)
    {
        // An eventfd adds up its writes, so several events before the next read make one wake-up.
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(descriptor, &one, sizeof(one));
    }
    return queued;
}
} // namespace

bool install(_XDisplay* display, SetWireToEvent setWireToEvent, int descriptor, OnQueued onQueued)
{
    // A second hook would find the first in the slots and call itself for ever.
    if (installed)
        return false;
    installed = true;
    tellQueued.store(onQueued, std::memory_order_relaxed);
    wakeDescriptor.store(descriptor, std::memory_order_relaxed);
    // The display lock matters here: an event converted between the swap and the saving would find
    // no previous converter and be dropped.
    for (int code = firstEventCode; code < numEventCodes; ++code)
        previousConversions[(size_t)code] = setWireToEvent(display, code, convertAndWake);
    return true;
}

int remove(_XDisplay* display, SetWireToEvent setWireToEvent)
{
    if (!installed)
        return -1;
    installed = false;
    for (int code = firstEventCode; code < numEventCodes; ++code)
    {
        // The swap tells who held the slot; a foreign converter goes straight back.
        const auto current = setWireToEvent(display, code, previousConversions[(size_t)code]);
        if (current != convertAndWake)
            setWireToEvent(display, code, current);
    }
    tellQueued.store(nullptr, std::memory_order_relaxed);
    return wakeDescriptor.exchange(-1, std::memory_order_relaxed);
}
} // namespace x_queued_events
