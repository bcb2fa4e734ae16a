#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "PreviewKnob.h"
#include "Snapshot.h"
#include "core/DravelAudioProcessor.h"
#include "ui/toolkit/HostParamControl.h"
#include "ui/toolkit/ListRefreshGate.h"

// Bound controls of the three kinds the editor has, reduced to what the bound-control road needs,
// and a panel that writes what its controls report, as the editor's panels do.

// A list selector bound to a list parameter: item ids are the parameter's values.
class TestListSelector : public juce::ComboBox, public HostParamControl
{
public:
    TestListSelector(juce::AudioProcessor* p, int index, int numItems) : HostParamControl(p, index)
    {
        for (int id = 1; id <= numItems; ++id)
            addItem(juce::String(id), id);
        addListener(&settler);
        selectParameterValue();
    }
    ~TestListSelector() override { removeListener(&settler); }

    void selectParameterValue()
    {
        const int id = getParameter() != nullptr ? (int)getParameter()->value : 0;
        setSelectedId(id, juce::dontSendNotification);
        gate.settle(getSelectedId());
    }
    void markListRefreshPending() override { gate.markProcessorRefresh(); }

    int refreshCount = 0;

private:
    void handleParameterRefresh() override
    {
        ++refreshCount;
        if (gate.shouldShowParameter(getSelectedId()))
            selectParameterValue();
    }

    // Told first of every delivered change, so the gate knows what everyone has seen.
    struct Settler : juce::ComboBox::Listener
    {
        explicit Settler(TestListSelector& s) : selector(s) {}
        void comboBoxChanged(juce::ComboBox*) override { selector.gate.settle(selector.getSelectedId()); }
        TestListSelector& selector;
    } settler{*this};

    ListRefreshGate gate;
};

// A two-state switch bound to a switch parameter.
class TestSwitch : public juce::TextButton, public HostParamControl
{
public:
    TestSwitch(juce::AudioProcessor* p, int index) : HostParamControl(p, index) { handleParameterRefresh(); }

private:
    void handleParameterRefresh() override
    {
        if (auto* parameter = getParameter())
            setToggleState((int)parameter->value >= 1, juce::dontSendNotification);
    }
};

// The owner of controls: writes every change its controls report into the processor.
struct WritingPanel : juce::Slider::Listener, juce::ComboBox::Listener, juce::Button::Listener
{
    explicit WritingPanel(DravelAudioProcessor& p) : processor(p) {}
    void sliderValueChanged(juce::Slider* s) override
    {
        ++writes;
        processor.setParameterFromEditor(dynamic_cast<HostParamControl*>(s)->getParameterIndex(),
                                         (float)s->getValue());
    }
    void comboBoxChanged(juce::ComboBox* c) override
    {
        ++writes;
        processor.setParameterFromEditor(dynamic_cast<HostParamControl*>(c)->getParameterIndex(),
                                         (float)c->getSelectedId());
    }
    void buttonClicked(juce::Button* b) override
    {
        ++writes;
        processor.setParameterFromEditor(dynamic_cast<HostParamControl*>(b)->getParameterIndex(),
                                         b->getToggleState() ? 1.0f : 0.0f);
    }
    DravelAudioProcessor& processor;
    int writes = 0;
};

// What the processor tells the host.
struct HostRecorder : juce::AudioProcessorListener
{
    std::vector<std::pair<int, float>> changes;
    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float v) override
    {
        changes.push_back({index, v});
    }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
};

inline juce::MouseEvent mouseEventFor(juce::Component& component)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {1.0f, 1.0f}, {},
                            juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &component,
                            &component, now, {1.0f, 1.0f}, now, 1, false);
}
