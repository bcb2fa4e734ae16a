#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/toolkit/HostParamControl.h"

class DravelAudioProcessorEditor;
class SynthComponent;

// The morph panel (361 x 163) in the middle of the synth page: the XY pad that blends four stored
// corner sounds, the corner buttons, the motion controls and the controller-learn lists of the XY
// point. It follows parameters 490 and 491 ("Morph Main Point X" and "Y").
class SnapshotComponent : public juce::Component,
                          public juce::Slider::Listener,
                          public juce::Button::Listener,
                          public juce::ComboBox::Listener,
                          public juce::Timer,
                          public HostParamControl
{
public:
    explicit SnapshotComponent(SynthComponent* synthPage);
    ~SnapshotComponent() override;

    void sliderValueChanged(juce::Slider*) override {}
    void buttonClicked(juce::Button*) override {}
    void comboBoxChanged(juce::ComboBox*) override {}
    void timerCallback() override {}

    // Axis 0 (X) or 1 (Y): the controller that drives it, -1 none, -2 look it up in the engine
    // (notifications 2 and 3, a state load).
    void updateLearnSelector(int axis, int controller);
    void updateCornerButtons();
    void updateSpeedControl();
    // The pad draws the motion path again from the engine.
    void rebuildMotionPoints();

    static constexpr int mainPointXParameter = 490;
    static constexpr int mainPointYParameter = 491;

    SynthComponent* const synthPage;
    DravelAudioProcessorEditor* const editor;

protected:
    void handleParameterRefresh() override {}

    JUCE_DECLARE_NON_COPYABLE(SnapshotComponent)
};
