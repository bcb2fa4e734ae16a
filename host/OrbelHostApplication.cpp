#include "OrbelHostApplication.h"

#include "HostDisplay.h"

#include <iostream>

void OrbelHostApplication::initialise(const juce::String&)
{
    // Before anything that can wait (the device dialog while the window is built): a signal then
    // still ends the program through quit.
    quitSignals = std::make_unique<QuitSignals>([this] { systemRequestedQuit(); });

    if (const auto missing = describeMissingDisplay(); missing.isNotEmpty())
    {
        std::cerr << "TorvexHost: " << missing << std::endl;
        setApplicationReturnValue(1);
        quit();
        return;
    }

    xEventWakeUp = std::make_unique<XEventWakeUp>();
    mainWindow = std::make_unique<HostMainWindow>(services);
    if (auto* handle = mainWindow->getWindowHandle())
        xEventWakeUp->callWhenClosedFromOutside((unsigned long)(juce::pointer_sized_uint)handle,
                                                [this] { systemRequestedQuit(); });
}

void OrbelHostApplication::shutdown()
{
    if (xEventWakeUp != nullptr)
        xEventWakeUp->callWhenClosedFromOutside(0, {});
    mainWindow.reset();
    xEventWakeUp.reset();
    quitSignals.reset();
}

void OrbelHostApplication::systemRequestedQuit()
{
    quit();
}
