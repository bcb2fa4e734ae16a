#pragma once

#include <juce_core/juce_core.h>

// Documents the plug-in writes for the user (settings, presets): UTF-8, no DTD, and never half a file.
namespace xml_files
{
// Writes the document to a temporary file beside target and only then replaces target, so a failed
// write (a full disk, a missing right) leaves the old file as it was. Missing parent folders are
// made. False when target was not replaced.
bool writeReplacing(const juce::XmlElement& document, const juce::File& target);

// The same for bytes that are already a whole file.
bool writeBytesReplacing(const void* data, size_t size, const juce::File& target);

// Where writeReplacing puts the new content before it replaces target: beside target (so that the
// replacement is a rename), hidden and with an extension of its own, so that a write cut off by a
// crash leaves nothing that a folder scan takes for one of our files.
juce::File temporaryFileFor(const juce::File& target);

// The document in a file, or null when the file is missing, holds no XML or exceeds the limits of
// core/BoundedXml.h.
std::unique_ptr<juce::XmlElement> read(const juce::File& file);
} // namespace xml_files
