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

// Runs both slots for length samples; all four filters are of one kind that runs; b may be a (one slot
// alone).
void process(const Slot& a, const Slot& b, int length);

struct TrapezoidalLanes;
struct StateVariableLanes;
struct BiquadSection;
} // namespace svf_pairs
