#pragma once

#include <juce_core/juce_core.h>

// The installation folder ("ProgramPath"): where the product's shipped data lies. It is the folder of
// the running binary unless one was named explicitly (a settings value or a test fixture).
namespace program_path
{
juce::File getInstallationFolder();

// Names another installation folder; an empty path returns to the folder beside the binary.
void setInstallationFolder(const juce::String& path);
} // namespace program_path
