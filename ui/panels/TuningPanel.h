#pragma once

#include "ui/panels/DvPropertyPanel.h"

// TUNE: the operator's octave, semitone, cents, continuous pitch and harmonic, five knobs in a
// zig-zag. Cents, continuous pitch and harmonic are modulation destinations.
class TuningPanel : public DvZigZagPanel
{
public:
    explicit TuningPanel(GenComponent* owner);

    // Parameter offsets: "Pitch Oct", "Pitch Semi", "Pitch Cent", "Pitch Continuous", "Pitch Harmonic".
    static constexpr int firstOffset = 57;

    VxSlider* octaveKnob() const { return knobs[0]; }
    VxSlider* semitoneKnob() const { return knobs[1]; }
    VxSlider* centsKnob() const { return knobs[2]; }
    VxSlider* continuousKnob() const { return knobs[3]; }
    VxSlider* harmonicKnob() const { return knobs[4]; }

    JUCE_DECLARE_NON_COPYABLE(TuningPanel)
};
