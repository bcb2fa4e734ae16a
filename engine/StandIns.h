#pragma once

// Minimal stand-ins for engine units that are not built yet. Each keeps the name and the operations
// the render loop calls, so the loop, its order and its locks are real; the real unit replaces its
// stand-in here (and this header shrinks) as it lands.

#include <juce_audio_basics/juce_audio_basics.h>

#include "engine/Relaxed.h"
#include "engine/Smoothing.h"
#include "engine/modulation/Modulator.h"

class PluginApp;
class Synth;

class DvSequencer
{
public:
    // The synced rates' labels at 4/4 (4 beats down to 1/16 beat per step).
    DvSequencer()
    {
        static const char* const texts[7] = {"1", "1/2", "1/4", "1/8", "1/16", "1/32", "1/64"};
        for (int i = 0; i < 7; ++i)
            rateLabels[i] = texts[i];
    }
    juce::String rateLabels[7];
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

// A modulation source with the sequencer's index whose steps are not built: its slots sit at their
// parameters' own values.
class DvModSequencer : public Modulator
{
public:
    DvModSequencer(Instrument* owner, int i) : Modulator(owner, Modulator::sequencerIndex), sequencer(i) {}
    float advance(MacroControl&) override { return 0.0f; }
    bool isRunning() const { return false; }
    void start(double, double, double, double, bool, bool) {}
    void stop() {}
    double getStepLength() const { return 0.25; }
    void tick() {}
    int sequencer;
    double clockIncrement = 0.0;
};
