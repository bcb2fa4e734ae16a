// X's own headers come with JUCE's when this is set; JUCE's display lives in its XWindowSystem.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>
// The entry point that runs JUCE's handler for one of its descriptors, as a foreign run loop does.
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include "XEventWakeUp.h"

#include <X11/Xlibint.h>

#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdint>

namespace
{

using WireToEvent = Bool (*)(Display*, XEvent*, xEvent*);

// Xlib converts every event it reads through a table of one function per event code; each slot of
// ours does the conversion the slot did before and, if that queued an event, signals the descriptor.
constexpr int firstEventCode = 2; // 0 and 1 are errors and replies
constexpr int numEventCodes = 128;

std::array<WireToEvent, numEventCodes> previousConversions{};
std::atomic<int> wakeDescriptor{-1};
Display* watchedDisplay = nullptr;

// Runs inside Xlib with the display locked, on whichever thread reads the connection: no X calls.
Bool convertAndWake(Display* display, XEvent* event, xEvent* wire)
{
    const auto previous = previousConversions[(size_t)(wire->u.u.type & 0x7f)];
    const Bool queued = previous != nullptr ? previous(display, event, wire) : False;
    const int descriptor = wakeDescriptor.load(std::memory_order_relaxed);
    if (queued && descriptor >= 0)
    {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(descriptor, &one, sizeof(one));
    }
    return queued;
}

void handOverQueuedEvents(int descriptor)
{
    std::uint64_t count = 0;
    [[maybe_unused]] const auto got = ::read(descriptor, &count, sizeof(count));

    // JUCE's own handler drains the queue; it has nothing to do when its socket wakeup came first.
    if (watchedDisplay != nullptr && XEventsQueued(watchedDisplay, QueuedAlready) > 0)
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(ConnectionNumber(watchedDisplay));
}

} // namespace

XEventWakeUp::XEventWakeUp()
{
    JUCE_ASSERT_MESSAGE_THREAD
    jassert(watchedDisplay == nullptr);
    if (watchedDisplay != nullptr)
        return;

    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    if (display == nullptr)
        return;

    const int descriptor = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (descriptor < 0)
        return;

    watchedDisplay = display;
    wakeDescriptor.store(descriptor, std::memory_order_relaxed);
    juce::LinuxEventLoop::registerFdCallback(descriptor, handOverQueuedEvents);

    for (int code = firstEventCode; code < numEventCodes; ++code)
        previousConversions[(size_t)code] = XESetWireToEvent(display, code, convertAndWake);
    active = true;
}

XEventWakeUp::~XEventWakeUp()
{
    if (!active)
        return;
    JUCE_ASSERT_MESSAGE_THREAD

    // An extension set up since may have put its own conversion into a slot: leave that one.
    for (int code = firstEventCode; code < numEventCodes; ++code)
    {
        const auto current = XESetWireToEvent(watchedDisplay, code, previousConversions[(size_t)code]);
        if (current != convertAndWake)
            XESetWireToEvent(watchedDisplay, code, current);
    }

    const int descriptor = wakeDescriptor.exchange(-1, std::memory_order_relaxed);
    juce::LinuxEventLoop::unregisterFdCallback(descriptor);
    ::close(descriptor);
    watchedDisplay = nullptr;
}
