#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class DravelAudioProcessor;
class DravelAudioProcessorEditor;
class DvPresetDetailComponent;

// The preset browser (900 x 470) over the pages: the presets by type, tag and author, search,
// filters, loading by click or arrow keys, and the NOTES column. The editor opens and closes it with
// its PRESET BROWSER button and steps through its list with the previous and next buttons.
class DvPresetComponent : public juce::Component,
                          public juce::Button::Listener,
                          public juce::ComboBox::Listener,
                          public juce::TextEditor::Listener
{
public:
    DvPresetComponent(DravelAudioProcessor* processor, DravelAudioProcessorEditor* editor);
    ~DvPresetComponent() override;

    void paint(juce::Graphics&) override;
    void resized() override;
    void mouseDown(const juce::MouseEvent&) override;

    void buttonClicked(juce::Button*) override {}
    void comboBoxChanged(juce::ComboBox*) override {}

    // Loads the previous or next preset of the shown list (wrapping round).
    void stepPreset(bool previous);

    DravelAudioProcessor* const processor;
    DravelAudioProcessorEditor* const editor;
    DvPresetDetailComponent* detail = nullptr;

    JUCE_DECLARE_NON_COPYABLE(DvPresetComponent)
};
