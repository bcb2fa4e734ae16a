#include <gtest/gtest.h>

#include "support/TempHome.h"
#include <juce_events/juce_events.h>

#include <cstdlib>

// Core tests touch the user's documents and settings folders: point HOME at a fresh temporary folder
// before JUCE reads it, and keep a message manager alive for asynchronous updates.
int main(int argc, char** argv)
{
    const TemporaryHome home("torvex-test-home");
    testing::InitGoogleTest(&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
