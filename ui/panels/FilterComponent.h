#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class DravelAudioProcessorEditor;
class VxParamComboBox;
class VxSlider;

// One of the two voice filters at the SYNTH page's left edge: cutoff, resonance and the filter's type.
// The routing of the two filters (parallel or series) belongs to the page.
class FilterComponent : public juce::Component,
                        public juce::Slider::Listener,
                        public juce::Button::Listener,
                        public juce::ComboBox::Listener
{
public:
    // filterIndex 0 or 1: filter 1 or filter 2.
    FilterComponent(DravelAudioProcessorEditor* editor, int filterIndex);
    ~FilterComponent() override;

    void paint(juce::Graphics&) override;
    void resized() override;

    void sliderValueChanged(juce::Slider*) override;
    void buttonClicked(juce::Button*) override;
    void comboBoxChanged(juce::ComboBox*) override;

    static int cutoffParameter(int filterIndex) { return 284 + 3 * filterIndex; }
    static int resonanceParameter(int filterIndex) { return 285 + 3 * filterIndex; }
    static int modeParameter(int filterIndex) { return 286 + 3 * filterIndex; }
    // The filter types in popup order; the id is what the parameter and saved states hold.
    static constexpr const char* modeNames[9] = {"LP-SVF", "BP-SVF", "HP-SVF", "LP-12", "BP-12",
                                                 "HP-12",  "LP-24",  "BP-24",  "HP-24"};

    DravelAudioProcessorEditor* const editor;
    VxSlider* cutoffKnob = nullptr;
    VxSlider* resonanceKnob = nullptr;
    VxParamComboBox* modeList = nullptr;
    const int filterIndex;

private:
    juce::Image background;

    JUCE_DECLARE_NON_COPYABLE(FilterComponent)
};
