#include <gtest/gtest.h>

#include "support/TempHome.h"
#include <juce_events/juce_events.h>

#include <cstdlib>

// Core tests touch the user's documents and settings folders: point HOME at a fresh temporary folder
// before JUCE reads it, and keep a message manager alive for asynchronous updates.
int main(int argc, char** argv)
{
    // Headless means headless: with no display named, JUCE would try ":0", which may be another test
    // run's virtual X server that goes away in the middle of this one.
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0')
        setenv("DISPLAY", ":65534", 1);
    const TemporaryHome home("torvex-test-home");
    testing::InitGoogleTest(&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
