#pragma once

#include "engine/filter/VxFilter.h"

// Two voices' stereo filter slots of one kind (either state-variable filter, a 12 dB or a 24 dB biquad),
// run side by side in the four lanes of an SSE2 vector over a run of samples. Each lane does a scalar step's
// arithmetic in the same order, so the results are those of the filters' own process, sample for sample.
namespace svf_pairs
{
// One voice's filter slot: its left and right filters, their inputs and outputs for the run, and the
// voice's mark that the slot holds and takes zeros (such a sample is skipped: 0 out, states kept).
struct Slot
{
    VxFilter* left;
    VxFilter* right;
    const float* inLeft;
    const float* inRight;
    float* outLeft;
    float* outRight;
    bool* holdsZeros;
};

// Whether process runs this kind of filter.
constexpr bool runs(VxFilter::Kind kind)
{
    return kind == VxFilter::Kind::trapezoidalSvf || kind == VxFilter::Kind::stateVariable ||
           kind == VxFilter::Kind::biquad || kind == VxFilter::Kind::seriesBiquad;
}

// The coefficients a slot's left and right filters hold at one sample, as the lanes take them:
// [coefficient][lane], the lanes left, right, left, right (two slots whose filters design alike).
struct Design
{
    static constexpr int maxCoefficients = 10;
    alignas(16) float c[maxCoefficients][4];
};

// The coefficients of up to four slots at one sample, each slot its own (voices whose ramps differ):
// [coefficient][lane], the lanes left and right of slot 0, then of slots 1, 2 and 3.
struct LaneDesign
{
    static constexpr int slots = 4;
    alignas(32) float c[Design::maxCoefficients][2 * slots];
};

// Keeps the coefficients left and right (of one kind that runs) hold now.
void record(const VxFilter& left, const VxFilter& right, Design& design);
// A filter (of a kind that runs) whose cutoff ramps alone, as the mix steps it after each sample: at each
// sample j from 0 on, keeps the coefficients it holds in lanes lane and twinLane (the same lane, or the lane
// of a filter that designs alike and takes its ramp afterwards) of designs[j], then takes the step towards
// hz, until a sample where it is steady at hz (kept, no step taken). Returns that sample, or length when it
// does not come.
int recordRamp(VxFilter& filter, float hz, double rate, int length, LaneDesign* designs, int lane,
               int twinLane);
// Keeps the coefficients filter holds now in those lanes of designs[from] to designs[to - 1].
void recordSteady(const VxFilter& filter, LaneDesign* designs, int from, int to, int lane, int twinLane);
// What processLanes reads of slots past the last one: with an odd count, slot count's lanes of designs[0] to
// designs[length - 1] become those of slot count - 1 (filters of kind); nothing with an even count.
void repeatLastSlot(LaneDesign* designs, int length, VxFilter::Kind kind, int count);

// Runs both slots for length samples; all four filters are of one kind that runs; b may be a (one slot
// alone). With designs (one per sample, recorded from filters that designed like a's and b's), sample j
// runs with designs[j]'s coefficients instead of the filters' own, which keep theirs.
void process(const Slot& a, const Slot& b, int length, const Design* designs = nullptr);

struct TrapezoidalLanes;
struct StateVariableLanes;
struct BiquadSection;
} // namespace svf_pairs
