#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <memory>

// XML from outside (a host's chunk, a preset file) is measured before JUCE's parser sees it. The
// parser recurses once per nesting level and slows down badly on many distinct attribute names, so
// a hostile document could crash the host or hold it for a minute; one that exceeds any limit here
// is refused instead. The limits are far above what the plug-in ever writes.
namespace bounded_xml
{
struct Limits
{
    size_t maxBytes = 4u << 20;
    int maxDepth = 16;
    int maxAttributesPerElement = 2048;
    int maxChildrenPerElement = 4096;
    int maxElements = 65536;
    int maxAttributes = 262144;
    int maxDistinctAttributeNames = 8192;
    // Characters JUCE's parser may step over, search through or copy (see core/XmlWalk.h): a plain
    // document costs about its length, one made of character references in long values far more.
    std::uint64_t maxWork = std::uint64_t{64} << 20;
};

// Whether text (UTF-8, up to size bytes or the first NUL) stays within the limits. Counts are upper
// bounds of what JUCE's parser would build; text that is not strict UTF-8 and markup the parser would
// reject (a DTD, an unquoted attribute, an unterminated tag or comment) are refused here.
bool fitsLimits(const char* text, size_t size, const Limits& limits = {});

// The document element of text, or null when it exceeds the limits or does not parse.
std::unique_ptr<juce::XmlElement> parse(const char* text, size_t size, const Limits& limits = {});

// The document in a JUCE binary XML block (what getStateInformation writes), or null.
std::unique_ptr<juce::XmlElement> parseBinaryBlock(const void* data, int sizeInBytes,
                                                   const Limits& limits = {});

// The whole content of a regular file of at most maxBytes bytes (links followed). False, with bytes
// empty, for anything else: a missing file, a folder, a FIFO, a device, a file that grows past
// maxBytes while it is read. Never blocks on a FIFO and never reads more than maxBytes + 1 bytes.
bool readRegularFile(const juce::File& file, size_t maxBytes, juce::MemoryBlock& bytes);

// What a document holds for a reader of one of its parts, found without building the document.
struct Outline
{
    // The document parses within the limits (what parse() would return is not null).
    bool parses = false;
    // The first child of the document element with the asked tag, as parse() would give it.
    std::unique_ptr<juce::XmlElement> child;
};
Outline outline(const char* text, size_t size, const char* childTag, const Limits& limits = {});
// The same of a file, read as readRegularFile reads it.
Outline outlineFile(const juce::File& file, const char* childTag, const Limits& limits = {});

// A file's document, or null when it is not a regular file, too large or not well-formed within the
// limits.
std::unique_ptr<juce::XmlElement> parseFile(const juce::File& file, const Limits& limits = {});
} // namespace bounded_xml
