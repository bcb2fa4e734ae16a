#pragma once

#include <juce_core/juce_core.h>

// Where guided tours ("*.onboarding") live: the user's own folder (documents, "Vastrel", "Torvex",
// "Onboarding"), which the utility panel lists, and the tours shipped beside the plug-in
// ("Torvex/Resource/Onboarding" under the installation folder), which a first run copies there.
namespace tutorial_files
{
inline const char* const extension = ".onboarding";
inline const char* const firstStartTour = "FirstStart";

juce::File userFolder();
juce::File shippedFolder();

// Every tour below folder (sub-folders too, hidden ones skipped), ordered by name and then by path.
juce::Array<juce::File> findTours(const juce::File& folder);

// The first run of the product for this user: when the first-start marker ("FirstStart" of the
// "User" settings) has never been written, it becomes "Never", so the first editor runs the
// first-start tour once. On that run, and whenever the user's tour folder is missing, the shipped
// tours are copied there (a tour of the same name the user already has is kept).
void prepareFirstRun();

// Copies the shipped tours the user's folder lacks. The number copied.
int installShippedTours();
} // namespace tutorial_files
