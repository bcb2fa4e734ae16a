#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// A desktop ends programs with signals as well as through their windows: SIGTERM at logout or
// shutdown and from task managers, SIGHUP when the terminal that started it goes, SIGINT from
// ctrl+C. While an instance lives, each of these asks the message thread to run the given request
// (which quits the way the close button does, so the settings get written). A second signal of the
// same kind ends the program at once, as if it had no handler, for a quit that hangs.
// One instance per process, made and destroyed on the message thread.
class QuitSignals
{
public:
    explicit QuitSignals(std::function<void()> onQuitRequest);
    ~QuitSignals();

    bool isActive() const { return descriptor >= 0; }

private:
    void handleRequest();

    std::function<void()> onQuitRequest;
    int descriptor = -1;

    JUCE_DECLARE_NON_COPYABLE(QuitSignals)
};
