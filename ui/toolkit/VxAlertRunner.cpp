#include "ui/toolkit/VxAlertRunner.h"

namespace
{
class AsyncAlertRunner : public VxAlertRunner
{
public:
    void show(const Alert& alert, Callback onClose) override
    {
        auto options = juce::MessageBoxOptions()
                           .withIconType(alert.icon)
                           .withTitle(alert.title)
                           .withMessage(alert.message)
                           .withAssociatedComponent(alert.associatedComponent);
        const int numButtons = juce::jlimit(1, 3, alert.buttons.size());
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
    if (numButtons <= 1)
        return 0;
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
