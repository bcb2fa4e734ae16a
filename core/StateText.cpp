#include "core/StateText.h"

#include <charconv>
#include <cmath>
#include <string>

namespace state_text
{
juce::String number(double value)
{
    char text[64];
    const auto result = std::to_chars(text, text + sizeof(text), value, std::chars_format::general, 20);
    return juce::String(text, (size_t)(result.ptr - text));
}

double readNumber(const juce::XmlElement& element, const juce::String& name, double fallback)
{
    if (!element.hasAttribute(name))
        return fallback;
    // Parsed in the C locale whatever the host's locale is; text that does not begin with a number
    // (JUCE would read it as 0) counts as missing, as do NaN and the infinities.
    const std::string text = element.getStringAttribute(name).trim().toStdString();
    const char* begin = text.data();
    if (!text.empty() && text[0] == '+')
        ++begin;
    double v = 0.0;
    const auto result = std::from_chars(begin, text.data() + text.size(), v);
    if (result.ec != std::errc() || !std::isfinite(v))
        return fallback;
    return v;
}

int readInteger(const juce::XmlElement& element, const juce::String& name, int fallback)
{
    // Through the double reader: JUCE's integer reader overflows on long digit strings.
    const double v = readNumber(element, name, (double)fallback);
    if (!(v > -2147483648.0 && v < 2147483648.0))
        return fallback;
    return (int)v;
}

bool readFlag(const juce::XmlElement& element, const juce::String& name)
{
    const auto text = element.getStringAttribute(name).trimStart();
    if (text.isEmpty())
        return false;
    const auto c = text[0];
    return c == '1' || c == 't' || c == 'T' || c == 'y' || c == 'Y';
}
} // namespace state_text
