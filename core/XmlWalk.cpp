/*
 * Follows XML text the way JUCE's parser reads it, without building elements, to learn whether a
 * document would come out, how much scanning and copying that costs, and the source text of one
 * child of the root. A Walker serves one run: document reads the prolog, then nextElement and
 * childElements call each other down the tree, all moving the shared cursor input. Each step adds
 * its cost to work. Once the limit is passed, refused stays set and the loops unwind on it,
 * whereas errorOccurred can be cleared again by a later, milder error.
 */
#include "core/XmlWalk.h"

#include <cstring>

namespace xml_walk
{
namespace
{
using Text = juce::CharPointer_UTF8;
using Ascii = juce::CharPointer_ASCII;

// The characters the parser takes into a tag or attribute name.
bool isNameChar(juce::juce_wchar c)
{
    if (c < 128)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '-' || c == ':' || c == '.';
    // The control characters 128 to 159 end a name without the letter test being asked.
    if (c < 160)
        return false;
    return juce::CharacterFunctions::isLetterOrDigit(c) || c == '_' || c == '-' || c == ':' || c == '.';
}

// The parser's white space: iswspace of each character. Every locale agrees on the ASCII ones, so only
// the others are asked.
void skipWhiteSpace(Text& p)
{
    for (;;)
    {
        // In UTF-8 a byte below 0x80 is a whole character, so one byte decides here. The
        // terminating zero is neither a space nor in 9 to 13, so the loop stops at the end of the
        // text.
        const auto byte = (unsigned char)*p.getAddress();
        if (byte < 0x80)
        {
            if (byte != ' ' && (byte < 9 || byte > 13))
                return;
        }
        else if (!p.isWhitespace())
            return;
        ++p;
    }
}

// Takes the cursor by value and leaves the caller's where it is. A result equal to p means that no
// name starts there, which nextElement uses as its test.
Text endOfName(Text p)
{
    while (isNameChar(*p))
        ++p;
    return p;
}

// Counts bytes, not characters; both cursors must be in the same text, with from not behind to.
std::uint64_t bytesBetween(Text from, Text to)
{
    return (std::uint64_t)(to.getAddress() - from.getAddress());
}

// The parser's growing copy of one attribute value or entity: each append copies what is there.
struct Value
{
    std::uint64_t bytes = 0;
};

class Walker
{
public:
    Walker(const char* text, const char* tag, std::uint64_t limit)
        : input(text), childTag(tag), workLimit(limit)
    {
    }

    // The work is reported for a refused text too, but the child only when the whole document
    // parses. The child is moved out, so a Walker is run once.
    Outcome run()
    {
        const bool element = document();
        Outcome o;
        o.refused = refused;
        o.work = work;
        o.parses = element && !errorOccurred && !refused;
        if (o.parses && childFound)
        {
            o.hasChild = true;
            o.child = std::move(child);
        }
        return o;
    }

private:
    // Work equal to the limit still passes. Nothing stops here: the step that crossed the limit
    // finishes, and the loops see refused on their next test.
    void charge(std::uint64_t n)
    {
        work += n;
        if (work > workLimit)
            refused = true;
    }

    // Charges the whole length so far, not just the new part: appending 100, 1 and 50 bytes costs
    // 100 + 101 + 151 = 352 for a value of 151 bytes. A value cut into many small pieces by
    // entities therefore grows expensive fast.
    void append(Value& v, std::uint64_t n)
    {
        if (n == 0)
            return;
        v.bytes += n;
        charge(v.bytes);
    }

    // An error the parser stops on (carryOn false) or one it notes and reads on after (carryOn true);
    // the latter also forgets an earlier one, as the parser does.
    void error(bool carryOn) { errorOccurred = !carryOn; }

    std::uint64_t remaining() const { return std::strlen(input.getAddress()); }

    // Characters up to text, searched from input, with the search charged; -1 when absent.
    int search(const char* text)
    {
        // The index is in characters, and so are the steps of input +=, so a caller may add it and
        // the length of the closing mark even when the text between is not ASCII. A miss is
        // charged the bytes up to the end.
        const int at = input.indexOf(Ascii(text));
        charge(at < 0 ? remaining() : (std::uint64_t)at);
        return at;
    }

    int searchChar(juce::juce_wchar c)
    {
        const int at = input.indexOf(c);
        charge(at < 0 ? remaining() : (std::uint64_t)at);
        return at;
    }

    juce::juce_wchar readNextChar()
    {
        const auto c = input.getAndAdvance();
        if (c == 0)
        {
            outOfData = true;
            // getAndAdvance steps past the terminator as well; going back keeps the cursor inside
            // the text, so that later reads find the end again.
            --input;
        }
        return c;
    }

