#pragma once

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "Snapshot.h"
#include "core/DravelAudioProcessor.h"
#include "ui/toolkit/VxButtons.h"
#include "ui/toolkit/VxComboBox.h"
#include "ui/toolkit/VxSlider.h"

// The editor's bound controls as tests drive them, and a panel that writes what its controls report,
// as the editor's panels do.

// A knob that counts the processor's refreshes that reach it.
class TestKnob : public VxSlider
{
public:
    TestKnob(DravelAudioProcessor* p, int index, const juce::Image& filmstrip = {},
             juce::Slider::Listener* listener = nullptr)
        : VxSlider(p, nullptr, index, 0.0, filmstrip, listener)
    {
    }
    int refreshCount = 0;

protected:
    void handleParameterRefresh() override
    {
        ++refreshCount;
        VxSlider::handleParameterRefresh();
    }
};

// A bound list with the items 1 to numItems, showing its parameter's value.
inline std::unique_ptr<VxParamComboBox> makeList(juce::AudioProcessor* p, int index, int numItems,
                                                 juce::ComboBox::Listener* listener = nullptr)
{
    auto list = std::make_unique<VxParamComboBox>(p, index, juce::Image(), listener);
    for (int id = 1; id <= numItems; ++id)
        list->addItem(juce::String(id), id);
    list->selectParameterValue();
    return list;
}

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

// What the processor tells the host: value changes, and everything in order as a string of "b"
// (gesture begins), "c" (value changes) and "e" (gesture ends).
struct HostRecorder : juce::AudioProcessorListener
{
    std::vector<std::pair<int, float>> changes;
    std::string sequence;
    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float v) override
    {
        changes.push_back({index, v});
        sequence += 'c';
    }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int) override { sequence += 'b'; }
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int) override { sequence += 'e'; }
};

// A mouse event on component at position, with these keys and buttons held; the press began at
// pressedAt.
inline juce::MouseEvent mouseEventAt(juce::Component& component, juce::Point<float> position,
                                     juce::ModifierKeys mods = {},
                                     juce::Point<float> pressedAt = {1.0f, 1.0f}, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                            juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &component,
                            &component, now, pressedAt, now, clicks, false);
}

inline juce::MouseEvent mouseEventFor(juce::Component& component)
{
    return mouseEventAt(component, {1.0f, 1.0f});
}

// An image of one colour, as a stand-in picture whose pixels a test can recognise.
inline juce::Image solidImage(int width, int height, juce::Colour colour)
{
    juce::Image image(juce::Image::ARGB, width, height, true);
    image.clear(image.getBounds(), colour);
    return image;
}

// What component paints at a point (1x).
inline juce::Colour paintedAt(juce::Component& component, int x, int y)
{
    return component.createComponentSnapshot(component.getLocalBounds(), true, 1.0f).getPixelAt(x, y);
}

// A processor with an open editor, as the plug-in has while its window shows, and what it tells the
// host.
class OpenEditorTest : public ::testing::Test
{
protected:
    OpenEditorTest() { processor.addListener(&host); }
    ~OpenEditorTest() override { processor.removeListener(&host); }

    int indexOf(const char* id) const { return processor.getParameterIndexByName(id); }
    DvParameter& param(const char* id) { return *processor.getDvParameter(indexOf(id)); }
    void setUnits(const char* id, float units) { param(id).setValue(param(id).normalise(units)); }
    void settle() { snapshot::settle(processor); }

    DravelAudioProcessor processor;
    snapshot::OpenEditorStandIn editor{processor};
    HostRecorder host;
};
