#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <juce_core/juce_core.h>

#include <cstdlib>
#include <string>

// Hosting tests load plug-ins and write settings: point HOME (and the XDG folders JUCE and the
// plug-ins read) at a fresh temporary folder before anything reads them, and keep a message
// manager alive on this thread.
int main(int argc, char** argv)
{
    char pattern[] = "/tmp/torvex-host-test-home-XXXXXX";
    if (const char* home = mkdtemp(pattern))
    {
        const std::string base(home);
        setenv("HOME", home, 1);
        setenv("XDG_CONFIG_HOME", (base + "/.config").c_str(), 1);
        setenv("XDG_DATA_HOME", (base + "/.local/share").c_str(), 1);
        // Some plug-ins make only their own folder and expect the ones above it.
        juce::File(base + "/.local/share").createDirectory();
        juce::File(base + "/.config").createDirectory();
    }
    testing::InitGoogleTest(&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
