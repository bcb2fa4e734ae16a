// TorvexHost as a user starts it: under a virtual X server, with the real plug-in binary beside it,
// closed through X the way a window manager's close button does.

#include "ChildProcess.h"
#include "EditorOnScreen.h"
#include "XSupport.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

extern char** environ;

namespace fs = std::filesystem;

namespace
{

const fs::path hostProgram{TORVEX_HOST_PROGRAM};

// Generous bounds for a loaded machine; the test waits for events, not for durations.
constexpr auto startupLimit = std::chrono::seconds(90);
constexpr auto quitLimit = std::chrono::seconds(60);

using testprocess::readFile;
using HostProcess = testprocess::ChildProcess;

struct Observed
{
    xtest::TopWindow mainWindow;
    bool sawDeviceDialog = false;
    std::vector<std::string> alerts;
};

// Waits until the main window shows and the condition holds; closes the device dialog that a
// machine without a sound card gets, and notes every alert.
template <typename Condition>
bool watchHost(HostProcess& host, xtest::Connection& x, Observed& seen, Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + startupLimit;
    while (std::chrono::steady_clock::now() < deadline && !host.hasFinished())
    {
        bool mainWindowShows = false;
        for (const auto& window : x.topLevelWindows())
        {
            if (!window.viewable)
                continue;
            if (window.title == "Select Audio Device" && !seen.sawDeviceDialog)
            {
                seen.sawDeviceDialog = true;
                x.sendClose(window.id);
            }
            else if (window.title == "Torvex Host")
            {
                seen.mainWindow = window;
                mainWindowShows = true;
            }
            else if (window.title.rfind("Couldn't", 0) == 0 &&
                     std::find(seen.alerts.begin(), seen.alerts.end(), window.title) == seen.alerts.end())
                seen.alerts.push_back(window.title);
        }
        if (mainWindowShows && condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

struct HostProgramFixture : testing::Test
{
    TemporaryFolder homeFolder{"torvex-host-e2e-home"};
    const fs::path& home = homeFolder.path();
    std::unique_ptr<xtest::Connection> x;

    void SetUp() override
    {
        ASSERT_TRUE(xtest::createWindowManagerAtoms()) << "no X server; run under run-under-xvfb.sh";
        ASSERT_TRUE(homeFolder.exists());
        x = std::make_unique<xtest::Connection>();
        ASSERT_TRUE(x->isOpen());
    }
    fs::path settingsFile() const { return home / ".config" / "Vastrel" / "TorvexHost.xml"; }
};

TEST_F(HostProgramFixture, StartsLoadsThePluginShowsItsWindowAndQuitsCleanly)
{
    const auto plugin = hostProgram.parent_path() / "Torvex.so";
    ASSERT_TRUE(fs::exists(plugin)) << "the build puts the plug-in beside the host";

    HostProcess host({hostProgram.string()}, testprocess::homeEnvironment(home));
    ASSERT_TRUE(host.started());

    Observed seen;
    const bool loaded = watchHost(
        host, *x, seen,
        [&] { return host.hasLoaded(fs::canonical(plugin)) && showsTorvexEditor(*x, seen.mainWindow.id); });
    ASSERT_TRUE(loaded) << "main window shown with the plug-in's editor in it; host " << host.describeExit();
    EXPECT_TRUE(seen.alerts.empty()) << seen.alerts.front();

    // The window holds the editor below its title bar.
    EXPECT_GE(seen.mainWindow.width, 1175);
    EXPECT_GE(seen.mainWindow.height, 730);

    x->sendClose(seen.mainWindow.id);
    ASSERT_TRUE(host.waitForExit(quitLimit)) << "the host quits when its window is closed";
    EXPECT_TRUE(host.exitedCleanly()) << host.describeExit();

    const auto settings = readFile(settingsFile());
    EXPECT_NE(settings.find("audioSetup"), std::string::npos) << settings;
}

TEST_F(HostProgramFixture, WithoutThePluginFileItWarnsAndStillQuitsCleanly)
{
    // A copy of the program in a folder of its own, with no plug-in beside it.
    const TemporaryFolder folder("torvex-host-e2e-bare");
    ASSERT_TRUE(folder.exists());
    const auto program = folder.path() / "TorvexHost";
    fs::copy_file(hostProgram, program);

    HostProcess host({program.string()}, testprocess::homeEnvironment(home));
    ASSERT_TRUE(host.started());

    Observed seen;
    const bool warned = watchHost(host, *x, seen,
                                  [&] {
                                      return std::find(seen.alerts.begin(), seen.alerts.end(),
                                                       "Couldn't create plugin") != seen.alerts.end();
                                  });
    EXPECT_TRUE(warned) << "host " << host.describeExit();

    if (seen.mainWindow.id != 0)
        x->sendClose(seen.mainWindow.id);
    ASSERT_TRUE(host.waitForExit(quitLimit));
    EXPECT_TRUE(host.exitedCleanly()) << host.describeExit();
}

} // namespace
