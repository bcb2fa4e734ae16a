#include "ui/panels/DvAboutPanel.h"

#include "ui/panels/DravelAudioProcessorEditor.h"
#include "ui/panels/UnbuiltPanel.h"

DvAboutPanel::DvAboutPanel(DravelAudioProcessorEditor* e) : editor(e)
{
    logo = editor->loadImage("vastrel_logo.png");
    setSize(300, 240);
}

DvAboutPanel::~DvAboutPanel()
{
    deleteAllChildren();
}

void DvAboutPanel::paint(juce::Graphics& g)
{
    unbuilt_panel::paint(g, *this, "TORVEX");
    g.drawImage(logo, juce::Rectangle<float>(36.0f, 44.0f, 105.0f, 40.0f));
}

void DvAboutPanel::mouseDown(const juce::MouseEvent&)
{
    unbuilt_panel::closeOnClick(*this);
}
