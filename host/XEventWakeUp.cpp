// X's own headers come with JUCE's when this is set; JUCE's display lives in its XWindowSystem.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>
// The entry point that runs JUCE's handler for one of its descriptors, as a foreign run loop does.
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include "XEventWakeUp.h"

#include "platform/XQueuedEvents.h"

#include <X11/Xlibint.h>
#include <X11/keysym.h>

#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

namespace
{

Display* watchedDisplay = nullptr;

// The window whose closing from outside is reported, the key code of F4 on this display, and whether
// such a close has been seen (set inside Xlib, taken on the message thread).
std::atomic<unsigned long> windowToWatch{0};
std::atomic<int> closeKeyCode{0};
std::atomic<bool> watchedWindowClosed{false};
std::function<void()> onWatchedWindowClosed;

// X's KeyPress event code: JUCE's headers remove X's macro of that name, which clashes with its class.
constexpr int keyPressEvent = 2;

// A grab matches modifiers exactly: alt+F4 must also count with Caps Lock or Num Lock on.
constexpr unsigned int lockCombinations[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};

bool closesWatchedWindow(const XEvent& event, unsigned long watched)
{
    if (event.type == DestroyNotify)
        return event.xdestroywindow.window == watched;
    if (event.type == keyPressEvent)
        return event.xkey.window == watched &&
               (int)event.xkey.keycode == closeKeyCode.load(std::memory_order_relaxed) &&
               (event.xkey.state & (ShiftMask | ControlMask | Mod1Mask | Mod4Mask)) == Mod1Mask;
    return false;
}

// Runs inside Xlib with the display locked, on whichever thread reads the connection: no X calls.
void noteWatchedWindowClosing(const XEvent& event)
{
    const auto watched = windowToWatch.load(std::memory_order_relaxed);
    if (watched != 0 && closesWatchedWindow(event, watched))
        watchedWindowClosed.store(true, std::memory_order_relaxed);
}

void handOverQueuedEvents(int descriptor)
{
    std::uint64_t count = 0;
    [[maybe_unused]] const auto got = ::read(descriptor, &count, sizeof(count));

    // JUCE's own handler drains the queue; it has nothing to do when its socket wakeup came first.
    if (watchedDisplay != nullptr && XEventsQueued(watchedDisplay, QueuedAlready) > 0)
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(ConnectionNumber(watchedDisplay));

    if (watchedWindowClosed.exchange(false, std::memory_order_relaxed))
    {
        // The call may end the watch (and this object) itself: it runs from a copy.
        if (const auto onClosed = onWatchedWindowClosed)
            onClosed();
    }
}

void grabCloseKey(Display* display, unsigned long window, bool grab)
{
    const int key = closeKeyCode.load(std::memory_order_relaxed);
    if (key == 0)
        return;
    // A window destroyed from outside makes the ungrab fail; JUCE's error handler ignores that.
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    for (const auto locks : lockCombinations)
    {
        // owner_events: a key meant for one of the host's own windows still goes there; one meant for a
        // plug-in's window inside comes to the watched window.
        if (grab)
            XGrabKey(display, key, Mod1Mask | locks, (Window)window, True, GrabModeAsync, GrabModeAsync);
        else
            XUngrabKey(display, key, Mod1Mask | locks, (Window)window);
    }
    XFlush(display);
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

    {
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        if (!x_queued_events::install(display, XESetWireToEvent, descriptor, noteWatchedWindowClosing))
        {
            ::close(descriptor);
            return;
        }
    }
    watchedDisplay = display;
    juce::LinuxEventLoop::registerFdCallback(descriptor, handOverQueuedEvents);
    active = true;
}

void XEventWakeUp::callWhenClosedFromOutside(unsigned long window, std::function<void()> onClosed)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (!active)
        return;
    if (const auto previous = windowToWatch.exchange(0, std::memory_order_relaxed); previous != 0)
        grabCloseKey(watchedDisplay, previous, false);
    watchedWindowClosed.store(false, std::memory_order_relaxed);
    onWatchedWindowClosed = window != 0 ? std::move(onClosed) : std::function<void()>();
    if (window == 0)
        return;
    {
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        closeKeyCode.store(XKeysymToKeycode(watchedDisplay, XK_F4), std::memory_order_relaxed);
    }
    grabCloseKey(watchedDisplay, window, true);
    windowToWatch.store(window, std::memory_order_relaxed);
}

XEventWakeUp::~XEventWakeUp()
{
    if (!active)
        return;
    JUCE_ASSERT_MESSAGE_THREAD
    callWhenClosedFromOutside(0, {});

    int descriptor = -1;
    {
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        descriptor = x_queued_events::remove(watchedDisplay, XESetWireToEvent);
    }
    juce::LinuxEventLoop::unregisterFdCallback(descriptor);
    ::close(descriptor);
    watchedDisplay = nullptr;
}
