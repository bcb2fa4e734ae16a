#pragma once

#include "ui/panels/DvPropertyPanel.h"

#include <vector>

class VxClickButton;
class VxDynComboBox;
class VxParamComboBox;
class VxToggleButton;

// WAVE: the operator's two wave shapes and the mix between them, the interpolation shape with its
// cycle and amount, the random start phase (PHASE) and new random control points (POINT).
class WavePanel : public DvPropertyPanel,
                  public juce::ComboBox::Listener,
                  public juce::Slider::Listener,
                  public juce::Button::Listener
{
public:
    explicit WavePanel(GenComponent* owner);
    ~WavePanel() override;

    // Which controls apply to the operator's wave types (w and d, item ids; 8 is noise): the
    // interpolation list and knobs only without noise as the first shape; the mix knob only without
    // noise on either side, otherwise it points at the noise (0 when the first shape is noise, 1 when
    // only the second is) and cannot be turned. Writes nothing: the stored mix shows again once
    // neither side is noise.
    void showWaveTypes(int w, int d);
    // The same for the operator's current wave type parameters.
    void showWaveTypes();

    void resized() override;
    void comboBoxChanged(juce::ComboBox*) override;
    void sliderValueChanged(juce::Slider*) override;
    void buttonClicked(juce::Button*) override;

    VxDynComboBox* getWaveTypeList() const { return waveTypeList; }
    VxDynComboBox* getDestWaveTypeList() const { return destWaveTypeList; }
    VxSlider* getMixKnob() const { return mixKnob; }
    VxParamComboBox* getInterpolationList() const { return interpolationList; }
    VxSlider* getCycleKnob() const { return cycleKnob; }
    VxSlider* getAmountKnob() const { return amountKnob; }
    VxToggleButton* getPhaseToggle() const { return phaseToggle; }
    VxClickButton* getPointButton() const { return pointButton; }

    // The wave shapes both lists offer: the short text the box shows, the item id, whether it can be
    // chosen, and the long text of the popup. 1 to 4 are drawn through the control points, 5 to 8 are
    // the classic shapes (8 noise); 98 and 99 title the two groups.
    struct WaveShape
    {
        const char* shortText;
        int id;
        bool enabled;
        const char* longText;
    };
    static const std::vector<WaveShape>& waveShapes();
    static constexpr int noiseId = 8;
    static constexpr int movableTitleId = 98, nonMovableTitleId = 99;

    // Parameter offsets.
    static constexpr int waveTypeOffset = 41, destWaveTypeOffset = 42, mixOffset = 43,
                         interpolationOffset = 44, cycleOffset = 48, amountOffset = 49,
                         randomPhaseOffset = 66;

private:
    class MixKnob;

    VxDynComboBox* addWaveTypeList(int offset, const juce::Image& image);

    VxDynComboBox* waveTypeList = nullptr;
    VxDynComboBox* destWaveTypeList = nullptr;
    VxSlider* mixKnob = nullptr;
    VxParamComboBox* interpolationList = nullptr;
    VxSlider* cycleKnob = nullptr;
    VxSlider* amountKnob = nullptr;
    VxToggleButton* phaseToggle = nullptr;
    VxClickButton* pointButton = nullptr;
    bool mixEnabled = true;

    JUCE_DECLARE_NON_COPYABLE(WavePanel)
};
