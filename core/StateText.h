#pragma once

#include <juce_core/juce_core.h>

// Texts of values in state documents and preset files.
namespace state_text
{
// A number as "%.20g" writes it in the C locale (up to 20 significant digits, the shortest general form,
// trailing zeros dropped), whatever locale the host runs in: 1 gives "1", 0.7f gives
// "0.69999998807907104492", -0.0 gives "-0".
juce::String number(double value);

// A number attribute; missing, not a number (text that does not begin with one, NaN) or infinite reads
// as fallback.
double readNumber(const juce::XmlElement& element, const juce::String& name, double fallback = 0.0);

// An integer attribute; missing, not a number or outside the int range reads as fallback, other
// numbers are truncated toward zero.
int readInteger(const juce::XmlElement& element, const juce::String& name, int fallback = 0);

// A flag attribute: true when its text, after leading white space, begins with 1, t, T, y or Y.
bool readFlag(const juce::XmlElement& element, const juce::String& name);
} // namespace state_text
