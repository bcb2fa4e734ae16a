#include "ui/panels/TuningPanel.h"

#include "ui/panels/PanelWrites.h"
#include "ui/toolkit/VxSlider.h"

TuningPanel::TuningPanel(GenComponent* owner) : DvPropertyPanel(owner, "tune")
{
    knobs =
        addZigZagKnobs({{{57, 1.0, -1}, {58, 1.0, -1}, {59, 1.0, 24}, {60, 0.01, 28}, {61, 1.0, 32}}}, this);
}

TuningPanel::~TuningPanel()
{
    deleteAllChildren();
}

void TuningPanel::resized()
{
    layOutZigZag(knobs);
}

void TuningPanel::sliderValueChanged(juce::Slider* s)
{
    panel_writes::knobTurned(getProcessor(), *s);
}
