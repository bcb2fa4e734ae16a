#pragma once

#include "engine/PluginApp.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

// The notifications waiting for the open editor, coalesced so that none is ever lost: one pending
// slot per code (per code and operator for the two operator refreshes) that keeps the newest value.
// A notification sent again before the editor takes it replaces the waiting value; every editor
// action behind a code only shows the present state, so the newest value is all it needs.
//
// Any thread posts without allocating, locking or failing; one thread (the message thread) takes
// them, in the order of their newest posts. A post racing with a take may be delivered twice, never
// not at all.
class EditorNotificationQueue
{
public:
    static constexpr int numOperators = 4;

    // False for a code the editor does not know, and for an operator refresh of no operator.
    bool push(int code, int value)
    {
        const int slot = slotFor(code, value);
        if (slot < 0)
            return false;
        Slot& s = slots[(size_t)slot];
        s.value.store(value, std::memory_order_relaxed);
        s.stamp.store(nextStamp.fetch_add(1, std::memory_order_relaxed), std::memory_order_relaxed);
        s.pending.store(true, std::memory_order_release);
        return true;
    }

    // Calls fn(code, value) for every waiting notification, oldest newest-post first, taking each
    // out before its call (fn may post again: that waits for the next take).
    template <typename Fn> void takeAll(Fn&& fn)
    {
        struct Taken
        {
            std::uint64_t stamp;
            int code, value;
        };
        std::array<Taken, numSlots> taken;
        size_t count = 0;
        for (int i = 0; i < numSlots; ++i)
        {
            Slot& s = slots[(size_t)i];
            if (!s.pending.exchange(false, std::memory_order_acq_rel))
                continue;
            taken[count++] = {s.stamp.load(std::memory_order_relaxed), codeOf(i),
                              s.value.load(std::memory_order_relaxed)};
        }
        std::sort(taken.begin(), taken.begin() + (std::ptrdiff_t)count,
                  [](const Taken& a, const Taken& b) { return a.stamp < b.stamp; });
        for (size_t i = 0; i < count; ++i)
            fn(taken[i].code, taken[i].value);
    }

    void clear()
    {
        for (auto& s : slots)
            s.pending.store(false, std::memory_order_release);
    }

private:
    // Slots: operator refresh later 0-3, the other codes 2 to 12 one each, operator refresh now 0-3.
    static constexpr int laterBase = 0;
    static constexpr int singleBase = laterBase + numOperators;
    static constexpr int numSingles = EditorNotification::polyphony - EditorNotification::morphXLearn + 1;
    static constexpr int nowBase = singleBase + numSingles;
    static constexpr int numSlots = nowBase + numOperators;

    static int slotFor(int code, int value)
    {
        using namespace EditorNotification;
        if (code == refreshOperatorLater || code == refreshOperator)
        {
            if (value < 0 || value >= numOperators)
                return -1;
            return (code == refreshOperatorLater ? laterBase : nowBase) + value;
        }
        if (code >= morphXLearn && code <= polyphony)
            return singleBase + code - morphXLearn;
        return -1;
    }

    static int codeOf(int slot)
    {
        using namespace EditorNotification;
        if (slot < singleBase)
            return refreshOperatorLater;
        if (slot < nowBase)
            return morphXLearn + slot - singleBase;
        return refreshOperator;
    }

    struct Slot
    {
        std::atomic<bool> pending{false};
        std::atomic<int> value{0};
        std::atomic<std::uint64_t> stamp{0};
    };

    std::array<Slot, numSlots> slots{};
    std::atomic<std::uint64_t> nextStamp{0};
};
