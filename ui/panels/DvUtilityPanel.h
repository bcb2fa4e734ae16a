#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class DravelAudioProcessorEditor;
class RecordComponent;

// The UTILITY panel (350 x 280): quality, master tune, the audio recorder, the tutorials, the
// left-handed mouse and the sustain pedal's controller. The editor's UTILITY button toggles it.
class DvUtilityPanel : public juce::Component,
                       public juce::Button::Listener,
                       public juce::ComboBox::Listener,
                       public juce::Slider::Listener
{
public:
    explicit DvUtilityPanel(DravelAudioProcessorEditor* editor);
    ~DvUtilityPanel() override;

    void paint(juce::Graphics&) override;
    void resized() override;
    void mouseDown(const juce::MouseEvent&) override;

    void buttonClicked(juce::Button*) override {}
    void comboBoxChanged(juce::ComboBox*) override {}
    void sliderValueChanged(juce::Slider*) override {}

    // The list position of the tutorial named "FirstStart" (0 when there is none).
    int findTutorial() const;
    // Starts the tutorial at list position p on the tutorial layer.
    void startTutorial(int p);

    DravelAudioProcessorEditor* const editor;
    RecordComponent* recorder = nullptr;

    JUCE_DECLARE_NON_COPYABLE(DvUtilityPanel)
};
