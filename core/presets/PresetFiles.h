#pragma once

#include <juce_core/juce_core.h>

// Where preset files live and what counts as one.
namespace preset_files
{
constexpr const char* extension = ".tvxpreset";
constexpr const char* pattern = "*.tvxpreset";

// Documents/Vastrel/Torvex/Preset: the folder the preset list is read from.
juce::File presetRoot();

// The file with ".tvxpreset" added when its name lacks it (in any case).
juce::File withPresetExtension(const juce::File& file);

// Whether a parsed document is a plug-in state, the body of every preset file.
bool isPresetDocument(const juce::XmlElement* document);
} // namespace preset_files
