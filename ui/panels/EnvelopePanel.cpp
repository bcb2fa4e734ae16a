#include "ui/panels/EnvelopePanel.h"

#include "ui/panels/PanelWrites.h"
#include "ui/toolkit/VxSlider.h"

EnvelopePanel::EnvelopePanel(GenComponent* owner) : DvPropertyPanel(owner, "amp")
{
    knobs = addZigZagKnobs({{{52, 0.001, -1}, {53, 0.01, -1}, {54, 0.01, -1}, {55, 1.0, -1}, {56, 0.01, -1}}},
                           this);
}

EnvelopePanel::~EnvelopePanel()
{
    deleteAllChildren();
}

void EnvelopePanel::resized()
{
    layOutZigZag(knobs);
}

void EnvelopePanel::sliderValueChanged(juce::Slider* s)
{
    panel_writes::knobTurned(getProcessor(), *s);
}
