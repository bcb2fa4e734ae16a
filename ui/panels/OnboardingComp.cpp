#include "ui/panels/OnboardingComp.h"

#include "ui/panels/DravelAudioProcessorEditor.h"

OnboardingComp::OnboardingComp(DravelAudioProcessorEditor* e) : editor(e)
{
    // The layer itself never takes a click: the editor below works as usual.
    setInterceptsMouseClicks(false, true);
}

OnboardingComp::~OnboardingComp()
{
    deleteAllChildren();
}

void OnboardingComp::loadTutorialFile(const juce::String& path)
{
    juce::ignoreUnused(path);
}
