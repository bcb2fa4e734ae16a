#pragma once

#include <juce_core/juce_core.h>

// TorvexHost is a desktop program: without an X display JUCE builds windows it cannot show and the
// first window crashes. An empty text when the display is there; otherwise what is missing, in words
// for the person who started the program. Asks JUCE for its display, which JUCE opens on first use.
juce::String describeMissingDisplay();
