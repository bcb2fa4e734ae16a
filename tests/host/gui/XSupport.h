#pragma once

// A little of X for tests that run under a virtual X server: no window manager runs there, so the
// tests do a window manager's small jobs themselves. Kept free of JUCE so that X's macros stay here.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace xtest
{

// Interns the window-manager atoms that JUCE looks up without creating them. A bare server lacks
// them, and JUCE then sets window properties with no atom at all, which X rejects.
bool createWindowManagerAtoms();

// The host and a plug-in's editor talk to X over two connections, so a request from the host can
// reach a window the plug-in has just destroyed. The real program, a JUCE application, ignores X
// errors; a test program is none, and X would end it. From here on an error about a window,
// drawable or graphics context that no longer exists is ignored; any other still ends the program.
// A test that provokes such errors calls this again first: a plug-in unloaded by an earlier test
// can leave its own handler installed, pointing into code that is gone.
void ignoreErrorsAboutVanishedWindows();

struct TopWindow
{
    unsigned long id = 0;
    std::string title;
    bool viewable = false;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

class Connection
{
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool isOpen() const { return display != nullptr; }
    // Windows come and go under the test's feet: one that vanishes between two calls is left out,
    // and asking a vanished window to close does nothing.
    std::vector<TopWindow> topLevelWindows();
    std::optional<TopWindow> describe(unsigned long window);
    // Every window below window, depth first (a plug-in's editor lies inside its host's window).
    std::vector<TopWindow> descendants(unsigned long window);
    // The colour (0xRRGGBB) of a pixel as the window shows it now, children included; none when the
    // window is gone or the point lies outside it.
    std::optional<unsigned long> pixelAt(unsigned long window, int x, int y);

    unsigned long rootWindow();
    // Where a window's top-left corner lies on the screen; none when it is gone.
    std::optional<std::pair<int, int>> screenPosition(unsigned long window);
    // The colours (0xRRGGBB, row by row) of an area of a window as it shows now, children included;
    // none when the window is gone or the area does not lie inside it.
    std::optional<std::vector<unsigned long>> pixels(unsigned long window, int x, int y, int width,
                                                     int height);
    // The window that holds the keyboard input focus (0 for none or the pointer's root).
    unsigned long focusWindow();

    // Asks a window to close the way a window manager's close button does; returns when the server
    // has passed the request on.
    void sendClose(unsigned long window);

    // With a window manager running, client windows lie inside its frames: every window at any depth
    // whose title is this one.
    std::vector<TopWindow> windowsTitled(const std::string& title);
    // Whether a window manager that follows the common desktop conventions runs on the display.
    bool windowManagerRuns();
    // The window the window manager calls active (0 when none or no manager).
    unsigned long activeWindow();
    // Asks the window manager to close a window, as a taskbar or pager does (_NET_CLOSE_WINDOW).
    void askWindowManagerToClose(unsigned long window);

    // A plain window of this connection, for tests of the calls above.
    unsigned long createWindow();
    // A shown window of this connection inside another client's window, as a plug-in's editor lies
    // inside its host's window; and giving it the keyboard focus, as the plug-in does when clicked.
    unsigned long createChildWindow(unsigned long parent);
    void focus(unsigned long window);
    void destroyWindow(unsigned long window);

private:
    void* display = nullptr;
};

} // namespace xtest
