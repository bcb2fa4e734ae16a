#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <string>

// Points HOME and the XDG folders that JUCE and plug-ins read at a fresh temporary folder, before
// anything reads them, so tests never touch the real user's files. Some plug-ins make only their own
// folder and expect the ones above it, so those exist.
inline void useTemporaryHome(const char* prefix)
{
    std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
    if (const char* home = mkdtemp(pattern.data()))
    {
        const std::string base(home);
        setenv("HOME", home, 1);
        setenv("XDG_CONFIG_HOME", (base + "/.config").c_str(), 1);
        setenv("XDG_DATA_HOME", (base + "/.local/share").c_str(), 1);
        juce::File(base + "/.config").createDirectory();
        juce::File(base + "/.local/share").createDirectory();
    }
}
