// JUCE's VST 2 wrapper on Linux makes the window system as soon as the plug-in loads (its message
// thread does so when it starts), and that connects to the X server named by DISPLAY, or to ":0.0"
// when DISPLAY is unset. A host rendering without a screen would then hold a connection to whatever
// server that is (another user's, on a shared machine) and die with the plug-in when that server goes
// away. So the link wraps dlopen (--wrap, see CMakeLists.txt): until an editor is wanted the X client
// libraries do not load, and the window system JUCE makes is the one it makes on a machine without X.
// Just before the first editor is built, that window system is replaced by one that connects.

#include "DisplayOnDemand.h"

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include <dlfcn.h>

#include <atomic>
#include <cstring>

extern "C" void* __real_dlopen(const char* file, int flags);

namespace
{
std::atomic<bool> editorWanted{false};

// libX11, libXext, libXcursor, libXinerama, libXrender, libXrandr: what JUCE's window system loads.
bool isXClientLibrary(const char* file)
{
    if (file == nullptr)
        return false;
    const char* slash = std::strrchr(file, '/');
    return std::strncmp(slash != nullptr ? slash + 1 : file, "libX", 4) == 0;
}
} // namespace

extern "C" void* __wrap_dlopen(const char* file, int flags)
{
    if (!editorWanted.load(std::memory_order_acquire) && isXClientLibrary(file))
        return nullptr;
    return __real_dlopen(file, flags);
}

namespace display_on_demand
{
void connectForEditor()
{
    // The message thread (the wrapper holds it while it builds an editor), so nothing else is using
    // the window system while it is replaced.
    if (editorWanted.exchange(true, std::memory_order_acq_rel))
        return;
    auto* windows = juce::XWindowSystem::getInstanceWithoutCreating();
    if (windows == nullptr)
        return; // made from here on, it connects
    if (windows->getDisplay() != nullptr)
        return;
    juce::XWindowSystem::deleteInstance();
    juce::XWindowSystem::getInstance();
    // The desktop (if one was made) listed no screens without a display. refresh() is not const; the
    // object itself is not.
    const_cast<juce::Displays&>(juce::Desktop::getInstance().getDisplays()).refresh();
}
} // namespace display_on_demand
