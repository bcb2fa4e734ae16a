// X's own headers come with JUCE's when this is set; JUCE's display lives in its XWindowSystem.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "HostDisplay.h"

#include <cstdlib>

juce::String describeMissingDisplay()
{
    // JUCE would try ":0.0" when DISPLAY is unset, which on a shared machine can be someone else's
    // screen: a program started without a display gets none.
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0')
        return "no display: DISPLAY is not set. TorvexHost needs an X display (a desktop session, or a "
               "virtual one such as xvfb-run).";
    if (juce::XWindowSystem::getInstance()->getDisplay() == nullptr)
        return "cannot open the X display \"" + juce::String(name) + "\". TorvexHost needs an X display.";
    return {};
}
