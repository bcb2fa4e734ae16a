#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

#include "core/VxSharedTimer.h"
#include "ui/toolkit/HostParamControl.h"

class DravelAudioProcessorEditor;
class Snapshot;
class SstPad;
class SynthComponent;
class VxClickButton;
class VxParamComboBox;
class VxSlider;
class VxToggleButton;

// The morph panel (361 x 163) in the middle of the synth page: the XY pad that blends four stored
// corner sounds, the corner buttons that store the current sound as a corner, the motion controls
// (MOTION, RETRIG, HOLD, direction, speed curve, SYNC with a note-length rate or a free speed) and the
// controller-learn lists of the XY point. It follows parameters 490 and 491 ("Morph Main Point X" and
// "Y"), so automation and learned controllers move the point on the pad.
class SnapshotComponent : public juce::Component,
                          public juce::Slider::Listener,
                          public juce::Button::Listener,
                          public juce::ComboBox::Listener,
                          public VxSharedTimer,
                          public HostParamControl
{
public:
    explicit SnapshotComponent(SynthComponent* synthPage);
    ~SnapshotComponent() override;

    void paint(juce::Graphics&) override;
    void resized() override;

    void sliderValueChanged(juce::Slider*) override;
    void buttonClicked(juce::Button*) override;
    void comboBoxChanged(juce::ComboBox*) override;
    void timerCallback() override;

    // Axis 0 (X) or 1 (Y): the controller that drives it, -1 none, -2 look it up in the engine
    // (notifications 2 and 3, a state load). Shows it without writing anything.
    void updateLearnSelector(int axis, int controller);
    void updateCornerButtons();
    void updateSpeedControl();
    // The pad draws the motion path again from the engine.
    void rebuildMotionPoints();
    // Forgets every stored corner, the morph's parameters and the path, and switches the motion off.
    void resetAllSnapshots();
    // The wave screens show the operators' points at the current blend (nothing while no corner is
    // stored).
    void updateOperatorPointDisplays();

    static constexpr int mainPointXParameter = 490;
    static constexpr int mainPointYParameter = 491;
    static constexpr int motionParameter = 484, directionParameter = 485, curveParameter = 486;
    static constexpr int syncRateParameter = 487, speedParameter = 488, syncParameter = 489;
    static constexpr int learnXParameter = 492, learnYParameter = 493;
    static constexpr int retrigParameter = 494, holdParameter = 495;
    static constexpr int refreshIntervalMs = 16, motionOffIntervalMs = 30;
    static constexpr int padMargin = 6;
    // The item that shows a learned controller outside 12 to 30.
    static constexpr int otherControllerItem = 22;
    static constexpr juce::uint32 labelColour = 0xffc8c8c4;

    SynthComponent* const synthPage;
    DravelAudioProcessorEditor* const editor;
    Snapshot* const snapshot;

    // Children (owned through the component tree).
    SstPad* pad = nullptr;
    VxToggleButton *motionButton = nullptr, *retrigButton = nullptr, *holdButton = nullptr,
                   *syncButton = nullptr;
    VxParamComboBox *directionBox = nullptr, *curveBox = nullptr, *syncRateBox = nullptr;
    std::array<VxClickButton*, 4> cornerButtons{};
    VxParamComboBox *learnXBox = nullptr, *learnYBox = nullptr;
    VxSlider* speedKnob = nullptr;

protected:
    // A refresh of 490 or 491: the main point moves to the snapshot's point.
    void handleParameterRefresh() override;

private:
    float units(int index) const;
    void storeCorner(int corner);

    juce::Image background;

    JUCE_DECLARE_NON_COPYABLE(SnapshotComponent)
};
