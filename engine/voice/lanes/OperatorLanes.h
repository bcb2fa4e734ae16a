#pragma once

// The operators of several voices rendered side by side: each lane is one voice, and one vector
// instruction steps the same operator of 4 (SSE2) or 8 (AVX2) voices. The arithmetic is the scalar
// operator's, operation for operation (no fused multiply-add), so every lane renders what the voice would
// render alone.
//
// This header is plain data: the AVX2 translation unit includes it, and nothing here may be a function
// that translation unit would compile for AVX2 and share with the rest of the program.

#include <cstdint>

namespace operator_lanes
{
constexpr int maxLanes = 8;
constexpr int numOperators = 4;
// The most engine samples one segment of the engine's loop renders ahead.
constexpr int maxSegment = 256;
constexpr int tableSize = 1024;

// What one oversampled step does, in order. The order follows the scalar render's recursion through
// frequency-modulation sources, so operators that modulate each other are visited as they would be.
struct Instruction
{
    enum Type : uint8_t
    {
        begin,  // the operator's first visit of the step: its modulation sum starts at 0
        fmRead, // adds one modulation input (smoothed amount x depth x source's last output)
        render, // table read through the phase map, envelope, output, glide
        advance // the step's one phase advance
    };
    Type type;
    uint8_t op;
    uint8_t input;  // fmRead: the input (and source operator) index
    uint8_t withFm; // render: uses the modulation sum (first visit) or none (a later visit)
};

struct Program
{
    static constexpr int maxInstructions = 64;
    uint32_t key = 0xFFFFFFFFu;
    int count = 0;
    Instruction code[maxInstructions];
    // Operators whose output goes on to the decimator and the Synth's outputs, and those muted by solo.
    bool mixed[numOperators] = {};
    bool audible[numOperators] = {};
};

// The render state of up to maxLanes voices, operator by operator, lane by lane.
struct alignas(32) State
{
    float phase[numOperators][maxLanes];
    float increment[numOperators][maxLanes];
    float baseIncrement[numOperators][maxLanes];
    float glideRatio[numOperators][maxLanes];
    float glideStep[numOperators][maxLanes];
    float glideTarget[numOperators][maxLanes];
    float lastOutput[numOperators][maxLanes];

    float envValue[numOperators][maxLanes];
    float attackCoefficient[numOperators][maxLanes];
    float decayCoefficient[numOperators][maxLanes];
    float followCoefficient[numOperators][maxLanes];
    float sustainLevel[numOperators][maxLanes];
    int32_t envStage[numOperators][maxLanes];
    int32_t holdCount[numOperators][maxLanes];
    int32_t holdSamples[numOperators][maxLanes];

    float depthCurrent[numOperators][maxLanes];
    float depthTarget[numOperators][maxLanes];
    float depthStep[numOperators][maxLanes];
    int32_t depthRemaining[numOperators][maxLanes];

    float fmState[numOperators][numOperators][maxLanes];
    float fmAmount[numOperators][numOperators][maxLanes];
    float fmB0[numOperators][numOperators][maxLanes];
    float fmA1[numOperators][numOperators][maxLanes];

    // Decimators: four past inputs and outputs, coefficients b0..b4 and a1..a4 (a0 is 1).
    float decX[numOperators][4][maxLanes];
    float decY[numOperators][4][maxLanes];
    float decB[numOperators][5][maxLanes];
    float decA[numOperators][5][maxLanes];

    // Each operator's output per engine sample of the segment.
    float out[numOperators][maxSegment][maxLanes];

    // Shared by every lane: the template operators' table and phase map, the map mode, the level.
    const float* table[numOperators];
    const float* map[numOperators];
    int32_t mapMode[numOperators];
    float level[numOperators];
    int32_t factor;
    // Lanes in use (the rest of a vector's lanes hold copies of lane 0 and are ignored).
    int32_t lanes;
};

// Renders `samples` engine samples (at state.factor oversampled steps each) into out[..][first ..].
// pitchBend and concertPitch hold each engine sample's ratios.
using Kernel = void (*)(State& state, const Program& program, const float* pitchBend,
                        const float* concertPitch, int first, int samples);

void renderSse2(State&, const Program&, const float*, const float*, int, int);
void renderAvx2(State&, const Program&, const float*, const float*, int, int);

// ---- One lane per operator of a voice ----
// Voices whose operators modulate each other without a loop render operator by operator: each lane holds
// one operator of one voice, so the four operators of a single voice fill a vector of four, and an
// operator's state stays in registers for a run of steps. Lanes come in levels: an operator's
// modulation sources sit in lower levels, which render each run of steps first and leave their outputs
// step by step in fmBuffer.
constexpr int maxOpLanes = 128;
// A lane no operator uses: its outputs stay 0 (the mix reads it for operators that do not sound).
constexpr int zeroLane = maxOpLanes - 1;
// Steps of one run (whole engine samples at every factor).
constexpr int runSteps = 64;

enum Stage : int32_t
{
    attackStage = 0,
    holdStage = 1,
    decayStage = 2,
    sustainStage = 3,
    releaseStage = 4
};

struct alignas(32) OpLaneState
{
    float phase[maxOpLanes];
    float increment[maxOpLanes];
    float baseIncrement[maxOpLanes];
    float glideRatio[maxOpLanes];
    float glideStep[maxOpLanes];
    float glideTarget[maxOpLanes];
    float lastOutput[maxOpLanes];

