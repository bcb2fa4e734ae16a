#include "OrbelHostApplication.h"

void OrbelHostApplication::initialise(const juce::String&)
{
    xEventWakeUp = std::make_unique<XEventWakeUp>();
    mainWindow = std::make_unique<HostMainWindow>(services);
}

void OrbelHostApplication::shutdown()
{
    mainWindow.reset();
    xEventWakeUp.reset();
}

void OrbelHostApplication::systemRequestedQuit()
{
    quit();
}
