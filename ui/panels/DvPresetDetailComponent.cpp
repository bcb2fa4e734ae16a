#include "ui/panels/DvPresetDetailComponent.h"

#include "ui/panels/DravelAudioProcessorEditor.h"

DvPresetDetailComponent::DvPresetDetailComponent(DravelAudioProcessorEditor* e) : editor(e)
{
    setSize(170, 385);
}

DvPresetDetailComponent::~DvPresetDetailComponent()
{
    deleteAllChildren();
}

void DvPresetDetailComponent::setPreset(PresetEntry* p)
{
    preset = p;
    repaint();
}
