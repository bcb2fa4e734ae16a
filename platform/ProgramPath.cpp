#include "platform/ProgramPath.h"

namespace program_path
{
namespace
{
juce::CriticalSection& lock()
{
    static juce::CriticalSection cs;
    return cs;
}

juce::String& overridePath()
{
    static juce::String path;
    return path;
}
} // namespace

juce::File getInstallationFolder()
{
    {
        const juce::ScopedLock sl(lock());
        if (overridePath().isNotEmpty())
            return juce::File(overridePath());
    }
    // For a plug-in this is the shared library itself, so the data lies beside the .so.
    return juce::File::getSpecialLocation(juce::File::currentExecutableFile).getParentDirectory();
}

void setInstallationFolder(const juce::String& path)
{
    const juce::ScopedLock sl(lock());
    overridePath() = path;
}
} // namespace program_path
