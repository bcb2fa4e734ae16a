#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/operator/AmpEnvelope.h"
#include "engine/voice/lanes/OperatorLanesProgram.h"

// The visiting order the lanes replay, the cache of compiled orders, and the envelopes the operator lanes
// step. (That the lanes render what the scalar operators render as a whole is the golden renders'
// business.)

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

namespace
{
// One lane's envelope at the start, as the scalar operator holds it.
struct EnvelopeCase
{
    const char* name;
    int stage;
    float value;
    float attack, decay, follow, release, sustain;
    int holdSamples = 0, holdCount = 0;
    bool pedalHeld = false;
    float releaseStart = 1.0f;
};

uint32_t bitsOf(float x)
{
    uint32_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

// Renders the cases' lanes through the kernel for `samples` engine samples at factor 1 from a table of
// ones at level 1, so each lane's output is its envelope's value after each tick, and checks every value
// to the bit against the scalar envelope's ticks.
void expectLanesStepAsTheScalarEnvelope(operator_lanes::OpKernel kernel, int width,
                                        const std::vector<EnvelopeCase>& cases, int samples)
{
    using namespace operator_lanes;
    static std::vector<float> ones(tableSize, 1.0f);
    auto st = std::make_unique<OpLaneState>();
    const int count = ((int)cases.size() + width - 1) / width * width;
    std::vector<AmpEnvelope> scalar(count);
    for (int l = 0; l < count; ++l)
    {
        // Lanes that fill the last vector copy the first case.
        const EnvelopeCase& c = cases[l < (int)cases.size() ? l : 0];
        AmpEnvelope& e = scalar[l];
        e.stage = c.stage;
        e.value = c.value;
        e.attackCoefficient = c.attack;
        e.decayCoefficient = c.decay;
        e.followCoefficient = c.follow;
        e.releaseCoefficient = c.release;
        e.sustainLevel = c.sustain;
        e.holdSamples = c.holdSamples;
        e.holdCount = c.holdCount;
        e.pedalHold = c.pedalHeld;
        e.releaseStart = c.releaseStart;

        st->phase[l] = 0.0f;
        st->baseIncrement[l] = st->increment[l] = 1.25f;
        st->glideRatio[l] = st->glideTarget[l] = 1.0f;
        st->envValue[l] = c.value;
        st->attackCoefficient[l] = c.attack;
        st->decayCoefficient[l] = c.decay;
        st->followCoefficient[l] = c.follow;
        st->sustainLevel[l] = c.sustain;
        st->releaseCoefficient[l] = c.release;
        st->releaseStart[l] = c.releaseStart;
        st->envStage[l] = c.stage;
        st->holdCount[l] = c.holdCount;
        st->holdSamples[l] = c.holdSamples;
        st->releaseRuns[l] = c.pedalHeld ? 0 : -1;
        st->audible[l] = st->mixed[l] = -1;
        st->table[l] = st->map[l] = ones.data();
    }
    st->level = 1.0f;
    st->factor = 1;
    st->pitchBend = st->concertPitch = 1.0f;
    // Runs of 32 samples and a part of one, each from the segment's start, as the engine calls the kernel.
    for (int done = 0; done < samples; done += runSteps / 2)
    {
        const int n = std::min(runSteps / 2, samples - done);
        kernel(*st, 0, count, 0, n);
        for (int j = 0; j < n; ++j)
            for (int l = 0; l < (int)cases.size(); ++l)
            {
                const float expected = scalar[l].tick();
                ASSERT_EQ(bitsOf(st->out[j][l]), bitsOf(expected))
                    << cases[l].name << ", tick " << done + j << ": " << st->out[j][l] << " against "
                    << expected;
            }
    }
    for (int l = 0; l < (int)cases.size(); ++l)
    {
        EXPECT_EQ(st->envStage[l], scalar[l].stage) << cases[l].name;
        EXPECT_EQ(st->holdCount[l], scalar[l].holdCount) << cases[l].name;
    }
}

std::vector<std::pair<const char*, operator_lanes::OpKernel>> opKernels()
{
    std::vector<std::pair<const char*, operator_lanes::OpKernel>> kernels{
        {"SSE2", operator_lanes::renderOpLanesSse2}};
    if (__builtin_cpu_supports("avx2"))
        kernels.push_back({"AVX2", operator_lanes::renderOpLanesAvx2});
    return kernels;
}

constexpr int attack = AmpEnvelope::attack, hold = AmpEnvelope::hold, decay = AmpEnvelope::decay,
              sustain = AmpEnvelope::sustain, release = AmpEnvelope::release;
// A value one step of the float above the level; a tenth of that step rounds away, so it never arrives.
const float aboveHalf = std::nextafter(0.5f, 1.0f);
} // namespace

TEST(OperatorLanes, EnvelopesStepAsTheScalarEnvelopeThroughEveryStageAndStandWhereATickChangesNothing)
{
    // Lanes that move, change stage within a run, or stand still; a vector of them only standing is not
    // stepped at all.
    const std::vector<EnvelopeCase> moving{
        {"attack through hold into decay and sustain", attack, 0.0f, 0.3f, 0.2f, 0.1f, 0.01f, 0.5f, 5},
        {"attack with a long hold", attack, 0.2f, 0.1f, 0.2f, 0.1f, 0.01f, 0.25f, 400},
        {"hold ending after a few ticks", hold, 1.0f, 0.3f, 0.05f, 0.1f, 0.01f, 0.7f, 10, 7},
        {"decay to its level", decay, 0.9f, 0.3f, 0.4f, 0.1f, 0.01f, 0.5f},
        {"sustain following a new level", sustain, 0.9f, 0.3f, 0.2f, 0.05f, 0.01f, 0.5f},
        {"release", release, 0.8f, 0.3f, 0.2f, 0.1f, 0.002f, 0.5f, 0, 0, false, 0.8f},
        {"decay stuck above its level", decay, aboveHalf, 0.3f, 0.1f, 0.1f, 0.01f, 0.5f},
        {"release held by the pedal", release, 0.6f, 0.3f, 0.2f, 0.1f, 0.01f, 0.5f, 0, 0, true, 0.6f},
        {"fade through the pedal", release, 0.6f, 0.3f, 0.2f, 0.1f, 0.05f, 0.5f, 0, 0, false, 0.6f},
    };
    const std::vector<EnvelopeCase> standing{
        {"sustain at its level", sustain, 0.5f, 0.3f, 0.2f, 0.1f, 0.01f, 0.5f},
        {"decay stuck above its level", decay, aboveHalf, 0.3f, 0.1f, 0.1f, 0.01f, 0.5f},
        {"sustain stuck above its level", sustain, aboveHalf, 0.3f, 0.1f, 0.1f, 0.01f, 0.5f},
        {"release held by the pedal", release, 0.6f, 0.3f, 0.2f, 0.1f, 0.01f, 0.5f, 0, 0, true, 0.6f},
        {"release at 0", release, 0.0f, 0.3f, 0.2f, 0.1f, 0.01f, 0.5f},
        {"negative 0 sustaining at 0", sustain, -0.0f, 0.3f, 0.2f, 0.1f, 0.01f, 0.0f},
        {"sustain at 1", sustain, 1.0f, 0.3f, 0.2f, 0.1f, 0.01f, 1.0f},
        {"release held at 1", release, 1.0f, 0.3f, 0.2f, 0.1f, 0.01f, 0.5f, 0, 0, true, 1.0f},
    };
    // Standing lanes but one whose hold still counts: the vector steps.
    std::vector<EnvelopeCase> standingButHold = standing;
    standingButHold[3] = {"hold that counts", hold, 1.0f, 0.3f, 0.2f, 0.1f, 0.01f, 0.5f, 1000, 10};
    for (const auto& [name, kernel] : opKernels())
    {
        SCOPED_TRACE(name);
        const int width = std::string(name) == "AVX2" ? 8 : 4;
        expectLanesStepAsTheScalarEnvelope(kernel, width, moving, 200);
        expectLanesStepAsTheScalarEnvelope(kernel, width, standing, 100);
        expectLanesStepAsTheScalarEnvelope(kernel, width, standingButHold, 100);
    }
}
