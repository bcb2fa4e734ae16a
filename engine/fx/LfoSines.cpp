#include "engine/fx/LfoSines.h"

#include "engine/fx/FxChorusAvx2.h"
#include "engine/fx/LfoSinesAvx512.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
// The vector sine reproduces one particular C library sine; before it is trusted, it must give that
// library's bits at phases spread over its whole domain and at the quadrant edges, where another library's
// sine would show.
bool matchesLibrary()
{
    if (!__builtin_cpu_supports("avx2"))
        return false;
    constexpr int count = 4096;
    static float phases[count], sines[count];
    const float twoPi = 6.2831855f;
    uint32_t top = 0;
    std::memcpy(&top, &twoPi, sizeof top);
    int k = 0;
    for (; k < 3584; ++k)
    {
        const uint32_t bits = (uint32_t)((uint64_t)top * (uint64_t)k / 3584u);
        std::memcpy(&phases[k], &bits, sizeof bits);
    }
    for (int quarter = 1; quarter <= 3; ++quarter)
    {
        float edge = (float)(quarter * 1.5707963267948966);
        for (int step = 0; step < 64; ++step)
            edge = std::nextafter(edge, 0.0f);
        for (int step = 0; step < 128 && k < count; ++step, ++k)
            phases[k] = edge = std::nextafter(edge, twoPi);
    }
    for (; k < count; ++k)
        phases[k] = std::nextafter(twoPi, 0.0f) - (float)(count - k) * 1e-6f;
    if (!chorus_avx2::sines(phases, sines, count))
        return false;
    for (int i = 0; i < count; ++i)
    {
        const float expected = std::sin(phases[i]);
        if (std::memcmp(&expected, &sines[i], sizeof expected) != 0)
            return false;
    }
    return true;
}

const bool fast = matchesLibrary();

// Eight at a time where the processor has AVX-512: the same steps lane for lane, checked the same way.
bool widerMatches()
{
    if (!fast || !lfo_sines_avx512::available())
        return false;
    constexpr int count = 4096;
    static float phases[count], narrow[count], wide[count];
    const float twoPi = 6.2831855f;
    for (int k = 0; k < count; ++k)
        phases[k] = twoPi * (float)k / (float)count;
    phases[count - 1] = std::nextafter(twoPi, 0.0f);
    if (!chorus_avx2::sines(phases, narrow, count) || !lfo_sines_avx512::sines(phases, wide, count))
        return false;
    return std::memcmp(narrow, wide, sizeof narrow) == 0;
}

const bool wider = widerMatches();
} // namespace

namespace lfo_sines
{
bool vectorised()
{
    return fast;
}

void compute(const float* phase, float* out, int n)
{
    if (wider && lfo_sines_avx512::sines(phase, out, n))
        return;
    if (fast && chorus_avx2::sines(phase, out, n))
        return;
    for (int k = 0; k < n; ++k)
        out[k] = std::sin(phase[k]);
}
} // namespace lfo_sines
