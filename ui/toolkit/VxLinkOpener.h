#pragma once

#include <juce_core/juce_core.h>

#include "ui/toolkit/Seam.h"

// Opens web pages in the user's browser. Only http and https addresses are opened, and never
// through a shell: the product's opener starts "xdg-open" with the address as its one argument, so
// no text of an address can become a command. A test installs its own (Seam<VxLinkOpener>::Scoped)
// to see what would have been started.
class VxLinkOpener
{
public:
    virtual ~VxLinkOpener() = default;
    // Starts the program with these arguments (the first is the program); true when it started.
    virtual bool start(const juce::StringArray& arguments) = 0;

    static VxLinkOpener& get();
};

namespace vx_links
{
// True for an absolute http or https address without spaces, quotes or control characters.
bool isWebAddress(const juce::String& address);
// Opens a web address; anything else is refused. True when the browser was asked to open it.
bool open(const juce::String& address);
} // namespace vx_links
