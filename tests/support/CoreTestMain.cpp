#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

// Core tests touch the user's documents and settings folders: point HOME at a fresh temporary folder
// before JUCE reads it, and keep a message manager alive for asynchronous updates.
int main(int argc, char** argv)
{
    char pattern[] = "/tmp/torvex-test-home-XXXXXX";
    if (const char* home = mkdtemp(pattern))
    {
        setenv("HOME", home, 1);
        setenv("XDG_CONFIG_HOME", (std::string(home) + "/.config").c_str(), 1);
    }
    testing::InitGoogleTest(&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
