#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class DravelAudioProcessorEditor;

// The about box (300 x 240): the maker's logo, the product, its version and build, credits and
// links. The title button toggles it.
class DvAboutPanel : public juce::Component, public juce::Button::Listener
{
public:
    explicit DvAboutPanel(DravelAudioProcessorEditor* editor);
    ~DvAboutPanel() override;

    void paint(juce::Graphics&) override;
    void mouseDown(const juce::MouseEvent&) override;

    void buttonClicked(juce::Button*) override {}

    DravelAudioProcessorEditor* const editor;

private:
    juce::Image logo;

    JUCE_DECLARE_NON_COPYABLE(DvAboutPanel)
};
