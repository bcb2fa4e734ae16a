#pragma once

#include <atomic>

// Keeps a bound list selector's two roads apart: the processor's refresh (a new value from the host,
// a state load, a macro) and the user's own choice, whose change notification the combo box delivers
// asynchronously. The processor marks its request from any thread; on the message thread the
// selector asks whether to show the parameter's item. A refresh that finds a choice of the user still
// on its way to the panel stands back, so the choice is delivered (and written) rather than replaced.
class ListRefreshGate
{
public:
    // Any thread, before the selector's refresh is triggered.
    void markProcessorRefresh() noexcept { parameterRefreshPending.store(true, std::memory_order_release); }

    // Message thread: the item id the selector shows and has told everyone about. Call it after
    // showing an item without notification and when a change notification has been delivered.
    void settle(int itemId) noexcept { settledItemId = itemId; }

    // Message thread, in the refresh: true when the selector should show the parameter's item now.
    // Consumes the processor's request either way.
    bool shouldShowParameter(int shownItemId) noexcept
    {
        const bool asked = parameterRefreshPending.exchange(false, std::memory_order_acq_rel);
        return asked && !isUserChoicePending(shownItemId);
    }

    // The shown item differs from the settled one only while a choice waits for its notification.
    bool isUserChoicePending(int shownItemId) const noexcept { return shownItemId != settledItemId; }

private:
    std::atomic<bool> parameterRefreshPending{false};
    int settledItemId = 0;
};
