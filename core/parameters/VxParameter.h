#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "core/parameters/BoundParameterControl.h"
#include "engine/Relaxed.h"
#include "engine/Smoothing.h"
#include "engine/modulation/EngineParameter.h"

class PluginApp;

// A plug-in parameter: range, default, stepping, unit, skew and flags, the macro assignment and the
// bound editor control. The host sees the normalised value 0..1; the engine and the editor work in
// parameter units. Values are single words written without a lock: a reader sees the value from
// before or after a concurrent write.
class VxParameter : public juce::AudioProcessorParameter, public EngineParameter
{
public:
    VxParameter(const juce::String& id, float min, float max, float defaultValue, juce::AudioProcessor* owner,
                bool isBoolean, int numSteps, juce::String unit, bool automatable, bool meta, float skew,
                bool morphable, bool modulatable, bool seqModulatable, juce::String displayName);
    ~VxParameter() override;

    // juce::AudioProcessorParameter
    float getValue() const override { return normalisedValue; }
    void setValue(float normalised) override;
    float getDefaultValue() const override;
    juce::String getName(int maximumStringLength) const override { return id; }
    juce::String getLabel() const override { return unit; }
    int getNumSteps() const override { return numSteps; }
    // The host shows and takes values in parameter units, as the editor does.
    juce::String getText(float normalised, int maximumStringLength) const override;
    float getValueForText(const juce::String& text) const override;
    bool isAutomatable() const override { return automatable; }
    bool isMetaParameter() const override { return meta; }

    // EngineParameter
    float getNormalisedValue() const override { return normalisedValue; }
    float getUnits() const override { return value; }
    float getMinimum() const override { return minValue; }
    float getMaximum() const override { return maxValue; }
    float getSkewedUnits(float units) const override { return skewedValue(units); }
    juce::String getParameterId() const override { return id; }
    bool isMorphable() const override { return morphable; }
    bool isInXYMorph() const override { return inXYMorph; }
    void setInXYMorph(bool inMorph) override { inXYMorph = inMorph; }

    // Value in units to 0..1 (stepped: the upper end of the step's band; two-state: 1 from 0.5 up).
    // A value that is not finite has no normalised value: the result is NaN, which setValue ignores.
    float normalise(float units) const;
    // 0..1 to units without storing anything; the default for a value that is not finite.
    float denormalise(float normalised) const;

    // The value an engine operation uses for a value in units: min + range x p^(1 / skew).
    float skewedValue(float units) const { return applySkew(units, skew); }
    float applySkew(float units, float otherSkew) const;
    // The inverse direction: a value as displayed to the proportion p that displays it.
    float skewedProportion(float displayed, float otherSkew) const;

    // The text the editor shows for the current value.
    juce::String getValueText() const;
    juce::String getDisplayName() const { return displayName; }
    bool isBooleanValued() const { return booleanValued; }

    // Texts shown instead of the number (entry value - 1); not owned, null to unbind.
    void setValueNames(const juce::String* names, int count);

    // One-pole smoothing of the value in units, stepped by the engine.
    float stepSmoother()
    {
        const float s = smoother.b0.get() * smoother.target.get() - smoother.a1.get() * smoother.state.get();
        smoother.state = s;
        return s;
    }
    // Whether a step would leave the smoother as it is (the step's own arithmetic).
    bool smootherRests() const
    {
        return smoother.b0.get() * smoother.target.get() - smoother.a1.get() * smoother.state.get() ==
               smoother.state.get();
    }
    void setSmootherCoefficient(float a);
    float getSmoothedValue() const { return smoother.state; }
    OnePoleSmoother getSmoother() const
    {
        return {smoother.state.get(), smoother.b0.get(), smoother.a1.get(), smoother.target.get()};
    }
    void setSmootherState(float s) { smoother.state = s; }

    const juce::String id;
    const float minValue, maxValue, defaultValue;
    const bool booleanValued;
    const int numSteps;
    const juce::String unit;
    const bool automatable, meta;
    const float skew;
    const bool morphable, modulatable, seqModulatable;
    const juce::String displayName;

    Relaxed<float> value;
    Relaxed<float> normalisedValue;

    Relaxed<int> macroIndex{-1};
    Relaxed<float> macroDepth{0.5f};
    Relaxed<float> macroMid{0.5f};
    Relaxed<BoundParameterControl*> boundControl{nullptr};
    Relaxed<bool> inXYMorph{false};
    // Set only while the editor sets this parameter, so that the control it came from is not refreshed.
    Relaxed<bool> changingFromEditor{false};

    juce::AudioProcessor* const owner;

protected:
    // Stores a new normalised value and its value in units; false, with nothing stored, for a value
    // that is not finite (a damaged host or file value counts as missing).
    bool storeValue(float normalised);
    // Asks the bound control, if any, to show the new value (not while the editor sets the value).
    void requestControlRefresh();

    // The engine's back channel, when the owner has one.
    PluginApp* const app;

private:
    juce::String formatUnits(float units) const;

    struct Smoother
    {
        Relaxed<float> state{0.0f};
        Relaxed<float> b0{0.0f};
        Relaxed<float> a1{0.0f};
        Relaxed<float> target{0.0f};
    } smoother;

    Relaxed<const juce::String*> valueNames{nullptr};
    Relaxed<int> numValueNames{0};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VxParameter)
};
