#pragma once

#include <juce_events/juce_events.h>

// A message-thread timer like juce::Timer, except that all running timers of one period share one
// clock: the displays of an editor wake the message thread once per period together instead of each
// on its own. A timer that starts joins the clock's next tick, so its first call may come sooner than
// a whole period.
class VxSharedTimer
{
public:
    VxSharedTimer() = default;
    virtual ~VxSharedTimer();

    virtual void timerCallback() = 0;

    // Starts (or moves to) the clock of this period; a period of 0 or less stops the timer.
    void startTimer(int intervalMs);
    void stopTimer();
    bool isTimerRunning() const { return periodMs > 0; }
    int getTimerInterval() const { return periodMs; }

private:
    class Clock;

    int periodMs = 0;

    JUCE_DECLARE_NON_COPYABLE(VxSharedTimer)
};
