#pragma once

#include "engine/PluginApp.h"

#include <array>
#include <atomic>

// Parameter indices whose editor control should show a new value. Any thread marks an index without
// a lock or an allocation (the audio thread sets parameters from MIDI); the message thread drains the
// marks and refreshes the controls. A parameter marked many times before a drain is refreshed once.
class ControlRefreshQueue
{
public:
    void mark(int index)
    {
        if (!PluginApp::isParameterIndex(index))
            return;
        pending[(size_t)index].store(true, std::memory_order_release);
        anyPending.store(true, std::memory_order_release);
    }

    // Calls fn(index) for every marked index, in index order, clearing its mark first.
    template <typename Fn> void drain(Fn&& fn)
    {
        if (!anyPending.exchange(false, std::memory_order_acq_rel))
            return;
        for (int i = 0; i < PluginApp::numParameters; ++i)
            if (pending[(size_t)i].exchange(false, std::memory_order_acq_rel))
                fn(i);
    }

private:
    std::array<std::atomic<bool>, PluginApp::numParameters> pending{};
    std::atomic<bool> anyPending{false};
};
