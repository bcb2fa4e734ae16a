#pragma once

// What the processor needs of the editor control bound to a parameter. The editor's parameter-bound
// controls implement it; the parameter only points at its control and never owns it.
class BoundParameterControl
{
public:
    virtual ~BoundParameterControl() = default;

    // Asks the control to show its parameter's current value, later, on the message thread, without
    // sending a change notification. Callable from any thread; posts at most one pending update.
    virtual void requestAsyncRefresh() = 0;

    // List selectors, any thread, just before requestAsyncRefresh: the coming refresh comes from the
    // processor, so the selector shows the parameter's item without notification. A choice the user
    // made that is still waiting to be delivered is never dropped for it.
    virtual void markListRefreshPending() {}

    // List selectors, message thread only: shows item itemId at once, without notification.
    virtual void selectListItem(int itemId) {}
};
