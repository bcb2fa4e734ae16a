#pragma once

// The four velocity curves a note's velocity (0 to 127) is mapped through: flat (velocity ignored),
// linear, a drawn soft curve and a quarter circle. Built once, shared by every engine, never changed.
namespace VelocityCurves
{
enum Index
{
    flat = 0,
    linear = 1,
    soft = 2,
    circle = 3
};

constexpr int size = 128;

// The table of a curve index; any index outside 0 to 3 gives the flat curve.
const float* table(int index);
} // namespace VelocityCurves
