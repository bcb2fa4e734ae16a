#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/voice/lanes/OperatorLanesProgram.h"

// The visiting order the lanes replay, and the cache of compiled orders. (That the lanes render what the
// scalar operators render is the golden renders' business.)

namespace
{
using operator_lanes::Instruction;

// Key bits: switched on (0-3), sounding (4-7), audible (8-11), input i of operator k enabled (12 + 4k + i).
uint32_t keyOf(int on, int sounding, int audible, std::initializer_list<std::pair<int, int>> inputs)
{
    uint32_t key = (uint32_t)on | (uint32_t)sounding << 4 | (uint32_t)audible << 8;
    for (auto [target, source] : inputs)
        key |= 1u << (12 + 4 * target + source);
    return key;
}

std::string listing(const operator_lanes::Program& p)
{
    std::string s;
    for (int n = 0; n < p.count; ++n)
    {
        const Instruction& i = p.code[n];
        static const char* names[] = {"begin", "fm", "render", "advance"};
        s += names[i.type];
        s += (char)('0' + i.op);
        if (i.type == Instruction::fmRead)
        {
            s += '<';
            s += (char)('0' + i.input);
        }
        if (i.type == Instruction::render && !i.withFm)
            s += '-';
        s += ' ';
    }
    return s;
}
} // namespace

TEST(OperatorLanes, AModulationCycleIsVisitedAsTheScalarRecursionVisitsIt)
{
    operator_lanes::Program p;
    // 0 and 1 modulate each other, 0 also itself; 2 is switched on but silent, 3 is off.
    ASSERT_TRUE(operator_lanes::compileProgram(keyOf(0b0111, 0b0011, 0b1111, {{0, 0}, {0, 1}, {1, 0}}), p));
    // Operator 0 reads its own last output, then pulls 1, which pulls 0 again: that second visit reads no
    // inputs and advances the phase; back in 0, 1's new output joins the sum and 0 renders once more.
    EXPECT_EQ(listing(p), "begin0 fm0<0 begin1 render0- advance0 fm1<0 render1 advance1 fm0<1 render0 ");
    EXPECT_TRUE(p.mixed[0]);
    EXPECT_TRUE(p.mixed[1]);
    EXPECT_FALSE(p.mixed[2]) << "not sounding";
    EXPECT_FALSE(p.mixed[3]) << "switched off";
}

TEST(OperatorLanes, TheCacheNeverCompilesIntoAProgramInUse)
{
    operator_lanes::ProgramCache cache;
    const operator_lanes::Program* busy[3] = {};
    for (int b = 0; b < 3; ++b)
        busy[b] = cache.find(keyOf(0b0001, 0b0001, 0b1111, {{0, b}}), busy, b);
    const std::string kept[3] = {listing(*busy[0]), listing(*busy[1]), listing(*busy[2])};

    // Many more keys than the cache holds, while the three stay in use.
    std::set<const operator_lanes::Program*> seen;
    for (int n = 0; n < 3 * operator_lanes::ProgramCache::size; ++n)
    {
        const auto* p = cache.find(keyOf(0b1111, 0b1111, n & 0xF, {{1, n % 4}, {2, (n / 4) % 4}}), busy, 3);
        ASSERT_NE(p, nullptr);
        seen.insert(p);
        for (int b = 0; b < 3; ++b)
            ASSERT_NE(p, busy[b]);
    }
    for (int b = 0; b < 3; ++b)
        EXPECT_EQ(listing(*busy[b]), kept[b]);
    EXPECT_EQ(seen.size(), (size_t)operator_lanes::ProgramCache::size - 3);
}
