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

    // List selectors: makes the next asynchronous refresh select the item of the current value
    // instead of delivering the selector's own deferred change notification.
    virtual void clearListRefreshFlag() {}

    // List selectors, message thread only: shows item itemId at once, without notification.
    virtual void selectListItem(int itemId) {}
};
