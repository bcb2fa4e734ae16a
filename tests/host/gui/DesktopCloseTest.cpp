// TorvexHost on a desktop like a musician's: a virtual X server, a window manager (or none), a JACK
// server for its audio, and every way a desktop ends a program: alt+F4, the window manager's close,
// a tool that destroys the window or cuts the X connection, and the signals of logout and closed
// terminals. Each ends the program with its settings written, cleanly where a normal quit can still
// run. Without a display it says so and fails at once.

#include "ChildProcess.h"
#include "EditorOnScreen.h"
#include "XSupport.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <ostream>
#include <memory>
#include <string>

namespace fs = std::filesystem;
using namespace testprocess;
using namespace std::chrono_literals;

namespace
{

const fs::path hostProgram{TORVEX_HOST_PROGRAM};

// Generous bounds for a loaded machine; the tests wait for events, not for durations.
constexpr auto startupLimit = 90s;
constexpr auto quitLimit = 30s;

// One JACK server with a dummy driver for all tests, under a name of its own so that no other run's
// server is used; the host is kept from starting one itself.
class JackServer
{
public:
    JackServer() : name("torvex-desktop-test-" + std::to_string(getpid()))
    {
        if (!isInstalled("jackd") || !isInstalled("jack_wait"))
            return;
        server = std::make_unique<ChildProcess>(
            std::vector<std::string>{"jackd", "--no-realtime", "-n", name, "-d", "dummy", "-r", "44100", "-p",
                                     "512"},
            ChildProcess::Environment{}, fs::temp_directory_path() / (name + ".log"));
        // jack_wait reports each failed try until the server is up: that goes to a file.
        ready = server->started() &&
                runToEnd({"jack_wait", "-s", name, "-w", "-t", "60"}, 70s, {{"JACK_NO_START_SERVER", "1"}},
                         fs::temp_directory_path() / (name + "-wait.log"));
    }
    ~JackServer()
    {
        if (server != nullptr)
        {
            server->sendSignal(SIGTERM);
            server->waitForExit(10s);
        }
        std::error_code ignored;
        fs::remove(fs::temp_directory_path() / (name + ".log"), ignored);
        fs::remove(fs::temp_directory_path() / (name + "-wait.log"), ignored);
    }

