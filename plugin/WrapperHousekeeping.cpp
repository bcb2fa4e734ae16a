// The wrapper's timer is a private base of a class defined inside JUCE's wrapper source: the link wraps
// juce::Timer::startTimerHz (--wrap, see CMakeLists.txt), the call that starts it, to learn where that
// base lies in the wrapper (the same offset for every instance). Every other timer passes through.

#include "plugin/WrapperHousekeeping.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <typeinfo>

extern "C" void __real__ZN4juce5Timer12startTimerHzEi(juce::Timer* timer, int timesPerSecond);

namespace
{
constexpr std::ptrdiff_t unknown = -1;
std::atomic<std::ptrdiff_t> timerOffset{unknown};

bool isWrapper(const juce::Timer& timer)
{
    return std::strcmp(typeid(timer).name(), "14JuceVSTWrapper") == 0;
}
} // namespace

extern "C" void __wrap__ZN4juce5Timer12startTimerHzEi(juce::Timer* timer, int timesPerSecond)
{
    __real__ZN4juce5Timer12startTimerHzEi(timer, timesPerSecond);
    if (timer != nullptr && timerOffset.load(std::memory_order_relaxed) == unknown && isWrapper(*timer))
        timerOffset.store(reinterpret_cast<const char*>(timer) -
                              static_cast<const char*>(dynamic_cast<const void*>(timer)),
                          std::memory_order_relaxed);
}

namespace wrapper_housekeeping
{
juce::Timer* timerOf(void* wrapperObject)
{
    const auto offset = timerOffset.load(std::memory_order_relaxed);
    if (wrapperObject == nullptr || offset == unknown)
        return nullptr;
    return reinterpret_cast<juce::Timer*>(static_cast<char*>(wrapperObject) + offset);
}
} // namespace wrapper_housekeeping
