#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "XConnectionLoss.h"

#include <atomic>
#include <cstdio>
#include <unistd.h>

namespace
{
Display* watchedDisplay = nullptr;
std::function<void()> beforeTheEnd;
std::atomic<bool> ending{false};

// Xlib's last word on a lost display: it exits when this returns, so this never does.
void connectionLost(Display*, void*)
{
    // The call below may meet the dead connection again: then the program ends at once.
    if (!ending.exchange(true) && beforeTheEnd)
        beforeTheEnd();
    std::fputs("TorvexHost: the connection to the X display was lost.\n", stderr);
    std::fflush(nullptr);
    // Without exit's clean-up: the windows and the plug-in's threads it would tear down need the
    // display that is gone.
    ::_exit(1);
}
} // namespace

XConnectionLoss::XConnectionLoss(std::function<void()> call)
{
    JUCE_ASSERT_MESSAGE_THREAD
    jassert(watchedDisplay == nullptr);
    if (watchedDisplay != nullptr)
        return;
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    if (display == nullptr)
        return;
    beforeTheEnd = std::move(call);
    watchedDisplay = display;
    // Per display, unlike the error handlers: a plug-in's own JUCE, with a connection of its own and
    // handlers it installs process-wide, does not change it.
    XSetIOErrorExitHandler(display, connectionLost, nullptr);
    active = true;
}

XConnectionLoss::~XConnectionLoss()
{
    if (!active)
        return;
    JUCE_ASSERT_MESSAGE_THREAD
    XSetIOErrorExitHandler(watchedDisplay, nullptr, nullptr); // Xlib's own again
    watchedDisplay = nullptr;
    beforeTheEnd = {};
}
