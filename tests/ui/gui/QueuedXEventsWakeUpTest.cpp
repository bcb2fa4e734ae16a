// A mouse press that Xlib has already read into its queue reaches the editor's component while the X
// socket stays quiet, and the window system keeps working once the wake-up is gone.

#include "host/gui/XSupport.h"

#include <gtest/gtest.h>

// JUCE's X declarations come with its GUI header when this is set; X's macros come last.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/toolkit/QueuedXEventsWakeUp.h"

#include <chrono>

namespace
{

struct PressedComponent : juce::Component
{
    PressedComponent()
    {
        setBounds(100, 100, 200, 120);
        addToDesktop(0);
        setVisible(true);
    }
    ~PressedComponent() override { removeFromDesktop(); }
    void mouseDown(const juce::MouseEvent&) override { ++presses; }
    void mouseUp(const juce::MouseEvent&) override { ++releases; }
    int presses = 0, releases = 0;
};

// Runs the message loop until the condition holds; the bound only stops a test that fails.
template <typename Condition> bool dispatchUntil(Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition() && std::chrono::steady_clock::now() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    return condition();
}

// A left button press or release inside the window, sent from another connection as a server would
// deliver it.
void sendButton(Display* sender, Window window, bool press)
{
    XEvent event{};
    event.xbutton.type = press ? ButtonPress : ButtonRelease;
    event.xbutton.display = sender;
    event.xbutton.window = window;
    event.xbutton.root = DefaultRootWindow(sender);
    event.xbutton.time = CurrentTime;
    event.xbutton.x = 50;
    event.xbutton.y = 40;
    event.xbutton.state = press ? 0 : Button1Mask;
    event.xbutton.button = Button1;
    event.xbutton.same_screen = True;
    XSendEvent(sender, window, False, press ? ButtonPressMask : ButtonReleaseMask, &event);
    XSync(sender, False);
}

TEST(QueuedXEventsWakeUp, PressesAlreadyInXlibsQueueReachTheComponent)
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    ASSERT_NE(display, nullptr);
    Display* sender = XOpenDisplay(nullptr);
    ASSERT_NE(sender, nullptr);

    PressedComponent component;
    const auto window = (Window)component.getPeer()->getNativeHandle();
    xtest::Connection x;
    ASSERT_TRUE(dispatchUntil(
        [&]
        {
            const auto shown = x.describe(window);
            return shown.has_value() && shown->viewable;
        }));

    {
        // Two editors at once share the wake-up; it lasts until the last one goes.
        QueuedXEventsWakeUp wakeUp, secondEditorsWakeUp;
        ASSERT_TRUE(wakeUp.isActive());
        for (int round = 0; round < 3; ++round)
        {
            SCOPED_TRACE(round);
            // Let the window settle, so that nothing else is on its way to JUCE's socket.
            juce::MessageManager::getInstance()->runDispatchLoopUntil(50);

            // The press has passed the server; a sync on JUCE's connection reads it into Xlib's queue
            // without handing it to JUCE, as a pointer or focus query does.
            sendButton(sender, window, true);
            {
                juce::XWindowSystemUtilities::ScopedXLock lock;
                XSync(display, False);
                ASSERT_GT(XEventsQueued(display, QueuedAlready), 0);
            }
            ASSERT_TRUE(dispatchUntil([&] { return component.presses == round + 1; }));

            sendButton(sender, window, false);
            {
                juce::XWindowSystemUtilities::ScopedXLock lock;
                XSync(display, False);
            }
            ASSERT_TRUE(dispatchUntil([&] { return component.releases == round + 1; }));
        }
    }

    // Without it, events reach JUCE the usual way, through the socket.
    sendButton(sender, window, true);
    EXPECT_TRUE(dispatchUntil([&] { return component.presses == 4; }));
    sendButton(sender, window, false);
    EXPECT_TRUE(dispatchUntil([&] { return component.releases == 4; }));
    XCloseDisplay(sender);
}

} // namespace
