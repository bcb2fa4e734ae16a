#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class DravelAudioProcessor;

// How a panel turns what the user did with its bound controls into parameter writes. Controls never
// write their parameters; the panel that listens to them calls these.
namespace panel_writes
{
// A knob the user turned: its value is written unless a modulation or macro depth is being edited
// (the knob's value is then that depth, not a parameter value). The knob frames its drags with the
// parameter's gesture itself.
void knobTurned(DravelAudioProcessor&, juce::Slider&);

// One whole change the user made at once (a switch flipped, a list item chosen): written as one
// gesture, so a host recording automation takes it as one step.
void changeMade(DravelAudioProcessor&, int parameterIndex, float value);
// A bound switch: 1 when it is on after the click, else 0.
void switchFlipped(DravelAudioProcessor&, juce::Button&);
// A bound list: the chosen item's id.
void itemChosen(DravelAudioProcessor&, juce::ComboBox&);

// The parameter a bound control shows, -1 for a control that is bound to none.
int parameterOf(juce::Component&);
} // namespace panel_writes
