#pragma once

// Minimal stand-ins for engine units that are not built yet. Each keeps the name and the operations
// the render loop calls, so the loop, its order and its locks are real; the real unit replaces its
// stand-in here (and this header shrinks) as it lands.

#include <juce_audio_basics/juce_audio_basics.h>

#include "engine/Relaxed.h"
#include "engine/Smoothing.h"

class Snapshot
{
public:
    bool isMotionOn() const { return false; }
    bool isMotionHeld() const { return false; }
    void start(double, double, double, double, bool, bool) {}
    void stop() {}
    void tick() {}
};
