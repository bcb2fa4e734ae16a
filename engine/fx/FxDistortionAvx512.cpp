// The distortion's resting run with both channels in one AVX-512 register (and no FMA); called only where
// the processor has AVX-512.
#include "engine/fx/DistortionKernel.h"
#include "engine/fx/PhaserKernel.h"

namespace
{
// The bodies under names that carry their instruction set; the entries below only jump to them.
__attribute__((noinline)) void runRestingPairAvx512(const PairRun& run, float* l, float* r, int n)
{
    distortion_kernel::NoSideSteps none;
    distortion_kernel::runRestingPair16(run, l, r, n, none);
}

__attribute__((noinline)) void runRestingPairWithPhasersAvx512(const PairRun& run, float* l, float* r, int n,
                                                               PhaserStretch& phasers)
{
    phaser_kernel::Chains chains(phasers);
    distortion_kernel::runRestingPair16(run, l, r, n, chains);
    chains.store(phasers);
}
} // namespace

namespace distortion_avx512
{
bool available()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f");
}

void runRestingPair(const PairRun& run, float* l, float* r, int n)
{
    runRestingPairAvx512(run, l, r, n);
}

void runRestingPair(const PairRun& run, float* l, float* r, int n, PhaserStretch& phasers)
{
    runRestingPairWithPhasersAvx512(run, l, r, n, phasers);
}
} // namespace distortion_avx512
