#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class DravelAudioProcessor;
class DravelAudioProcessorEditor;

// The SEQUENCER page (1175 x 730): the active note sequencer's controls and step grid, the eight
// sequencer modulators and the pattern's drag-out as a MIDI file. The editor builds it hidden.
class DvSeqComponent : public juce::Component,
                       public juce::Button::Listener,
                       public juce::Slider::Listener,
                       public juce::ComboBox::Listener
{
public:
    DvSeqComponent(DravelAudioProcessor* processor, DravelAudioProcessorEditor* editor);
    ~DvSeqComponent() override;

    void paint(juce::Graphics&) override;
    void resized() override {}

    void buttonClicked(juce::Button*) override {}
    void sliderValueChanged(juce::Slider*) override {}
    void comboBoxChanged(juce::ComboBox*) override {}

    // Re-reads the active sequencer after a state load.
    void syncSelectors();
    // A swing other than 0 disables the Nudge, Stretch and Slice tabs.
    void updateSwingDependentTabs();

    DravelAudioProcessor* const processor;
    DravelAudioProcessorEditor* const editor;

private:
    juce::Image background;

    JUCE_DECLARE_NON_COPYABLE(DvSeqComponent)
};
