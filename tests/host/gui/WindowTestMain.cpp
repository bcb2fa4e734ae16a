#include "XSupport.h"

#include <gtest/gtest.h>

#include "support/TempHome.h"
#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <iostream>
#include <string>

// Window tests need a display (run them through run-under-xvfb.sh), a home of their own for the
// settings file, and the window-manager atoms a bare X server lacks.
int main(int argc, char** argv)
{
    const TemporaryHome home("torvex-host-window-test-home");
    if (!xtest::createWindowManagerAtoms())
    {
        std::cerr << "no X display: run under run-under-xvfb.sh\n";
        return 1;
    }
    xtest::ignoreErrorsAboutVanishedWindows();
    testing::InitGoogleTest(&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
