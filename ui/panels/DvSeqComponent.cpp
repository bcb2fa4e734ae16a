#include "ui/panels/DvSeqComponent.h"

#include "ui/panels/DravelAudioProcessorEditor.h"

DvSeqComponent::DvSeqComponent(DravelAudioProcessor* p, DravelAudioProcessorEditor* e)
    : processor(p), editor(e)
{
    background = editor->loadImage("Seq/background_with_labels.png");
    setOpaque(true);
}

DvSeqComponent::~DvSeqComponent()
{
    deleteAllChildren();
}

void DvSeqComponent::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xff1c1a19));
    g.drawImage(background, getLocalBounds().toFloat());
}

void DvSeqComponent::syncSelectors() {}

void DvSeqComponent::updateSwingDependentTabs() {}
