#pragma once

#include "ui/panels/DvPropertyPanel.h"

// AMP: the operator's amplitude envelope, attack, hold, decay, sustain and release, five knobs in the
// zig-zag of the TUNE panel. None is a modulation destination.
class EnvelopePanel : public DvZigZagPanel
{
public:
    explicit EnvelopePanel(GenComponent* owner);

    // Parameter offsets 52 to 56: "AmpEnv Attack", "Hold", "Decay", "Sustain", "Release".
    static constexpr int firstOffset = 52;

    JUCE_DECLARE_NON_COPYABLE(EnvelopePanel)
};
