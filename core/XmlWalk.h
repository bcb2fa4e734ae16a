#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <string>

// Walks a text the way JUCE's XML parser reads it, step for step, without building anything: whether
// the parser would give a document, how much work it would do on the way, and, on request, the text
// of one child of the document element. The parser copies an attribute's whole value again for every
// character reference in it, and searches to the end of the text for every '&' once a search failed,
// so a document well inside the size limits can hold it for minutes; the work counted here is what
// refuses such a document before the parser sees it.
namespace xml_walk
{
struct Outcome
{
    // The parser would return a document element (no error on the way).
    bool parses = false;
    // The walk stopped: the work passed the limit, or the text holds a sequence the parser reads past
    // the end of the text on. The document must not reach the parser.
    bool refused = false;
    // Characters the parser would step over, search through or copy (bytes of UTF-8).
    std::uint64_t work = 0;
    // The first child of the document element with the tag asked for (compared as the parser's
    // elements compare tags), from its '<' to the end of what the parser read for it; parsed alone,
    // it gives the same element.
    bool hasChild = false;
    std::string child;
};

// text: strict UTF-8 that ends with a NUL (bounded_xml::fitsLimits checks that; the parser, and so the
// walk, can step over the NUL of a cut multi-byte sequence). childTag: null, or the tag of the child to
// find. Nesting deeper than 256 elements is refused.
Outcome walk(const char* text, const char* childTag, std::uint64_t workLimit);
} // namespace xml_walk
