/*
 * Inspects and drives the windows of an X display over a connection of its own, and keeps X errors
 * from ending the test process. Methods of Connection first turn the stored pointer back into a
 * Display and give an empty, zero or false result when it never opened. Requests that name a
 * window which may be gone run under an ErrorTrap, so a vanished window shows as a failed call.
 * Walks over the window tree pass through describe, which leaves out such windows. Traps restore
 * the handler they found, so they can nest and can sit on top of the process-wide handler for
 * vanished windows.
 */
#include "XSupport.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace xtest
{

namespace
{
const char* const windowManagerAtoms[] = {
    "WM_PROTOCOLS",
    "WM_TAKE_FOCUS",
    "WM_DELETE_WINDOW",
    "WM_CHANGE_STATE",
    "WM_STATE",
    "_NET_WM_PING",
    "_NET_WM_WINDOW_TYPE",
    "_NET_WM_WINDOW_TYPE_NORMAL",
    "_NET_WM_WINDOW_TYPE_COMBO",
    "_NET_WM_STATE",
    "_NET_WM_STATE_HIDDEN",
    "_NET_WM_STATE_ABOVE",
    "_NET_WM_STATE_SKIP_TASKBAR",
    "_NET_WM_STATE_FULLSCREEN",
    "_NET_WM_ALLOWED_ACTIONS",
    "_NET_WM_ACTION_RESIZE",
    "_NET_WM_ACTION_FULLSCREEN",
    "_NET_WM_ACTION_MINIMIZE",
    "_NET_WM_ACTION_CLOSE",
    "_MOTIF_WM_HINTS",
};

// The header holds the connection as a void pointer so that it needs no X include. Null passes
// through unchanged, and the callers test for it.
Display* asDisplay(void* display)
{
    return static_cast<Display*>(display);
}

// X reports errors on its own schedule and by default ends the process on the first. While a trap
// lives, errors are ignored instead: the calls inside it report failure through their results. The
// syncs make sure that exactly the errors of those calls arrive while the trap is set.
class ErrorTrap
{
public:
    explicit ErrorTrap(Display* d) : display(d)
    {
        XSync(display, False);
        // The handler belongs to the process, not to one display, so errors from other connections
        // are ignored too while the trap lives. A nested trap, as when topLevelWindows calls
        // describe, puts the outer trap's handler back.
        previous = XSetErrorHandler(ignore);
    }
    ~ErrorTrap()
    {
        // This must come before the handler goes back. Requests without a reply, such as
        // XDestroyWindow, may still wait in the buffer, and their errors would reach the previous
        // handler.
        XSync(display, False);
        XSetErrorHandler(previous);
    }
    // A copy would restore the handler a second time, perhaps after another one was installed.
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

private:
    // Xlib does not use the returned number; that the handler returns at all keeps the process
    // running.
    static int ignore(Display*, XErrorEvent*) { return 0; }

    Display* display;
    XErrorHandler previous = nullptr;
};
} // namespace

namespace
{
// Takes the errors that ignoreVanished does not swallow; null until the first installation.
XErrorHandler errorsBefore = nullptr;

int ignoreVanished(Display* display, XErrorEvent* event)
{
    // JUCE draws through a graphics context of the window's own: once the window is gone, so is that.
    if (event->error_code == BadWindow || event->error_code == BadDrawable || event->error_code == BadGC)
        return 0;
    // Xlib's default handler, when that is the one stored, prints the error and exits here.
    return errorsBefore != nullptr ? errorsBefore(display, event) : 0;
}
} // namespace

void ignoreErrorsAboutVanishedWindows()
{
    // The handler is one for the whole process: a plug-in loaded since may have put its own in place
    // and been unloaded with it still installed. Calling this again puts ours back; the handler it
    // passes other errors to stays the one found the first time.
    static bool installed = false;
    const XErrorHandler replaced = XSetErrorHandler(ignoreVanished);
    // A later call may get ignoreVanished itself back; storing that would make it forward other
    // errors to itself without end.
    if (!installed)
        errorsBefore = replaced;
    installed = true;
}

bool createWindowManagerAtoms()
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    // False lets the server create a name it lacks, while an existing atom is only looked up, so
    // running this again does no harm.
    for (const char* name : windowManagerAtoms)
        XInternAtom(display, name, False);
    XSync(display, False);
    XCloseDisplay(display);
    return true;
}

// A failed open leaves null here instead of failing the constructor; isOpen tells the test.
Connection::Connection() : display(XOpenDisplay(nullptr)) {}

Connection::~Connection()
{
    // Closing also makes the server destroy the windows created over this connection, by X's
    // default close-down mode.
    if (display != nullptr)
        XCloseDisplay(asDisplay(display));
}

