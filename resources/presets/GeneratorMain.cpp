#include "FactoryPresets.h"

#include <juce_events/juce_events.h>

#include <cstdlib>
#include <iostream>

// torvex-presetgen --out FOLDER: writes the factory presets into FOLDER.
int main(int argc, char** argv)
{
    juce::String out;
    for (int i = 1; i + 1 < argc; ++i)
        if (juce::String(argv[i]) == "--out")
            out = juce::String(argv[i + 1]);
    if (out.isEmpty() || !juce::File::isAbsolutePath(out))
    {
        std::cerr << "usage: torvex-presetgen --out ABSOLUTE_FOLDER\n";
        return 2;
    }
    // The processors it builds look at the user's preset and settings folders: give them empty ones.
    char home[] = "/tmp/torvex-presetgen-XXXXXX";
    if (mkdtemp(home) == nullptr)
        return 1;
    setenv("HOME", home, 1);
    setenv("XDG_CONFIG_HOME", (juce::String(home) + "/.config").toRawUTF8(), 1);
    unsetenv("XDG_DOCUMENTS_DIR");
    int result = 0;
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        if (factory_presets::writeAll(juce::File(out)).isEmpty())
        {
            std::cerr << "torvex-presetgen: could not write the presets to " << out << "\n";
            result = 1;
        }
    }
    juce::File(home).deleteRecursively();
    return result;
}
