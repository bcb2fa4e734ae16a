#pragma once

#include "engine/voice/lanes/OperatorLanes.h"

namespace operator_lanes
{
// The visiting order of one oversampled step for a key (which operators are switched on, sounding and
// audible, and which modulation inputs are enabled). False when the order does not fit a program.
bool compileProgram(uint32_t key, Program& program);

// A few compiled programs: voices of one sound share one, so compiling is rare.
struct ProgramCache
{
    static constexpr int size = 16;
    Program programs[size];
    int next = 0;
    // The program of a key, compiled when it is not cached (into a slot none of the `busy` programs
    // holds); nullptr when it cannot be compiled.
    const Program* find(uint32_t key, const Program* const* busy, int numBusy);
};

// AVX2 when the processor has it, else SSE2.
Kernel chooseKernel();
// Lanes one call of the kernel's vectors holds.
int widthOf(Kernel kernel);
} // namespace operator_lanes
