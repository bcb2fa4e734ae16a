// The motion: the main point moves along the drawn path one segment per motion time, shaped by a speed
// curve, at 128 clock steps per beat; every step blends the corners at the new point.
#include "engine/Instrument.h"
#include "engine/morph/Snapshot.h"

#include <cmath>

namespace
{
constexpr float curveBase = 25.0f;

// Nearest whole number, halves away from zero.
float nearest(float x)
{
    return std::round(x);
}

bool isFinitePoint(CurvePoint p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

// Index i of a path of n points, wrapped into 0..n-1.
int wrapIndex(int i, int n)
{
    return ((i % n) + n) % n;
}
} // namespace

float Snapshot::easeIn(float t, float k)
{
    if (!(k > 1.0f))
        k = 1.0f + std::ldexp(1.0f, -20);
    return (std::pow(k, t) - 1.0f) / (k - 1.0f);
}

float Snapshot::easeOut(float t, float k)
{
    if (!(k > 1.0f))
        k = 1.0f + std::ldexp(1.0f, -20);
    return std::log((k - 1.0f) * t + 1.0f) / std::log(k);
}

float Snapshot::applySpeedCurve(int curve, float t, float stutter)
{
    switch (curve)
    {
    case easeInCurve:
        return easeIn(t, curveBase);
    case easeOutCurve:
        return easeOut(t, curveBase);
    case easeInOutCurve:
        return 2.0f * t < 1.0f ? easeIn(2.0f * t, curveBase) * 0.5f
                               : easeOut(2.0f * t - 1.0f, curveBase) * 0.5f + 0.5f;
    case bounceCurve:
        if (t < 0.1f)
            return 10.0f * t;
        if (t < 0.35f)
            return 1.0f - (t - 0.1f) * 4.0f * 0.2f;
        if (t < 0.6f)
            return 0.8f;
        if (t < 0.8f)
            return 1.0f - (t - 0.6f) * 5.0f * 0.07f;
        return 0.9f + (t - 0.8f) * 5.0f * 0.07f;
    case immediateCurve:
        return 0.0f;
    case stutter1Curve:
        return nearest(t * stutter) / stutter;
    case stutter2Curve:
        return nearest(2.0f * t) * 0.5f;
    case stutter3Curve:
        return nearest(3.0f * t) / 3.0f;
    case stutter4Curve:
        return nearest(4.0f * t) * 0.25f;
    default:
        return t;
    }
}

float Snapshot::applySpeedCurve(float t) const
{
    return applySpeedCurve(speedCurve, t, stutterFactor);
}

void Snapshot::drawStutterFactor()
{
    if (speedCurve != stutter1Curve)
        return;
    const int r = stutterRandom.next();
    stutterFactor = 1.0f + std::floor((float)r / (float)LegacyRandom::maxValue * 3.0f);
}

int Snapshot::effectiveDirection() const
{
    const int d = direction;
    if (speedCurve == immediateCurve)
    {
        if (d == forwardDirection)
            return circularForward;
        if (d == backwardDirection)
            return circularBackward;
    }
    return d;
}

void Snapshot::setDirection(int d)
{
    if (d < 0 || d >= numDirections)
        return;
    const juce::ScopedLock motion(motionLock);
    direction = d;
    applyDirectionLocked(effectiveDirection());
}

void Snapshot::applyDirectionLocked(int d)
{
    const int n = numMotionPoints;
    const int current = currentPoint;
    switch (d)
    {
    case forwardDirection:
        nextPoint = current + 1;
        forward = true;
        break;
    case backwardDirection:
        nextPoint = current - 1;
        forward = false;
        break;
    case palindromeDirection:
        if (forward)
        {
            if (current >= n - 1)
            {
                forward = false;
                nextPoint = current - 1;
            }
            else
                nextPoint = current + 1;
        }
        else if (current <= 0)
        {
            forward = true;
            nextPoint = 1;
        }
        else
            nextPoint = current - 1;
        break;
    case circularForward:
        if (n > 0)
            nextPoint = (current + 1) % n;
        forward = true;
        break;
    case circularBackward:
        nextPoint = n > 0 && current - 1 < 0 ? current - 1 + n : current - 1;
        forward = false;
        break;
    default:
        break;
    }
}

void Snapshot::advanceSegmentLocked()
{
    const int n = numMotionPoints;
    // A start point left outside the path (points removed while stopped) comes back into it.
    int current = wrapIndex(currentPoint, n);
    switch (effectiveDirection())
    {
    case forwardDirection:
        current = (current + 1) % (n - 1);
        break;
    case backwardDirection:
        // From point 1 the motion jumps to the last point; so does a start left on point 0 by a
        // change of direction, which would otherwise stay on point 0 for ever with two points.
        current = current >= 2 ? current - 1 : n - 1;
        break;
    case palindromeDirection:
        current = forward ? (current + 1) % n : wrapIndex(current - 1, n);
        break;
    case circularForward:
        current = (current + 1) % n;
        break;
    case circularBackward:
        current = wrapIndex(current - 1, n);
        break;
    default:
        break;
    }
    currentPoint = current;
}

void Snapshot::restartMotionIndices()
{
    const juce::ScopedLock motion(motionLock);
    if (retrigger)
    {
        phase = 0.0f;
        currentPoint = direction == backwardDirection ? numMotionPoints - 1 : 0;
    }
    applyDirectionLocked(effectiveDirection());
}

void Snapshot::setMotionTime(float beats)
{
    if (!(beats > 0.0f) || !std::isfinite(beats))
        return;
    motionTime = beats;
    phaseStep = 1.0f / (beats * (float)stepsPerBeat);
}

void Snapshot::startMotionClock(double startPosition, bool exact)
{
    start(1.0, motionStepLength, instrument->app->beatsPerSample, startPosition, exact, true);
}

void Snapshot::setMotionEnabled(bool on)
{
    instrument->setMorphMotionSwitch(0, on);
}

void Snapshot::setHold(bool on)
{
    instrument->setMorphMotionSwitch(1, on);
}

bool Snapshot::isMotionRunning() const
{
    // Asked on a host's thread right after a switch that waits in the queue: the switch counts. Once the
    // queued switches are applied, the motion runs exactly when it is switched on and held.
    if (instrument->motionSwitchQueued())
        return instrument->motionRunsAfterQueue();
    return motionRunning;
}

// The clock belongs to the audio thread: the switches apply between blocks, under the engine lock.
void Snapshot::applyMotionEnabled(bool on)
{
    motionEnabled = on;
    if (!on)
        stop();
    applyHold(hold);
}

void Snapshot::applyHold(bool on)
{
    hold = on;
    if (!motionEnabled)
        return;
    // Through the motion's own start and stop, so that a later stop finds the motion running.
    if (on && !isRunning())
        startMotionClock(0.0, true);
    else if (!on && isRunning())
        stop();
}

void Snapshot::start(double clockRate, double length, double perSample, double startPosition, bool exact,
                     bool sync)
{
    if (motionRunning)
        return;
    restartMotionIndices();
    VxClock::start(clockRate, length, perSample, startPosition, exact, sync);
    motionRunning = true;
}

void Snapshot::stop()
{
    if (!motionRunning)
        return;
    VxClock::stop();
    motionRunning = false;
}

bool Snapshot::step()
{
    // Counted whether or not a corner is stored: a clock that skipped its count would fall behind and
    // race through the missed steps once the first corner is stored.
    VxClock::step();
    if (!haveStoredSnapshots)
        return true;

    CurvePoint target;
    {
        const juce::ScopedLock motion(motionLock);
        const float old = phase;
        const float now = std::fmod(old + (float)phaseStep, 1.0f);
        phase = now;
        if (numMotionPoints >= 2 && old > now)
        {
            advanceSegmentLocked();
            drawStutterFactor();
            applyDirectionLocked(effectiveDirection());
        }
        target = motionPosition(now);
    }
    mainX = target.x;
    mainY = target.y;
    morphTo(target);
    return true;
}

CurvePoint Snapshot::motionPosition(float t) const
{
    const float e = applySpeedCurve(t);
    const juce::ScopedLock motion(motionLock);
    const int n = numMotionPoints;
    if (n == 0)
        return getMainPoint();
    if (n == 1)
        return motionPoints[0];
    // An index past an end (a change of direction at the path's end, points removed while stopped)
    // reads the point it wraps to: the main point never leaves the drawn path for the pad's corner.
    const auto pointAt = [&](int i) { return motionPoints[(size_t)wrapIndex(i, n)]; };
    const CurvePoint a = pointAt(currentPoint);
    const CurvePoint b = pointAt(nextPoint);
    const double keep = 1.0 - (double)e;
    return {(float)((double)a.x * keep + (double)(b.x * e)), (float)((double)a.y * keep + (double)(b.y * e))};
}

void Snapshot::addMotionPoint(CurvePoint p)
{
    if (!isFinitePoint(p))
        return;
    const juce::ScopedLock motion(motionLock);
    if (numMotionPoints < maxMotionPoints)
        motionPoints[(size_t)numMotionPoints++] = clampToUnit(p);
}

void Snapshot::moveMotionPoint(int index, CurvePoint p)
{
    if (!isFinitePoint(p))
        return;
    const juce::ScopedLock motion(motionLock);
    if (index >= 0 && index < numMotionPoints)
        motionPoints[(size_t)index] = clampToUnit(p);
}

void Snapshot::removeMotionPoint(int index)
{
    const juce::ScopedLock motion(motionLock);
    if (index < 0 || index >= numMotionPoints)
        return;
    for (int i = index; i + 1 < numMotionPoints; ++i)
        motionPoints[(size_t)i] = motionPoints[(size_t)i + 1];
    --numMotionPoints;
    if (motionRunning)
        restartMotionIndices();
}

void Snapshot::clearMotionPoints()
{
    const juce::ScopedLock motion(motionLock);
    numMotionPoints = 0;
}

int Snapshot::getNumMotionPoints() const
{
    const juce::ScopedLock motion(motionLock);
    return numMotionPoints;
}

CurvePoint Snapshot::getMotionPoint(int index) const
{
    const juce::ScopedLock motion(motionLock);
    return index >= 0 && index < numMotionPoints ? motionPoints[(size_t)index] : CurvePoint{};
}

std::vector<CurvePoint> Snapshot::getMotionPath() const
{
    // Copied into fixed storage under the lock, so the audio thread never waits on an allocation.
    std::array<CurvePoint, maxMotionPoints> copy;
    int count = 0;
    {
        const juce::ScopedLock motion(motionLock);
        count = numMotionPoints;
        std::copy(motionPoints.begin(), motionPoints.begin() + count, copy.begin());
    }
    return {copy.begin(), copy.begin() + count};
}
