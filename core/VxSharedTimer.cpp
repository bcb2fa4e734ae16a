#include "core/VxSharedTimer.h"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

// One JUCE timer per period, running while any timer of that period does.
class VxSharedTimer::Clock final : private juce::Timer
{
public:
    explicit Clock(int ms) : period(ms) {}

    static Clock& forPeriod(int ms)
    {
        // Message thread only; lives as long as the library.
        static std::map<int, std::unique_ptr<Clock>> clocks;
        auto& clock = clocks[ms];
        if (clock == nullptr)
            clock = std::make_unique<Clock>(ms);
        return *clock;
    }

    void add(VxSharedTimer* t)
    {
        members.push_back(t);
        if (!isTimerRunning())
            startTimer(period);
    }

    void remove(VxSharedTimer* t)
    {
        std::replace(members.begin(), members.end(), t, static_cast<VxSharedTimer*>(nullptr));
        if (!ticking)
            compact();
    }

private:
    void compact()
    {
        members.erase(std::remove(members.begin(), members.end(), nullptr), members.end());
        if (members.empty())
            stopTimer();
    }

    void timerCallback() override
    {
        // A callback may start, stop or delete timers (a page shown, a panel rebuilt): those that
        // leave are skipped, those that join wait for the next tick.
        ticking = true;
        const size_t count = members.size();
        for (size_t i = 0; i < count; ++i)
            if (auto* t = members[i])
                t->timerCallback();
        ticking = false;
        compact();
    }

    const int period;
    std::vector<VxSharedTimer*> members;
    bool ticking = false;
};

VxSharedTimer::~VxSharedTimer()
{
    stopTimer();
}

void VxSharedTimer::startTimer(int intervalMs)
{
    if (intervalMs == periodMs)
        return;
    stopTimer();
    if (intervalMs <= 0)
        return;
    periodMs = intervalMs;
    Clock::forPeriod(periodMs).add(this);
}

void VxSharedTimer::stopTimer()
{
    if (periodMs <= 0)
        return;
    Clock::forPeriod(periodMs).remove(this);
    periodMs = 0;
}
