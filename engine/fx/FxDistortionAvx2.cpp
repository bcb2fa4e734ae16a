// The distortion's resting run compiled for AVX2 (and not FMA); called only where the processor has it.
#include "engine/fx/DistortionKernel.h"
#include "engine/fx/PhaserKernel.h"

namespace
{
// The AVX2 body under a name that says so; the entry below only jumps to it.
__attribute__((noinline)) void runRestingPairAvx2(const PairRun& run, float* l, float* r, int n)
{
    distortion_kernel::NoSideSteps none;
    distortion_kernel::runRestingPair(run, l, r, n, none);
}

__attribute__((noinline)) void runRestingPairWithPhasersAvx2(const PairRun& run, float* l, float* r, int n,
                                                             PhaserStretch& phasers)
{
    phaser_kernel::Chains chains(phasers);
    distortion_kernel::runRestingPair(run, l, r, n, chains);
    chains.store(phasers);
}
} // namespace

namespace distortion_avx2
{
void runRestingPair(const PairRun& run, float* l, float* r, int n)
{
    runRestingPairAvx2(run, l, r, n);
}

void runRestingPair(const PairRun& run, float* l, float* r, int n, PhaserStretch& phasers)
{
    runRestingPairWithPhasersAvx2(run, l, r, n, phasers);
}
} // namespace distortion_avx2
