/*
 * Declares the builders of the two reference sheets, in the form an Entry's build function takes.
 */
#pragma once

#include "Snapshot.h"

namespace snapshot
{
std::unique_ptr<juce::Component> lookAndFeelSheet(Context&);
std::unique_ptr<juce::Component> artStyleSheet(Context&);
} // namespace snapshot
