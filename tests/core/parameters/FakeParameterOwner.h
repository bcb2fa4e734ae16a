#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/PluginApp.h"
#include "support/NullAudioProcessor.h"
#include "core/parameters/DvParameter.h"
#include "core/parameters/EngineSetters.h"
#include "core/parameters/ParameterTable.h"

#include <functional>
#include <vector>

// A processor that owns the real parameter table and records what the parameters ask of it.
class FakeParameterOwner : public NullAudioProcessor, public PluginApp
{
public:
    FakeParameterOwner() { parameter_table::addParameters(*this); }

    DvParameter& param(int index) { return *static_cast<DvParameter*>(getParameters()[index]); }

    struct SetCall
    {
        int index;
        float normalised;
        bool notifyHost;
    };
    std::vector<SetCall> setCalls;
    std::vector<int> refreshes;
    // Runs inside setParameterValue before the value is set (lock tests).
    std::function<void()> beforeSet;

    void setParameterValue(int index, float normalised, bool notifyHost) override
    {
        if (beforeSet)
            beforeSet();
        setCalls.push_back({index, normalised, notifyHost});
        getParameters()[index]->setValue(normalised);
    }
    void refreshParameterControl(int index) override { refreshes.push_back(index); }

    void notifyEditor(int, int) override {}
    bool isRenderingOffline() override { return false; }
    const juce::Array<juce::AudioProcessorParameter*>& getParameterList() override { return getParameters(); }
    void setProcessingSuspended(bool) override {}
    void reapplyParameter(int) override {}
    float getParameterUnits(int index) override { return param(index).value; }
};

// A bound control that only counts what is asked of it.
struct FakeBoundControl : BoundParameterControl
{
    int refreshRequests = 0;
    int refreshFlags = 0;
    std::vector<int> shownItems;
    void requestAsyncRefresh() override { ++refreshRequests; }
    void markListRefreshPending() override { ++refreshFlags; }
    void selectListItem(int itemId) override { shownItems.push_back(itemId); }
};

// Installs an engine setter for one index for the life of the object.
class ScopedEngineSetter
{
public:
    ScopedEngineSetter(int i, engine_setters::Setter s) : index(i), previous(engine_setters::get(i))
    {
        engine_setters::install(index, s);
    }
    ~ScopedEngineSetter() { engine_setters::install(index, previous); }

private:
    int index;
    engine_setters::Setter previous;
};
