#include "ui/toolkit/VxComboBox.h"

#include "ui/toolkit/DvLookAndFeel.h"

VxComboBox::VxComboBox(const juce::Image& image, juce::ComboBox::Listener* listener)
    : juce::ComboBox(juce::String()), backgroundImage(image)
{
    if (listener != nullptr)
        addListener(listener);
    setLookAndFeel(DvLookAndFeel::getInstance());
    setJustificationType(juce::Justification::centred);
}

VxComboBox::~VxComboBox() = default;
