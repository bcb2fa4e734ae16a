/*
 * Shows one line of text in a label that fills the component. The preset name is read when
 * showText is called with an empty text, so a later change of preset appears only after another
 * such call.
 */
#include "ui/panels/DvParamDisplayComponent.h"

#include "core/DravelAudioProcessor.h"
#include "ui/toolkit/VxFonts.h"

DvParamDisplayComponent::DvParamDisplayComponent(DravelAudioProcessor* p) : processor(p)
{
    label.setName("Parameter Display");
    label.setFont(vx_fonts::robotoBold(16.0f));
    label.setColour(juce::Label::textColourId, juce::Colour(textColour));
    // No background of its own: the editor's image shows through.
    label.setInterceptsMouseClicks(false, false);
    addAndMakeVisible(label);
}

DvParamDisplayComponent::~DvParamDisplayComponent() = default;

void DvParamDisplayComponent::resized()
{
    label.setBounds(getLocalBounds());
}

juce::String DvParamDisplayComponent::currentPresetText() const
{
    if (processor == nullptr)
        return {};
    const auto& record = processor->presetDatabase.getCurrentRecord();
    // A preset "Glass" of type "Pad" reads "Glass [Pad]"; without a type the brackets are left
    // out.
    if (record.type.isEmpty())
        return record.name;
    return record.name + " [" + record.type + "]";
}

void DvParamDisplayComponent::showText(const juce::String& text)
{
    const bool preset = text.isEmpty();
    // Label repaints on a change of justification only.
    label.setJustificationType(preset ? juce::Justification::centred : juce::Justification::left);
    label.setText(preset ? currentPresetText() : text, juce::dontSendNotification);
}
