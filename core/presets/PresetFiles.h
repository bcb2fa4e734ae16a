#pragma once

#include <juce_core/juce_core.h>

// Where preset files live and what counts as one.
namespace preset_files
{
constexpr const char* extension = ".tvxpreset";
constexpr const char* pattern = "*.tvxpreset";

// Documents/Vastrel/Torvex/Preset: the folder the preset list is read from.
juce::File presetRoot();
// Its "Factory" and "User" sub-folders.
juce::File factoryFolder();
juce::File userFolder();

// The file with ".tvxpreset" added when its name lacks it (in any case).
juce::File withPresetExtension(const juce::File& file);

// Whether a parsed document is a plug-in state, the body of every preset file.
bool isPresetDocument(const juce::XmlElement* document);

// Whether a file is what an older version's save left behind when it was cut off: "NAME_temp" and
// hex digits beside "NAME.tvxpreset" in the same folder (its own temporary names are hidden, with
// another extension). Such a file is no preset of its own; it is kept on disk but never listed.
bool isLeftoverTemporary(const juce::File& file);

// Presets of older versions lay in Documents/Vastrel/Torvex/Presets: that folder moves, once, into
// the preset folder's "Factory" sub-folder (the "User" one is made beside it). The old folder goes
// only once everything was copied. Nothing happens, and no folder is made, when there is no old
// folder. True when a migration ran.
bool migrateOldPresetFolder();

// The factory presets shipped in the installation folder (Torvex/Preset/Factory) are copied into the
// user's "Factory" folder once per product version, each through a temporary file: presets the user
// already has are kept as they are, a factory file that is no readable preset is replaced, and a
// factory preset the user deleted comes back only with a new version. The version is recorded only
// once every file is whole. Returns how many files were copied.
int installFactoryPresets(const juce::File& shippedFolder);
// Torvex/Preset/Factory below the installation folder.
juce::File shippedFactoryFolder();
} // namespace preset_files
