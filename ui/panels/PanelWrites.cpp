/*
 * Routes user changes from bound controls to the processor, finding the parameter by casting the
 * control to its bound type. Switches and lists share changeMade, which wraps the write in a
 * gesture, while knobs write the bare value.
 */
#include "ui/panels/PanelWrites.h"

#include "core/DravelAudioProcessor.h"
#include "ui/toolkit/VxSlider.h"

namespace panel_writes
{
int parameterOf(juce::Component& control)
{
    if (auto* bound = dynamic_cast<HostParamControl*>(&control))
        return bound->getParameterIndex();
    return -1;
}

void knobTurned(DravelAudioProcessor& processor, juce::Slider& slider)
{
    // A slider that is no VxSlider casts to null and writes nothing.
    auto* knob = dynamic_cast<VxSlider*>(&slider);
    if (knob == nullptr || knob->isEditingDepth())
        return;
    processor.setParameterFromEditor(knob->getParameterIndex(), (float)knob->getValue());
}

void changeMade(DravelAudioProcessor& processor, int parameterIndex, float value)
{
    DvParameter* p = processor.getDvParameter(parameterIndex);
    if (p == nullptr)
        return;
    // Only the host-notified road has a host to tell.
    const bool framed = p->automatable;
    // The begin comes before the write and the end after it, so the new value falls inside the
    // gesture.
    if (framed)
        p->beginChangeGesture();
    processor.setParameterFromEditor(parameterIndex, value);
    if (framed)
        p->endChangeGesture();
}

void switchFlipped(DravelAudioProcessor& processor, juce::Button& button)
{
    changeMade(processor, parameterOf(button), button.getToggleState() ? 1.0f : 0.0f);
}

void itemChosen(DravelAudioProcessor& processor, juce::ComboBox& list)
{
    changeMade(processor, parameterOf(list), (float)list.getSelectedId());
}
} // namespace panel_writes
