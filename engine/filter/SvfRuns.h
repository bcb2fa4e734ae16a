#pragma once

#include "engine/filter/SvfPairs.h"

// More than two voices' slots at once: four side by side in the eight lanes of an AVX2 vector where the
// processor has it, otherwise two at a time as process(a, b) runs them.
namespace svf_pairs
{
// The most slots one run takes, and how many it takes side by side on this processor (2 or 4).
constexpr int maxSlotsPerRun = 4;
int slotsPerRun();

// Runs count slots (1 to maxSlotsPerRun) for length samples; all their filters are of one kind that runs.
// Designs as process(a, b) takes them.
void process(const Slot* slots, int count, int length, const Design* designs = nullptr);
// The same where slot i takes, at sample j, the coefficients in its own lanes of designs[j]; with an odd
// count, slot count's lanes repeat those of the last slot (see repeatLastSlot).
void processLanes(const Slot* slots, int count, int length, const LaneDesign* designs);
// processLanes two slots at a time, as a processor without AVX2 runs it.
void processLanesInPairs(const Slot* slots, int count, int length, const LaneDesign* designs);
} // namespace svf_pairs