    // True when a root element would be made, even one that was broken off by an error; run looks
    // at the errors itself. What follows the root element is not read.
    bool document()
    {
        if (input.isEmpty())
            return false;
        // The declaration.
        skipNextWhiteSpace();
        if (juce::CharacterFunctions::compareUpTo(input, Ascii("<?xml"), 5) == 0)
        {
            const int end = search("?>");
            if (end < 0)
                return false;
            // In <?xml version="1.0"?><a/> the mark is found at 19, and 19 + 2 puts input on the
            // '<' of a.
            input += end + 2;
            skipNextWhiteSpace();
        }
        // A DTD is refused before any of this; should one come, it is not walked.
        if (juce::CharacterFunctions::compareUpTo(input, Ascii("<!DOCTYPE"), 9) == 0)
        {
            refused = true;
            return false;
        }
        errorOccurred = false;
        return nextElement(true);
    }

    // Passes over comments and processing instructions along with white space, in any mixture, and
    // stops at the first character that is none of these.
    void skipNextWhiteSpace()
    {
        for (;;)
        {
            if (refused)
                return;
            const Text start = input;
            skipWhiteSpace(input);
            // The extra 1 gives a turn a cost even when there was no space to skip.
            charge(bytesBetween(start, input) + 1);
            if (input.isEmpty())
            {
                outOfData = true;
                return;
            }
            if (*input == '<')
            {
                if (input[1] == '!' && input[2] == '-' && input[3] == '-')
                {
                    // The opening mark is stepped over before the search, so its own dashes cannot
                    // serve as the closing ones in <!-->.
                    input += 4;
                    const int close = search("-->");
                    if (close < 0)
                    {
                        // The cursor stays just behind the opening mark, not at the terminator, so
                        // outOfData is what tells that the text ran out.
                        outOfData = true;
                        return;
                    }
                    input += close + 3;
                    continue;
                }
                if (input[1] == '?')
                {
                    input += 2;
                    const int close = search("?>");
                    if (close < 0)
                    {
                        outOfData = true;
                        return;
                    }
                    input += close + 2;
                    continue;
                }
            }
            return;
        }
    }

    // Expects input on the opening quote, single or double, and leaves it behind the matching one.
    // The value is only measured: a&amp;b is appended in three pieces, which cost 1 + 2 + 3 for 3
    // bytes, besides the reading.
    void quotedString(Value& result)
    {
        const auto quote = readNextChar();
        while (!outOfData && !refused)
        {
            charge(1);
            const auto c = readNextChar();
            if (c == quote)
                return;
            // Back onto the character just read, because both the entity and the plain stretch
            // begin with it.
            --input;
            if (c == '&')
            {
                entity(result, nullptr);
                continue;
            }
            const Text start = input;
            for (;;)
            {
                const auto character = *input;
                if (character == quote)
                {
                    append(result, bytesBetween(start, input));
                    ++input;
                    return;
                }
                if (character == '&')
                {
                    append(result, bytesBetween(start, input));
                    // Input stays on the '&', which the next turn of the outer loop reads as an
                    // entity.
                    break;
                }
                if (character == 0)
                {
                    error(false);
                    outOfData = true;
                    charge(bytesBetween(start, input));
                    break;
                }
                ++input;
            }
        }
    }

    // After the parser reads an unknown entity, the text it stands for is its own name.
    struct Name
    {
        // Points into the text being read and does not own it.
        Text start{nullptr};
        // Length without the ';'. It stays 0 when the entity was a known or a numeric one.
        int characters = 0;
    };

    // Expects input on the '&'. The text read is charged on top of what the body charges for
    // appending; unknown may be null, as it is for attribute values.
    void entity(Value& result, Name* unknown)
    {
        const Text begin = input;
        entityBody(result, unknown);
        charge(bytesBetween(begin, input));
    }

