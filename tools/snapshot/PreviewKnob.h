#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/toolkit/HostParamControl.h"

// A plain filmstrip knob bound to one parameter: what the snapshot tool and the tests use to show and
// drive the bound-control road until the editor's own knobs exist. Its owner listens to it and
// writes the parameter; the knob only shows values.
class PreviewKnob : public juce::Slider, public HostParamControl
{
public:
    PreviewKnob(juce::AudioProcessor* processor, int parameterIndex, const juce::Image& filmstrip);

    void paint(juce::Graphics&) override;

    int refreshCount = 0;

private:
    void handleParameterRefresh() override;
    void showParameterValue();

    juce::Image filmstrip;
};
