#include "engine/sequencer/VxClock.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// A host position this far behind the clock counts as a jump back (the float nearest 0.1, widened).
constexpr double jumpBackThreshold = (double)0.1f;
// A key pressed this little after a grid point still starts on it.
constexpr double lookBack = 0.0025;
// Above this many grid points per beat the search is done in one division instead of step by step.
constexpr double maxGridSearch = 4096.0;
} // namespace

void VxClock::skipMissedSteps()
{
    const double length = stepLength * rate;
    const double behind = position - nextStepTime;
    if (!(length > 0.0) || !std::isfinite(length) || behind <= maxCatchUpSteps * length)
        return;
    // Whole missed steps move the origin on, so the grid keeps its phase; where the numbers are too far
    // apart for that to come out right, the grid starts again at the position.
    if (std::isfinite(behind))
    {
        origin += std::floor(behind / length) * length;
        nextStepTime = computeNextStepTime();
    }
    if (!(nextStepTime <= position && position - nextStepTime < length))
    {
        origin = position - (counter + offset) * length;
        nextStepTime = position;
    }
}

double VxClock::computeNextStepTime() const
{
    return (counter + offset) * (stepLength * rate) + origin;
}

bool VxClock::tick()
{
    if (!running)
        return false;
    position += increment;
    if (position < nextStepTime)
        return false;
    skipMissedSteps();
    const bool r = step();
    nextStepTime = computeNextStepTime();
    return r;
}

double VxClock::reachBound(double position, double increment, int limit)
{
    if (!(increment >= 0.0))
        return std::numeric_limits<double>::quiet_NaN();
    // Additions of a non-negative increment never lower the position, so the last one reaches furthest.
    // Each rounds by at most 2^-53 of its sum; the margin covers limit of them and the rounding of the
    // bound's own arithmetic eight times over.
    const double reach = position + (double)limit * increment;
    return reach + (std::abs(position) + std::abs(reach)) * (double)(limit + 2) * 0x1.0p-50;
}

int VxClock::quietTicks(int limit) const
{
    if (!running)
        return limit;
    const double perTick = increment;
    if (reachBound(position, perTick, limit) < nextStepTime)
        return limit;
    // The ticks' own additions, so the count is exact.
    double p = position;
    for (int n = 0; n < limit; ++n)
    {
        p += perTick;
        if (!(p < nextStepTime))
            return n;
    }
    return limit;
}

void VxClock::syncTo(double hostPosition)
{
    if (!hostSync || !isUsablePosition(hostPosition))
        return;
    if (position - hostPosition > jumpBackThreshold)
        origin = hostPosition - (position - origin);
    position = hostPosition;
    nextStepTime = computeNextStepTime();
}

double VxClock::quantisedOrigin(double startPosition, double length)
{
    const double x = std::max(startPosition - lookBack, 0.0);
    const double f = std::floor(x);
    // Without a usable step length there is no grid: the start stays where it is.
    if (!(length > 0.0) || !std::isfinite(length))
        return startPosition;
    if (1.0 / length > maxGridSearch)
        return f + std::ceil((x - f) / length) * length;
    double y = 0.0;
    while (x > f + y)
        y += length;
    return f + y;
}

void VxClock::start(double newRate, double newStepLength, double newIncrement, double startPosition,
                    bool exact, bool newHostSync)
{
    if (!isUsablePosition(startPosition))
        startPosition = 0.0;
    stepLength = newStepLength;
    rate = newRate;
    increment = newIncrement;
    origin = position = startPosition;
    counter = 0.0;
    hostSync = newHostSync;

    if (exact)
        nextStepTime = newRate * newStepLength * offset + startPosition;
    else
    {
        origin = quantisedOrigin(startPosition, newStepLength);
        nextStepTime = newRate * newStepLength * offset + origin;
    }
    running = true;
}

void VxClock::stop()
{
    running = false;
}

bool VxClock::step()
{
    counter += 1.0;
    return true;
}
