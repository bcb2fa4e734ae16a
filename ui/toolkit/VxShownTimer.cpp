/*
 * Starts and stops a timer as the visible flags of a component and its parents change. Visibility
 * events lead to update, which acts only when the combined state differs from the last one.
 */
#include "ui/toolkit/VxShownTimer.h"

VxShownTimer::VxShownTimer(juce::Component& c, int intervalMs, std::function<void()> onTick)
    : juce::ComponentMovementWatcher(&c), watched(c), interval(intervalMs), tick(std::move(onTick))
{
    // onShownChanged is still empty here, so this first start is not reported.
    update();
}

VxShownTimer::~VxShownTimer()
{
    stopTimer();
}

bool VxShownTimer::isShownInTree(const juce::Component& component)
{
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
        if (!c->isVisible())
            return false;
    return true;
}

void VxShownTimer::setInterval(int intervalMs)
{
    interval = intervalMs;
    if (isTimerRunning())
        startTimer(interval);
}

void VxShownTimer::update()
{
    const bool now = isShownInTree(watched);
    if (now == shown)
        return;
    // Stored before the callback, so an update made from within it returns at once.
    shown = now;
    if (shown)
        startTimer(interval);
    else
        stopTimer();
    if (onShownChanged)
        onShownChanged(shown);
}

void VxShownTimer::timerCallback()
{
    if (tick)
        tick();
}

void VxShownTimer::componentVisibilityChanged(juce::Component& c)
{
    juce::ComponentMovementWatcher::componentVisibilityChanged(c);
    update();
}
