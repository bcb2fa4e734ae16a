// The published modulation assignments: a reader with no lock gets one whole publication, never a mix of
// two, and a publication that changes nothing leaves the readers' copy as it was.
#include <gtest/gtest.h>

#include "engine/modulation/RoutingView.h"

#include <atomic>
#include <thread>
#include <vector>

namespace
{
// Publication k: k % 7 + 1 assignments, every field telling k, so a copy mixing two shows itself.
RoutingView::Draft draftOf(int k)
{
    RoutingView::Draft d;
    for (int e = 0; e < k % 7 + 1; ++e)
        d.add({e, k, (float)k * 0.25f, k % 2 == 0, k});
    return d;
}

bool isWhole(const std::vector<RoutingView::Modulation>& view, uint64_t settled)
{
    const int k = (int)settled;
    if ((int)view.size() != k % 7 + 1)
        return false;
    for (size_t e = 0; e < view.size(); ++e)
    {
        const auto& m = view[e];
        if (m.destination != (int)e || m.source != k || m.depth != (float)k * 0.25f ||
            m.follow != (k % 2 == 0) || m.sequencer != k)
            return false;
    }
    return true;
}
} // namespace

TEST(RoutingView, NothingPublishedReadsFalseThenTheLastPublication)
{
    RoutingView view;
    std::vector<RoutingView::Modulation> out;
    uint64_t settled = 99;
    EXPECT_FALSE(view.read(out, settled));

    view.publish(RoutingView::Draft{}, 0);
    ASSERT_TRUE(view.read(out, settled));
    EXPECT_TRUE(out.empty()) << "no assignment is a publication too";

    view.publish(draftOf(3), 3);
    ASSERT_TRUE(view.read(out, settled));
    EXPECT_TRUE(isWhole(out, settled));
    view.publish(draftOf(3), 3);
    view.publish(draftOf(2), 2);
    ASSERT_TRUE(view.read(out, settled));
    EXPECT_EQ(settled, 2u);
    EXPECT_TRUE(isWhole(out, settled));
}

TEST(RoutingView, ReadersWithoutALockNeverSeeTwoPublicationsMixed)
{
    RoutingView view;
    view.publish(draftOf(0), 0);
    std::atomic<bool> done{false};
    std::atomic<int> torn{0}, reads{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 2; ++r)
        readers.emplace_back(
            [&]
            {
                std::vector<RoutingView::Modulation> out;
                out.reserve(200);
                while (!done.load())
                {
                    uint64_t settled = 0;
                    if (!view.read(out, settled) || !isWhole(out, settled))
                        ++torn;
                    ++reads;
                }
            });
    // One publisher, as the engine lock makes it; it goes on until the readers have read a good many times.
    for (int k = 1; k < 200000 && (k < 20000 || reads.load() < 2000); ++k)
        view.publish(draftOf(k), (uint64_t)k);
    done = true;
    for (auto& t : readers)
        t.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_GT(reads.load(), 0);
}
