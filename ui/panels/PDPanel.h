#pragma once

#include "ui/panels/DvPropertyPanel.h"

class PDMap;
class VxParamComboBox;

// PD: the operator's phase distortion: its type ("1/4 Cosine", "Sine", "Customize"), its depth and
// the map, which shows the effective phase mapping and, for "Customize", edits the drawn map.
class PDPanel : public DvPropertyPanel, public juce::ComboBox::Listener, public juce::Slider::Listener
{
public:
    explicit PDPanel(GenComponent* owner);
    ~PDPanel() override;

    // Reads the type from its parameter again and shows the map for it (after a state load, a reset).
    void updateFromParameter();
    // The same, only when the parameter's type differs from the shown one (the map's timer asks).
    void followTypeParameter();

    // The shown type: selected item id - 1.
    enum Type
    {
        quarterCosineType = 0,
        sineType = 1,
        customType = 2
    };
    int getType() const { return type; }

    void paint(juce::Graphics&) override;
    void resized() override;
    void comboBoxChanged(juce::ComboBox*) override;
    void sliderValueChanged(juce::Slider*) override;

    VxParamComboBox* getTypeList() const { return typeList; }
    VxSlider* getDepthKnob() const { return depthKnob; }
    PDMap* getMap() const { return map; }

    // Parameter offsets "PD Wave Type" and "PD Depth".
    static constexpr int typeOffset = 50, depthOffset = 51;
    // The map's width at display scales below 1.5 and from 1.5 up.
    static constexpr int mapWidth = 94, mapWidthDouble = 97;

private:
    int typeFromParameter() const;
    void showType(int newType);

    VxParamComboBox* typeList = nullptr;
    VxSlider* depthKnob = nullptr;
    PDMap* map = nullptr;
    juce::Image screenImage;
    int type = -1;

    JUCE_DECLARE_NON_COPYABLE(PDPanel)
};
