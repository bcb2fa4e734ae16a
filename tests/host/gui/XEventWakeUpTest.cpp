// A window close that Xlib has already read into its queue reaches the window while the X socket
// stays quiet; a watched window that another client destroys, or that gets alt+F4 while another
// client's window inside it has the focus, is reported.

#include "ChildProcess.h"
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

// Runs the message loop until the window is mapped and viewable.
bool dispatchUntilViewable(xtest::Connection& x, unsigned long window)
{
    return dispatchUntil(
        [&]
        {
            const auto shown = x.describe(window);
            return shown.has_value() && shown->viewable;
        });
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
    ASSERT_TRUE(dispatchUntilViewable(x, id));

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

TEST(XEventWakeUp, ReportsTheWatchedWindowDestroyedByAnotherClientOnce)
{
    // Windows destroyed under JUCE's feet make X report errors about them.
    xtest::ignoreErrorsAboutVanishedWindows();
    XEventWakeUp wakeUp;
    ASSERT_TRUE(wakeUp.isActive());
    xtest::Connection x;

    ClosableWindow watched;
    ClosableWindow other;
    const auto watchedId = (unsigned long)watched.getPeer()->getNativeHandle();
    const auto otherId = (unsigned long)other.getPeer()->getNativeHandle();
    ASSERT_TRUE(dispatchUntil(
        [&]
        {
            const auto a = x.describe(watchedId), b = x.describe(otherId);
            return a && a->viewable && b && b->viewable;
        }));

    int reports = 0;
    wakeUp.callWhenClosedFromOutside(watchedId, [&] { ++reports; });

    // Another window going is not this one's loss.
    x.destroyWindow(otherId);
    ASSERT_TRUE(dispatchUntil([&] { return !x.describe(otherId).has_value(); }));
    juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
    EXPECT_EQ(reports, 0);

    // As xdotool's windowclose does: the window is destroyed, no close request is sent.
    x.destroyWindow(watchedId);
    ASSERT_TRUE(dispatchUntil([&] { return reports > 0; })) << "the destruction was never reported";
    juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(watched.closes, 0) << "a destroyed window gets no close request of its own";
}

TEST(XEventWakeUp, AWatchThatEndedReportsNothing)
{
    // Windows destroyed under JUCE's feet make X report errors about them.
    xtest::ignoreErrorsAboutVanishedWindows();
    XEventWakeUp wakeUp;
    ASSERT_TRUE(wakeUp.isActive());
    xtest::Connection x;
    ClosableWindow window;
    const auto id = (unsigned long)window.getPeer()->getNativeHandle();
    ASSERT_TRUE(dispatchUntilViewable(x, id));

    int reports = 0;
    wakeUp.callWhenClosedFromOutside(id, [&] { ++reports; });
    wakeUp.callWhenClosedFromOutside(0, {});
    x.destroyWindow(id);
    ASSERT_TRUE(dispatchUntil([&] { return !x.describe(id).has_value(); }));
    juce::MessageManager::getInstance()->runDispatchLoopUntil(200);
    EXPECT_EQ(reports, 0);
}

TEST(XEventWakeUp, AltF4InsideAForeignChildWindowReachesTheWatchedWindow)
{
    if (!testprocess::isInstalled("xdotool"))
        GTEST_SKIP() << "xdotool is not installed (scripts/setup.sh installs it): it presses the keys";
    // Windows destroyed under JUCE's feet make X report errors about them.
    xtest::ignoreErrorsAboutVanishedWindows();
    XEventWakeUp wakeUp;
    ASSERT_TRUE(wakeUp.isActive());
    xtest::Connection x;
    ClosableWindow window;
    const auto id = (unsigned long)window.getPeer()->getNativeHandle();
    ASSERT_TRUE(dispatchUntilViewable(x, id));

    int reports = 0;
    wakeUp.callWhenClosedFromOutside(id, [&] { ++reports; });

    // Another client's window inside ours takes the focus, as a plug-in's editor does when clicked.
    const auto child = x.createChildWindow(id);
    ASSERT_TRUE(dispatchUntilViewable(x, child));
    x.focus(child);
    ASSERT_TRUE(dispatchUntil([&] { return x.focusWindow() == child; }));

    // Keys that do not close stay with the focused window; alt+F4 comes to the watched one.
    const struct
    {
        const char* keys;
        int reportsAfter;
    } presses[] = {{"F4", 0}, {"ctrl+alt+F4", 0}, {"alt+F5", 0}, {"alt+F4", 1}};
    for (const auto& press : presses)
    {
        SCOPED_TRACE(press.keys);
        ASSERT_TRUE(testprocess::runToEnd({"xdotool", "key", press.keys}, std::chrono::seconds(20)));
        if (press.reportsAfter > 0)
            ASSERT_TRUE(dispatchUntil([&] { return reports >= press.reportsAfter; }))
                << "alt+F4 was not reported";
        else
            juce::MessageManager::getInstance()->runDispatchLoopUntil(200);
        EXPECT_EQ(reports, press.reportsAfter);
    }

    // Once the watch ends, the key is the focused window's again.
    wakeUp.callWhenClosedFromOutside(0, {});
    ASSERT_TRUE(testprocess::runToEnd({"xdotool", "key", "alt+F4"}, std::chrono::seconds(20)));
    juce::MessageManager::getInstance()->runDispatchLoopUntil(200);
    EXPECT_EQ(reports, 1);
    x.destroyWindow(child);
}

} // namespace
