// X's own headers come with JUCE's when this is set; JUCE's display lives in its XWindowSystem.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "HostKeyboardFocus.h"

namespace
{
// Whether inner lies inside outer (and is not outer itself).
bool isInside(Display* display, Window inner, Window outer)
{
    for (Window w = inner; w != 0 && w != outer;)
    {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display, w, &root, &parent, &children, &count) == 0)
            return false;
        if (children != nullptr)
            XFree(children);
        if (parent == outer)
            return true;
        if (parent == root)
            return false;
        w = parent;
    }
    return false;
}
} // namespace

void host_keyboard_focus::takeFromEmbeddedWindows(juce::Component& component)
{
    auto* peer = component.getPeer();
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    if (peer == nullptr || display == nullptr)
        return;
    const auto window = (Window)peer->getNativeHandle();
    juce::XWindowSystemUtilities::ScopedXLock xLock;
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    if (focus == None || focus == PointerRoot || focus == window || !isInside(display, focus, window))
        return;
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XFlush(display);
}
