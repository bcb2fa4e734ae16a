#include "ui/panels/ModComponent.h"

#include "core/DravelAudioProcessor.h"
#include "ui/panels/DravelAudioProcessorEditor.h"

ModComponent::ModComponent(DravelAudioProcessorEditor* e)
    : HostParamControl(e->pluginProcessor, keySwitchModulatorParameter), editor(e)
{
    setSize(334, 234);
}

ModComponent::~ModComponent()
{
    deleteAllChildren();
}

void ModComponent::showModulator(int m)
{
    juce::ignoreUnused(m);
}

void ModComponent::showDynamicNote(int m, int note)
{
    juce::ignoreUnused(m, note);
}

void ModComponent::reloadCurveEditor() {}
