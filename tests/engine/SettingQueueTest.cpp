/*
 * Checks the bounded queue from one thread and then under contention. The first test fills and
 * drains it to pin down order, capacity and refusal; the second lets four threads push tagged
 * items while the test's own thread pops and checks them.
 */
#include <gtest/gtest.h>

#include "engine/SettingQueue.h"

#include <atomic>
#include <thread>
#include <vector>

namespace
{
struct Item
{
    // -1 lies outside the real producer range, so a first pop that reports success without filling
    // the item fails the check on producer.
    int producer = -1, sequence = -1;
};
} // namespace

TEST(SettingQueue, PopsInPushOrderAndRefusesWhenFull)
{
    SettingQueue<Item, 8> queue;
    Item item;
    EXPECT_FALSE(queue.pop(item));
    // Twice round the ring, so the cells are reused.
    for (int round = 0; round < 2; ++round)
    {
        for (int i = 0; i < 8; ++i)
            ASSERT_TRUE(queue.push({0, i})) << i;
        EXPECT_FALSE(queue.push({0, 8}));
        for (int i = 0; i < 8; ++i)
        {
            ASSERT_TRUE(queue.pop(item));
            EXPECT_EQ(item.sequence, i);
        }
        EXPECT_FALSE(queue.pop(item));
    }
}

// Several threads push while one pops: every item arrives once, each thread's in the order it pushed.
TEST(SettingQueue, ManyProducersOneConsumerLoseNothingAndKeepEachProducersOrder)
{
    constexpr int producers = 4, perProducer = 20000;
    SettingQueue<Item, 64> queue; // small, so producers often find it full and retry
    std::atomic<int> finished{0};
    std::vector<std::thread> threads;
    // Each thread copies t, because the loop goes on changing it while the thread runs.
    for (int t = 0; t < producers; ++t)
        threads.emplace_back(
            [&, t]
            {
                for (int i = 0; i < perProducer; ++i)
                    while (!queue.push({t, i}))
                        std::this_thread::yield();
                ++finished;
            });

    std::vector<int> next(producers, 0);
    int received = 0;
    bool inOrder = true;
    Item item;
    while (received < producers * perProducer)
    {
        if (!queue.pop(item))
        {
            std::this_thread::yield();
            continue;
        }
        ASSERT_GE(item.producer, 0);
        ASSERT_LT(item.producer, producers);
        // next holds the sequence due from each producer, so order is judged per producer and the
        // interleaving between producers is free.
        inOrder = inOrder && item.sequence == next[(size_t)item.producer];
        next[(size_t)item.producer] = item.sequence + 1;
        ++received;
    }
    for (auto& t : threads)
        t.join();
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(finished.load(), producers);
    for (int t = 0; t < producers; ++t)
        EXPECT_EQ(next[(size_t)t], perProducer) << t;
    EXPECT_FALSE(queue.pop(item));
}
