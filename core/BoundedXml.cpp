#include "core/BoundedXml.h"

#include "core/XmlWalk.h"

#include <cerrno>
#include <cstring>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bounded_xml
{
namespace
{
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Anything that can continue a name as far as JUCE's parser could read it (it stops earlier on some
// of these, and then refuses the markup).
bool isNameChar(char c)
{
    return !isSpace(c) && c != '=' && c != '<' && c != '>' && c != '/' && c != '"' && c != '\'' && c != '?' &&
           c != '!' && c != '&' && c != 0;
}

// Strict UTF-8: JUCE's parser steps through text by decoding it, and a malformed sequence (a lone lead
// byte, a missing continuation byte) can make it step past the end of the text.
bool isValidUtf8(const unsigned char* s, size_t n)
{
    size_t i = 0;
    while (i < n)
    {
        const unsigned char c = s[i];
        if (c < 0x80)
        {
            ++i;
            continue;
        }
        size_t length;
        unsigned char low = 0x80, high = 0xbf; // the allowed range of the second byte
        if (c >= 0xc2 && c <= 0xdf)
            length = 2;
        else if (c >= 0xe0 && c <= 0xef)
        {
            length = 3;
            if (c == 0xe0)
                low = 0xa0; // no overlong forms
            else if (c == 0xed)
                high = 0x9f; // no surrogates
        }
        else if (c >= 0xf0 && c <= 0xf4)
        {
            length = 4;
            if (c == 0xf0)
                low = 0x90;
            else if (c == 0xf4)
                high = 0x8f; // nothing above U+10FFFF
        }
        else
            return false;
        if (n - i < length || s[i + 1] < low || s[i + 1] > high)
            return false;
        for (size_t k = 2; k < length; ++k)
            if ((s[i + k] & 0xc0) != 0x80)
                return false;
        i += length;
    }
    return true;
}

class Scanner
{
public:
    Scanner(const char* t, size_t n, const Limits& l) : text(t), size(n), limits(l)
    {
        names.reserve(256);
        childCounts.reserve((size_t)limits.maxDepth + 1);
    }

    bool run()
    {
        if (size > limits.maxBytes || !isValidUtf8(reinterpret_cast<const unsigned char*>(text), size))
            return false;
        childCounts.push_back(0); // the document itself holds the root
        while (pos < size)
        {
            if (text[pos] != '<')
            {
                if (!characterData())
                    return false;
                continue;
            }
            if (!markup())
                return false;
        }
        return true;
    }

private:
    bool startsWith(const char* s) const
    {
        const size_t n = std::strlen(s);
        return size - pos >= n && std::memcmp(text + pos, s, n) == 0;
    }

    // Moves past the next occurrence of end; false when there is none.
    bool skipPast(const char* end)
    {
        const std::string_view rest(text + pos, size - pos);
        const size_t at = rest.find(end);
        if (at == std::string_view::npos)
            return false;
        pos += at + std::strlen(end);
        return true;
    }

    bool addChild() { return ++childCounts.back() <= limits.maxChildrenPerElement; }

    // A run of character data: one text child when it holds more than white space.
    bool characterData()
    {
        bool content = false;
        for (; pos < size && text[pos] != '<'; ++pos)
            if (!isSpace(text[pos]))
                content = true;
        return !content || addChild();
    }

    // Each search starts where JUCE's parser starts it, so that "<!-->" or "<?>" end where it ends them.
    bool markup()
    {
        if (startsWith("<!--"))
        {
            pos += 4;
            return skipPast("-->");
        }
        if (startsWith("<![CDATA["))
        {
            pos += 9;
            return addChild() && skipPast("]]>");
        }
        if (startsWith("<!")) // a DTD and its entities are never part of our documents
            return false;
        if (startsWith("<?"))
        {
            // Only the XML declaration, before anything else: JUCE's parser can take minutes over
            // processing instructions between elements.
            if (elements > 0 || !startsWith("<?xml"))
                return false;
            pos += 2;
            return skipPast("?>");
        }
        if (startsWith("</"))
        {
            if (!skipPast(">"))
                return false;
            if (childCounts.size() > 1)
                childCounts.pop_back();
            return true;
        }
        return startTag();
    }

    void skipSpace()
    {
        while (pos < size && isSpace(text[pos]))
            ++pos;
    }

    bool startTag()
    {
        ++pos; // '<'
        skipSpace();
        const size_t nameStart = pos;
        while (pos < size && isNameChar(text[pos]))
            ++pos;
        // The element's own nesting level, counted for empty elements too.
        if (pos == nameStart || ++elements > limits.maxElements || !addChild() ||
            (int)childCounts.size() > limits.maxDepth)
            return false;

        int attributes = 0;
        for (;;)
        {
            skipSpace();
            if (pos >= size)
                return false;
            const char c = text[pos];
            if (c == '/')
            {
                pos += 1;
                return pos < size && text[pos++] == '>';
            }
            if (c == '>')
            {
                ++pos;
                childCounts.push_back(0);
                return true;
            }
            if (!attribute())
                return false;
            if (++attributes > limits.maxAttributesPerElement || ++totalAttributes > limits.maxAttributes)
                return false;
        }
    }

    bool attribute()
    {
        const size_t nameStart = pos;
        while (pos < size && isNameChar(text[pos]))
            ++pos;
        if (pos == nameStart)
            return false;
        names.insert(std::string_view(text + nameStart, pos - nameStart));
        if ((int)names.size() > limits.maxDistinctAttributeNames)
            return false;
        skipSpace();
        if (pos >= size || text[pos] != '=')
            return false;
        ++pos;
        skipSpace();
        if (pos >= size || (text[pos] != '"' && text[pos] != '\''))
            return false;
        const char quote = text[pos++];
        const void* end = std::memchr(text + pos, quote, size - pos);
        if (end == nullptr)
            return false;
        pos = (size_t)((const char*)end - text) + 1;
        return true;
    }

    const char* const text;
    const size_t size;
    const Limits& limits;
    size_t pos = 0;
    int elements = 0;
    int totalAttributes = 0;
    std::vector<int> childCounts;
    std::unordered_set<std::string_view> names;
};
} // namespace

bool fitsLimits(const char* text, size_t size, const Limits& limits)
{
    if (text == nullptr)
        return false;
    // JUCE reads the text up to its first NUL.
    if (const void* nul = std::memchr(text, 0, size))
        size = (size_t)((const char*)nul - text);
    return Scanner(text, size, limits).run();
}

namespace
{
// The text as JUCE's parser gets it, when it fits the limits: up to its first NUL, strict UTF-8.
juce::String measuredText(const char* text, size_t size, const Limits& limits)
{
    if (text == nullptr)
        return {};
    if (const void* nul = std::memchr(text, 0, size))
        size = (size_t)((const char*)nul - text);
    if (size == 0 || !fitsLimits(text, size, limits))
        return {};
    return juce::String::fromUTF8(text, (int)size);
}
} // namespace

std::unique_ptr<juce::XmlElement> parse(const char* text, size_t size, const Limits& limits)
{
    const juce::String measured = measuredText(text, size, limits);
    if (measured.isEmpty())
        return nullptr;
    // The walk refuses what would hold the parser too long, and tells what it would refuse anyway.
    if (!xml_walk::walk(measured.toRawUTF8(), nullptr, limits.maxWork).parses)
        return nullptr;
    return juce::XmlDocument::parse(measured);
}

Outline outline(const char* text, size_t size, const char* childTag, const Limits& limits)
{
    Outline result;
    const juce::String measured = measuredText(text, size, limits);
    if (measured.isEmpty())
        return result;
    auto walked = xml_walk::walk(measured.toRawUTF8(), childTag, limits.maxWork);
    if (!walked.parses)
        return result;
    result.parses = true;
    if (!walked.hasChild)
        return result;
    result.child =
        juce::XmlDocument::parse(juce::String::fromUTF8(walked.child.data(), (int)walked.child.size()));
    // The child read alone differs from the child in its document only in documents made to differ:
    // those are read whole.
    if (result.child == nullptr || !result.child->hasTagName(childTag))
    {
        result.child.reset();
        if (auto document = juce::XmlDocument::parse(measured))
            if (auto* child = document->getChildByName(childTag))
                result.child = std::make_unique<juce::XmlElement>(*child);
    }
    return result;
}

std::unique_ptr<juce::XmlElement> parseBinaryBlock(const void* data, int sizeInBytes, const Limits& limits)
{
    // JUCE's block: a magic number, the text's length (both 32-bit little-endian), the text, a NUL.
    constexpr juce::uint32 magic = 0x21324356;
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt(data) != magic)
        return nullptr;
    const juce::uint32 declared = juce::ByteOrder::littleEndianInt(juce::addBytesToPointer(data, 4));
    const size_t available = (size_t)sizeInBytes - 8;
    const size_t length = juce::jmin(available, (size_t)declared);
    return parse(static_cast<const char*>(data) + 8, length, limits);
}

