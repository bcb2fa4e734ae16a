#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class DravelAudioProcessorEditor;
class PresetEntry;

// The NOTES column of the preset browser (170 x 385): the selected preset's name, author, type,
// description and tags, and its like, dislike and favourite switches.
class DvPresetDetailComponent : public juce::Component, public juce::Button::Listener
{
public:
    explicit DvPresetDetailComponent(DravelAudioProcessorEditor* editor);
    ~DvPresetDetailComponent() override;

    void buttonClicked(juce::Button*) override {}

    // The preset to show; null for none.
    void setPreset(PresetEntry* preset);

    DravelAudioProcessorEditor* const editor;

private:
    PresetEntry* preset = nullptr;

    JUCE_DECLARE_NON_COPYABLE(DvPresetDetailComponent)
};
