#include "OrbelHostApplication.h"

void OrbelHostApplication::initialise(const juce::String&)
{
    mainWindow = std::make_unique<HostMainWindow>(services);
}

void OrbelHostApplication::shutdown()
{
    mainWindow.reset();
}

void OrbelHostApplication::systemRequestedQuit()
{
    quit();
}
