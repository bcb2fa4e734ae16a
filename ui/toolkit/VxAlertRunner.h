#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/toolkit/Seam.h"

#include <functional>

// Shows message boxes without a modal loop. The product's runner uses JUCE's asynchronous alert
// windows (native ones while an editor has made them its default); a test installs its own
// (Seam<VxAlertRunner>::Scoped) to read the alert and press a button.
class VxAlertRunner
{
public:
    struct Alert
    {
        juce::MessageBoxIconType icon = juce::MessageBoxIconType::NoIcon;
        juce::String title;
        juce::String message;
        juce::StringArray buttons; // one to three, first is the default
        juce::Component* associatedComponent = nullptr;
    };
    // The index of the pressed button in Alert::buttons.
    using Callback = std::function<void(int buttonIndex)>;

    virtual ~VxAlertRunner() = default;
    virtual void show(const Alert& alert, Callback onClose) = 0;

    static VxAlertRunner& get();

    // JUCE's result for a box of numButtons buttons (1, 2, ... with the last button 0) as an index.
    static int buttonIndexFromResult(int result, int numButtons);
};

namespace vx_alerts
{
// A message with one button.
void showMessage(const juce::String& title, const juce::String& message, const juce::String& button = "OK",
                 juce::MessageBoxIconType icon = juce::MessageBoxIconType::NoIcon,
                 std::function<void()> onClose = nullptr);
} // namespace vx_alerts
