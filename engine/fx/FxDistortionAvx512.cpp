// The distortion's resting run with both channels in one AVX-512 register (and no FMA); called only where
// the processor has AVX-512.
#include "engine/fx/DistortionKernel.h"

namespace
{
// The body under a name that carries its instruction set; the entry below only jumps to it.
__attribute__((noinline)) void runRestingPairAvx512(const PairRun& run, float* l, float* r, int n)
{
    distortion_kernel::runRestingPair16(run, l, r, n);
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
} // namespace distortion_avx512
