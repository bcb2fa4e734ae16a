/*
 * Shows message boxes asynchronously and reports the pressed button as an index counted from 0.
 * Callers obtain the runner from get(), which prefers an installed replacement to the built-in
 * one. The built-in show() opens a JUCE alert window or, without a display, writes the text to the
 * error stream; either way the callback arrives later through the message loop.
 */
#include "ui/toolkit/VxAlertRunner.h"

#include <iostream>

namespace
{
class AsyncAlertRunner : public VxAlertRunner
{
public:
    void show(const Alert& alert, Callback onClose) override
    {
        // JUCE's alert windows need a display: without one (no X server, or one that refused the
        // connection) the message goes to the error stream, and the box counts as dismissed the way
        // Escape dismisses it, with the last button, as it would be on screen.
        if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        {
            std::cerr << (alert.title.isNotEmpty() ? alert.title + ": " : juce::String()) << alert.message
                      << std::endl;
            const int numButtons = juce::jlimit(1, 3, alert.buttons.size());
            // Posted rather than called directly, so that onClose runs after show() has returned,
            // as it does with a real box.
            if (onClose)
                juce::MessageManager::callAsync([numButtons, onClose = std::move(onClose)]
                                                { onClose(numButtons - 1); });
            return;
        }
        auto options = juce::MessageBoxOptions()
                           .withIconType(alert.icon)
                           .withTitle(alert.title)
                           .withMessage(alert.message)
                           .withAssociatedComponent(alert.associatedComponent);
        const int numButtons = juce::jlimit(1, 3, alert.buttons.size());
        // An empty button list still yields one "OK" button, because StringArray returns an empty
        // string for an index out of range. Buttons past the third are dropped.
        for (int i = 0; i < numButtons; ++i)
            options =
                options.withButton(alert.buttons[i].isNotEmpty() ? alert.buttons[i] : juce::String("OK"));
        juce::AlertWindow::showAsync(options,
                                     [numButtons, onClose = std::move(onClose)](int result)
                                     {
                                         if (onClose)
                                             onClose(buttonIndexFromResult(result, numButtons));
                                     });
    }
};
} // namespace

VxAlertRunner& VxAlertRunner::get()
{
    static AsyncAlertRunner product;
    return Seam<VxAlertRunner>::installedOr(product);
}

int VxAlertRunner::buttonIndexFromResult(int result, int numButtons)
{
    // A single button is index 0 whether JUCE reports 0 or 1.
    if (numButtons <= 1)
        return 0;
    // With three buttons, results 1, 2 and 0 become indices 0, 1 and 2; a larger result is clamped
    // to 2.
    return result == 0 ? numButtons - 1 : juce::jlimit(0, numButtons - 1, result - 1);
}

namespace vx_alerts
{
void showMessage(const juce::String& title, const juce::String& message, const juce::String& button,
                 juce::MessageBoxIconType icon, std::function<void()> onClose)
{
    VxAlertRunner::Alert alert;
    alert.icon = icon;
    alert.title = title;
    alert.message = message;
    alert.buttons.add(button);
    VxAlertRunner::get().show(alert,
                              [onClose = std::move(onClose)](int)
                              {
                                  if (onClose)
                                      onClose();
                              });
}
} // namespace vx_alerts
