/*
 * Checks the operator lanes to the bit: how the visiting order is compiled and cached, and how
 * envelopes, table positions, glides and decimation come out in each vector width. Most tests fill
 * an OpLaneState by hand, one array slot per lane, run a kernel over a range of lanes and compare
 * with a scalar model or with a second state rendered another way. Phases, envelopes and filter
 * histories stay in that state from run to run, so an early difference carries into later runs.
 * Modulator lanes are rendered before the carrier that reads them, and a wide decimation follows
 * both undecimated renders. AVX2 functions are called only after a check of the processor.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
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
    // The first three masks hold four bits each and must not exceed 0b1111, or they would run into
    // the next group. On 0b0111, sounding 0b0011 and audible 0b1111 give 0xF37.
    uint32_t key = (uint32_t)on | (uint32_t)sounding << 4 | (uint32_t)audible << 8;
    for (auto [target, source] : inputs)
        key |= 1u << (12 + 4 * target + source);
    // With the inputs {0, 0}, {0, 1} and {1, 0}, bits 12, 13 and 16 are added to 0xF37, which
    // makes 0x13F37. The highest bit in use is 27, for input 3 of operator 3.
    return key;
}

// Turns a program into text so that two programs can be compared, and a mismatch read, as one
// string. Each instruction becomes its name and operator digit; an input read adds '<' and the
// input, and a render without modulation adds '-'. So "fm0<1" is operator 0 reading operator 1.
std::string listing(const operator_lanes::Program& p)
{
    std::string s;
    for (int n = 0; n < p.count; ++n)
    {
        const Instruction& i = p.code[n];
        // Indexed by the instruction's type, so the names must stay in the order of the type's
        // values.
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

// Pins the exact order for a feedback loop, where the order decides which output, old or new, each
// operator reads. Any reordering changes the sound even if every operator is still rendered.
TEST(OperatorLanes, AModulationCycleIsVisitedAsTheScalarRecursionVisitsIt)
{
    operator_lanes::Program p;
    // 0 and 1 modulate each other, 0 also itself; 2 is switched on but silent, 3 is off.
    ASSERT_TRUE(operator_lanes::compileProgram(keyOf(0b0111, 0b0011, 0b1111, {{0, 0}, {0, 1}, {1, 0}}), p));
    // Operator 0 reads its own last output, then pulls 1, which pulls 0 again: that second visit reads no
    // inputs and advances the phase; back in 0, 1's new output joins the sum and 0 renders once more.
    EXPECT_EQ(listing(p), "begin0 fm0<0 begin1 render0- advance0 fm1<0 render1 advance1 fm0<1 render0 ");
    // Being audible is not enough to be mixed: the key marks all four operators audible, yet 2
    // fails for not sounding and 3 for being off.
    EXPECT_TRUE(p.mixed[0]);
    EXPECT_TRUE(p.mixed[1]);
    EXPECT_FALSE(p.mixed[2]) << "not sounding";
    EXPECT_FALSE(p.mixed[3]) << "switched off";
}

// The cache is told which programs are in use through a list of pointers and its length, and has
// to choose another entry to overwrite. The test holds three programs, asks for others until
// entries are reused, and then looks at the three again.
TEST(OperatorLanes, TheCacheNeverCompilesIntoAProgramInUse)
{
    operator_lanes::ProgramCache cache;
    // The list grows as it is filled: the call for entry b passes b as the length, so only the
    // pointers already found are read as being in use.
    const operator_lanes::Program* busy[3] = {};
    for (int b = 0; b < 3; ++b)
        busy[b] = cache.find(keyOf(0b0001, 0b0001, 0b1111, {{0, b}}), busy, b);
    // Kept as text and not as pointers, because an overwritten entry would keep its address and
    // only its content would tell.
    const std::string kept[3] = {listing(*busy[0]), listing(*busy[1]), listing(*busy[2])};

    // Many more keys than the cache holds, while the three stay in use.
    std::set<const operator_lanes::Program*> seen;
    for (int n = 0; n < 3 * operator_lanes::ProgramCache::size; ++n)
    {
        // For n = 6 the audible mask is 0b0110, operator 1 reads input 2 and operator 2 reads
        // input 1. Operators 1 and 2 have the inputs here, while the busy keys use operator 0, so
        // no request can match a busy program.
        const auto* p = cache.find(keyOf(0b1111, 0b1111, n & 0xF, {{1, n % 4}, {2, (n / 4) % 4}}), busy, 3);
        ASSERT_NE(p, nullptr);
        seen.insert(p);
        for (int b = 0; b < 3; ++b)
            ASSERT_NE(p, busy[b]);
    }
    for (int b = 0; b < 3; ++b)
        EXPECT_EQ(listing(*busy[b]), kept[b]);
    // The set holds addresses, so this counts the entries handed out: every one but the three in
    // use took its turn, and none of the free ones was left idle.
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
    // The members from here on have defaults, so a case in the lists below names them only when it
    // needs a hold, a held pedal or another start of the release.
    int holdSamples = 0, holdCount = 0;
    bool pedalHeld = false;
    float releaseStart = 1.0f;
};

// Comparing bits is stricter than comparing floats: it tells -0 from 0, and it lets a NaN equal
// the same NaN. Copying the bytes avoids reading a float through a pointer of another type.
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
    // Rounds the lanes up to whole vectors, since a kernel takes a multiple of its width. Nine
    // cases become 16 lanes at width 8, 12 at width 4 and 9 at width 1.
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

        // With a table of ones the position read does not matter, so phase and increment need only
        // be valid. The ratio starts at its target to keep the glide out of the comparison.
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
        // The lane fields that act as switches are masks, -1 for yes and 0 for no. This one is the
        // reverse of the scalar pedalHold: a held pedal stops the release, so it gives 0.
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
        // For 200 samples this makes six runs of 32 and one of 8. The short run checks that the
        // lanes stop at the length they are given and not at a full block.
        const int n = std::min(runSteps / 2, samples - done);
        kernel(*st, 0, count, 0, n);
        for (int j = 0; j < n; ++j)
            for (int l = 0; l < (int)cases.size(); ++l)
            {
                // The scalar envelope ticks once for each output row, so it must be ticked in
                // every row and for every case, even where the value is not expected to move. The
                // lanes that only fill a vector are neither ticked nor compared.
                const float expected = scalar[l].tick();
                ASSERT_EQ(bitsOf(st->out[j][l]), bitsOf(expected))
                    << cases[l].name << ", tick " << done + j << ": " << st->out[j][l] << " against "
                    << expected;
            }
    }
    for (int l = 0; l < (int)cases.size(); ++l)
    {
        // Equal values do not prove equal state: two envelopes can both stand at 1 with different
        // counts left to hold. The stage and count are therefore compared at the end as well.
        EXPECT_EQ(st->envStage[l], scalar[l].stage) << cases[l].name;
        EXPECT_EQ(st->holdCount[l], scalar[l].holdCount) << cases[l].name;
    }
}

struct NamedKernel
{
    const char* name;
    operator_lanes::OpKernel kernel;
    int width;
};

std::vector<NamedKernel> opKernels()
{
    // SSE2 belongs to every x86-64 processor, so it needs no check. The width beside each kernel
    // is what the tests round their lane counts to, and it must match the number of lanes the
    // kernel steps at once.
    std::vector<NamedKernel> kernels{{"SSE2", operator_lanes::renderOpLanesSse2, 4}};
    if (__builtin_cpu_supports("avx2"))
    {
        kernels.push_back({"AVX2", operator_lanes::renderOpLanesAvx2, 8});
        kernels.push_back({"narrow AVX2", operator_lanes::renderOpLanesNarrowAvx2, 4});
        kernels.push_back({"lane by lane", operator_lanes::renderOpLanesSinglyAvx2, 1});
    }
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
    // Eight cases fill one vector of 8 or two of 4 exactly, so no filler is needed. If the list
    // grows, the first case is copied into the gaps; it must stay a standing one, or the last
    // vector would no longer stand as a whole.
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
    // Takes the place of the held release in lane 3, inside the first vector at widths 4 and 8. A
    // kernel that skipped the vector because its neighbours stand would leave holdCount behind,
    // and the final comparison would show it.
    standingButHold[3] = {"hold that counts", hold, 1.0f, 0.3f, 0.2f, 0.1f, 0.01f, 0.5f, 1000, 10};
    for (const auto& [name, kernel, width] : opKernels())
    {
        SCOPED_TRACE(name);
        expectLanesStepAsTheScalarEnvelope(kernel, width, moving, 200);
        expectLanesStepAsTheScalarEnvelope(kernel, width, standing, 100);
        expectLanesStepAsTheScalarEnvelope(kernel, width, standingButHold, 100);
    }
}

namespace
{
// Two narrow levels side by side as one voice lays them out: modulators in lanes 0-3 (lane 2 only
// modulates, lane 1 feeds itself), the carrier in lane 4 reading lane 1; lanes 3 and 5-7 copy their
// level's first lane. Envelopes decay and the carrier's modulation amount still moves.
std::unique_ptr<operator_lanes::OpLaneState> twoNarrowLevels(const std::vector<float>& table)
{
    using namespace operator_lanes;
    auto st = std::make_unique<OpLaneState>();
    for (int l = 0; l < 8; ++l)
    {
        // The lane whose settings this one takes: 0, 1, 2, 0 for the modulators and 4 for the
        // whole carrier vector. Lane 4 then starts at phase 400 with an increment of 12.5, and
        // lanes 5-7 get the same.
        const int own = l < 4 ? (l == 3 ? 0 : l) : 4;
        st->phase[l] = 100.0f * (float)own;
        st->baseIncrement[l] = st->increment[l] = 3.5f + 2.25f * (float)own;
        st->glideRatio[l] = st->glideTarget[l] = 1.0f;
        st->envValue[l] = 1.0f;
        st->envStage[l] = decayStage;
        st->decayCoefficient[l] = 0.002f * (float)(own + 1);
        st->sustainLevel[l] = 0.3f;
        st->followCoefficient[l] = 0.01f;
        st->releaseRuns[l] = -1;
        st->audible[l] = -1;
        // Lane 2 is not mixed but still audible, so it is rendered as a modulator while its output
        // does not go through the decimator.
        st->mixed[l] = own == 2 ? 0 : -1;
        st->table[l] = st->map[l] = table.data();
    }
    // The first index is the input and the second the lane. Lane 1 starts with its state equal to
    // its amount, so its feedback is steady, whereas the carrier starts at 0.1 on the way to 0.3
    // and so keeps the smoothing at work.
    st->fmEnabled[1][1] = st->fmSelf[1][1] = -1;
    st->fmState[1][1] = 0.02f;
    st->fmAmount[1][1] = 0.02f;
    st->fmB0[1][1] = 0.01f;
    st->fmA1[1][1] = -0.99f;
    for (int l = 4; l < 8; ++l)
    {
        st->fmEnabled[1][l] = -1;
        st->fmSource[1][l] = 1;
        st->fmState[1][l] = 0.1f;
        st->fmAmount[1][l] = 0.3f;
        st->fmB0[1][l] = 0.01f;
        st->fmA1[1][l] = -0.99f;
    }
    // Fourth-order filter coefficients, which is why each lane keeps four past inputs in decX and
    // four past outputs in decY. b sums to 0.1633 and a to 0.1637, so a steady signal passes at
    // nearly its own level.
    const float b[5] = {0.0102f, 0.0408f, 0.0613f, 0.0408f, 0.0102f},
                a[5] = {1.0f, -1.968f, 1.7359f, -0.7245f, 0.1203f};
    for (int i = 0; i < 5; ++i)
    {
        st->decB[i] = b[i];
        st->decA[i] = a[i];
    }
    st->level = 0.8f;
    st->factor = 2;
    st->pitchBend = st->concertPitch = 1.0f;
    return st;
}
} // namespace

TEST(OperatorLanes, TwoNarrowLevelsDecimatedInOneWidePassMatchEachVectorDecimatedAfterItRenders)
{
    using namespace operator_lanes;
    if (!__builtin_cpu_supports("avx2"))
        GTEST_SKIP() << "no AVX2";
    std::vector<float> table(tableSize);
    for (int i = 0; i < tableSize; ++i)
        table[(size_t)i] = std::sin(6.2831853f * (float)i / (float)tableSize);
    auto apart = twoNarrowLevels(table), together = twoNarrowLevels(table);
    // Marks planted in the histories of lane 2, equal in both states. They are not zero, so a
    // decimator that ran on this lane or cleared it would leave a visible change.
    const float leftAlone[4] = {0.25f, -0.5f, 0.125f, 1.0f};
    for (int i = 0; i < 4; ++i)
        apart->decX[i][2] = together->decX[i][2] = apart->decY[i][2] = together->decY[i][2] = leftAlone[i];

    for (int run = 0; run < 6; ++run)
    {
        // The last run is 13 samples, which is no multiple of 4 or 8, so the histories must also
        // be carried correctly out of a run of uneven length.
        const int n = run == 5 ? 13 : runSteps / 2;
        // The modulators come first because the carrier in lane 4 reads lane 1 over the same run.
        // Swapping the two calls would feed it the previous run's values.
        renderOpLanesSse2(*apart, 0, 4, 0, n);
        renderOpLanesSse2(*apart, 4, 4, 0, n);
        renderOpLanesUndecimatedSse2(*together, 0, 4, 0, n);
        renderOpLanesUndecimatedSse2(*together, 4, 4, 0, n);
        decimateOpLanesAvx2(*together, 0, 8, 0, n);
        for (int j = 0; j < n; ++j)
            for (int l : {0, 1, 4})
                ASSERT_EQ(bitsOf(together->out[j][l]), bitsOf(apart->out[j][l]))
                    << "run " << run << ", sample " << j << ", lane " << l;
    }
    float peak = 0.0f;
    // Every run writes its output from row 0, so after the loop the first 13 rows belong to the
    // last run. The peak guards against two silent renders passing as equal.
    for (int j = 0; j < 13; ++j)
        peak = std::max(peak, std::abs(apart->out[j][4]));
    EXPECT_GT(peak, 1.0e-3f) << "the carrier sounds";
    for (int l = 0; l < 8; ++l)
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(bitsOf(together->decX[i][l]), bitsOf(apart->decX[i][l])) << "lane " << l;
            EXPECT_EQ(bitsOf(together->decY[i][l]), bitsOf(apart->decY[i][l])) << "lane " << l;
        }
    // The lane that only modulates keeps its decimator as it was.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(together->decX[i][2], leftAlone[i]);
}

namespace
{
// The scalar operator's wrap of a table position.
float scalarWrap(float p)
{
    // A position already inside is returned untouched, so -0 keeps its sign. Just below zero,
    // -1.0e-6 has floor -1 and adding the size rounds to the size itself, which is outside, so the
    // result is 0. Infinity turns into NaN in the subtraction, NaN fails both comparisons, and
    // both give 0.
    const float size = (float)operator_lanes::tableSize;
    if (p >= 0.0f && p < size)
        return p;
    p -= size * std::floor(p / size);
    return p >= 0.0f && p < size ? p : 0.0f;
}
} // namespace

TEST(OperatorLanes, PositionsWrapAsTheScalarOperatorWrapsThemWhateverTheirNeighboursAre)
{
    const float size = (float)operator_lanes::tableSize;
    const float inf = std::numeric_limits<float>::infinity();
    // The values sit on and right beside each edge of the table, then go far out. 3.0e9 is beyond
    // the largest 32-bit signed integer, 2147483647, and 4.2949673e9 is 2 to the power 32 as a
    // float, so a wrap that went through such an integer would go wrong here.
    const std::vector<float> positions{0.0f,
                                       -0.0f,
                                       511.5f,
                                       std::nextafter(size, 0.0f),
                                       size,
                                       std::nextafter(size, inf),
                                       1500.25f,
                                       std::nextafter(2.0f * size, 0.0f),
                                       2.0f * size,
                                       5000.75f,
                                       -std::numeric_limits<float>::denorm_min(),
                                       -1.0e-6f,
                                       -1.0e-3f,
                                       -0.5f,
                                       -700.125f,
                                       std::nextafter(-size, 0.0f),
                                       -size,
                                       std::nextafter(-size, -inf),
                                       -2.0f * size,
                                       -9000.5f,
                                       123456.789f,
                                       -98765.4321f,
                                       3.0e9f,
                                       -3.0e9f,
                                       4.2949673e9f,
                                       -4.2949673e9f,
                                       1.0e12f,
                                       inf,
                                       -inf,
                                       std::numeric_limits<float>::quiet_NaN()};
    // Each position beside neighbours that are inside, a little or far outside, or too far out for the
    // vector's own floor: the vector takes each of its ways with it.
    const std::vector<float> neighbours{300.0f, 1300.0f, -300.0f, 7000.0f, -2.5e7f, 1.0e10f};
    struct Kernel
    {
        const char* name;
        void (*wrap)(float*, int);
        int width;
    };
    std::vector<Kernel> kernels{{"SSE2", operator_lanes::wrapPositionsSse2, 4}};
    if (__builtin_cpu_supports("avx2"))
        kernels.push_back({"AVX2", operator_lanes::wrapPositionsAvx2, 8});
    for (const Kernel& kernel : kernels)
        for (float neighbour : neighbours)
            for (float p : positions)
                for (int lane = 0; lane < kernel.width; ++lane)
                {
                    // One lane holds the position and all others the neighbour, and the position
                    // visits every lane, so a vector cannot pass by treating only some of its
                    // lanes correctly.
                    std::vector<float> v((size_t)kernel.width, neighbour);
                    v[(size_t)lane] = p;
                    kernel.wrap(v.data(), kernel.width);
                    ASSERT_EQ(bitsOf(v[(size_t)lane]), bitsOf(scalarWrap(p)))
                        << kernel.name << ": " << p << " in lane " << lane << " beside " << neighbour;
                    // Checks one of the other lanes as well, lane 1 when the position is in lane 0
                    // and lane 0 otherwise: an extreme position must not disturb what stands
                    // beside it.
                    ASSERT_EQ(bitsOf(v[(size_t)(lane == 0 ? 1 : 0)]), bitsOf(scalarWrap(neighbour)))
                        << kernel.name << ": " << neighbour << " beside " << p;
                }
}

// Renders the same voice three ways, as SSE2 vectors, lane by lane and through the narrow AVX2
// form, and requires equal bits at every oversampled step, in the output and in the state left
// behind. This is what allows one form to stand in for another in the middle of a note.
TEST(OperatorLanes, LanesRenderedOneByOneMatchTheirVectorsToTheBit)
{
    using namespace operator_lanes;
    if (!__builtin_cpu_supports("avx2"))
        GTEST_SKIP() << "no AVX2";
    std::vector<float> table(tableSize);
    for (int i = 0; i < tableSize; ++i)
        table[(size_t)i] = std::sin(6.2831853f * (float)i / (float)tableSize);
    std::vector<float> bentMap(tableSize);
    // Rises from 0 and stays below tableSize - 1, so a mapped position is always inside the table.
    // The power bends it: half way along, it has reached about 31 percent of the range.
    for (int i = 0; i < tableSize; ++i)
        bentMap[(size_t)i] = (float)(tableSize - 1) * std::pow((float)i / (float)tableSize, 1.7f);
    // The modulators' level and the carrier's, each decimated as it renders or both in one wide pass after
    // them; the lone lanes run through a wrapping phase, a self-modulating lane and a moving amount.
    struct Case
    {
        const char* name;
        int factor;
        bool widePass;
    };
    for (const Case& c : {Case{"1x", 1, false}, Case{"2x", 2, false}, Case{"4x", 4, false},
                          Case{"2x, one wide decimation", 2, true}, Case{"4x, one wide decimation", 4, true}})
    {
        SCOPED_TRACE(c.name);
        // The narrow vectors again through the SSE2 kernel's AVX2 form.
        auto vectors = twoNarrowLevels(table), single = twoNarrowLevels(table),
             narrow = twoNarrowLevels(table);
        for (auto* st : {vectors.get(), single.get(), narrow.get()})
        {
            // Replaces the factor of 2 that twoNarrowLevels sets. All three states must get
            // exactly the same changes, since every comparison below assumes equal starts.
            st->factor = c.factor;
            // Lane 0 glides, lane 1 reads a phase map whose depth moves, lane 2 plays noise.
            st->glideRatio[0] = 0.75f;
            // From 0.75 to the target of 1 takes 500 steps of 0.0005. Only lane 0 is changed, so
            // lane 3 is no longer its copy in this test.
            st->glideStep[0] = 0.0005f;
            st->mapValid[1] = -1;
            st->map[1] = bentMap.data();
            // The four depth values belong together: from 0.1 to 0.6 in steps of 0.002 is 250
            // steps, the number in depthRemaining.
            st->depthCurrent[1] = 0.1f;
            st->depthTarget[1] = 0.6f;
            st->depthStep[1] = 0.002f;
            st->depthRemaining[1] = 250;
            st->noise[2] = -1;
            for (int row = 0; row < runSteps; ++row)
                st->noiseValues[row][2] = std::sin(0.7f * (float)row) * 0.5f;
        }
        for (int run = 0; run < 6; ++run)
        {
            // A full run fills all runSteps rows whatever the factor, so a higher factor means
            // fewer samples. The last run has 7 samples, which at 4x is 28 rows.
            const int n = run == 5 ? 7 : runSteps / c.factor;
            if (c.widePass)
            {
                renderOpLanesUndecimatedSse2(*vectors, 0, 4, 0, n);
                renderOpLanesUndecimatedSse2(*vectors, 4, 4, 0, n);
                decimateOpLanesAvx2(*vectors, 0, 8, 0, n);
                // Only lanes 0-2 and 4 are rendered singly, because the others merely fill a
                // vector. The wide decimation still runs over all eight, so what it leaves in
                // lanes 3 and 5-7 of this state is not compared.
                renderOpLanesSinglyUndecimatedAvx2(*single, 0, 3, 0, n);
                renderOpLanesSinglyUndecimatedAvx2(*single, 4, 1, 0, n);
                decimateOpLanesAvx2(*single, 0, 8, 0, n);
                renderOpLanesNarrowUndecimatedAvx2(*narrow, 0, 4, 0, n);
                renderOpLanesNarrowUndecimatedAvx2(*narrow, 4, 4, 0, n);
                decimateOpLanesAvx2(*narrow, 0, 8, 0, n);
            }
            else
            {
                renderOpLanesSse2(*vectors, 0, 4, 0, n);
                renderOpLanesSse2(*vectors, 4, 4, 0, n);
                renderOpLanesSinglyAvx2(*single, 0, 3, 0, n);
                renderOpLanesSinglyAvx2(*single, 4, 1, 0, n);
                renderOpLanesNarrowAvx2(*narrow, 0, 4, 0, n);
                renderOpLanesNarrowAvx2(*narrow, 4, 4, 0, n);
            }
            for (int l : {0, 1, 2, 4})
            {
                // fmBuffer has one row for each oversampled step, out one for each sample. Lane 2
                // is compared here too, since this is where a lane that only modulates leaves its
                // result.
                for (int row = 0; row < n * c.factor; ++row)
                {
                    ASSERT_EQ(bitsOf(single->fmBuffer[row][l]), bitsOf(vectors->fmBuffer[row][l]))
                        << "run " << run << ", step " << row << ", lane " << l;
                    ASSERT_EQ(bitsOf(narrow->fmBuffer[row][l]), bitsOf(vectors->fmBuffer[row][l]))
                        << "narrow, run " << run << ", step " << row << ", lane " << l;
                }
                if (l == 2)
                    continue; // it only modulates: nothing reads its out
                for (int j = 0; j < n; ++j)
                {
                    ASSERT_EQ(bitsOf(single->out[j][l]), bitsOf(vectors->out[j][l]))
                        << "run " << run << ", sample " << j << ", lane " << l;
                    ASSERT_EQ(bitsOf(narrow->out[j][l]), bitsOf(vectors->out[j][l]))
                        << "narrow, run " << run << ", sample " << j << ", lane " << l;
                }
            }
        }
        for (int l : {0, 1, 2, 4})
        {
            EXPECT_EQ(bitsOf(single->phase[l]), bitsOf(vectors->phase[l])) << "lane " << l;
            EXPECT_EQ(bitsOf(single->envValue[l]), bitsOf(vectors->envValue[l])) << "lane " << l;
            EXPECT_EQ(bitsOf(single->lastOutput[l]), bitsOf(vectors->lastOutput[l])) << "lane " << l;
            EXPECT_EQ(bitsOf(single->fmState[1][l]), bitsOf(vectors->fmState[1][l])) << "lane " << l;
            for (int i = 0; i < 4; ++i)
            {
                EXPECT_EQ(bitsOf(single->decX[i][l]), bitsOf(vectors->decX[i][l])) << "lane " << l;
                EXPECT_EQ(bitsOf(single->decY[i][l]), bitsOf(vectors->decY[i][l])) << "lane " << l;
            }
        }
        // The narrow form rendered whole vectors, so here the filling lanes can be compared as
        // well.
        for (int l = 0; l < 8; ++l)
        {
            EXPECT_EQ(bitsOf(narrow->phase[l]), bitsOf(vectors->phase[l])) << "narrow, lane " << l;
            EXPECT_EQ(bitsOf(narrow->glideRatio[l]), bitsOf(vectors->glideRatio[l])) << "narrow, lane " << l;
            EXPECT_EQ(bitsOf(narrow->envValue[l]), bitsOf(vectors->envValue[l])) << "narrow, lane " << l;
            EXPECT_EQ(bitsOf(narrow->depthCurrent[l]), bitsOf(vectors->depthCurrent[l]))
                << "narrow, lane " << l;
            EXPECT_EQ(bitsOf(narrow->fmState[1][l]), bitsOf(vectors->fmState[1][l])) << "narrow, lane " << l;
            for (int i = 0; i < 4; ++i)
            {
                EXPECT_EQ(bitsOf(narrow->decX[i][l]), bitsOf(vectors->decX[i][l])) << "narrow, lane " << l;
                EXPECT_EQ(bitsOf(narrow->decY[i][l]), bitsOf(vectors->decY[i][l])) << "narrow, lane " << l;
            }
        }
    }
}

TEST(OperatorLanes, GlidesStepAsTheScalarOperatorGlidesUntilTheyArriveOrTheRoundingHoldsThem)
{
    using namespace operator_lanes;
    struct GlideCase
    {
        const char* name;
        float ratio, target, step;
    };
    const std::vector<GlideCase> cases{
        {"up, arriving within a run", 0.98f, 1.0f, 0.0007f},
        {"down, arriving after several runs", 1.5f, 1.0f, -0.004f},
        {"a step the rounding swallows", 0.75f, 1.0f, 1.0e-9f},
        {"no step, short of the target", 0.9f, 1.0f, 0.0f},
        {"at the target", 1.0f, 1.0f, 0.0f},
        {"up, still moving at the end", 0.5f, 1.0f, 0.0001f},
    };
    std::vector<float> ramp(tableSize);
    // The output is not looked at in this test; the table only has to be there for the kernel to
    // read.
    for (int i = 0; i < tableSize; ++i)
        ramp[(size_t)i] = (float)i / (float)tableSize;
    constexpr float base = 1.25f, bend = 1.0f, concert = 1.0f;
    for (const auto& [name, kernel, width] : opKernels())
    {
        SCOPED_TRACE(name);
        auto st = std::make_unique<OpLaneState>();
        const int count = ((int)cases.size() + width - 1) / width * width;
        std::vector<float> ratio(count), phase(count, 0.0f);
        for (int l = 0; l < count; ++l)
        {
            // Lanes that fill the last vector copy the first case.
            const GlideCase& c = cases[l < (int)cases.size() ? l : 0];
            ratio[l] = c.ratio;
            st->phase[l] = 0.0f;
            st->baseIncrement[l] = base;
            st->glideRatio[l] = c.ratio;
            st->glideTarget[l] = c.target;
            st->glideStep[l] = c.step;
            // Written with the same factors in the same order as the scalar sum below, because a
            // different order of float products could round differently.
            st->increment[l] = base * c.ratio * bend * concert;
            st->envValue[l] = st->sustainLevel[l] = 1.0f;
            st->envStage[l] = sustainStage;
            st->releaseRuns[l] = -1;
            st->audible[l] = st->mixed[l] = -1;
            st->table[l] = st->map[l] = ramp.data();
        }
        st->level = 1.0f;
        st->factor = 1;
        st->pitchBend = bend;
        st->concertPitch = concert;
        for (int run = 0; run < 8; ++run)
        {
            kernel(*st, 0, count, 0, runSteps / 2);
            for (int j = 0; j < runSteps / 2; ++j)
                for (int l = 0; l < (int)cases.size(); ++l)
                {
                    const GlideCase& c = cases[l];
                    // The scalar operator's step: onto the target when the step would pass it.
                    if (ratio[l] != c.target)
                    {
                        // Steps of 0.0007 from 0.98 land on 1 at the 29th step, inside the first
                        // run of 32. The difference is taken in double so that it is not rounded
                        // to float first. A step of 0 never exceeds the distance, so that ratio
                        // stays at 0.9, and 1.0e-9 added to 0.75 rounds back to 0.75.
                        if (std::fabs((double)c.step) > std::fabs((double)c.target - (double)ratio[l]))
                            ratio[l] = c.target;
                        else
                            ratio[l] += c.step;
                    }
                    // Advances with the ratio after its step, so a kernel that advanced the phase
                    // first would differ. The sum is not wrapped: 256 steps of at most 1.875 stay
                    // below 480, inside the table. Longer runs or a larger base would need
                    // scalarWrap here.
                    phase[l] += base * ratio[l] * bend * concert;
                }
            for (int l = 0; l < (int)cases.size(); ++l)
            {
                // Ratio and phase can be read only as they stand after a run, so they are compared
                // once per run; a slip at any step within it remains in the phase sum.
                ASSERT_EQ(bitsOf(st->glideRatio[l]), bitsOf(ratio[l])) << cases[l].name << ", run " << run;
                ASSERT_EQ(bitsOf(st->phase[l]), bitsOf(phase[l])) << cases[l].name << ", run " << run;
            }
        }
    }
}