std::vector<TopWindow> Connection::topLevelWindows()
{
    std::vector<TopWindow> result;
    auto* d = asDisplay(display);
    if (d == nullptr)
        return result;

    // Set only after the null check, because the trap syncs on the display at once.
    const ErrorTrap trap(d);
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count) == 0)
        return result;

    for (unsigned int i = 0; i < count; ++i)
        if (auto window = describe(children[i]))
            result.push_back(*window);
    if (children != nullptr)
        XFree(children);
    return result;
}

std::optional<TopWindow> Connection::describe(unsigned long id)
{
    auto* d = asDisplay(display);
    if (d == nullptr)
        return std::nullopt;

    const ErrorTrap trap(d);
    TopWindow window;
    window.id = id;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(d, id, &attributes) == 0)
        return std::nullopt;
    // IsViewable needs each ancestor to be mapped too, so a mapped window inside a hidden one
    // counts as not viewable.
    window.viewable = attributes.map_state == IsViewable;
    // The position is relative to the parent; screenPosition gives the one on the screen.
    window.x = attributes.x;
    window.y = attributes.y;
    window.width = attributes.width;
    window.height = attributes.height;

    // JUCE stores the title as UTF-8, which XFetchName does not hand out: read the raw property.
    Atom type = 0;
    int format = 0;
    unsigned long length = 0;
    unsigned long remaining = 0;
    unsigned char* name = nullptr;
    // The length is in units of four bytes, so 1024 reads at most 4096 bytes of title and a longer
    // one is cut. A window without a title still succeeds and keeps the empty string.
    if (XGetWindowProperty(d, id, XA_WM_NAME, 0, 1024, False, AnyPropertyType, &type, &format, &length,
                           &remaining, &name) != Success)
        return std::nullopt;
    if (name != nullptr)
    {
        // Only with format 8 does length count bytes; the memory is freed whatever the format.
        if (format == 8)
            window.title.assign(reinterpret_cast<const char*>(name), length);
        XFree(name);
    }
    return window;
}

// Lists a parent before what lies below it: with B inside A, and C beside A, the result is A, B,
// C. A child that has vanished is skipped together with its subtree.
std::vector<TopWindow> Connection::descendants(unsigned long window)
{
    std::vector<TopWindow> result;
    auto* d = asDisplay(display);
    if (d == nullptr)
        return result;

    std::vector<Window> children;
    {
        const ErrorTrap trap(d);
        Window root = 0;
        Window parent = 0;
        Window* list = nullptr;
        unsigned int count = 0;
        if (XQueryTree(d, window, &root, &parent, &list, &count) == 0)
            return result;
        // Without children the list is null and the count 0, which is a valid empty range.
        children.assign(list, list + count);
        if (list != nullptr)
            XFree(list);
    }
    for (const Window child : children)
        if (auto described = describe(child))
        {
            result.push_back(*described);
            for (const auto& below : descendants(child))
                result.push_back(below);
        }
    return result;
}

std::optional<unsigned long> Connection::pixelAt(unsigned long window, int x, int y)
{
    auto* d = asDisplay(display);
    if (d == nullptr)
        return std::nullopt;
    const ErrorTrap trap(d);
    // X refuses a point outside the window or a window that is not viewable; under the trap that
    // becomes a null image.
    XImage* image = XGetImage(d, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr)
        return std::nullopt;
    // Drops whatever lies above the 24 colour bits: 0xff336699 becomes 0x336699.
    const unsigned long pixel = XGetPixel(image, 0, 0) & 0xffffff;
    XDestroyImage(image);
    return pixel;
}

unsigned long Connection::rootWindow()
{
    auto* d = asDisplay(display);
    // The macro reads what the connection learned on opening and sends no request, so no trap is
    // needed.
    return d != nullptr ? DefaultRootWindow(d) : 0;
}

std::optional<std::pair<int, int>> Connection::screenPosition(unsigned long window)
{
    auto* d = asDisplay(display);
    if (d == nullptr)
        return std::nullopt;
    const ErrorTrap trap(d);
    int x = 0, y = 0;
    Window child = 0;
    if (XTranslateCoordinates(d, window, DefaultRootWindow(d), 0, 0, &x, &y, &child) == 0)
        return std::nullopt;
    return std::make_pair(x, y);
}

std::optional<std::vector<unsigned long>> Connection::pixels(unsigned long window, int x, int y, int width,
                                                             int height)
{
    auto* d = asDisplay(display);
    // Tested before the casts below, where a negative size would turn into a huge unsigned one.
    if (d == nullptr || width <= 0 || height <= 0)
        return std::nullopt;
    const ErrorTrap trap(d);
    XImage* image = XGetImage(d, window, x, y, (unsigned)width, (unsigned)height, AllPlanes, ZPixmap);
    if (image == nullptr)
        return std::nullopt;
    std::vector<unsigned long> result;
    result.reserve((size_t)width * (size_t)height);
    // The pixel at column, row ends up at index row * width + column: in an area 3 wide, column 1
    // of row 2 is entry 7.
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            result.push_back(XGetPixel(image, column, row) & 0xffffff);
    XDestroyImage(image);
    return result;
}

