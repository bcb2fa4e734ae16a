#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class DravelAudioProcessorEditor;

// The tutorial layer over the whole editor: a guided tour's text box beside the control it points
// at. Clicks go through it to the editor, except on its own box.
class OnboardingComp : public juce::Component
{
public:
    explicit OnboardingComp(DravelAudioProcessorEditor* editor);
    ~OnboardingComp() override;

    // Loads a tour file and shows its first step; the caller shows the layer first.
    void loadTutorialFile(const juce::String& path);

    DravelAudioProcessorEditor* const editor;

    JUCE_DECLARE_NON_COPYABLE(OnboardingComp)
};
