/*
 * Expands compact row templates into a list of 503 parameter specs and creates one parameter on a
 * processor from each. Position is identity here: a spec's place in the list decides its parameter
 * index, so adding, dropping or moving a row changes the index of what follows. Repeated blocks
 * are written once, for their first member, then copied with the number in the name replaced and a
 * few defaults or limits changed. The list is built at the first call of rows and shared by all
 * later callers.
 */
#include "core/parameters/ParameterTable.h"

#include "core/parameters/DvParameter.h"

#include <cmath>

namespace
{
// Each flag has a bit of its own, so a row's properties combine without clashing: A | Md | Sq is 1
// + 8 + 16 = 25, and specOf takes the sum apart again with & tests.
enum Flag : unsigned
{
    none = 0,
    A = 1,  // automatable
    M = 2,  // meta
    Mo = 4, // morphable
    Md = 8, // modulatable
    Sq = 16 // seq-modulatable
};

// The two sets differ only in M: 31 with it, 29 without. The full set is used by the speed and
// range rows of the operators' points.
constexpr unsigned AMMoMdSq = A | M | Mo | Md | Sq;
constexpr unsigned AMoMdSq = A | Mo | Md | Sq;

// A row template; a null display name shows the id.
struct Row
{
    // In a repeated block this holds the first member's number, which renamed searches for. An id
    // without that text would come out the same in every copy.
    const char* id;
    const char* shown;
    // In the parameter's own units, not normalised. min and def may hold inverseRootTwoMark; max
    // may not, because specOf resolves only the other two.
    float min, max, def;
    // Where given, as for Pitch Semi, the count can include both ends: -12 to 12 in whole
    // semitones is 25. Rows without a step count hold 0.
    int steps;
    bool boolean;
    const char* unit;
    float skew;
    unsigned flags;
};

constexpr bool yes = true, no = false;

// Operator 1; the other operators replace "Osc1" and "OP1".
const Row operatorRows[] = {
    {"Osc1 Point1 X Speed", "OP1 Point1 X Speed", 0, 13, 0, 0, no, "hz", 0.4f, AMMoMdSq},
    {"Osc1 Point2 X Speed", "OP1 Point2 X Speed", 0, 13, 0, 0, no, "hz", 0.4f, AMMoMdSq},
    {"Osc1 Point3 X Speed", "OP1 Point3 X Speed", 0, 13, 0, 0, no, "hz", 0.4f, AMMoMdSq},
    {"Osc1 Point4 X Speed", "OP1 Point4 X Speed", 0, 13, 0, 0, no, "hz", 0.4f, AMMoMdSq},
    {"Osc1 Point1 X Range", "OP1 Point1 X Range", 0, 0.2f, 0, 0, no, "", 1, AMMoMdSq},
    {"Osc1 Point2 X Range", "OP1 Point2 X Range", 0, 0.2f, 0, 0, no, "", 1, AMMoMdSq},
    {"Osc1 Point3 X Range", "OP1 Point3 X Range", 0, 0.2f, 0, 0, no, "", 1, AMMoMdSq},
    {"Osc1 Point4 X Range", "OP1 Point4 X Range", 0, 0.2f, 0, 0, no, "", 1, AMMoMdSq},
    {"Osc1 Point1 Y Speed", "OP1 Point1 Y Speed", 0, 13, 0, 0, no, "hz", 0.4f, AMMoMdSq},
    {"Osc1 Point2 Y Speed", "OP1 Point2 Y Speed", 0, 13, 0, 0, no, "hz", 0.4f, AMMoMdSq},
    {"Osc1 Point3 Y Speed", "OP1 Point3 Y Speed", 0, 13, 0, 0, no, "hz", 0.4f, AMMoMdSq},
    {"Osc1 Point4 Y Speed", "OP1 Point4 Y Speed", 0, 13, 0, 0, no, "hz", 0.4f, AMMoMdSq},
    {"Osc1 Point1 Y Range", "OP1 Point1 Y Range", 0, 0.5f, 0, 0, no, "", 1, AMMoMdSq},
    {"Osc1 Point2 Y Range", "OP1 Point2 Y Range", 0, 0.5f, 0, 0, no, "", 1, AMMoMdSq},
    {"Osc1 Point3 Y Range", "OP1 Point3 Y Range", 0, 0.5f, 0, 0, no, "", 1, AMMoMdSq},
    {"Osc1 Point4 Y Range", "OP1 Point4 Y Range", 0, 0.5f, 0, 0, no, "", 1, AMMoMdSq},
    {"Osc1 Points LFO Switch", "OP1 Points LFO Switch", 0, 1, 0, 2, yes, "", 1, A | Md | Sq},
    {"Osc1 Point1 X SyncSwitch", "OP1 Point1 X SyncSwitch", 0, 1, 0, 1, yes, "", 1, A | M},
    {"Osc1 Point2 X SyncSwitch", "OP1 Point2 X SyncSwitch", 0, 1, 0, 1, yes, "", 1, A | M},
    {"Osc1 Point3 X SyncSwitch", "OP1 Point3 X SyncSwitch", 0, 1, 0, 1, yes, "", 1, A | M},
    {"Osc1 Point4 X SyncSwitch", "OP1 Point4 X SyncSwitch", 0, 1, 0, 1, yes, "", 1, A | M},
    {"Osc1 Point1 Y SyncSwitch", "OP1 Point1 Y SyncSwitch", 0, 1, 0, 1, yes, "", 1, A | M},
    {"Osc1 Point2 Y SyncSwitch", "OP1 Point2 Y SyncSwitch", 0, 1, 0, 1, yes, "", 1, A | M},
    {"Osc1 Point3 Y SyncSwitch", "OP1 Point3 Y SyncSwitch", 0, 1, 0, 1, yes, "", 1, A | M},
    {"Osc1 Point4 Y SyncSwitch", "OP1 Point4 Y SyncSwitch", 0, 1, 0, 1, yes, "", 1, A | M},
    {"Osc1 Point1 X SyncValue", "OP1 Point1 X SyncValue", 1, 12, 6, 12, no, "", 1, A | M},
    {"Osc1 Point2 X SyncValue", "OP1 Point2 X SyncValue", 1, 12, 6, 12, no, "", 1, A | M},
    {"Osc1 Point3 X SyncValue", "OP1 Point3 X SyncValue", 1, 12, 6, 12, no, "", 1, A | M},
    {"Osc1 Point4 X SyncValue", "OP1 Point4 X SyncValue", 1, 12, 6, 12, no, "", 1, A | M},
    {"Osc1 Point1 Y SyncValue", "OP1 Point1 Y SyncValue", 1, 12, 6, 12, no, "", 1, A | M},
    {"Osc1 Point2 Y SyncValue", "OP1 Point2 Y SyncValue", 1, 12, 6, 12, no, "", 1, A | M},
    {"Osc1 Point3 Y SyncValue", "OP1 Point3 Y SyncValue", 1, 12, 6, 12, no, "", 1, A | M},
    {"Osc1 Point4 Y SyncValue", "OP1 Point4 Y SyncValue", 1, 12, 6, 12, no, "", 1, A | M},
    {"Osc1 Point1 X", "OP1 Point1 X", 0, 1, 0.100372f, 0, no, "", 1, A | Md | Sq},
    {"Osc1 Point2 X", "OP1 Point2 X", 0, 1, 0.252788f, 0, no, "", 1, A | Md | Sq},
    {"Osc1 Point3 X", "OP1 Point3 X", 0, 1, 0.501859f, 0, no, "", 1, A | Md | Sq},
    {"Osc1 Point4 X", "OP1 Point4 X", 0, 1, 0.754646f, 0, no, "", 1, A | Md | Sq},
    {"Osc1 Point1 Y", "OP1 Point1 Y", -1, 1, -0.0103092f, 0, no, "", 1, A | Md | Sq},
    {"Osc1 Point2 Y", "OP1 Point2 Y", -1, 1, 0.7731958f, 0, no, "", 1, A | Md | Sq},
    {"Osc1 Point3 Y", "OP1 Point3 Y", -1, 1, -0.0515463f, 0, no, "", 1, A | Md | Sq},
    {"Osc1 Point4 Y", "OP1 Point4 Y", -1, 1, -0.8350515f, 0, no, "", 1, A | Md | Sq},
    {"Osc1 Wave Type", "OP1 Wave Type", 1, 8, 1, 8, no, "", 1, A},
    {"Osc1 Dest Wave Type", "OP1 Dest Wave Type", 1, 8, 1, 8, no, "", 1, A},
    {"Osc1 Wave Type Mix", "OP1 Wave Type Mix", 0, 1, 0, 0, no, "", 1, AMoMdSq},
    {"Osc1 Interp Osc Type", "OP1 Interp OP Type", 1, 9, 2, 9, no, "", 1, A},
    {"Osc1 Dest Interp Osc Type", "OP1 Dest Interp OP Type", 1, 9, 2, 9, no, "", 1, A},
    {"Osc1 Osc Type Mix", "OP1 Interp OP Type Mix", 0, 1, 0, 0, no, "", 1, AMoMdSq},
    {"Osc1 Interp Osc Window", "OP1 Interp OP Window", 1, 3, 1, 3, no, "", 1, A},
    {"Osc1 Interp Osc Cycle", "OP1 Interp OP Cycle", 0, 5, 1, 0, no, "", 1, AMoMdSq},
    {"Osc1 Interp Osc Amp", "OP1 Interp OP Amp", 0, 0.5f, 0, 0, no, "", 1, AMoMdSq},
    {"Osc1 PD Wave Type", "OP1 PD Wave Type", 1, 3, 1, 3, no, "", 1, A},
    {"Osc1 PD Depth", "OP1 PD Depth", 0, 1, 0, 0, no, "", 1, AMoMdSq},
    {"Osc1 AmpEnv Attack", "OP1 AmpEnv Attack", 0.001f, 8, 0.001f, 0, no, "s", 0.3f, AMoMdSq},
    {"Osc1 AmpEnv Hold", "OP1 AmpEnv Hold", 0.001f, 10, 0.001f, 0, no, "s", 0.3f, AMoMdSq},
    {"Osc1 AmpEnv Decay", "OP1 AmpEnv Decay", 0.001f, 20, 0.001f, 0, no, "s", 0.3f, AMoMdSq},
    {"Osc1 AmpEnv Sustain", "OP1 AmpEnv Sustain", -99, 0, 0, 0, no, "db", 10, AMoMdSq},
    {"Osc1 AmpEnv Release", "OP1 AmpEnv Release", 0.01f, 20, 0.01f, 0, no, "s", 0.3f, AMoMdSq},
    {"Osc1 Pitch Oct", "OP1 Pitch Oct", -2, 2, 0, 5, no, "", 1, AMoMdSq},
    {"Osc1 Pitch Semi", "OP1 Pitch Semi", -12, 12, 0, 25, no, "", 1, AMoMdSq},
    {"Osc1 Pitch Cent", "OP1 Pitch Cent", -100, 100, 0, 201, no, "", 1, AMoMdSq},
    {"Osc1 Pitch Continuous", "OP1 Pitch Continuous", -24, 24, 0, 0, no, "", 1, AMoMdSq},
    {"Osc1 Pitch Harmonic", "OP1 Pitch Harmonic", 1, 10, 1, 10, no, "", 1, AMoMdSq},
    {"Osc1 Pan", "OP1 Pan", -100, 100, 0, 201, no, "", 1, AMoMdSq},
    {"Osc1 Filter Mix", "OP1 Filter Mix", 0, 2, 0, 3, no, "", 1, A},
    {"Osc1 Mix", "OP1 Mix", 0, 1, 1, 0, no, "", 1, AMoMdSq},
    {"Osc1 Solo", "OP1 Solo", 0, 1, 0, 2, yes, "", 1, Md | Sq},
    {"Osc1 Random Phase", "OP1 Random Phase", 0, 1, 0, 2, no, "", 1, A},
};
// operatorDefaults addresses these rows by number, and the block is copied four times, so one
// extra row would misplace those defaults and push all later blocks, macros included, up by four.
// The check catches a changed count but not a changed order: swapping two rows still compiles.
static_assert(std::size(operatorRows) == 67);

// The rows whose default differs between the operators.
struct OperatorDefaults
{
    // Position in operatorRows, counted from 0: 33 to 36 are the X of points 1 to 4, 37 to 40
    // their Y, 41 is Wave Type and 64 is Mix.
    int row;
    float byOperator[4];
};

// These values replace the template's for operator 1 as well, so for these ten rows a default
// edited in operatorRows alone has no effect. Mix, row 64, starts at 1 for operator 1 and at 0 for
// the other three.
const OperatorDefaults operatorDefaults[] = {
    {33, {0.100372f, 0.156133f, 0.156133f, 0.156133f}},
    {34, {0.252788f, 0.301115f, 0.301115f, 0.304832f}},
    {35, {0.501859f, 0.602234f, 0.553903f, 0.550185f}},
    {36, {0.754646f, 0.806691f, 0.806691f, 0.802973f}},
    {37, {-0.0103092f, -0.010309f, 0.010309f, -0.010309f}},
    {38, {0.7731958f, 0.773195f, 0.752577f, 0.731958f}},
    {39, {-0.0515463f, -0.030927f, 0.010309f, -0.092783f}},
    {40, {-0.8350515f, -0.835051f, -0.835051f, -0.835051f}},
    {41, {1, 3, 2, 4}},
    {64, {1, 0, 0, 0}},
};

// Every one of the sixteen "FMab" rows.
const Row fmRow = {"FM", nullptr, 0, 1, 0, 0, no, "", 0.5f, AMoMdSq};

// Stands for 1/sqrt(2), which is computed at creation.
constexpr float inverseRootTwoMark = -12345.0f;

// Appended once, without renaming, at indices 284 to 326: the four operators take 4 * 67 = 268
// places before them and the FM rows 16.
const Row effectRows[] = {
    {"FX Filter1 Cutoff", nullptr, 30, 18000, 18000, 0, no, "hz", 0.2065f, AMoMdSq},
    {"FX Filter1 Resonance", nullptr, inverseRootTwoMark, 6, inverseRootTwoMark, 0, no, "", 1, AMoMdSq},
    {"FX Filter1 Mode", nullptr, 1, 9, 1, 3, no, "", 1, A},
    {"FX Filter2 Cutoff", nullptr, 30, 18000, 18000, 0, no, "hz", 0.2065f, AMoMdSq},
    {"FX Filter2 Resonance", nullptr, inverseRootTwoMark, 6, inverseRootTwoMark, 0, no, "", 1, AMoMdSq},
    {"FX Filter2 Mode", nullptr, 1, 9, 1, 3, no, "", 1, A},
    {"FX Filter Parallel Switch", "FxFilterParallelSwitch", 0, 1, 1, 2, yes, "", 1, M},
    {"FX Filter Series Switch", "FxFilterSeriesSwitch", 0, 1, 0, 2, yes, "", 1, M},
    {"FX EQ Switch", nullptr, 0, 1, 0, 2, yes, "", 1, A},
    {"FX EQ Low Freq Gain", nullptr, -24, 24, 0, 0, no, "db", 1, AMoMdSq},
    {"FX EQ Mid Freq Gain", nullptr, -24, 24, 0, 0, no, "db", 1, AMoMdSq},
    {"FX EQ High Freq Gain", nullptr, -24, 24, 0, 0, no, "db", 1, AMoMdSq},
    {"FX EQ Low Freq", nullptr, 20, 500, 160, 0, no, "hz", 1, AMoMdSq},
    {"FX EQ Mid Freq", nullptr, 500, 8000, 4000, 0, no, "hz", 1, AMoMdSq},
    {"FX EQ High Freq", nullptr, 8000, 18000, 12000, 0, no, "hz", 1, AMoMdSq},
    {"FX Dist Switch", nullptr, 0, 1, 0, 2, yes, "", 1, A},
    {"FX Cab Switch", nullptr, 0, 1, 0, 2, yes, "", 1, A},
    {"FX Chorus Switch", nullptr, 0, 1, 0, 2, yes, "", 1, A},
    {"FX Phaser Switch", nullptr, 0, 1, 0, 2, yes, "", 1, A},
    {"FX Delay Switch", nullptr, 0, 1, 0, 2, yes, "", 1, A},
    {"FX Reverb Switch", nullptr, 0, 1, 0, 2, yes, "", 1, A},
    {"FX Dist", nullptr, 0.5f, 0.9999f, 0.66f, 0, no, "", 4, AMoMdSq},
    {"FX Dist Gain", nullptr, 0, 1, 0.319999f, 0, no, "", 1, AMoMdSq},
    {"FX Dist Mix", nullptr, 0, 1, 1, 0, no, "", 1, AMoMdSq},
    {"FX Chorus Freq", nullptr, 0.01f, 4, 0.5f, 0, no, "hz", 1, AMoMdSq},
    {"FX Chorus Depth", nullptr, 0, 1, 0.5f, 0, no, "", 1, AMoMdSq},
    {"FX Chorus Mix", nullptr, 0, 1, 0.5f, 0, no, "", 1, AMoMdSq},
    {"FX Phaser Rate", nullptr, 0.01f, 10, 0.7f, 0, no, "hz", 0.45f, AMoMdSq},
    {"FX Phaser Feedback", nullptr, 0, 0.88f, 0.113636f, 0, no, "", 1, AMoMdSq},
    {"FX Phaser Depth", nullptr, 0, 1, 0.6f, 0, no, "", 1, AMoMdSq},
    {"FX Delay Time Left", nullptr, 0, 2, 0.05f, 0, no, "", 1, AMoMdSq},
    {"FX Delay Time Right", nullptr, 0, 2, 0.06f, 0, no, "", 1, AMoMdSq},
    {"FX Delay Feedback", nullptr, 0, 1, 0.2f, 0, no, "", 1, AMoMdSq},
    {"FX Delay LoCut", nullptr, 20, 18000, 6241, 0, no, "hz", 0.2065f, AMoMdSq},
    {"FX Delay HiCut", nullptr, 20, 18000, 13213, 0, no, "hz", 0.2065f, AMoMdSq},
    {"FX Delay Mix", nullptr, 0, 1, 0.5f, 0, no, "", 1, AMoMdSq},
    {"FX Delay Time Left SyncSwitch", nullptr, 0, 1, 1, 2, yes, "", 1, M},
    {"FX Delay Time Right SyncSwitch", nullptr, 0, 1, 1, 2, yes, "", 1, M},
    {"FX Delay Time Left SyncValue", nullptr, 1, 13, 4, 13, no, "", 1, none},
    {"FX Delay Time Right SyncValue", nullptr, 1, 13, 6, 13, no, "", 1, none},
    {"FX Reverb Width", nullptr, 0, 1, 0.5f, 0, no, "", 1, AMoMdSq},
    {"FX Reverb Size", nullptr, 0, 1, 0.5f, 0, no, "", 1, AMoMdSq},
    {"FX Reverb Mix", nullptr, 0, 1, 0.2f, 0, no, "", 1, AMoMdSq},
};
static_assert(std::size(effectRows) == 43);

// Modulator 1; the others replace "Modulator 1".
const Row modulatorRows[] = {
    {"Mod Modulator 1 Length", nullptr, 1, 8, 5, 8, no, "", 1, none},
    {"Mod Modulator 1 Length Time", nullptr, 0.1f, 15, 1, 0, no, "", 0.52f, none},
    {"Mod Modulator 1 FreeSync Mode", nullptr, 0, 1, 1, 2, yes, "", 1, M},
    {"Mod Modulator 1 Grid", nullptr, 1, 16, 8, 16, no, "", 1, none},
    {"Mod Modulator 1 Loop Switch", nullptr, 0, 1, 1, 2, yes, "", 1, none},
    {"Mod Modulator 1 Dynamic Switch", nullptr, 0, 1, 0, 2, yes, "", 1, none},
    {"Mod Modulator 1 Dynamic Note", nullptr, 1, 3, 1, 3, no, "", 1, none},
    {"Mod Modulator 1 Offset", nullptr, 0, 1, 0, 0, no, "", 1, A | Sq},
    {"Mod Modulator 1 SnapToGrid", nullptr, 0, 1, 1, 2, no, "", 1, none},
    {"Mod Modulator 1 Retrig", nullptr, 0, 1, 1, 2, yes, "", 1, none},
};
// The block is copied eight times, so one more row here moves every parameter after the modulators
// by eight.
static_assert(std::size(modulatorRows) == 10);

const Row masterRows[] = {
    {"Mod KeySwitch Modulator", nullptr, 0, 7, 0, 7, no, "", 1, M},
    {"Master MonoPoly Mode", nullptr, 1, 2, 1, 2, no, "", 1, M},
    {"Master Polyphony Size", nullptr, 2, 24, 8, 23, no, "", 1, M},
    {"Master Legato", nullptr, 0, 1, 0, 2, yes, "", 1, M},
    {"Master Unison", nullptr, 1, 8, 1, 8, no, "", 1, A | M},
    {"Master Unison Detune", nullptr, 0, 100, 25, 101, no, "", 1, A},
    {"Master Unison Width", nullptr, 0, 100, 60, 101, no, "", 1, A},
    {"Master Glide", nullptr, 0, 3, 0, 0, no, "", 0.42f, A},
    {"Master Vel Curve", nullptr, 1, 4, 1, 4, no, "", 1, A},
    {"Master Pitch Bend", nullptr, -1, 1, 0, 0, no, "", 1, A},
    {"Master Pitch Bend Bottom", nullptr, 1, 25, 13, 25, no, "", 1, A},
    {"Master Pitch Bend Top", nullptr, 1, 25, 3, 25, no, "", 1, A},
    {"Master Volume", nullptr, 0, 2, 1, 0, no, "", 1, A},
    {"Master Sustain Pedal", nullptr, 0, 1, 0, 2, yes, "", 1, M},
    {"Seq Switch", nullptr, 0, 1, 0, 2, yes, "", 1, none},
    {"Seq Hold", nullptr, 0, 1, 0, 2, yes, "", 1, none},
    {"Seq Input Quantize", nullptr, 0, 1, 0, 2, yes, "", 1, none},
};
static_assert(std::size(masterRows) == 17);

// Note sequencer 1; the others replace "Seq1". Only sequencer 1 is switched on by default.
const Row sequencerRows[] = {
    {"Seq Seq1 Rate", nullptr, 1, 7, 4, 7, no, "", 1, A},
    {"Seq Seq1 Quantize Time", nullptr, 0.03f, 4, 0.5f, 0, no, "", 0.52f, A},
    {"Seq Seq1 Swing", nullptr, 0, 0.99f, 0, 0, no, "", 1, none},
    {"Seq Seq1 Direction", nullptr, 1, 5, 1, 5, no, "", 1, A},
    {"Seq Seq1 Steps", nullptr, 1, 32, 32, 32, no, "", 1, none},
    {"Seq Seq1 Sync Switch", nullptr, 0, 1, 1, 2, yes, "", 1, M},
    {"Seq Seq1 Switch", nullptr, 0, 1, 1, 2, yes, "", 1, M},
};
static_assert(std::size(sequencerRows) == 7);
// Place of "Seq Seq1 Switch" in sequencerRows, counted from 0. It has to follow that row if the
// order changes, which the size check above does not notice.
constexpr int sequencerSwitchRow = 6;

// Seq-mod 1; the others replace "Mod1". Seq-mod 3's quantize time reaches 8.
const Row seqModRows[] = {
    {"Seq Mod1 Rate", nullptr, 1, 7, 4, 7, no, "", 1, A},
    {"Seq Mod1 Quantize Time", nullptr, 0.03f, 4, 0.5f, 0, no, "", 0.52f, A},
    {"Seq Mod1 Steps", nullptr, 1, 32, 32, 32, no, "", 1, none},
    {"Seq Mod1 Sync Switch", nullptr, 0, 1, 1, 2, yes, "", 1, M},
};
static_assert(std::size(seqModRows) == 4);
constexpr int seqModQuantizeRow = 1;
// Counted from 0 like the loop in buildRows, so 2 is the block whose ids begin with "Seq Mod3".
constexpr int longQuantizeSeqMod = 2;
constexpr float longQuantizeMax = 8;

// The macros' flags and stepping are imposed by their class.
const Row tailRows[] = {
    {"Morph Switch", nullptr, 0, 1, 0, 2, yes, "", 1, M},
    {"Morph Direction", nullptr, 1, 5, 4, 5, no, "", 1, none},
    {"Morph Speed Curve", nullptr, 1, 10, 1, 10, no, "", 1, none},
    {"Morph Sync Rate", nullptr, 1, 13, 5, 13, no, "", 1, none},
    {"Morph Quantize Time", nullptr, 0.03f, 7, 0.7f, 0, no, "", 1, none},
    {"Morph Sync Switch", nullptr, 0, 1, 1, 2, yes, "", 1, M},
    {"Morph Main Point X", nullptr, 0, 1, 0.5f, 0, no, "", 1, A | M},
    {"Morph Main Point Y", nullptr, 0, 1, 0.5f, 0, no, "", 1, A | M},
    {"Morph MainPointXMidiLearn", nullptr, 1, 22, 1, 22, no, "", 1, none},
    {"Morph MainPointYMidiLearn", nullptr, 1, 22, 1, 22, no, "", 1, none},
    {"Morph Retrigger", nullptr, 0, 1, 1, 2, yes, "", 1, none},
    {"Morph Hold", nullptr, 0, 1, 0, 2, yes, "", 1, none},
    {"Mod Velocity Attack", nullptr, 0, 4, 0.02f, 0, no, "", 1, A},
    {"Mod Velocity Release", nullptr, 0, 6, 0.05f, 0, no, "", 1, A},
    {"Mod Velocity Reverse", nullptr, 0, 1, 0, 2, yes, "", 1, none},
    {"Macro 1", nullptr, 0, 1, 0, 0, no, "", 1, A | M | Mo},
    {"Macro 2", nullptr, 0, 1, 0, 0, no, "", 1, A | M | Mo},
    {"Utility OS Rate", nullptr, 1, 3, 2, 3, no, "", 1, M},
    {"Utility Master Tune", nullptr, 420, 460, 440, 41, no, "", 1, none},
};
// The macros are rows 15 and 16 of this block, which starts at 484, so they land on 499 and 500,
// the fixed indices that DvMacroParameter::driveTargets tests for. A row added anywhere before
// them shifts them, and a macro at any other index moves no target.
static_assert(std::size(tailRows) == 19);

ParameterSpec specOf(const Row& row)
{
    // About 0.7071. It is worked out here because std::sqrt cannot be relied on in a constant
    // expression, which leaves the table with a mark in its place.
    const float inverseRootTwo = 1.0f / std::sqrt(2.0f);
    // Exact comparison of floats works here because the mark is copied into the row unchanged,
    // with no arithmetic on the way.
    auto resolve = [&](float v) { return v == inverseRootTwoMark ? inverseRootTwo : v; };

    ParameterSpec s;
    s.id = row.id;
    // Needs s.id to be set already, since a row without a display name borrows it.
    s.displayName = row.shown != nullptr ? juce::String(row.shown) : s.id;
    s.minValue = resolve(row.min);
    // Copied as it stands: a mark placed in this column would reach the parameter as -12345.
    s.maxValue = row.max;
    s.defaultValue = resolve(row.def);
    s.numSteps = row.steps;
    s.isBoolean = row.boolean;
    s.unit = row.unit;
    s.skew = row.skew;
    s.automatable = (row.flags & A) != 0;
    s.meta = (row.flags & M) != 0;
    s.morphable = (row.flags & Mo) != 0;
    s.modulatable = (row.flags & Md) != 0;
    s.seqModulatable = (row.flags & Sq) != 0;
    return s;
}

// A copy of a template row with the block's number replaced in the id and the display name.
ParameterSpec renamed(const Row& row, const juce::String& from, const juce::String& to,
                      const juce::String& shownFrom, const juce::String& shownTo)
{
    ParameterSpec s = specOf(row);
    // String::replace changes every occurrence, so the search text has to be specific: in "Osc1
    // Interp Osc Type" only "Osc1" matches, and the second "Osc" stays.
    s.id = s.id.replace(from, to);
    // Comes after the id is renamed, because a row without a display name must show the new id;
    // the copy made by specOf still carries the first member's number. Blocks of such rows can
    // therefore pass empty strings for the shown pair.
    s.displayName = row.shown != nullptr ? s.displayName.replace(shownFrom, shownTo) : s.id;
    return s;
}

// Appends the blocks in index order. Their sizes are 268 (operators), 16 (FM), 43 (effects), 80
// (modulators), 17 (master), 28 (sequencers), 32 (seq-mods) and 19 (tail), 503 in all.
std::vector<ParameterSpec> buildRows()
{
    std::vector<ParameterSpec> out;
    out.reserve(parameter_table::numParameters);
    // juce::String rather than plain literals, so that "Osc" + n[k] joins text. The eight entries
    // are enough for the largest repeat count below.
    const juce::String n[] = {"1", "2", "3", "4", "5", "6", "7", "8"};

    for (int k = 0; k < 4; ++k)
    {
        // Taken before the rows are appended, so it marks the start of this operator's block: 0,
        // 67, 134 or 201.
        const size_t first = out.size();
        for (const Row& row : operatorRows)
            out.push_back(renamed(row, "Osc1", "Osc" + n[k], "OP1", "OP" + n[k]));
        // Runs after the whole block is in place, because it patches rows by position. For k = 2
        // and row 41 it reaches 134 + 41 = 175, "Osc3 Wave Type", and changes its default from 1
        // to 2.
        for (const OperatorDefaults& d : operatorDefaults)
            out[first + (size_t)d.row].defaultValue = d.byOperator[k];
    }

    // The first digit is the outer loop, so the index is 268 + 4 * a + b: "FM23" has a = 1 and b =
    // 2 and sits at 274.
    for (int a = 0; a < 4; ++a)
        for (int b = 0; b < 4; ++b)
        {
            ParameterSpec s = specOf(fmRow);
            // Both names are set because specOf has already put the bare "FM" into each.
            s.id = s.displayName = "FM" + n[a] + n[b];
            out.push_back(s);
        }

    for (const Row& row : effectRows)
        out.push_back(specOf(row));

    // The index is 327 + 10 * m + row: "Mod Modulator 3 Offset" has m = 2 and row 7, which gives
    // 354.
    for (int m = 0; m < 8; ++m)
        for (const Row& row : modulatorRows)
            out.push_back(renamed(row, "Modulator 1", "Modulator " + n[m], {}, {}));

    // Single rows at 407 to 423, with no block number to replace.
    for (const Row& row : masterRows)
        out.push_back(specOf(row));

    for (int s = 0; s < 4; ++s)
        for (int j = 0; j < (int)std::size(sequencerRows); ++j)
        {
            ParameterSpec spec = renamed(sequencerRows[j], "Seq1", "Seq" + n[s], {}, {});
            // Overrides the template's default of 1 for each copy: "Seq Seq1 Switch" at 430 stays
            // on, while "Seq Seq2 Switch" at 424 + 7 + 6 = 437 starts off.
            if (j == sequencerSwitchRow)
                spec.defaultValue = s == 0 ? 1.0f : 0.0f;
            out.push_back(spec);
        }

    for (int s = 0; s < 8; ++s)
        for (int j = 0; j < (int)std::size(seqModRows); ++j)
        {
            ParameterSpec spec = renamed(seqModRows[j], "Mod1", "Mod" + n[s], {}, {});
            // Applies to one spec only, "Seq Mod3 Quantize Time" at 452 + 2 * 4 + 1 = 461, whose
            // range becomes 0.03 to 8 instead of 0.03 to 4.
            if (j == seqModQuantizeRow && s == longQuantizeSeqMod)
                spec.maxValue = longQuantizeMax;
            out.push_back(spec);
        }

    for (const Row& row : tailRows)
    {
        ParameterSpec s = specOf(row);
        // Decided by the id, and only in this block, so renaming "Macro 1" or "Macro 2" would turn
        // it into an ordinary parameter in addParameters. The trailing space keeps out ids that
        // merely start with the same letters.
        s.isMacro = s.id.startsWith("Macro ");
        out.push_back(s);
    }

    // Tested in debug builds only; a release build would go on with a list of the wrong length.
    jassert(out.size() == (size_t)parameter_table::numParameters);
    return out;
}
} // namespace

