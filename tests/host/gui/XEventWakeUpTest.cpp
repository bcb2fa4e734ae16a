// A window close that Xlib has already read into its queue reaches the window while the X socket
// stays quiet.

#include "XSupport.h"

#include <gtest/gtest.h>

// JUCE's X declarations come with its GUI header when this is set; X's macros come last.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "XEventWakeUp.h"

#include <chrono>

namespace
{

struct ClosableWindow : juce::DocumentWindow
{
    ClosableWindow() : juce::DocumentWindow("Closable", juce::Colours::black, closeButton, true)
    {
        setUsingNativeTitleBar(true);
        centreWithSize(300, 120);
        setVisible(true);
    }
    void closeButtonPressed() override { ++closes; }
    int closes = 0;
};

// Runs the message loop until the condition holds; the bound only stops a test that fails.
template <typename Condition> bool dispatchUntil(Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition() && std::chrono::steady_clock::now() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    return condition();
}

TEST(XEventWakeUp, CloseAlreadyInXlibsQueueReachesTheWindow)
{
    XEventWakeUp wakeUp;
    ASSERT_TRUE(wakeUp.isActive());
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    ASSERT_NE(display, nullptr);

    ClosableWindow window;
    const auto id = (unsigned long)window.getPeer()->getNativeHandle();
    xtest::Connection x;
    ASSERT_TRUE(dispatchUntil(
        [&]
        {
            const auto shown = x.describe(id);
            return shown.has_value() && shown->viewable;
        }));

    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        // Let the window settle, so that nothing else is on its way to JUCE's socket.
        juce::MessageManager::getInstance()->runDispatchLoopUntil(50);

        // The close has passed the server; a sync on JUCE's connection reads it into Xlib's queue
        // without handing it to JUCE, as Xlib does inside many ordinary calls.
        x.sendClose(id);
        {
            juce::XWindowSystemUtilities::ScopedXLock lock;
            XSync(display, False);
            ASSERT_GT(XEventsQueued(display, QueuedAlready), 0);
        }

        ASSERT_TRUE(dispatchUntil([&] { return window.closes >= round + 1; }));
        EXPECT_EQ(window.closes, round + 1);
    }
}

} // namespace
