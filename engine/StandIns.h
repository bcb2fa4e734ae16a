#pragma once

// Minimal stand-ins for engine units that are not built yet. Each keeps the name and the operations
// the render loop calls, so the loop, its order and its locks are real; the real unit replaces its
// stand-in here (and this header shrinks) as it lands.

#include <juce_audio_basics/juce_audio_basics.h>

#include "engine/Relaxed.h"
#include "engine/Smoothing.h"
#include "engine/operator/RoutingStandIn.h" // the modulation slot, shared with the operators

class PluginApp;
class Synth;

class Modulator
{
public:
    void rebuildCurveIfDirty() {}
};

class ModulatorBank
{
public:
    bool isAnyKeySwitchEnabled() const { return anyKeySwitch; }
    void retriggerAll() { ++retriggers; }
    void releaseTargets() {}
    void setVelocityScale(float v) { velocityScale = v; }

    bool anyKeySwitch = false;
    int retriggers = 0;
    float velocityScale = 1.0f;
    int keySwitchCrossfadeCounter = 200;
    float keySwitchCrossfadeStep[1024] = {};
    float keySwitchCurve[1024] = {};
    Modulator modulators[8];
};

class DvSequencer
{
public:
    bool isRunning() const { return running; }
    void start(double, double, double, double, bool, bool)
    {
        running = true;
        ++starts;
    }
    void stop() { running = false; }
    double getStepLength() const { return 0.25; }
    bool running = false;
    int starts = 0;
    void tick() {}
    void syncTo(double) {}
    double clockIncrement = 0.0;
};

class DvModSequencer
{
public:
    explicit DvModSequencer(int i) : index(i) {}
    bool isRunning() const { return false; }
    bool hasTargets() const { return false; }
    void start(double, double, double, double, bool, bool) {}
    void stop() {}
    double getStepLength() const { return 0.25; }
    void tick() {}
    int index;
    double clockIncrement = 0.0;
};

class Snapshot
{
public:
    bool isMotionOn() const { return false; }
    bool isMotionHeld() const { return false; }
    void start(double, double, double, double, bool, bool) {}
    void stop() {}
    void tick() {}
};
