// X's own headers come with JUCE's when this is set; JUCE's display lives in its XWindowSystem.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>
// The entry point that runs JUCE's handler for one of its descriptors, as a foreign run loop does.
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include "ui/toolkit/QueuedXEventsWakeUp.h"

#include "platform/XQueuedEvents.h"

#include <dlfcn.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace
{
// The plug-in links no X library: the window system has loaded libX11 by the time it has a display,
// and the one call JUCE's table of X functions lacks is looked up there.
x_queued_events::SetWireToEvent findSetWireToEvent()
{
    void* library = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (library == nullptr)
        return nullptr;
    auto* function = reinterpret_cast<x_queued_events::SetWireToEvent>(dlsym(library, "XESetWireToEvent"));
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
        juce::LinuxEventLoop::registerFdCallback(descriptor, [this](int fd) { handOverQueuedEvents(fd); });
        {
            const juce::XWindowSystemUtilities::ScopedXLock lock;
            active = x_queued_events::install(display, setWireToEvent, descriptor);
        }
        if (!active)
        {
            juce::LinuxEventLoop::unregisterFdCallback(descriptor);
            ::close(descriptor);
        }
    }

    ~Hook()
    {
        if (!active)
            return;
        JUCE_ASSERT_MESSAGE_THREAD
        int descriptor = -1;
        {
            const juce::XWindowSystemUtilities::ScopedXLock lock;
            descriptor = x_queued_events::remove(display, setWireToEvent);
        }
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
    x_queued_events::SetWireToEvent setWireToEvent = nullptr;
    bool active = false;
};

QueuedXEventsWakeUp::QueuedXEventsWakeUp() = default;
QueuedXEventsWakeUp::~QueuedXEventsWakeUp() = default;

bool QueuedXEventsWakeUp::isActive() const
{
    return hook->active;
}
