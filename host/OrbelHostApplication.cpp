#include "OrbelHostApplication.h"

#include "HostDisplay.h"
#include "MainContentComponent.h"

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
    // Before the window: the device dialog its content may run can meet a lost display too.
    xConnectionLoss = std::make_unique<XConnectionLoss>(
        [this]
        {
            if (mainWindow != nullptr)
                if (auto* content = mainWindow->getContent())
                    content->prepareForAbruptEnd();
        });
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
    xConnectionLoss.reset();
    xEventWakeUp.reset();
    quitSignals.reset();
}

void OrbelHostApplication::systemRequestedQuit()
{
    quit();
}
