/*
 * Owns the host's long-lived parts and turns a close button, a quit signal or a close from outside
 * into the same quit request. Signal handling is set up before anything that can block, and
 * shutdown releases the window before the helpers that watch its X connection.
 */
#pragma once

#include "HostMainWindow.h"
#include "HostServices.h"
#include "QuitSignals.h"
#include "XConnectionLoss.h"
#include "XEventWakeUp.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class OrbelHostApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "TorvexHost"; }
    const juce::String getApplicationVersion() override { return "1.0.2"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise(const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted(const juce::String&) override {}
    void systemRequestedQuit() override;

private:
    // Must outlive the window, whose content keeps a reference to it.
    HostServices services;
    std::unique_ptr<QuitSignals> quitSignals;
    // Before the window: a close that Xlib queues while the window is built must not wait.
    std::unique_ptr<XEventWakeUp> xEventWakeUp;
    std::unique_ptr<HostMainWindow> mainWindow;
    std::unique_ptr<XConnectionLoss> xConnectionLoss;
};
