#pragma once

#include <array>

namespace pitch_tables
{
constexpr int centsRange = 2400; // two octaves either way
constexpr int numCents = 2 * centsRange + 1;

// Frequency ratios 2^(c / 1200) for c = -2400 to 2400 cents, entry c + 2400, in single precision.
// Built once on first use (thread-safe) and never changed.
const std::array<float, numCents>& centsTable();

// Ratio of a whole number of cents; outside the table the power is computed.
float centsToRatio(int cents);
} // namespace pitch_tables

// Frequency ratio of a shift in semitones. Within two octaves the cents are 100 x semitones, truncated
// toward zero, read from the cents table; beyond, 2^(s / 12). A value that is not a number gives 1.
float semitonesToPitchRatio(float semitones);
