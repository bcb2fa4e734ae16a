#pragma once

// Cents -2400 to 2400 as pitch ratios: entry i = 2^((i - 2400) / 1200), single precision.
namespace pitch_tables
{
constexpr int centsTableSize = 4801;

// Filled once, on first use, thread-safely; never changes afterwards.
const float* centsTable();
} // namespace pitch_tables
