#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The editor's plain list selector: an image behind a centred label. The look-and-feel draws the
// image over the whole box and nothing else; without an image only the text shows.
class VxComboBox : public juce::ComboBox
{
public:
    VxComboBox(const juce::Image& backgroundImage, juce::ComboBox::Listener* listener);
    ~VxComboBox() override;

    const juce::Image& getBackgroundImage() const { return backgroundImage; }

private:
    juce::Image backgroundImage;

    JUCE_DECLARE_NON_COPYABLE(VxComboBox)
};