unsigned long Connection::focusWindow()
{
    auto* d = asDisplay(display);
    if (d == nullptr)
        return 0;
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(d, &focus, &revert);
    // PointerRoot is a special value and not a window id; None is already 0.
    return focus == PointerRoot ? 0 : focus;
}

void Connection::sendClose(unsigned long window)
{
    auto* d = asDisplay(display);
    if (d == nullptr)
        return;

    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long)XInternAtom(d, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    const ErrorTrap trap(d);
    // With an empty event mask the server delivers to the client that created the window, whatever
    // that client selected. The trap's closing sync then waits until the server has handled the
    // request.
    XSendEvent(d, window, False, NoEventMask, &event);
}

std::vector<TopWindow> Connection::windowsTitled(const std::string& title)
{
    std::vector<TopWindow> result;
    auto* d = asDisplay(display);
    if (d == nullptr)
        return result;
    for (const auto& window : descendants(DefaultRootWindow(d)))
        if (window.title == title)
            result.push_back(window);
    return result;
}

namespace
{
// The first window id in a root property, 0 when there is none.
unsigned long rootWindowProperty(Display* d, const char* name)
{
    Atom type = 0;
    int format = 0;
    unsigned long length = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    unsigned long value = 0;
    if (XGetWindowProperty(d, DefaultRootWindow(d), XInternAtom(d, name, False), 0, 1, False, XA_WINDOW,
                           &type, &format, &length, &remaining, &data) == Success &&
        data != nullptr)
    {
        // Xlib hands out format 32 items as longs, even where a long has 64 bits. A property of
        // another type arrives with length 0 and leaves the value 0.
        if (format == 32 && length == 1)
            value = *reinterpret_cast<unsigned long*>(data);
        XFree(data);
    }
    return value;
}
} // namespace

bool Connection::windowManagerRuns()
{
    auto* d = asDisplay(display);
    if (d == nullptr)
        return false;
    const ErrorTrap trap(d);
    // A manager names a window of its own here; a stale id from one that ended names none.
    const unsigned long check = rootWindowProperty(d, "_NET_SUPPORTING_WM_CHECK");
    XWindowAttributes attributes;
    return check != 0 && XGetWindowAttributes(d, check, &attributes) != 0;
}

unsigned long Connection::activeWindow()
{
    auto* d = asDisplay(display);
    if (d == nullptr)
        return 0;
    const ErrorTrap trap(d);
    return rootWindowProperty(d, "_NET_ACTIVE_WINDOW");
}

void Connection::askWindowManagerToClose(unsigned long window)
{
    auto* d = asDisplay(display);
    if (d == nullptr)
        return;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(d, "_NET_CLOSE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = CurrentTime;
    event.xclient.data.l[1] = 2; // from a pager or taskbar, as the user's direct request
    const ErrorTrap trap(d);
    // The message goes to the root window and names its target in the window field; the
    // substructure masks bring it to the manager, which listens there.
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

unsigned long Connection::createWindow()
{
    auto* d = asDisplay(display);
    if (d == nullptr)
        return 0;
    const Window window = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 40, 30, 0, 0, 0);
    // Xlib picks the id without asking the server. Without this round trip another connection
    // could ask about the window before it exists. It is never mapped here, so it is not viewable.
    XSync(d, False);
    return window;
}

unsigned long Connection::createChildWindow(unsigned long parent)
{
    auto* d = asDisplay(display);
    if (d == nullptr)
        return 0;
    const ErrorTrap trap(d);
    const Window window = XCreateSimpleWindow(d, parent, 0, 0, 200, 100, 0, 0, 0);
    // A key event climbs to the parent when nobody selected it on the child; selecting it here
    // makes the child keep its keys.
    XSelectInput(d, window, KeyPressMask | KeyReleaseMask | FocusChangeMask);
    XMapWindow(d, window);
    return window;
}

void Connection::focus(unsigned long window)
{
    auto* d = asDisplay(display);
    if (d == nullptr)
        return;
    const ErrorTrap trap(d);
    // X refuses the focus to a window that is not viewable, and the trap hides that, so wait until
    // it is shown. If it goes away later, the focus falls back to its parent.
    XSetInputFocus(d, window, RevertToParent, CurrentTime);
}

void Connection::destroyWindow(unsigned long window)
{
    auto* d = asDisplay(display);
    if (d == nullptr)
        return;
    const ErrorTrap trap(d);
    XDestroyWindow(d, window);
}

} // namespace xtest
