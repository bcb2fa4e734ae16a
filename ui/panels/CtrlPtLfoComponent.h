#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

class DravelAudioProcessor;
class GenComponent;
class VxParamComboBox;
class VxSlider;
class VxStateButton;
class VxToggleButton;

// The point-LFO panel of an operator (210 x 114, below the wave screen): each control point moves
// with an X and a Y LFO of its own speed and range, free or synced to the tempo. Four selectors pick
// the point the panel shows; its knobs, SYNC switches and rate lists are then that point's. One switch
// turns all of the operator's point LFOs on or off, and a value change on the panel turns it on. The
// panel's menu resets, copies and pastes the whole operator.
class CtrlPtLfoComponent : public juce::Component,
                           public juce::ComboBox::Listener,
                           public juce::Button::Listener,
                           public juce::Slider::Listener,
                           public juce::ChangeBroadcaster
{
public:
    explicit CtrlPtLfoComponent(GenComponent* owner);
    ~CtrlPtLfoComponent() override;

    // Shows point k (0 to 3) and tells the operator panel.
    void selectPoint(int k);
    // Controls enabled while one of the operator's wave types draws through the points.
    void updateEnablement();
    // Each speed knob is enabled only while its point's SYNC is off.
    void updateSyncEnablement();

    int getSelectedPoint() const { return selectedPoint; }

    void comboBoxChanged(juce::ComboBox*) override;
    void sliderValueChanged(juce::Slider*) override;
    void buttonClicked(juce::Button*) override;
    void mouseDown(const juce::MouseEvent&) override;
    void resized() override;
    void paint(juce::Graphics&) override;

    // The panel's menu.
    enum MenuItem
    {
        resetOperator = 1,
        copyOperator = 2,
        pasteOperator = 3
    };
    juce::PopupMenu buildMenu() const;
    void handleMenuChoice(int itemId);

    // The sync-rate lists' items in display order: text and item id (the stored value).
    struct SyncRate
    {
        const char* text;
        int id;
    };
    static const std::array<SyncRate, 12> syncRates;

    static constexpr int numPoints = 4;
    static constexpr int pointSelectorGroup = 3456;

    // Children, owned by the panel.
    VxToggleButton* lfoSwitch = nullptr;
    std::array<VxStateButton*, numPoints> pointSelectors{};
    VxSlider* xSpeedKnob = nullptr;
    VxSlider* xRangeKnob = nullptr;
    VxSlider* ySpeedKnob = nullptr;
    VxSlider* yRangeKnob = nullptr;
    std::array<VxParamComboBox*, 2> syncRateLists{}; // X, Y
    std::array<VxToggleButton*, 2> syncToggles{};    // X, Y

private:
    DravelAudioProcessor& getProcessor() const;
    // The first parameter of the operator's block, and the offset for the selected point.
    int block() const;
    float units(int index) const;
    // The LFO switch goes on (shown and written) unless it is on already.
    void switchLfosOn();
    static void setEnabledIfChanged(juce::Component*, bool enabled);

    GenComponent* const owner;
    const int operatorIndex;
    int selectedPoint = 0;
    juce::Image background;

    JUCE_DECLARE_NON_COPYABLE(CtrlPtLfoComponent)
};
