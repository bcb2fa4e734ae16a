#include "core/StateText.h"

#include <charconv>
#include <cmath>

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
    const double v = element.getDoubleAttribute(name, fallback);
    return std::isfinite(v) ? v : fallback;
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