    void entityBody(Value& result, Name* unknown)
    {
        ++input; // '&'
        static constexpr const char* named[] = {"amp;", "quot;", "apos;", "lt;", "gt;"};
        for (const char* n : named)
        {
            const int length = (int)std::strlen(n);
            // The ';' is part of the compared name, so &ampx; is not taken for &amp;, while &AMP;
            // is.
            if (input.compareIgnoreCaseUpTo(Ascii(n), length) == 0)
            {
                input += length;
                append(result, 1);
                return;
            }
        }
        if (*input == '#')
        {
            // 64 bits hold the 8 hexadecimal or 12 decimal digits that the loops below let
            // through.
            juce::int64 code = 0;
            ++input;
            if (*input == 'x' || *input == 'X')
            {
                ++input;
                int digits = 0;
                while (input[0] != ';')
                {
                    const int value = juce::CharacterFunctions::getHexDigitValue(input[0]);
                    if (value < 0 || ++digits > 8)
                    {
                        error(true);
                        // The offending character is stepped over below: &#x4g; gives the code 4
                        // and leaves the ';' behind as text.
                        break;
                    }
                    code = (code << 4) | value;
                    ++input;
                }
                // The parser steps over whatever ended the digits, the end of the text too.
                if (input.isEmpty())
                {
                    // One more step would carry the cursor past the terminator, so the walk is
                    // given up instead.
                    refused = true;
                    return;
                }
                ++input;
            }
            else if (input[0] >= '0' && input[0] <= '9')
            {
                int digits = 0;
                for (;;)
                {
                    const auto first = input[0];
                    if (first == 0)
                    {
                        error(true);
                        return;
                    }
                    if (first == ';')
                        break;
                    if (++digits > 12)
                    {
                        error(true);
                        break;
                    }
                    code = code * 10 + ((int)first - '0');
                    ++input;
                }
                // The end of the text has returned above, so this steps over a real character: the
                // ';' or the digit that was one too many.
                ++input;
            }
            else
            {
                error(true);
                append(result, 1);
                return;
            }
            // Grows by the character's length in UTF-8: 1 byte for &#65;, 3 for &#x20AC;.
            append(result, juce::CharPointer_UTF8::getBytesRequiredFor((juce::juce_wchar)code));
            return;
        }
        const Text start = input;
        const int close = searchChar(';');
        if (close < 0)
        {
            outOfData = true;
            append(result, 1);
            return;
        }
        input += close + 1;
        // The 1 taken off is the ';': &foo; adds 3 bytes.
        append(result, bytesBetween(start, input) - 1);
        error(true); // unknown entity: its name stands for it
        if (unknown != nullptr)
            *unknown = {start, close};
    }

    bool isWantedChild(Text name, Text end) const
    {
        // Depth is 1 while the root's own children are read, so deeper elements of the same name
        // do not match. The first match wins, and case does not matter.
        if (depth != 1 || childTag == nullptr || childFound)
            return false;
        return juce::String(name, end).equalsIgnoreCase(childTag);
    }

    // True when the parser would make an element here (it may have noted an error on the way).
    bool nextElement(bool alsoChildren)
    {
        skipNextWhiteSpace();
        if (outOfData || refused || *input != '<')
            return false;
        const Text elementStart = input;
        ++input;
        Text end = endOfName(input);
        if (end == input)
        {
            // White space or a comment may stand between '<' and the name: < a> still makes an
            // element a.
            skipNextWhiteSpace();
            end = endOfName(input);
            if (end == input)
            {
                error(false);
                return false;
            }
        }
        charge(bytesBetween(elementStart, end));
        // Decided while input is still on the name, and kept until the element's end is known.
        const bool wanted = isWantedChild(input, end);
        input = end;
        // The parser keeps an element it stopped reading on an error, and a later error it reads on
        // after can clear that one: the child is taken wherever the element ends.
        const auto made = [&]
        {
            if (wanted && !refused)
            {
                childFound = true;
                // Copied rather than pointed at, because inside elementsOfEntity the text is a
                // local string that is gone when that method returns.
                child.assign(elementStart.getAddress(), (size_t)bytesBetween(elementStart, input));
            }
            return true;
        };

        for (;;)
        {
            if (refused)
                return made();
            skipNextWhiteSpace();
            const auto c = *input;
            if (c == '/' && input[1] == '>')
            {
                input += 2;
                break;
            }
            if (c == '>')
            {
                ++input;
                if (alsoChildren)
                {
                    // The parser recurses once per level: the walk (and so the parser) stops far short
                    // of a stack's end, whatever limits the caller measured the text with.
                    if (depth >= maxNesting)
                    {
                        refused = true;
                        return made();
                    }
                    ++depth;
                    childElements();
                    --depth;
                }
                break;
            }
            if (isNameChar(c))
            {
                const Text nameStart = input;
                input = endOfName(input);
                charge(bytesBetween(nameStart, input));
                skipNextWhiteSpace();
                if (readNextChar() == '=')
                {
                    skipNextWhiteSpace();
                    const auto next = *input;
                    if (next == '"' || next == '\'')
                    {
                        // A new Value for each attribute, so the growing cost of one does not
                        // carry over to the next.
                        Value value;
                        quotedString(value);
                        continue;
                    }
                }
                else
                {
                    error(false);
                    return made();
                }
            }
            else if (!outOfData)
                error(false);
            // A value without quotes, as in b=5, ends the element here too, with no error noted;
            // the cursor stays on the 5.
            break;
        }
        return made();
    }

