#pragma once

#include <juce_core/juce_core.h>

// What the engine reads of a plug-in parameter that it modulates or morphs. The plug-in's parameter class
// implements it; the engine links no plug-in module and never sets a value through it.
class EngineParameter
{
public:
    virtual ~EngineParameter() = default;

    // The host's value, 0 to 1, linear in units.
    virtual float getNormalisedValue() const = 0;
    virtual float getUnits() const = 0;
    virtual float getMinimum() const = 0;
    virtual float getMaximum() const = 0;
    // The value an engine operation uses for a value in units (the parameter's skew applied).
    virtual float getSkewedUnits(float units) const = 0;
    // The parameter's id text, as hosts and state documents name it.
    virtual juce::String getParameterId() const = 0;

    // The snapshot morph: whether the parameter may take part, and whether it does now.
    virtual bool isMorphable() const = 0;
    virtual bool isInXYMorph() const = 0;
    virtual void setInXYMorph(bool inMorph) = 0;
};
