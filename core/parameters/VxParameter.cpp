/*
 * Converts a parameter between the host's 0..1 position, its value in units, the skewed number on
 * display and text. storeValue takes in a new position: it limits it, derives the units and makes
 * them the smoother's target, which stepSmoother then approaches. The stored units stay unskewed;
 * formatUnits applies the skew for display and getValueForText undoes it.
 */
#include "core/parameters/VxParameter.h"
#include "engine/Skew.h"

#include "engine/PluginApp.h"

#include <cmath>

namespace
{
constexpr float slowSmoothing = 0.99988f;
// Stepped values are spread over max - min + 1 bands; dividing by slightly more than 1 keeps p = 1
// inside the last band.
constexpr float stepBandDivisor = 1.001f;
} // namespace

VxParameter::VxParameter(const juce::String& idText, float min, float max, float defaultUnits,
                         juce::AudioProcessor* ownerProcessor, bool isBoolean, int steps,
                         juce::String unitText, bool isAutomatableParameter, bool isMeta, float skewExponent,
                         bool isMorphable, bool isModulatable, bool isSeqModulatable, juce::String shownName)
    : id(idText), minValue(min), maxValue(max), defaultValue(defaultUnits), booleanValued(isBoolean),
      numSteps(steps), unit(std::move(unitText)), automatable(isAutomatableParameter), meta(isMeta),
      skew(skewExponent), morphable(isMorphable), modulatable(isModulatable),
      seqModulatable(isSeqModulatable), displayName(std::move(shownName)), value(defaultUnits),
      normalisedValue((defaultUnits - min) / (max - min)), owner(ownerProcessor),
      app(dynamic_cast<PluginApp*>(ownerProcessor))
{
    // With b0 = 1 - a and a1 = -a, a step gives (1 - a) x target + a x state, so the smoother
    // settles on the target itself. The state still starts at 0, not at the default.
    smoother.b0 = 1.0f - slowSmoothing;
    smoother.a1 = -slowSmoothing;
    smoother.target = defaultUnits;
}

VxParameter::~VxParameter() = default;

bool VxParameter::storeValue(float normalised)
{
    // NaN would pass through jlimit and, once in the smoother's state, stay there, since each step
    // feeds the state back.
    if (!std::isfinite(normalised))
        return false;
    const float p = juce::jlimit(0.0f, 1.0f, normalised);
    normalisedValue = p;
    const float units = denormalise(p);
    value = units;
    smoother.target = units;
    return true;
}

void VxParameter::setValue(float normalised)
{
    storeValue(normalised);
}

void VxParameter::requestControlRefresh()
{
    if (app != nullptr && !changingFromEditor && boundControl.get() != nullptr)
        app->refreshParameterControl(getParameterIndex());
}

float VxParameter::getDefaultValue() const
{
    // Linear even for a stepped parameter: default 2 in 1..4 gives 0.333 where normalise gives
    // 0.5, yet both denormalise to 2.
    return (defaultValue - minValue) / (maxValue - minValue);
}

float VxParameter::normalise(float units) const
{
    if (!std::isfinite(units))
        return std::numeric_limits<float>::quiet_NaN();
    if (numSteps == 0)
        return (units - minValue) / (maxValue - minValue);
    if (booleanValued)
        return units >= 0.5f ? 1.0f : 0.0f;
    return (units - minValue + 1.0f) / (maxValue - minValue + 1.0f);
}

float VxParameter::denormalise(float normalised) const
{
    if (!std::isfinite(normalised))
        return defaultValue;
    const float p = juce::jlimit(0.0f, 1.0f, normalised);
    if (numSteps == 0)
        return (maxValue - minValue) * p + minValue;
    // For 1..4 there are four bands: 0.5 gives 4 x 0.4995 = 1.998, cut to 1, hence 2. The divisor
    // thus pulls the band ends that normalise returns back into their own step; undivided, 0.5
    // would give 3.
    return (float)(int)((maxValue - minValue + 1.0f) * (p / stepBandDivisor)) + minValue;
}

float VxParameter::applySkew(float units, float otherSkew) const
{
    return skew::apply(units, minValue, maxValue, otherSkew);
}

float VxParameter::skewedProportion(float displayed, float otherSkew) const
{
    const float q = (displayed - minValue) / (maxValue - minValue);
    if (!(q > 0.0f)) // also NaN
        return 0.0f;
    if (q >= 1.0f)
        return 1.0f;
    // For 0..100 and skew 0.5, a displayed 25 gives q = 0.25 and p = 0.25^0.5 = 0.5.
    return otherSkew == 1.0f || !skew::isUsable(otherSkew) ? q : std::pow(q, otherSkew);
}

juce::String VxParameter::formatUnits(float units) const
{
    if (const juce::String* names = valueNames.get())
    {
        const int entry = (int)units - 1;
        if (entry >= 0 && entry < numValueNames.get())
            return names[entry];
    }
    const float shown = skew == 1.0f ? units : skewedValue(units);
    return numSteps == 0 ? juce::String((double)shown, 2) : juce::String((double)shown);
}

juce::String VxParameter::getValueText() const
{
    return formatUnits(value);
}

juce::String VxParameter::getText(float normalised, int) const
{
    return formatUnits(denormalise(normalised));
}

float VxParameter::getValueForText(const juce::String& text) const
{
    const juce::String typed = text.trim();

    if (const juce::String* names = valueNames.get())
        for (int i = 0; i < numValueNames.get(); ++i)
            if (names[i].equalsIgnoreCase(typed))
                return juce::jlimit(0.0f, 1.0f, normalise((float)(i + 1)));

    const float number = typed.getFloatValue();
    if (!std::isfinite(number))
        return getValue();

    // The number is what the editor would show: the skewed value for a skewed parameter.
    if (skew != 1.0f)
    {
        const float p = skewedProportion(number, skew);
        // A stepped p is a share of the range, not a band position, so it goes through units: for
        // 1..4, 1/3 becomes 2 and then 0.5.
        return numSteps == 0 ? p : juce::jlimit(0.0f, 1.0f, normalise(minValue + (maxValue - minValue) * p));
    }
    const float units = numSteps == 0 ? number : std::round(number);
    return juce::jlimit(0.0f, 1.0f, normalise(units));
}

void VxParameter::setValueNames(const juce::String* names, int count)
{
    valueNames = nullptr;
    numValueNames = names != nullptr ? juce::jmax(0, count) : 0;
    valueNames = names;
}

void VxParameter::setSmootherCoefficient(float a)
{
    // Smoothing restarts from 0 while the target stays: with a = 0.9 and target 1 the next steps
    // give 0.1 and 0.19.
    smoother.state = 0.0f;
    smoother.a1 = -a;
    smoother.b0 = 1.0f - a;
}
