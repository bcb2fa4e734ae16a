// Typing into the editor's text fields on a desktop like a user's: a virtual X server with a window
// manager (run-on-desktop.sh starts both, and a JACK server for TorvexHost's audio), the editor inside
// TorvexHost and inside a plain host of our own, the mouse and keys driven by xdotool as a user's
// hands would, and what the fields show read from the screen.

#include "ChildProcess.h"
#include "EditorOnScreen.h"
#include "XSupport.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace
{

const fs::path hostProgram{TORVEX_HOST_PROGRAM};
const fs::path plainHostProgram{TORVEX_PLAIN_HOST_PROGRAM};
// The copy of the plug-in beside TorvexHost has its images beside it.
const fs::path pluginFile = hostProgram.parent_path() / "Torvex.so";

// Generous bounds for a loaded machine; the test waits for what it needs, never for a duration.
constexpr auto startLimit = std::chrono::seconds(90);
constexpr auto reactLimit = std::chrono::seconds(20);

bool waitFor(std::chrono::seconds limit, const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline)
    {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return condition();
}

using Process = testprocess::ChildProcess;

// Runs xdotool to its end.
bool xdotool(const std::vector<std::string>& arguments)
{
    std::vector<std::string> all{"xdotool"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    Process tool(all);
    return tool.started() && waitFor(reactLimit, [&] { return tool.hasFinished(); }) && tool.exitedCleanly();
}

struct Area
{
    int x, y, width, height;
};

// Places in the editor (1175 x 730), in its own coordinates.
constexpr Area presetBrowserButton{440, 110, 110, 18};
constexpr Area saveAsButton{660, 110, 44, 18};
constexpr Area browserCloseButton{1010, 176, 18, 18};
constexpr Area searchField{147, 185, 200, 20};
// The preset list below its first row: empty once the search leaves a single preset.
constexpr Area presetListBelowFirstRow{688, 268, 150, 152};
constexpr Area nameField{437, 239, 120, 25};
constexpr Area descriptionField{437, 412, 200, 60};
// TorvexHost's tempo box, in the main window's coordinates.
constexpr Area tempoBox{161, 4, 78, 20};

// A text field shows the keyboard focus with an outline of this colour.
constexpr unsigned long focusOutline = 0x957b5f;

class Editor
{
public:
    Editor(xtest::Connection& connection, unsigned long editorWindow) : x(connection), window(editorWindow) {}

    bool click(const Area& area)
    {
        const auto origin = x.screenPosition(window);
        if (!origin)
            return false;
        const int cx = origin->first + area.x + area.width / 2,
                  cy = origin->second + area.y + area.height / 2;
        return xdotool({"mousemove", "--sync", std::to_string(cx), std::to_string(cy)}) &&
               xdotool({"click", "1"});
    }

    bool type(const std::string& text) { return xdotool({"type", "--delay", "25", text}); }

    bool showsFocus(const Area& field)
    {
        const auto top = x.pixels(window, field.x + 4, field.y, field.width - 8, 1);
        return top && std::count(top->begin(), top->end(), focusOutline) > (long)top->size() / 2;
    }

    // Columns of the field's inside where dark text is drawn (the caret makes one or two).
    int inkColumns(const Area& field)
    {
        const int inset = 4;
        const int w = field.width - 2 * inset, h = field.height - 2 * inset;
        const auto inside = x.pixels(window, field.x + inset, field.y + inset, w, h);
        if (!inside)
            return -1;
        std::set<int> columns;
        for (int row = 0; row < h; ++row)
            for (int column = 0; column < w; ++column)
                if (editor_on_screen::isDark((*inside)[(size_t)(row * w + column)]))
                    columns.insert(column);
        return (int)columns.size();
    }

    // Whether light text is drawn anywhere in the area (the preset list writes light on dark).
    bool hasLightText(const Area& area)
    {
        const auto inside = x.pixels(window, area.x, area.y, area.width, area.height);
        return inside && std::any_of(inside->begin(), inside->end(), editor_on_screen::isLight);
    }

    bool isFieldShown(const Area& field)
    {
        // The fields' face colour.
        const auto face = x.pixels(window, field.x + field.width - 6, field.y + field.height / 2, 1, 1);
        return face && face->front() == 0xaaa6a6;
    }

private:
    xtest::Connection& x;
    unsigned long window;
};

std::optional<unsigned long> findWindow(xtest::Connection& x, const std::string& title)
{
    for (const auto& window : x.descendants(x.rootWindow()))
        if (window.viewable && window.title == title)
            return window.id;
    return std::nullopt;
}

std::optional<unsigned long> editorIn(xtest::Connection& x, unsigned long host)
{
    for (const auto& w : x.descendants(host))
        if (w.viewable && w.width == 1175 && w.height == 730 && showsTorvexEditor(x, host))
            return w.id;
    return std::nullopt;
}

// Whether the window with the keyboard focus is the editor's window or one inside it.
bool editorHasInputFocus(xtest::Connection& x, unsigned long editorWindow)
{
    const auto focus = x.focusWindow();
    if (focus == editorWindow)
        return true;
    const auto inside = x.descendants(editorWindow);
    return focus != 0 &&
           std::any_of(inside.begin(), inside.end(), [&](const auto& w) { return w.id == focus; });
}

// Clicks into the editor's text fields and types, as a user naming and finding presets would: the
// preset browser's search, then the save panel's name and description. In the description, the
// window manager's answer to the click comes late, after the first keys: the focus goes to the host's
// window then, as a busy desktop's manager gives it, and the rest of the typing still reaches the field.
void typeIntoTheFields(xtest::Connection& x, unsigned long hostWindow, unsigned long editorWindow)
{
    Editor editor(x, editorWindow);

    ASSERT_TRUE(editor.click(presetBrowserButton));
    ASSERT_TRUE(waitFor(reactLimit, [&] { return editor.isFieldShown(searchField); }))
        << "the preset browser opens";
    ASSERT_TRUE(editor.hasLightText(presetListBelowFirstRow)) << "the browser lists several presets";

    ASSERT_TRUE(editor.click(searchField));
    ASSERT_TRUE(waitFor(reactLimit, [&] { return editor.showsFocus(searchField); }))
        << "the SEARCH field takes the keyboard when clicked";
    ASSERT_TRUE(editor.type("Photons"));
    EXPECT_TRUE(waitFor(reactLimit, [&] { return !editor.hasLightText(presetListBelowFirstRow); }))
        << "the search narrows the list to the one preset it names";

    ASSERT_TRUE(editor.click(browserCloseButton));
    ASSERT_TRUE(waitFor(reactLimit, [&] { return !editor.isFieldShown(searchField); }))
        << "the preset browser closes";
    ASSERT_TRUE(editor.click(saveAsButton));
    ASSERT_TRUE(waitFor(reactLimit, [&] { return editor.isFieldShown(nameField); }))
        << "the save panel opens";

    for (const auto* field : {&nameField, &descriptionField})
    {
        ASSERT_LE(editor.inkColumns(*field), 3) << "the field starts empty";
        ASSERT_TRUE(editor.click(*field));
        ASSERT_TRUE(waitFor(reactLimit, [&] { return editor.showsFocus(*field); }))
            << "the save panel's field takes the keyboard when clicked";
        if (field == &nameField)
        {
            ASSERT_TRUE(editor.type("Typed here"));
            EXPECT_TRUE(waitFor(reactLimit, [&] { return editor.inkColumns(*field) >= 30; }))
                << "the typed text shows in the field";
            continue;
        }
        ASSERT_TRUE(editor.type("T"));
        ASSERT_TRUE(waitFor(reactLimit, [&] { return editor.inkColumns(*field) >= 5; }))
            << "the first key shows in the field";
        x.focus(hostWindow);
        ASSERT_TRUE(waitFor(reactLimit, [&] { return editorHasInputFocus(x, editorWindow); }))
            << "the editor takes the keyboard back from a late answer to the click";
        ASSERT_TRUE(editor.type("yped here"));
        EXPECT_TRUE(waitFor(reactLimit, [&] { return editor.inkColumns(*field) >= 30; }))
            << "the rest of the text shows in the field";
    }
}

struct TypingFixture : testing::Test
{
    TemporaryFolder homeFolder{"torvex-typing-home"};
    std::unique_ptr<xtest::Connection> x;

    void SetUp() override
    {
        ASSERT_TRUE(homeFolder.exists());
        // Without a window manager, nobody else makes the atoms JUCE's windows need.
        ASSERT_TRUE(xtest::createWindowManagerAtoms()) << "no X server; run under run-on-desktop.sh";
        x = std::make_unique<xtest::Connection>();
        ASSERT_TRUE(x->isOpen()) << "no X server; run under run-on-desktop.sh";
        ASSERT_TRUE(fs::exists(pluginFile)) << "the build puts the plug-in beside the host";
        // The plain editor, without the first start's tour over it.
        const auto settings = homeFolder.path() / ".config" / "Vastrel" / "Torvex";
        fs::create_directories(settings);
        std::ofstream(settings / "Torvex_User_Info.xml")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<AppData>\n  <FirstStart "
               "value=\"Done\"/>\n</AppData>\n";
    }

    // Waits for the host's window with the editor drawn in it; the editor's window, or 0.
    unsigned long waitForEditor(Process& host, const std::string& title)
    {
        unsigned long editorWindow = 0;
        waitFor(startLimit,
                [&]
                {
                    if (host.hasFinished())
                        return true;
                    if (const auto window = findWindow(*x, title))
                        if (const auto editor = editorIn(*x, *window))
                            editorWindow = *editor;
                    return editorWindow != 0;
                });
        return editorWindow;
    }

    void close(Process& host, const std::string& title)
    {
        if (const auto window = findWindow(*x, title))
            x->sendClose(*window);
        EXPECT_TRUE(waitFor(startLimit, [&] { return host.hasFinished(); })) << "the host quits when closed";
    }
};

TEST_F(TypingFixture, TorvexHostsEditorTakesWhatIsTyped)
{
    Process host({hostProgram.string()}, testprocess::homeEnvironment(homeFolder.path()));
    ASSERT_TRUE(host.started());
    const auto editorWindow = waitForEditor(host, "Torvex Host");
    ASSERT_NE(editorWindow, 0u) << "TorvexHost shows the editor (does the JACK server run?)";

    const auto hostWindow = findWindow(*x, "Torvex Host");
    ASSERT_TRUE(hostWindow);
    Editor mainWindow(*x, *hostWindow);
    const auto tempoAtRest = x->pixels(*hostWindow, tempoBox.x, tempoBox.y, tempoBox.width, tempoBox.height);
    ASSERT_TRUE(tempoAtRest);

    typeIntoTheFields(*x, *hostWindow, editorWindow);
    if (HasFatalFailure())
        return;

    // Back to the host's own field after the editor had the keyboard.
    ASSERT_TRUE(mainWindow.click(tempoBox));
    ASSERT_TRUE(waitFor(reactLimit, [&] { return mainWindow.showsFocus(tempoBox); }))
        << "the tempo box takes the keyboard when clicked";
    ASSERT_TRUE(mainWindow.type("97"));
    ASSERT_TRUE(xdotool({"key", "Return"}));
    EXPECT_TRUE(waitFor(reactLimit, [&] { return !mainWindow.showsFocus(tempoBox); }))
        << "the tempo box takes the typed tempo and lets the keyboard go at Return";
    EXPECT_NE(x->pixels(*hostWindow, tempoBox.x, tempoBox.y, tempoBox.width, tempoBox.height), tempoAtRest)
        << "the tempo box shows the new tempo";
    close(host, "Torvex Host");
}

TEST_F(TypingFixture, AnotherHostsEditorTakesWhatIsTyped)
{
    Process host({plainHostProgram.string(), pluginFile.string()},
                 testprocess::homeEnvironment(homeFolder.path()));
    ASSERT_TRUE(host.started());
    const auto editorWindow = waitForEditor(host, "Torvex plain host");
    ASSERT_NE(editorWindow, 0u) << "the plain host shows the editor";
    const auto hostWindow = findWindow(*x, "Torvex plain host");
    ASSERT_TRUE(hostWindow);

    typeIntoTheFields(*x, *hostWindow, editorWindow);
    close(host, "Torvex plain host");
    EXPECT_TRUE(host.exitedCleanly());
}

} // namespace
