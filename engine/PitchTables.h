#pragma once

// Cents -2400 to 2400 as pitch ratios: entry i = 2^((i - 2400) / 1200), single precision.
namespace pitch_tables
{
constexpr int centsRange = 2400; // two octaves either way
constexpr int centsTableSize = 2 * centsRange + 1;

// Filled once, on first use, thread-safely; never changes afterwards.
const float* centsTable();
} // namespace pitch_tables

// Frequency ratio of a shift in semitones. Within two octaves the cents are 100 x semitones, truncated
// toward zero, read from the cents table; beyond, 2^(s / 12). A value that is not finite gives 1.
float semitonesToPitchRatio(float semitones);