    const std::string name;
    bool ready = false;

private:
    std::unique_ptr<ChildProcess> server;
};

enum class Closing
{
    altF4,           // the window manager's key, with the editor clicked first
    managerClose,    // a taskbar's or pager's close, through the window manager
    deleteRequest,   // what a window manager's close button sends the window
    destroyWindow,   // xdotool windowclose: the window is destroyed without a request
    terminateSignal, // logout, shutdown, task managers
    hangUpSignal,    // the terminal that started it goes
    killClient,      // xdotool windowkill: the X server cuts the program's connection
};

struct CloseCase
{
    const char* name;
    bool windowManager;
    Closing closing;
};

const CloseCase closeCases[] = {
    {"AltF4UnderOpenbox", true, Closing::altF4},
    {"ManagerCloseUnderOpenbox", true, Closing::managerClose},
    {"WindowcloseUnderOpenbox", true, Closing::destroyWindow},
    {"SigtermUnderOpenbox", true, Closing::terminateSignal},
    {"AltF4WithoutManager", false, Closing::altF4},
    {"DeleteRequestWithoutManager", false, Closing::deleteRequest},
    {"WindowcloseWithoutManager", false, Closing::destroyWindow},
    {"SigtermWithoutManager", false, Closing::terminateSignal},
    {"SighupWithoutManager", false, Closing::hangUpSignal},
    {"WindowkillUnderOpenbox", true, Closing::killClient},
    {"WindowkillWithoutManager", false, Closing::killClient},
};

void PrintTo(const CloseCase& c, std::ostream* out)
{
    *out << c.name;
}

bool needsXdotool(Closing closing)
{
    return closing == Closing::altF4 || closing == Closing::destroyWindow || closing == Closing::killClient;
}

template <typename Condition> bool waitFor(std::chrono::seconds limit, Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

class HostClosing : public testing::TestWithParam<CloseCase>
{
public:
    static void SetUpTestSuite() { jack = new JackServer(); }
    static void TearDownTestSuite()
    {
        delete jack;
        jack = nullptr;
    }

protected:
    void SetUp() override
    {
        ASSERT_TRUE(xtest::createWindowManagerAtoms()) << "no X server; run under run-under-xvfb.sh";
        if (!isInstalled("jackd") || !isInstalled("jack_wait"))
            GTEST_SKIP() << "jackd is not installed (scripts/setup.sh installs jackd2): the host needs an "
                            "audio device to show its window";
        if (GetParam().windowManager && !isInstalled("openbox"))
            GTEST_SKIP() << "openbox is not installed (scripts/setup.sh installs it)";
        if (needsXdotool(GetParam().closing) && !isInstalled("xdotool"))
            GTEST_SKIP() << "xdotool is not installed (scripts/setup.sh installs it)";
        ASSERT_TRUE(jack->ready) << "the JACK dummy server " << jack->name << " did not start";
        ASSERT_TRUE(homeFolder.exists());
        x = std::make_unique<xtest::Connection>();
        ASSERT_TRUE(x->isOpen());

        if (GetParam().windowManager)
        {
            windowManager = std::make_unique<ChildProcess>(
                std::vector<std::string>{"openbox"}, ChildProcess::Environment{{"HOME", home().string()}},
                home() / "openbox.log");
            ASSERT_TRUE(windowManager->started());
            ASSERT_TRUE(waitFor(startupLimit,
                                [&] { return x->windowManagerRuns() || windowManager->hasFinished(); }) &&
                        x->windowManagerRuns())
                << "openbox did not take over the display";
        }
        else
        {
            ASSERT_FALSE(x->windowManagerRuns()) << "a window manager from elsewhere runs on this display";
        }
    }

    void TearDown() override
    {
        if (windowManager != nullptr)
        {
            windowManager->sendSignal(SIGTERM);
            windowManager->waitForExit(quitLimit);
            // The next test starts with no manager: wait until this one has let go of the display.
            waitFor(quitLimit, [&] { return !x->windowManagerRuns(); });
        }
    }

    const fs::path& home() const { return homeFolder.path(); }
    fs::path settingsFile() const { return home() / ".config" / "Vastrel" / "TorvexHost.xml"; }

    std::unique_ptr<ChildProcess> startHost()
    {
        const auto config = home() / ".config";
        return std::make_unique<ChildProcess>(
            std::vector<std::string>{hostProgram.string()},
            ChildProcess::Environment{{"HOME", home().string()},
                                      {"XDG_CONFIG_HOME", config.string()},
                                      {"XDG_DATA_HOME", (home() / ".local/share").string()},
                                      {"JACK_DEFAULT_SERVER", jack->name},
                                      {"JACK_NO_START_SERVER", "1"}},
            home() / "host.log");
    }

    // The main window, once it shows the plug-in's editor; 0 when it never does.
    unsigned long waitForEditor(ChildProcess& host, std::string& trouble)
    {
        const auto plugin = fs::canonical(hostProgram.parent_path() / "Torvex.so");
        unsigned long found = 0;
        waitFor(startupLimit,
                [&]
                {
                    if (host.hasFinished())
                    {
                        trouble = "the host ended: " + host.describeExit();
                        return true;
                    }
                    if (!x->windowsTitled("Select Audio Device").empty())
                    {
                        trouble = "the host found no audio device: is the JACK server reachable?";
                        return true;
                    }
                    for (const auto& window : x->windowsTitled("Torvex Host"))
                        if (window.viewable && host.hasLoaded(plugin) && showsTorvexEditor(*x, window.id))
                            found = window.id;
                    return found != 0;
                });
        if (found == 0 && trouble.empty())
            trouble = "the editor never showed";
        return found;
    }

    // As a musician does before reaching for alt+F4: the window is active and the editor was clicked
    // (which gives the plug-in's own window the keyboard focus).
    void clickIntoTheEditor(unsigned long window)
    {
        if (GetParam().windowManager)
        {
            ASSERT_TRUE(waitFor(startupLimit, [&] { return x->activeWindow() == window; }))
                << "the window manager never made the host's window active";
        }
        const auto id = std::to_string(window);
        // The MASTER heading: a place in the editor that changes nothing.
        ASSERT_TRUE(
            runToEnd({"xdotool", "mousemove", "--window", id, "500", "505", "click", "1"}, quitLimit));
    }

    static JackServer* jack;
    TemporaryFolder homeFolder{"torvex-desktop-home"};
    std::unique_ptr<xtest::Connection> x;
    std::unique_ptr<ChildProcess> windowManager;
};

JackServer* HostClosing::jack = nullptr;

TEST_P(HostClosing, EndsTheProgramWithItsSettingsWritten)
{
    const auto& c = GetParam();
    auto host = startHost();
    ASSERT_TRUE(host->started());

    std::string trouble;
    const auto window = waitForEditor(*host, trouble);
    ASSERT_NE(window, 0ul) << trouble << "\n" << readFile(home() / "host.log");
    // The settings are written at the end, not before.
    ASSERT_FALSE(fs::exists(settingsFile()));

    if (c.closing == Closing::altF4)
        clickIntoTheEditor(window);
    if (HasFatalFailure())
        return;

    const auto requested = std::chrono::steady_clock::now();
    switch (c.closing)
    {
    case Closing::altF4:
        ASSERT_TRUE(runToEnd({"xdotool", "key", "alt+F4"}, quitLimit));
        break;
    case Closing::managerClose:
        x->askWindowManagerToClose(window);
        break;
    case Closing::deleteRequest:
        x->sendClose(window);
        break;
    case Closing::destroyWindow:
        ASSERT_TRUE(runToEnd({"xdotool", "windowclose", std::to_string(window)}, quitLimit));
        break;
    case Closing::terminateSignal:
        host->sendSignal(SIGTERM);
        break;
    case Closing::hangUpSignal:
        host->sendSignal(SIGHUP);
        break;
    case Closing::killClient:
        ASSERT_TRUE(runToEnd({"xdotool", "windowkill", std::to_string(window)}, quitLimit));
        break;
    }

    ASSERT_TRUE(host->waitForExit(quitLimit))
        << "the host still runs " << quitLimit.count() << " s after the request";
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - requested);
    // For the record only (a loaded machine is slower): the time from the request to the end.
    std::cout << c.name << ": ended " << took.count() << " ms after the request\n";
    RecordProperty("endedAfterMs", (int)took.count());

    // Without its display the program cannot quit the normal way: it ends with an error, saying why.
    if (c.closing == Closing::killClient)
    {
        EXPECT_TRUE(host->exitedWithError()) << host->describeExit();
        EXPECT_NE(readFile(home() / "host.log").find("connection to the X display was lost"),
                  std::string::npos)
            << readFile(home() / "host.log");
    }
    else
        EXPECT_TRUE(host->exitedCleanly()) << host->describeExit() << "\n" << readFile(home() / "host.log");
    const auto settings = readFile(settingsFile());
    EXPECT_NE(settings.find("audioSetup"), std::string::npos) << "settings: [" << settings << "]";
}

INSTANTIATE_TEST_SUITE_P(Desktop, HostClosing, testing::ValuesIn(closeCases),
                         [](const testing::TestParamInfo<CloseCase>& info)
                         { return std::string(info.param.name); });

// Started where there is no display, the program says so and ends with an error, without crashing.
TEST(WithoutDisplay, TheHostSaysSoAndEndsWithAnError)
{
    struct Case
    {
        const char* name;
        std::optional<std::string> display;
        const char* expected;
    };
    const Case cases[] = {
        {"DISPLAY unset", std::nullopt, "DISPLAY is not set"},
        {"DISPLAY empty", std::string(), "DISPLAY is not set"},
        // No server listens on this one.
        {"DISPLAY without a server", std::string(":65534"), "cannot open the X display \":65534\""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const TemporaryFolder home("torvex-nodisplay-home");
        ASSERT_TRUE(home.exists());
        const auto log = home.path() / "host.log";
        ChildProcess host({hostProgram.string()},
                          {{"DISPLAY", c.display},
                           {"WAYLAND_DISPLAY", std::nullopt},
                           {"HOME", home.path().string()},
                           {"XDG_CONFIG_HOME", (home.path() / ".config").string()},
                           {"JACK_NO_START_SERVER", "1"}},
                          log);
        ASSERT_TRUE(host.started());
        ASSERT_TRUE(host.waitForExit(quitLimit)) << "still running without a display";
        EXPECT_TRUE(host.exitedWithError()) << host.describeExit();
        const auto output = readFile(log);
        EXPECT_NE(output.find(c.expected), std::string::npos) << output;
        EXPECT_NE(output.find("TorvexHost needs an X display"), std::string::npos) << output;
        // Nothing was opened, so there is nothing to store.
        EXPECT_FALSE(fs::exists(home.path() / ".config" / "Vastrel" / "TorvexHost.xml"));
    }
}

} // namespace
