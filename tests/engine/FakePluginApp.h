#pragma once

#include "core/PluginApp.h"

#include <vector>

// A PluginApp without a plug-in around it: records what the engine asks of it.
class FakePluginApp : public PluginApp
{
public:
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

private:
    juce::Array<juce::AudioProcessorParameter*> noParameters;
};
