// JUCE's VST 2 wrapper on Linux runs the message loop on a thread of its own while no editor is open
// ("JUCE Plugin Message Thread"), and that loop polls: when nothing is pending it sleeps for one
// millisecond and looks again, a thousand times a second, for as long as the plug-in is loaded. The
// link wraps the loop's one call (--wrap, see CMakeLists.txt): on that thread, with nothing pending,
// the call waits until one of the message loop's descriptors (posted messages, the X connection) has
// something to read, or until the thread is asked to end. Every other caller gets JUCE's own call.

#include <juce_events/juce_events.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <vector>

extern "C" bool __real__ZN4juce32dispatchNextMessageOnSystemQueueEb(bool returnIfNoPendingMessages);

namespace
{
constexpr const char* pluginMessageThreadName = "JUCE Plugin Message Thread";

// Wakes the waiting thread when JUCE asks it to end (the thread stops while an editor is open and
// when the plug-in unloads). Its descriptor lives as long as the system thread it was made on; it
// listens to the juce::Thread only while the thread waits, because JUCE counts the thread as ended (and
// its owner may delete the juce::Thread) before the system thread's own objects go.
struct ExitWaker final : juce::Thread::Listener
{
    ~ExitWaker() override
    {
        if (fd >= 0)
            close(fd);
    }
    void exitSignalSent() override
    {
        const eventfd_t one = 1;
        [[maybe_unused]] const auto written = eventfd_write(fd, one);
    }
    void drain() const
    {
        eventfd_t value;
        [[maybe_unused]] const auto read = eventfd_read(fd, &value);
    }

    const int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
};

juce::Thread* pluginMessageThread()
{
    auto* thread = juce::Thread::getCurrentThread();
    return thread != nullptr && thread->getThreadName() == pluginMessageThreadName ? thread : nullptr;
}

// Blocks until a message-loop descriptor is readable or the thread is told to end.
void waitForMessages(juce::Thread& thread)
{
    thread_local ExitWaker waker;
    if (waker.fd < 0)
        return;
    std::vector<pollfd> fds;
    for (const int fd : juce::LinuxEventLoopInternal::getRegisteredFds())
        fds.push_back({fd, POLLIN, 0});
    fds.push_back({waker.fd, POLLIN, 0});
    thread.addListener(&waker);
    // Checked after the waker is registered: an exit signal sent from here on writes to its descriptor.
    if (!thread.threadShouldExit() && poll(fds.data(), (nfds_t)fds.size(), -1) > 0 && fds.back().revents != 0)
        waker.drain();
    thread.removeListener(&waker);
}
} // namespace

extern "C" bool __wrap__ZN4juce32dispatchNextMessageOnSystemQueueEb(bool returnIfNoPendingMessages)
{
    if (!returnIfNoPendingMessages)
        return __real__ZN4juce32dispatchNextMessageOnSystemQueueEb(false);
    if (__real__ZN4juce32dispatchNextMessageOnSystemQueueEb(true))
        return true;
    auto* thread = pluginMessageThread();
    if (thread == nullptr)
        return false;
    waitForMessages(*thread);
    return __real__ZN4juce32dispatchNextMessageOnSystemQueueEb(true);
}
