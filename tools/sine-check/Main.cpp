// Every float in [0, 2 pi) (the sweeps' phases stay there) through the vector sine and through std::sin,
// compared bit for bit (and, where the processor has AVX-512, the eight-wide form with the four-wide one).
// Exit code 0: all equal; 1: a mismatch; 2: the processor lacks AVX2.
#include "engine/fx/FxChorusAvx2.h"
#include "engine/fx/LfoSines.h"
#include "engine/fx/LfoSinesAvx512.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

// Checks the vector forms in batches of 64 phases. It also returns 1 as soon as a vector form
// refuses a batch.
int main()
{
    if (!__builtin_cpu_supports("avx2"))
    {
        std::puts("no AVX2 here: the effects take the library's sine one by one");
        return 2;
    }
    const float twoPi = 6.2831855f;
    uint32_t end = 0;
    // The bit patterns of non-negative floats, read as integers, rise in the same order as their
    // values. Counting from 0 up to this pattern therefore visits each float below twoPi once.
    std::memcpy(&end, &twoPi, sizeof end);
    constexpr uint32_t batch = 64;
    float phases[batch], sines[batch], wide[batch];
    const bool avx512 = lfo_sines_avx512::available();
    uint64_t compared = 0, mismatches = 0;
    for (uint32_t first = 0; first < end; first += batch)
    {
        // The last batch is shorter: 27 phases remain.
        const uint32_t n = end - first < batch ? end - first : batch;
        for (uint32_t k = 0; k < n; ++k)
        {
            const uint32_t bits = first + k;
            // Copies the bits; a conversion would turn the counter into its numeric value.
            std::memcpy(&phases[k], &bits, sizeof bits);
        }
        if (!chorus_avx2::sines(phases, sines, (int)n))
        {
            std::printf("phases from %a refused\n", (double)phases[0]);
            return 1;
        }
        if (avx512 && !lfo_sines_avx512::sines(phases, wide, (int)n))
        {
            std::printf("phases from %a refused eight at a time\n", (double)phases[0]);
            return 1;
        }
        for (uint32_t k = 0; k < n; ++k)
        {
            // The float overload, so the reference is a float as well.
            const float expected = std::sin(phases[k]);
            // Comparing bytes also tells 0 from -0, which == would not. The counter rises only on
            // a difference and is shared with the test below, so at most ten mismatches are
            // printed in all while counting goes on.
            if (avx512 && std::memcmp(&wide[k], &sines[k], sizeof expected) != 0 && ++mismatches <= 10)
                std::printf("sin(%a): %a eight at a time, %a four at a time\n", (double)phases[k],
                            (double)wide[k], (double)sines[k]);
            ++compared;
            if (std::memcmp(&expected, &sines[k], sizeof expected) != 0 && ++mismatches <= 10)
                std::printf("sin(%a): %a, library %a\n", (double)phases[k], (double)sines[k],
                            (double)expected);
        }
    }
    std::printf(
        "%llu phases compared (every float from 0 to %a), %llu differ; effects use the vector sine: %s\n",
        (unsigned long long)compared, (double)std::nextafter(twoPi, 0.0f), (unsigned long long)mismatches,
        lfo_sines::vectorised() ? "yes" : "no");
    return mismatches == 0 ? 0 : 1;
}