bool readRegularFile(const juce::File& file, size_t maxBytes, juce::MemoryBlock& bytes)
{
    bytes.reset();
    const juce::String path = file.getFullPathName();
    if (path.isEmpty())
        return false;
    // Only a regular file is read: a device never ends (and opening some has effects of its own), a FIFO
    // or a socket may never end either. It is looked at before it is opened, opened without waiting (so
    // that a FIFO put in its place meanwhile cannot block the caller) and looked at again once open.
    struct stat before
    {
    };
    if (::stat(path.toRawUTF8(), &before) != 0 || !S_ISREG(before.st_mode))
        return false;
    const int fd = ::open(path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat info
    {
    };
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && (juce::uint64)info.st_size <= maxBytes;
    if (ok)
    {
        // The size the file claims is not trusted: it may grow while it is read. One byte past the limit
        // is enough to know it is too large.
        bytes.setSize(juce::jmin((size_t)juce::jmax((off_t)0, info.st_size), maxBytes) + 1, false);
        size_t total = 0;
        for (;;)
        {
            if (total == bytes.getSize())
            {
                if (total > maxBytes)
                {
                    ok = false;
                    break;
                }
                bytes.setSize(juce::jmin(total * 2 + 1, maxBytes + 1), false);
            }
            const ssize_t got =
                ::read(fd, static_cast<char*>(bytes.getData()) + total, bytes.getSize() - total);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
            {
                ok = false;
                break;
            }
            if (got == 0)
                break;
            total += (size_t)got;
        }
        if (ok)
            bytes.setSize(total, false);
    }
    ::close(fd);
    if (!ok)
        bytes.reset();
    return ok;
}

Outline outlineFile(const juce::File& file, const char* childTag, const Limits& limits)
{
    juce::MemoryBlock bytes;
    if (!readRegularFile(file, limits.maxBytes, bytes))
        return {};
    return outline(static_cast<const char*>(bytes.getData()), bytes.getSize(), childTag, limits);
}

std::unique_ptr<juce::XmlElement> parseFile(const juce::File& file, const Limits& limits)
{
    juce::MemoryBlock bytes;
    if (!readRegularFile(file, limits.maxBytes, bytes))
        return nullptr;
    return parse(static_cast<const char*>(bytes.getData()), bytes.getSize(), limits);
}
} // namespace bounded_xml
