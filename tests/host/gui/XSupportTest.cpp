// The test's own X helpers must survive windows that vanish while they look at them: TorvexHost's
// dialogs and alerts come and go between two calls.

#include "XSupport.h"

#include <gtest/gtest.h>

namespace
{

TEST(XSupport, WindowsThatVanishAreLeftOutAndClosingThemDoesNothing)
{
    xtest::Connection x;
    xtest::Connection other;
    ASSERT_TRUE(x.isOpen() && other.isOpen()) << "no X server; run under run-under-xvfb.sh";

    const auto id = other.createWindow();
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(x.describe(id).has_value());

    other.destroyWindow(id);
    EXPECT_FALSE(x.describe(id).has_value());
    x.sendClose(id);
    for (const auto& window : x.topLevelWindows())
        EXPECT_NE(window.id, id);

    // The connection is still usable afterwards.
    const auto next = other.createWindow();
    EXPECT_TRUE(x.describe(next).has_value());
    other.destroyWindow(next);
}

} // namespace
