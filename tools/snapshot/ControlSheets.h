#pragma once

#include "Snapshot.h"

namespace snapshot
{
// Every knob kind in every state: plain, destination, modulation shown, depth edit, velocity, key
// switch, sequencer, macro, macro depth, aftertouch, drop highlight and disabled.
std::unique_ptr<juce::Component> knobSheet(Context&);
int knobSheetWidth();
int knobSheetHeight();
// Every button class in its states: tabs, modulation sources, click buttons, bound switches, the
// export handle and the title.
std::unique_ptr<juce::Component> buttonSheet(Context&);
// The list selectors: bound lists of the master section and the sequencer, one with its own popup
// entries, and a plain one.
std::unique_ptr<juce::Component> listSheet(Context&);
} // namespace snapshot
