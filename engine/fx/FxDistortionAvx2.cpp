// The distortion's resting run compiled for AVX2 (and not FMA); called only where the processor has it.
#include "engine/fx/DistortionKernel.h"

namespace
{
// The AVX2 body under a name that says so; the entry below only jumps to it.
__attribute__((noinline)) void runRestingPairAvx2(const PairRun& run, float* l, float* r, int n)
{
    distortion_kernel::runRestingPair(run, l, r, n);
}
} // namespace

namespace distortion_avx2
{
void runRestingPair(const PairRun& run, float* l, float* r, int n)
{
    runRestingPairAvx2(run, l, r, n);
}
} // namespace distortion_avx2
