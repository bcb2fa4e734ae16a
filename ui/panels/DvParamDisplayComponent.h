#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class DravelAudioProcessor;

// The one-line display under the preset bar: the name and value of the control under the mouse, or
// the current preset's name and type when the mouse is over no control.
class DvParamDisplayComponent : public juce::Component
{
public:
    // The processor gives the current preset (its preset database's current record).
    explicit DvParamDisplayComponent(DravelAudioProcessor* processor);
    ~DvParamDisplayComponent() override;

    // A text is shown left-aligned; the empty text shows the current preset, centred.
    void showText(const juce::String& text);

    void resized() override;

    const juce::Label& getLabel() const { return label; }

    static constexpr juce::uint32 textColour = 0xffc8c8c4;

private:
    juce::String currentPresetText() const;

    DravelAudioProcessor* const processor;
    juce::Label label;

    JUCE_DECLARE_NON_COPYABLE(DvParamDisplayComponent)
};
