#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

class DravelAudioProcessor;
class DravelAudioProcessorEditor;
class GenComponent;
class ModComponent;
class SnapshotComponent;
class VxParamComboBox;

// The SYNTH page: the whole editor (1175 x 730) with the four operator panels, the FM matrix, the
// filters, the effects, the master section, the macros and velocity modulator, the modulators page
// and the morph panel. The editor shows it at start.
class SynthComponent : public juce::Component,
                       public juce::Slider::Listener,
                       public juce::Button::Listener,
                       public juce::ComboBox::Listener
{
public:
    SynthComponent(DravelAudioProcessor* processor, DravelAudioProcessorEditor* editor);
    ~SynthComponent() override;

    void paint(juce::Graphics&) override;
    void resized() override;

    void sliderValueChanged(juce::Slider*) override {}
    void buttonClicked(juce::Button*) override {}
    void comboBoxChanged(juce::ComboBox*) override {}

    // The polyphony the engine reports (its notification 12): 1 shows the text "1", other values
    // select their item; nothing is written.
    void showPolyphony(int value);
    // The voice-mode rule: which of polyphony and glide can be edited.
    void updateMonoPolyControls();
    // The delay's SYNC rule: which time control of each side can be edited.
    void updateDelayTimeControls();

    // Children the editor reaches (owned by the page).
    std::array<GenComponent*, 4> operatorPanels{};
    ModComponent* modulatorsPage = nullptr;
    SnapshotComponent* morphPanel = nullptr;
    VxParamComboBox* polyphonyList = nullptr; // null until the master section exists

    DravelAudioProcessor* const processor;
    DravelAudioProcessorEditor* const editor;

    static juce::Rectangle<int> operatorPanelBounds(int op);

private:
    juce::Image background;

    JUCE_DECLARE_NON_COPYABLE(SynthComponent)
};
