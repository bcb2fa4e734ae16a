#include "ui/panels/DvUtilityPanel.h"

#include "ui/panels/DravelAudioProcessorEditor.h"
#include "ui/panels/RecordComponent.h"
#include "ui/panels/UnbuiltPanel.h"

DvUtilityPanel::DvUtilityPanel(DravelAudioProcessorEditor* e) : editor(e)
{
    recorder = new RecordComponent(editor);
    addChildComponent(recorder); // shown with the panel's controls
    setSize(350, 280);
}

DvUtilityPanel::~DvUtilityPanel()
{
    deleteAllChildren();
}

void DvUtilityPanel::paint(juce::Graphics& g)
{
    unbuilt_panel::paint(g, *this, "UTILITY");
}

void DvUtilityPanel::resized()
{
    recorder->setBounds(33, 90, getWidth() - 66, 130);
}

void DvUtilityPanel::mouseDown(const juce::MouseEvent&)
{
    unbuilt_panel::closeOnClick(*this);
}

int DvUtilityPanel::findTutorial() const
{
    return 0;
}

void DvUtilityPanel::startTutorial(int p)
{
    juce::ignoreUnused(p);
}
