#pragma once

#include <cstdlib>

// Headless means headless: with no display named, JUCE would try ":0", which may be another test
// run's virtual X server that goes away in the middle of this one. Call before JUCE starts.
inline void keepHeadlessTestsOffOtherDisplays()
{
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0')
        setenv("DISPLAY", ":65534", 1);
}
