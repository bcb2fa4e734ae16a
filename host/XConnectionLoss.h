#pragma once

#include <functional>

// When the X connection is cut (xdotool windowkill, an X server that ends), Xlib ends the program from
// inside the call that met the loss, once its error handlers return: no quit runs, so nothing would
// be written. While an instance lives, a loss on JUCE's display first runs the given call (on the
// thread that met it, the message thread in practice; it must make no X calls, the connection is
// gone) and then ends the program with status 1, as Xlib would. One instance per process, made and
// destroyed on the message thread while JUCE's display is open; without a display it does nothing.
class XConnectionLoss
{
public:
    explicit XConnectionLoss(std::function<void()> beforeTheEnd);
    ~XConnectionLoss();

    bool isActive() const { return active; }

private:
    bool active = false;
};
