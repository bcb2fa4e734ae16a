#include "ui/panels/DvPresetSavePanel.h"

#include "ui/panels/DravelAudioProcessorEditor.h"
#include "ui/panels/UnbuiltPanel.h"

DvPresetSavePanel::DvPresetSavePanel(DravelAudioProcessorEditor* e) : editor(e)
{
    setSize(350, 340);
}

DvPresetSavePanel::~DvPresetSavePanel()
{
    deleteAllChildren();
}

void DvPresetSavePanel::paint(juce::Graphics& g)
{
    unbuilt_panel::paint(g, *this, "SAVE PRESET");
}

void DvPresetSavePanel::mouseDown(const juce::MouseEvent&)
{
    unbuilt_panel::closeOnClick(*this);
}
