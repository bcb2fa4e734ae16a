#pragma once

#include <cmath>

namespace engine_math
{
// Millisecond counter that only moves forward (the engine's notion of "now" for note ordering and seeds).
unsigned int monotonicMilliseconds();

// True for a finite value above zero: rates, tempos and sizes read from hosts or files.
inline bool isPositiveFinite(double v)
{
    return std::isfinite(v) && v > 0.0;
}
} // namespace engine_math

// The generator whose numbers stored data and factory behaviour depend on: a 32-bit linear
// congruential state, each call giving 15 bits (0 to 32767). Each user owns its own instance;
// the process-wide std::rand state is never touched.
class LegacyRandom
{
public:
    explicit LegacyRandom(unsigned int seed = 1) : state(seed) {}
    void seed(unsigned int s) { state = s; }
    int next()
    {
        state = state * 214013u + 2531011u;
        return (int)((state >> 16) & 0x7fffu);
    }
    static constexpr int maxValue = 32767;

private:
    unsigned int state;
};
