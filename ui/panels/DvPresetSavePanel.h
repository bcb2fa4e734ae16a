#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class DravelAudioProcessorEditor;

// The save panel (350 x 340) that SAVE AS opens: the current preset's name, author, type, tags and
// description, and the file it is saved to. It closes itself.
class DvPresetSavePanel : public juce::Component,
                          public juce::Button::Listener,
                          public juce::TextEditor::Listener
{
public:
    explicit DvPresetSavePanel(DravelAudioProcessorEditor* editor);
    ~DvPresetSavePanel() override;

    void paint(juce::Graphics&) override;
    void mouseDown(const juce::MouseEvent&) override;

    void buttonClicked(juce::Button*) override {}

    DravelAudioProcessorEditor* const editor;

    JUCE_DECLARE_NON_COPYABLE(DvPresetSavePanel)
};
