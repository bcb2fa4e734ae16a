#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/toolkit/HostParamControl.h"

class DravelAudioProcessorEditor;

// The modulators page (334 x 234) at the synth page's lower right: one of the eight drawn
// modulators at a time, its curve editor and controls, and the tabs that are also the modulators'
// drag sources. It follows the key switch through parameter 407 "Mod KeySwitch Modulator".
class ModComponent : public juce::Component,
                     public juce::Button::Listener,
                     public juce::Slider::Listener,
                     public juce::ComboBox::Listener,
                     public HostParamControl
{
public:
    explicit ModComponent(DravelAudioProcessorEditor* editor);
    ~ModComponent() override;

    void buttonClicked(juce::Button*) override {}
    void sliderValueChanged(juce::Slider*) override {}
    void comboBoxChanged(juce::ComboBox*) override {}

    // Shows modulator m (0 to 7) and rebinds the controls to it.
    void showModulator(int m);
    // The key-switch note of modulator m: a learnt note, -1 none, -2 read it from the engine.
    void showDynamicNote(int m, int note);
    // The curve editor takes the shown modulator's points from the engine again.
    void reloadCurveEditor();

    static constexpr int keySwitchModulatorParameter = 407;

    DravelAudioProcessorEditor* const editor;

protected:
    void handleParameterRefresh() override {}

    JUCE_DECLARE_NON_COPYABLE(ModComponent)
};
