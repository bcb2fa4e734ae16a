#include <gtest/gtest.h>

#include "support/TempHome.h"
#include <juce_events/juce_events.h>
#include <juce_core/juce_core.h>

#include <cstdlib>
#include <string>

// Hosting tests load plug-ins and write settings: point HOME (and the XDG folders JUCE and the
// plug-ins read) at a fresh temporary folder before anything reads them, and keep a message
// manager alive on this thread.
int main(int argc, char** argv)
{
    const TemporaryHome home("torvex-host-test-home");
    testing::InitGoogleTest(&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