    // Reads what lies between an element's opening and closing tags, going down through
    // nextElement for each child, and returns behind the closing tag when there is one.
    void childElements()
    {
        for (;;)
        {
            // A turn can end where it began: with text behind a processing instruction, input goes
            // back to the instruction and characterData returns at once on its '<'. This charge
            // makes such a loop end in a refusal.
            charge(1);
            if (refused)
                return;
            const Text beforeSpace = input;
            skipNextWhiteSpace();
            if (outOfData)
            {
                // The text ended before the closing tag.
                error(false);
                return;
            }
            if (*input == '<')
            {
                const auto c1 = input[1];
                if (c1 == '/')
                {
                    // The name in the closing tag is not compared, so </b> closes an a as well.
                    const int close = searchChar('>');
                    if (close >= 0)
                        input += close + 1;
                    return;
                }
                if (c1 == '!' && juce::CharacterFunctions::compareUpTo(input + 2, Ascii("[CDATA["), 7) == 0)
                {
                    // The '<' and '!' plus the 7 characters compared make 9. The content is passed
                    // over unread, so markup inside it makes no elements.
                    input += 9;
                    const int close = search("]]>");
                    if (close < 0)
                    {
                        error(false);
                        outOfData = true;
                        return; // the parser reads on with no more input: nothing else happens
                    }
                    input += close + 3;
                }
                else if (!nextElement(true))
                    return;
                continue;
            }
            // White space in front of text belongs to the text, so it is read again as part of it.
            input = beforeSpace;
            if (!characterData())
                return;
        }
    }

    // False where the parser leaves its children's loop.
    bool characterData()
    {
        for (;;)
        {
            charge(1);
            if (refused)
                return false;
            const auto c = *input;
            if (c == '<')
            {
                if (input[1] == '!' && input[2] == '-' && input[3] == '-')
                {
                    input += 4;
                    const int close = search("-->");
                    if (close < 0)
                    {
                        error(false);
                        outOfData = true;
                        return false;
                    }
                    input += close + 3;
                    continue;
                }
                return true;
            }
            if (c == 0)
            {
                error(false);
                outOfData = true;
                return false;
            }
            if (c == '&')
            {
                // Starts empty for each entity, so entities in text do not pay for the text before
                // them as those in an attribute value do.
                Value text;
                Name unknown;
                entity(text, &unknown);
                if (refused)
                    return false;
                // An unknown entity whose name reads as markup becomes elements, read from a copy.
                if (unknown.characters > 1 && *unknown.start == '<')
                    elementsOfEntity(unknown);
                continue;
            }
            const Text start = input;
            for (;; ++input)
            {
                auto next = *input;
                if (next == '\r')
                {
                    next = '\n';
                    if (input[1] == '\n')
                        continue;
                }
                if (next == '<' || next == '&')
                    break;
                if (next == 0)
                {
                    error(false);
                    outOfData = true;
                    charge(bytesBetween(start, input));
                    return false;
                }
            }
            // Charged once per stretch between markup and entities, by its bytes.
            charge(bytesBetween(start, input));
        }
    }

    // For &<b/>; the name is <b/>, 4 characters, and one element b is walked. Depth, work, errors
    // and the child search carry on from the surrounding text; only the cursor and outOfData are
    // set aside.
    void elementsOfEntity(const Name& name)
    {
        Text end = name.start;
        end += name.characters;
        // The name ends before the first ';', so the copy holds no complete entity and this method
        // cannot come to call itself.
        const std::string copy(name.start.getAddress(), (size_t)bytesBetween(name.start, end));
        charge(copy.size());
        const Text oldInput = input;
        const bool oldOutOfData = outOfData;
        input = Text(copy.c_str());
        // The end of the copy is not the end of the document, so the flag starts afresh here and
        // gets its old value back below.
        outOfData = false;
        while (!refused && nextElement(true))
        {
        }
        // Must happen before copy is destroyed, since input points into it until then.
        input = oldInput;
        outOfData = oldOutOfData;
    }

    static constexpr int maxNesting = 256;

    // The one cursor all methods move; the text must end in a zero and outlive the Walker.
    Text input;
    const char* const childTag;
    const std::uint64_t workLimit;
    std::uint64_t work = 0;
    bool outOfData = false;
    bool errorOccurred = false;
    bool refused = false;
    // Number of elements whose children are being read: 0 at the root's own tag, 1 among its
    // children.
    int depth = 0;
    bool childFound = false;
    std::string child;
};
} // namespace

// Null text gives an empty Outcome without a walk; a null childTag means that no child is looked
// for.
Outcome walk(const char* text, const char* childTag, std::uint64_t workLimit)
{
    if (text == nullptr)
        return {};
    return Walker(text, childTag, workLimit).run();
}
} // namespace xml_walk
