#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/VxSharedTimer.h"

#include <functional>

// A display's refresh timer that runs only while its component and every parent up to the window are
// visible: a hidden tab, a hidden page or a hidden window stop it, so nothing hidden polls the engine.
// The window itself counts as shown while its own flag is set (a plug-in editor has no peer in a
// headless test, and a host may hide it by other means).
class VxShownTimer : private juce::ComponentMovementWatcher, private VxSharedTimer
{
public:
    // tick runs on the message thread every intervalMs while the component is shown.
    VxShownTimer(juce::Component& component, int intervalMs, std::function<void()> tick);
    ~VxShownTimer() override;

    // The period from now on; the timer restarts with it when it runs.
    void setInterval(int intervalMs);
    int getInterval() const { return interval; }
    bool isRunning() const { return isTimerRunning(); }

    // Whether the component and all its parents have their visible flags set.
    static bool isShownInTree(const juce::Component& component);

    // Runs when the shown state changes (after the timer has been started or stopped).
    std::function<void(bool shown)> onShownChanged;

private:
    void update();
    void timerCallback() override;
    void componentMovedOrResized(bool, bool) override {}
    void componentPeerChanged() override {}
    void componentVisibilityChanged() override {}
    // Also reached when a parent changes (the watcher registers with the new parents first).
    void componentVisibilityChanged(juce::Component&) override;

    juce::Component& watched;
    int interval;
    std::function<void()> tick;
    bool shown = false;

    JUCE_DECLARE_NON_COPYABLE(VxShownTimer)
};
