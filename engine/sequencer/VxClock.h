#pragma once

#include "engine/Relaxed.h"

// A step clock on a time line in beats: each tick adds one sample's worth of beats to the position and
// calls step() when the position reaches the next step time. What a step does is the owner's business.
//
// Everything runs on the audio thread except that owners may write stepLength (parameter setters) and
// the editor may read running; those two are relaxed atomics.
class VxClock
{
public:
    VxClock() = default;
    virtual ~VxClock() = default;

    // Advances one sample; returns what the step it fired returned, false when none fell due or the clock
    // is stopped. Fires at most one step: a clock that fell behind catches up one step per tick, but no
    // more than maxCatchUpSteps of them. Further behind (a host jump far ahead, a tempo or a step length
    // that changed by orders of magnitude) the missed steps are skipped and the step due now fires, on
    // the same grid.
    virtual bool tick();
    static constexpr double maxCatchUpSteps = 16.0;
    // Beyond this many beats from 0 a sample's increment is too small to add to a position; a host
    // position or a start further out is not used (2^24 beats: 97 days at 120 bpm).
    static constexpr double maxPosition = 16777216.0;
    static bool isUsablePosition(double beats) { return beats >= -maxPosition && beats <= maxPosition; }
    // Follows the host's song position (beats); only while hostSync is set. A jump back of more than 0.1
    // beat moves the origin with it, so the pattern keeps its place instead of restarting. A position
    // that is not usable changes nothing.
    virtual void syncTo(double hostPosition);
    // Starts counting steps from startPosition. exact false puts the first step on the step grid
    // anchored at the whole beat at or below the start (with a look-back of 0.0025 beat). A start
    // position that is not usable counts as 0.
    virtual void start(double rate, double stepLength, double increment, double startPosition, bool exact,
                       bool hostSync);
    virtual void stop();
    // Called by tick when a step falls due: counts it and returns true.
    virtual bool step();
    // How many of the next ticks (at most limit) fire no step, as things stand: the engine renders that
    // many samples ahead of its ticks. limit while the clock is stopped.
    virtual int quietTicks(int limit) const;
    // A position at or above every one that up to limit ticks reach from position, each adding increment
    // (rounded as ticks round): a quick answer where the next step lies further out. NaN or infinite where
    // no such bound holds (a negative increment, a position or increment that is not finite).
    static double reachBound(double position, double increment, int limit);

    bool isRunning() const { return running; }
    double getStepLength() const { return stepLength; }
    // The time of the next step from the counter, the step length and the origin.
    double computeNextStepTime() const;

    double position = 0.0;
    double rate = -1.0;
    Relaxed<double> stepLength{-1.0};
    Relaxed<double> increment{0.0};
    double origin = 0.0;
    double offset = 0.0;
    double counter = 0.0;
    Relaxed<bool> running{false};
    bool hostSync = true;
    double nextStepTime = 0.0;

    // Before a step fires: a clock more than maxCatchUpSteps behind skips to the step due now.
    void skipMissedSteps();

    // The step grid's first point not earlier than startPosition less the look-back (a quantised start).
    static double quantisedOrigin(double startPosition, double stepLength);
};