namespace parameter_table
{
const std::vector<ParameterSpec>& rows()
{
    // The language runs this initialiser once, even if several threads make the first call
    // together. The vector is const and lives until the program ends, so callers may keep the
    // reference.
    static const std::vector<ParameterSpec> table = buildRows();
    return table;
}

// The processor takes ownership of each parameter and numbers it in the order of the calls. The
// indices equal the list positions only if the processor has no parameters yet, so this has to run
// first, and once per processor.
void addParameters(juce::AudioProcessor& owner)
{
    for (const ParameterSpec& s : rows())
    {
        // A macro needs its own class because it drives targets instead of an engine setter. Its
        // constructor ignores the boolean, step and flag arguments, so changing those columns in
        // the two macro rows does not change the parameters.
        if (s.isMacro)
            owner.addParameter(new DvMacroParameter(
                s.id, s.minValue, s.maxValue, s.defaultValue, &owner, s.isBoolean, s.numSteps, s.unit,
                s.automatable, s.meta, s.skew, s.morphable, s.modulatable, s.seqModulatable, s.displayName));
        else
            owner.addParameter(new DvParameter(s.id, s.minValue, s.maxValue, s.defaultValue, &owner,
                                               s.isBoolean, s.numSteps, s.unit, s.automatable, s.meta, s.skew,
                                               s.morphable, s.modulatable, s.seqModulatable, s.displayName));
    }
}
} // namespace parameter_table
