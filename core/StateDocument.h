#pragma once

#include <juce_core/juce_core.h>

class VxParameter;

// The "Parameter" element, shared by the state document and the operator copy: how one parameter is
// written and what a stored element gives it back.
namespace state_document
{
// A "Parameter" child of parent with the parameter's name, values, macro fields, morph flag and skew.
juce::XmlElement& writeParameter(juce::XmlElement& parent, const VxParameter& p);

// The normalised value an element gives p: its value in units ("DenormedValue"), converted when it was
// saved under another skew so that the value the engine uses stays the same. A missing, damaged or
// out-of-range value gives p's default.
float readParameterValue(const juce::XmlElement& element, const VxParameter& p);
} // namespace state_document
