/*
 * Stands in for the plug-in side so that tests can run the engine alone. Most calls the engine
 * makes are appended to public vectors or kept in a flag, and what it reads back comes from plain
 * fields that a test sets. Parameter writes are only logged: setParameterValue changes neither the
 * units vector nor the FakeEngineParameter objects, and those two stores of values are independent
 * of each other.
 */
#pragma once

#include "engine/PluginApp.h"
#include "engine/modulation/EngineParameter.h"

#include <cmath>
#include <vector>

// A parameter the engine can bind its modulation slots to: a range, a skew and a value in units.
class FakeEngineParameter : public EngineParameter
{
public:
    float getNormalisedValue() const override
    {
        // Linear position in the range, with the skew left out. An empty or reversed range gives 0
        // instead of a division by zero.
        return maximum > minimum ? (units - minimum) / (maximum - minimum) : 0.0f;
    }
    float getUnits() const override { return units; }
    float getMinimum() const override { return minimum; }
    float getMaximum() const override { return maximum; }
    float getSkewedUnits(float u) const override
    {
        const float p = maximum > minimum ? (u - minimum) / (maximum - minimum) : 0.0f;
        // Raises the proportion to 1 / skew through log and exp: with range 0 to 100, skew 0.5 and
        // u = 50, p is 0.5, becomes 0.25 and gives 25. The log needs a positive p, so anything at
        // or below the minimum returns the minimum; p above 1 is capped, which gives the maximum.
        return p > 0.0f ? minimum + (maximum - minimum) * std::exp(std::log(std::fmin(p, 1.0f)) / skew)
                        : minimum;
    }
    juce::String getParameterId() const override { return id; }
    bool isMorphable() const override { return morphable; }
    bool isInXYMorph() const override { return inXYMorph; }
    void setInXYMorph(bool inMorph) override { inXYMorph = inMorph; }

    void setRange(float min, float max, float skewValue = 1.0f)
    {
        minimum = min;
        maximum = max;
        skew = skewValue;
    }

    juce::String id;
    float minimum = 0.0f, maximum = 1.0f, skew = 1.0f, units = 0.0f;
    bool morphable = false, inXYMorph = false;
};

// A PluginApp without a plug-in around it: records what the engine asks of it.
class FakePluginApp : public PluginApp
{
public:
    // Instrument::prepare() has no effect while this is false, so tests start ready and clear it
    // only to check that.
    FakePluginApp() { ready = true; }

    void notifyEditor(int code, int value) override { notifications.push_back({code, value}); }
    bool isRenderingOffline() override { return false; }
    const juce::Array<juce::AudioProcessorParameter*>& getParameterList() override { return noParameters; }
    void setParameterValue(int index, float value, bool notifyHost) override
    {
        parameterWrites.push_back({index, value, notifyHost});
    }
    void setProcessingSuspended(bool s) override { suspended = s; }
    void reapplyParameter(int index) override { reapplied.push_back(index); }
    float getParameterUnits(int index) override
    {
        return index >= 0 && index < numParameters ? units[(size_t)index] : 0.0f;
    }
    EngineParameter* getEngineParameter(int index) override
    {
        // Points into the vector, so resizing parameters would invalidate a pointer the engine has
        // kept.
        return isParameterIndex(index) ? &parameters[(size_t)index] : nullptr;
    }

    struct Notification
    {
        int code, value;
    };
    struct ParameterWrite
    {
        int index;
        float value;
        bool notifyHost;
    };

    std::vector<Notification> notifications;
    std::vector<ParameterWrite> parameterWrites;
    std::vector<int> reapplied;
    std::vector<float> units = std::vector<float>(numParameters, 0.0f);
    bool suspended = false;
    // What the modulation slots bind to: range 0 to 1 and value 0 until a test sets them.
    std::vector<FakeEngineParameter> parameters = std::vector<FakeEngineParameter>(numParameters);

private:
    juce::Array<juce::AudioProcessorParameter*> noParameters;
};
