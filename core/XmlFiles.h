#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// Documents the plug-in writes for the user (settings, presets): UTF-8, no DTD, and never half a file.
namespace xml_files
{
// Writes the document to a temporary file beside target and only then replaces target, so a failed
// write (a full disk, a missing right) leaves the old file as it was. The temporary's data reaches
// the disk before the rename and the rename before this returns, so a power cut leaves the old file
// or the new one, never an empty one. A target that is a link to a regular file is written through
// (the link stays); a link to anything else, or a FIFO or device in its place, is replaced by the
// file. Missing parent folders are made. False when target was not replaced. Never on the audio
// thread: it waits for the disk.
bool writeReplacing(const juce::XmlElement& document, const juce::File& target);

// The same for bytes that are already a whole file.
bool writeBytesReplacing(const void* data, size_t size, const juce::File& target);

// Where writeReplacing puts the new content before it replaces target: beside target (so that the
// replacement is a rename), hidden and with an extension of its own, so that a write cut off by a
// crash leaves nothing that a folder scan takes for one of our files.
juce::File temporaryFileFor(const juce::File& target);

// The name of the file a temporary of this name was made for ("." + name + "." + 1 to 8 hex digits
// + ".tmp"), or empty when temporaryFileFor never makes such a name.
juce::String targetNameOfTemporary(const juce::String& fileName);

// How long a temporary stays unchanged before it counts as left behind by a write that was cut off.
// A write in progress writes its small file at once and renames it, so it never gets near this.
constexpr int staleTemporaryMinutes = 10;

// Deletes what writes cut off by a crash or a kill left in folder (and below it when recursive): regular
// files named as temporaryFileFor names them, for a target name that isOurs accepts, unchanged for
// staleTemporaryMinutes. Links are not followed. Returns how many went.
int removeStaleTemporaries(const juce::File& folder, bool recursive,
                           const std::function<bool(const juce::String& targetName)>& isOurs);

// Waits until the file's data is on the disk; false when the disk refused it. Not for the audio thread.
bool syncFile(const juce::File& file);
// Waits until the names in the folder (a rename, a new link) are on the disk. Some file systems refuse
// to sync a folder: the files are whole either way, so nothing is reported.
void syncFolder(const juce::File& folder);

// The document in a file, or null when the file is missing, holds no XML or exceeds the limits of
// core/BoundedXml.h.
std::unique_ptr<juce::XmlElement> read(const juce::File& file);
} // namespace xml_files
