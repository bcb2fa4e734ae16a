#include "ui/panels/DvPresetComponent.h"

#include "ui/panels/DravelAudioProcessorEditor.h"
#include "ui/panels/DvPresetDetailComponent.h"
#include "ui/panels/UnbuiltPanel.h"

DvPresetComponent::DvPresetComponent(DravelAudioProcessor* p, DravelAudioProcessorEditor* e)
    : processor(p), editor(e)
{
    detail = new DvPresetDetailComponent(editor);
    addAndMakeVisible(detail);
    setSize(900, 470);
}

DvPresetComponent::~DvPresetComponent()
{
    deleteAllChildren();
}

void DvPresetComponent::paint(juce::Graphics& g)
{
    unbuilt_panel::paint(g, *this, "PRESET BROWSER");
}

void DvPresetComponent::resized()
{
    detail->setBounds(725, 75, 170, 385);
}

void DvPresetComponent::mouseDown(const juce::MouseEvent&)
{
    unbuilt_panel::closeOnClick(*this);
}

void DvPresetComponent::stepPreset(bool previous)
{
    juce::ignoreUnused(previous);
}
