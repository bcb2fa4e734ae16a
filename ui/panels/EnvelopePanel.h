#pragma once

#include "ui/panels/DvPropertyPanel.h"

// AMP: the operator's amplitude envelope, attack, hold, decay, sustain and release, five knobs in the
// zig-zag of the TUNE panel. None is a modulation destination.
class EnvelopePanel : public DvPropertyPanel, public juce::Slider::Listener
{
public:
    explicit EnvelopePanel(GenComponent* owner);
    ~EnvelopePanel() override;

    void resized() override;
    void sliderValueChanged(juce::Slider*) override;

    // Parameter offsets 52 to 56: "AmpEnv Attack", "Hold", "Decay", "Sustain", "Release".
    static constexpr int firstOffset = 52;

    const ZigZag& getKnobs() const { return knobs; }

private:
    ZigZag knobs{};

    JUCE_DECLARE_NON_COPYABLE(EnvelopePanel)
};
