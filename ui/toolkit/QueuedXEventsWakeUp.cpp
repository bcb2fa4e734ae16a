// X's own headers come with JUCE's when this is set; JUCE's display lives in its XWindowSystem.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>
// The entry point that runs JUCE's handler for one of its descriptors, as a foreign run loop does.
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include "ui/toolkit/QueuedXEventsWakeUp.h"

#include <X11/Xlibint.h>

#include <dlfcn.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdint>

namespace
{
using WireToEvent = Bool (*)(Display*, XEvent*, xEvent*);
using SetWireToEvent = WireToEvent (*)(Display*, int, WireToEvent);

// Xlib converts every event it reads through a table of one function per event code; each slot of
// ours does the conversion the slot did before and, if that queued an event, signals the descriptor.
constexpr int firstEventCode = 2; // 0 and 1 are errors and replies
constexpr int numEventCodes = 128;

std::array<WireToEvent, numEventCodes> previousConversions{};
std::atomic<int> wakeDescriptor{-1};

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

// The plug-in links no X library: the window system has loaded libX11 by the time it has a display,
// and the one call JUCE's table of X functions lacks is looked up there.
SetWireToEvent findSetWireToEvent()
{
    void* library = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (library == nullptr)
        return nullptr;
    auto* function = reinterpret_cast<SetWireToEvent>(dlsym(library, "XESetWireToEvent"));
    dlclose(library);
    return function;
}
} // namespace

struct QueuedXEventsWakeUp::Hook
{
    Hook()
    {
        JUCE_ASSERT_MESSAGE_THREAD
        auto* windows = juce::XWindowSystem::getInstanceWithoutCreating();
        display = windows != nullptr ? windows->getDisplay() : nullptr;
        setWireToEvent = display != nullptr ? findSetWireToEvent() : nullptr;
        if (setWireToEvent == nullptr)
            return;
        const int descriptor = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (descriptor < 0)
            return;
        wakeDescriptor.store(descriptor, std::memory_order_relaxed);
        juce::LinuxEventLoop::registerFdCallback(descriptor, [this](int fd) { handOverQueuedEvents(fd); });
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        for (int code = firstEventCode; code < numEventCodes; ++code)
            previousConversions[(size_t)code] = setWireToEvent(display, code, convertAndWake);
        active = true;
    }

    ~Hook()
    {
        if (!active)
            return;
        JUCE_ASSERT_MESSAGE_THREAD
        {
            // An extension set up since may have put its own conversion into a slot: leave that one.
            const juce::XWindowSystemUtilities::ScopedXLock lock;
            for (int code = firstEventCode; code < numEventCodes; ++code)
            {
                const auto current = setWireToEvent(display, code, previousConversions[(size_t)code]);
                if (current != convertAndWake)
                    setWireToEvent(display, code, current);
            }
        }
        const int descriptor = wakeDescriptor.exchange(-1, std::memory_order_relaxed);
        juce::LinuxEventLoop::unregisterFdCallback(descriptor);
        ::close(descriptor);
    }

    void handOverQueuedEvents(int descriptor) const
    {
        std::uint64_t count = 0;
        [[maybe_unused]] const auto got = ::read(descriptor, &count, sizeof(count));
        // The window system's own handler drains the queue; it has nothing to do when the socket's
        // wakeup came first.
        int queued = 0;
        {
            const juce::XWindowSystemUtilities::ScopedXLock lock;
            queued = juce::X11Symbols::getInstance()->xEventsQueued(display, QueuedAlready);
        }
        if (queued > 0)
            juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(ConnectionNumber(display));
    }

    Display* display = nullptr;
    SetWireToEvent setWireToEvent = nullptr;
    bool active = false;
};

QueuedXEventsWakeUp::QueuedXEventsWakeUp() = default;
QueuedXEventsWakeUp::~QueuedXEventsWakeUp() = default;

bool QueuedXEventsWakeUp::isActive() const
{
    return hook->active;
}
