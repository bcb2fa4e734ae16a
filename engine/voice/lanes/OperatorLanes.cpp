/*
 * Compiles an operator routing, packed into a 32-bit key, into the flat instruction list that the
 * lane kernels run for each oversampled step. ProgramCache::find returns a cached program or has
 * compileProgram fill a slot, where Compiler walks the modulation graph from each mixed operator.
 * chooseKernel picks the vector kernel for the processor at run time, and widthOf tells how many
 * lanes it steps.
 */
#include "engine/voice/lanes/OperatorLanesProgram.h"

namespace operator_lanes
{
namespace
{
struct Compiler
{
    const bool* on;
    const bool* sounding;
    const bool (*enabled)[numOperators];
    Program& out;
    int visits[numOperators] = {};
    bool rendered[numOperators] = {};
    bool overflow = false;

    void emit(Instruction::Type type, int op, int input = 0, bool withFm = false)
    {
        if (out.count >= Program::maxInstructions)
        {
            overflow = true;
            return;
        }
        out.code[out.count++] = {type, (uint8_t)op, (uint8_t)input, (uint8_t)(withFm ? 1 : 0)};
    }

    // The scalar render's recursion, without the arithmetic: which operator is entered when, whether
    // the entry reads its modulation inputs, and which entry advances the phase.
    void visit(int x)
    {
        // Counting visits ends the recursion in a modulation loop. If 0 and 1 modulate each other,
        // visiting 0 emits begin 0, begin 1, render 0 without modulation, advance 0, fmRead 1 from
        // 0, render 1, advance 1, fmRead 0 from 1, render 0 with modulation. Operator 0 renders
        // twice but advances once.
        const bool firstVisit = ++visits[x] == 1;
        if (firstVisit)
        {
            emit(Instruction::begin, x);
            for (int i = 0; i < numOperators; ++i)
            {
                if (!enabled[x][i])
                    continue;
                // An operator feeding itself is not entered again; its read takes the last output.
                if (i != x && !rendered[i])
                    visit(i);
                emit(Instruction::fmRead, x, i);
            }
        }
        emit(Instruction::render, x, 0, firstVisit);
        if (!rendered[x])
        {
            rendered[x] = true;
            emit(Instruction::advance, x);
        }
    }
};
} // namespace

bool compileProgram(uint32_t key, Program& program)
{
    bool on[numOperators], sounding[numOperators], enabled[numOperators][numOperators];
    program.key = key;
    program.count = 0;
    for (int k = 0; k < numOperators; ++k)
    {
        on[k] = ((key >> k) & 1u) != 0;
        sounding[k] = ((key >> (4 + k)) & 1u) != 0;
        program.audible[k] = ((key >> (8 + k)) & 1u) != 0;
        // Inputs fill bits 12 to 27, four per operator: input 1 of operator 2 is bit 21.
        for (int i = 0; i < numOperators; ++i)
            enabled[k][i] = ((key >> (12 + 4 * k + i)) & 1u) != 0;
        program.mixed[k] = on[k] && sounding[k];
    }
    Compiler c{on, sounding, enabled, program};
    for (int k = 0; k < numOperators; ++k)
        if (program.mixed[k] && !c.rendered[k])
            c.visit(k);
    // A truncated program must not be found under its key later, so the slot goes back to the
    // empty marker.
    if (c.overflow)
        program.key = 0xFFFFFFFFu;
    return !c.overflow;
}

const Program* ProgramCache::find(uint32_t key, const Program* const* busy, int numBusy)
{
    for (auto& p : programs)
        if (p.key == key)
            return &p;
    for (int tries = 0; tries < size; ++tries)
    {
        // Slots are recycled in turn, skipping programs the caller lists as busy, since their
        // pointers are still in use. Null means every slot was busy or the program did not fit.
        Program& slot = programs[next];
        next = (next + 1) % size;
        bool inUse = false;
        for (int b = 0; b < numBusy; ++b)
            inUse = inUse || busy[b] == &slot;
        if (!inUse)
            return compileProgram(key, slot) ? &slot : nullptr;
    }
    return nullptr;
}

Kernel chooseKernel()
{
    return __builtin_cpu_supports("avx2") ? renderAvx2 : renderSse2;
}

int widthOf(Kernel kernel)
{
    return kernel == renderAvx2 ? 8 : 4;
}
} // namespace operator_lanes
