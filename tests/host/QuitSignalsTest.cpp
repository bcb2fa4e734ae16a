// The signals a desktop ends programs with reach the message thread as a quit request, once per
// signal kind; a second one of the same kind takes the default action.

#include "QuitSignals.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

#include <unistd.h>

namespace
{

template <typename Condition> bool dispatchUntil(Condition condition)
{
    // The bound only stops a test that fails.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition() && std::chrono::steady_clock::now() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    return condition();
}

bool handlerIsDefault(int number)
{
    struct sigaction current = {};
    sigaction(number, nullptr, &current);
    return current.sa_handler == SIG_DFL;
}

TEST(QuitSignals, EachSignalAsksOnceOnTheMessageThreadAndThenGivesWayToTheDefault)
{
    for (const int number : {SIGTERM, SIGHUP, SIGINT})
    {
        SCOPED_TRACE(number);
        // Whatever this process had before comes back afterwards.
        struct sigaction before = {};
        sigaction(number, nullptr, &before);

        int requests = 0;
        bool onMessageThread = false;
        {
            QuitSignals signals(
                [&]
                {
                    ++requests;
                    onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
                });
            ASSERT_TRUE(signals.isActive());
            EXPECT_FALSE(handlerIsDefault(number));

            ASSERT_EQ(raise(number), 0);
            ASSERT_TRUE(dispatchUntil([&] { return requests > 0; })) << "no quit request";
            juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
            EXPECT_EQ(requests, 1);
            EXPECT_TRUE(onMessageThread);
            // A second signal would end the program at once.
            EXPECT_TRUE(handlerIsDefault(number));
        }
        struct sigaction after = {};
        sigaction(number, nullptr, &after);
        EXPECT_EQ(after.sa_handler, before.sa_handler);
    }
}

TEST(QuitSignals, ASignalFromAnotherThreadReachesTheMessageThread)
{
    int requests = 0;
    QuitSignals signals([&] { ++requests; });
    ASSERT_TRUE(signals.isActive());

    // Signals land on any thread, the audio device's included.
    std::thread sender([] { kill(getpid(), SIGTERM); });
    sender.join();
    ASSERT_TRUE(dispatchUntil([&] { return requests > 0; }));
    EXPECT_EQ(requests, 1);
}

} // namespace
