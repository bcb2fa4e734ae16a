/*
 * Reads the steady clock as whole milliseconds.
 */
#include "engine/EngineMath.h"

#include <chrono>

namespace engine_math
{
unsigned int monotonicMilliseconds()
{
    using namespace std::chrono;
    // The cast wraps the count to 0 every 2^32 ms, about 49.7 days.
    return (unsigned int)duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
} // namespace engine_math
