#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class DravelAudioProcessorEditor;
class RecordComponent;
class VxClickButton;
class VxComboBox;
class VxParamComboBox;
class VxSlider;
class VxStateButton;

// The UTILITY panel (350 x 280): quality, master tune, the audio recorder, the tutorials, the
// left-handed mouse and the sustain pedal's controller. The editor's UTILITY button toggles it; the
// user drags it by its background, and at least 50 pixels of it stay inside the editor.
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
    void mouseDrag(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;

    void buttonClicked(juce::Button*) override;
    void comboBoxChanged(juce::ComboBox*) override;
    void sliderValueChanged(juce::Slider*) override;

    // The list position of the tutorial named "FirstStart"; -1 when there is none, so a missing
    // first-start tour runs no other tour in its place.
    int findTutorial() const;
    // Starts the tutorial at list position p on the tutorial layer; nothing for a position outside
    // the list. A sound other than the untouched default is replaced only once the user agrees; the
    // layer gives it back when the tour ends.
    void startTutorial(int p);

    // The SUSTAIN PEDAL selector shows the controller that drives the sustain pedal now (after a
    // state load), "Unset" when none does.
    void showSustainController();

    const juce::StringArray& getTutorialNames() const { return tutorialNames; }
    const juce::Array<juce::File>& getTutorialFiles() const { return tutorialFiles; }

    static constexpr int qualityParameter = 501;
    static constexpr int masterTuneParameter = 502;
    static constexpr int sustainPedalParameter = 420;
    static constexpr int firstTutorialItem = 2;
    static constexpr int numSustainItems = 120;
    static constexpr int dragMargin = 50;
    static constexpr const char* leftHandedTooltip =
        "Enable left-handed mode. Mouse buttons will be reversed.";

    DravelAudioProcessorEditor* const editor;

    // Children, owned by the panel.
    VxClickButton* closeButton = nullptr;
    VxParamComboBox* qualitySelector = nullptr;
    VxComboBox* tutorialSelector = nullptr;
    VxSlider* masterTuneKnob = nullptr;
    RecordComponent* recorder = nullptr;
    VxStateButton* leftHandedSwitch = nullptr;
    VxComboBox* sustainSelector = nullptr;

private:
    void gatherTutorials();
    void leftHandedClicked();
    void sustainChosen();
    void assignSustainController(int controller);

    juce::StringArray tutorialNames;
    juce::Array<juce::File> tutorialFiles;
    juce::Point<int> mouseAtPress, cornerAtPress;

    JUCE_DECLARE_NON_COPYABLE(DvUtilityPanel)
};
