#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/toolkit/HostParamControl.h"

#include <array>

class DravelAudioProcessorEditor;
class ModulatorMap;
class VxModButton;
class VxParamComboBox;
class VxSlider;
class VxToggleButton;

// The modulators page (334 x 234) at the synth page's lower right: one of the eight drawn
// modulators at a time, its curve editor and controls, and the tabs that are also the modulators'
// drag sources. It follows the key switch through parameter 407 "Mod KeySwitch Modulator".
//
// One set of controls serves every modulator: showing a modulator rebinds them to its ten
// parameters. The length knob is bound to "Length" (beats) while the modulator is synced and to
// "Length Time" (seconds) while it runs free, and the curve editor's loop rules and RETRIG follow
// "Loop Switch", whether the user or the host changes them.
class ModComponent : public juce::Component,
                     public juce::Button::Listener,
                     public juce::Slider::Listener,
                     public juce::ComboBox::Listener,
                     public HostParamControl
{
public:
    explicit ModComponent(DravelAudioProcessorEditor* editor);
    ~ModComponent() override;

    void paint(juce::Graphics&) override;
    void resized() override;

    void buttonClicked(juce::Button*) override;
    void sliderValueChanged(juce::Slider*) override;
    void comboBoxChanged(juce::ComboBox*) override;

    // Shows modulator m (0 to 7) and rebinds the controls to it.
    void showModulator(int m);
    // The key-switch note of modulator m: a learnt note, -1 none, -2 read it from the engine.
    void showDynamicNote(int m, int note);
    // The curve editors take their modulators' points from the engine again.
    void reloadCurveEditor();

    // A note's name as the key-switch list shows it: "C3" for 60, "C#3" for 61.
    static juce::String noteName(int note);

    static constexpr int keySwitchModulatorParameter = 407;
    static constexpr int firstModulatorParameter = 327, parametersPerModulator = 10;
    static constexpr int numModulators = 8;
    static constexpr int tabRadioGroup = 1234;
    // The key-switch note list's items.
    static constexpr int unsetItem = 1, learnItem = 2, noteItem = 3;

    DravelAudioProcessorEditor* const editor;

    // The shown modulator; the synth page's "Random Current Modulator" reads it.
    int currentModulator = 0;
    // Children, owned by the page.
    std::array<VxModButton*, numModulators> modulatorTabs{};
    std::array<ModulatorMap*, numModulators> modulatorMaps{};
    VxSlider* lengthKnob = nullptr;
    VxSlider* gridKnob = nullptr;
    VxSlider* offsetKnob = nullptr;
    VxToggleButton* freeSyncSwitch = nullptr;
    VxToggleButton* retrigSwitch = nullptr;
    VxToggleButton* loopSwitch = nullptr; // ENV/LFO
    VxToggleButton* snapSwitch = nullptr;
    VxToggleButton* keySwitchSwitch = nullptr;
    VxParamComboBox* keySwitchNoteList = nullptr;

protected:
    // Parameter 407 changed: the page shows the modulator the key switch selected, if it takes part
    // in key switching.
    void handleParameterRefresh() override;

private:
    int parameter(int offset) const
    {
        return firstModulatorParameter + parametersPerModulator * currentModulator + offset;
    }
    float units(int index) const;
    // The length knob on "Length" (synced) or "Length Time" (free), as FreeSync Mode says now.
    void bindLengthKnob();
    // The shown curve editor's loop rules and RETRIG, as Loop Switch says now.
    void applyLoopSwitch();

    juce::Image background;

    JUCE_DECLARE_NON_COPYABLE(ModComponent)
};
