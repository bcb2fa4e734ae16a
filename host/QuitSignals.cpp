/*
 * Turns termination signals into a quit request on JUCE's message thread. The handler adds one to
 * an eventfd; the event loop then finds it readable and calls handleRequest, which empties it and
 * runs the callback. Handler and object meet through file-level state, so a second instance
 * returns before it registers anything.
 */
#include "QuitSignals.h"

#include <juce_events/juce_events.h>

#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>

namespace
{

constexpr std::array<int, 3> quitSignals{SIGTERM, SIGHUP, SIGINT};

std::atomic<int> requestDescriptor{-1};
std::array<struct sigaction, quitSignals.size()> previousActions{};

// Runs on whichever thread the signal lands on (the audio or MIDI threads included): only an
// eventfd write, which is async-signal-safe.
void noteQuitSignal(int)
{
    // The write may change errno, which the interrupted code may be about to read.
    const int savedErrno = errno;
    const int target = requestDescriptor.load(std::memory_order_relaxed);
    if (target >= 0)
    {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(target, &one, sizeof(one));
    }
    errno = savedErrno;
}

} // namespace

QuitSignals::QuitSignals(std::function<void()> onRequest) : onQuitRequest(std::move(onRequest))
{
    JUCE_ASSERT_MESSAGE_THREAD
    jassert(requestDescriptor.load(std::memory_order_relaxed) < 0);
    if (requestDescriptor.load(std::memory_order_relaxed) >= 0)
        return;

    descriptor = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (descriptor < 0)
        return;
    // Published before the handlers are installed, so that the very first signal finds a target.
    requestDescriptor.store(descriptor, std::memory_order_relaxed);
    juce::LinuxEventLoop::registerFdCallback(descriptor, [this](int) { handleRequest(); });

    struct sigaction action = {};
    action.sa_handler = noteQuitSignal;
    sigemptyset(&action.sa_mask);
    // The first signal is ours; the handler then gives way to the default action.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (size_t i = 0; i < quitSignals.size(); ++i)
        sigaction(quitSignals[i], &action, &previousActions[i]);
}

QuitSignals::~QuitSignals()
{
    if (descriptor < 0)
        return;
    JUCE_ASSERT_MESSAGE_THREAD
    for (size_t i = 0; i < quitSignals.size(); ++i)
        sigaction(quitSignals[i], &previousActions[i], nullptr);
    // A handler that starts after this finds -1 and does not write to a descriptor number the
    // system may reuse.
    requestDescriptor.store(-1, std::memory_order_relaxed);
    juce::LinuxEventLoop::unregisterFdCallback(descriptor);
    ::close(descriptor);
}

void QuitSignals::handleRequest()
{
    std::uint64_t count = 0;
    // Reading resets the counter: SIGTERM and SIGINT arriving together give a count of 2 but one
    // request. With nothing pending the read fails at once and count stays 0.
    [[maybe_unused]] const auto got = ::read(descriptor, &count, sizeof(count));
    if (count > 0 && onQuitRequest)
        onQuitRequest();
}