    float envValue[maxOpLanes];
    float attackCoefficient[maxOpLanes];
    float decayCoefficient[maxOpLanes];
    float followCoefficient[maxOpLanes];
    float sustainLevel[maxOpLanes];
    float releaseCoefficient[maxOpLanes];
    float releaseStart[maxOpLanes];
    int32_t envStage[maxOpLanes];
    int32_t holdCount[maxOpLanes];
    int32_t holdSamples[maxOpLanes];
    // -1 where the release moves (no pedal holds it, or a fade runs), else 0.
    int32_t releaseRuns[maxOpLanes];

    float depthCurrent[maxOpLanes];
    float depthTarget[maxOpLanes];
    float depthStep[maxOpLanes];
    int32_t depthRemaining[maxOpLanes];
    // -1 where the map mode reads the map.
    int32_t mapValid[maxOpLanes];

    // Modulation input i of each lane: -1 in enabled where it is read, -1 in self where its source is
    // the operator itself (its last output), else the source's lane in source.
    int32_t fmEnabled[4][maxOpLanes];
    int32_t fmSelf[4][maxOpLanes];
    int32_t fmSource[4][maxOpLanes];
    float fmState[4][maxOpLanes];
    float fmAmount[4][maxOpLanes];
    float fmB0[4][maxOpLanes];
    float fmA1[4][maxOpLanes];

    // Decimators: four past inputs and outputs per lane; coefficients b0..b4 and a1..a4 shared (a0 is 1).
    float decX[4][maxOpLanes];
    float decY[4][maxOpLanes];

    // -1 where the operator is heard (not muted by solo), where it plays noise, where its output is mixed.
    int32_t audible[maxOpLanes];
    int32_t noise[maxOpLanes];
    int32_t mixed[maxOpLanes];
    const float* table[maxOpLanes];
    const float* map[maxOpLanes];

    // Each lane's decimated output per engine sample of the segment.
    float out[maxSegment][maxOpLanes];
    // Each lane's output per step of the current run, and the noise it reads.
    float fmBuffer[runSteps][maxOpLanes];
    float noiseValues[runSteps][maxOpLanes];

    // Shared by every lane (the arrays above keep their vector alignment).
    float decB[5];
    float decA[5];
    float level;
    int32_t factor;
    float pitchBend;
    float concertPitch;

    // Template tables and maps (the lanes' table and map pointers) as they stood before table steps the
    // engine took ahead of a run that goes on over them: engine samples of the segment before
    // versionEnd[v] (and not before an earlier end) read version v, where a lane's pointer is one of
    // versionLive; later samples read the live tables.
    static constexpr int maxTableVersions = 16;
    static constexpr int numVersionSources = 8;
    int32_t numVersions = 0;
    int32_t versionEnd[maxTableVersions] = {};
    const float* versionLive[numVersionSources] = {};
    const float* versionSource[maxTableVersions][numVersionSources] = {};
};
static_assert(sizeof(float) * maxOpLanes % 32 == 0 && sizeof(const float*) * maxOpLanes % 32 == 0);

// Renders lanes first .. first + count - 1 (whole vectors of the kernel's width) for `samples` engine
// samples from `sample` of the segment, the steps' rows of fmBuffer and noiseValues from 0.
using OpKernel = void (*)(OpLaneState& state, int first, int count, int sample, int samples);

void renderOpLanesSse2(OpLaneState&, int, int, int, int);
void renderOpLanesAvx2(OpLaneState&, int, int, int, int);
// Narrow vectors without their decimators, and wide decimators alone (of the run's rows in fmBuffer):
// two narrow levels side by side decimate in one wide pass once both rendered the run.
void renderOpLanesUndecimatedSse2(OpLaneState&, int, int, int, int);
// The SSE2 kernel's four lanes compiled for AVX2, for narrow levels on a processor that has it.
void renderOpLanesNarrowAvx2(OpLaneState&, int, int, int, int);
void renderOpLanesNarrowUndecimatedAvx2(OpLaneState&, int, int, int, int);
void decimateOpLanesAvx2(OpLaneState&, int, int, int, int);
// The kernels' table-position wrap over n positions (a multiple of the kernel's width), for tests.
void wrapPositionsSse2(float* positions, int n);
void wrapPositionsAvx2(float* positions, int n);
// Lane by lane (any count of lanes from any first), each lane's arithmetic on the low element of a vector:
// for a level with one operator in it. Compiled for AVX2; decimated, or undecimated for a wide pass.
void renderOpLanesSinglyAvx2(OpLaneState&, int, int, int, int);
void renderOpLanesSinglyUndecimatedAvx2(OpLaneState&, int, int, int, int);
} // namespace operator_lanes
