#pragma once

// Minimal stand-ins for engine units that are not built yet. Each keeps the name and the operations
// the render loop calls, so the loop, its order and its locks are real; the real unit replaces its
// stand-in here (and this header shrinks) as it lands.

#include <juce_audio_basics/juce_audio_basics.h>

#include "engine/Smoothing.h"

class PluginApp;
class Synth;

// A modulation assignment of one destination.
struct MacroControl
{
    bool enabled = false;
    void update() {}
};

struct ModulatorListener
{
    virtual ~ModulatorListener() = default;
    virtual void modulationValueChanged(const MacroControl& slot, float value) = 0;
};

struct VxFilter
{
    virtual ~VxFilter() = default;
    virtual void prepare(double) {}
    float process(float x) { return x; }
};

class Synth
{
public:
    explicit Synth(PluginApp* a, bool isTemplate = false) : app(a), templateSynth(isTemplate)
    {
        for (auto& p : panLeft)
            p.init(0.0015f, -0.9985f);
        for (auto& p : panRight)
            p.init(0.0015f, -0.9985f);
    }

    // Template operators: maintenance the render loop runs once per control period and every 10 samples.
    void controlPeriodMaintenance() {}
    void tableStep() {}
    void setOperatorEnabled(int, bool) {}

    PluginApp* app;
    bool templateSynth;
    float operatorOutput[4] = {};
    float velocityGain = 0.0f;
    OnePoleSmoother panLeft[4], panRight[4];
};

class Voice
{
public:
    void tick() {}
    bool isActive() const { return active; }
    bool isReleasing() const { return releasing; }
    void release() { releasing = true; }

    Synth* synth = nullptr;
    VxFilter filters[4]; // filter 1 left, right; filter 2 left, right
    bool active = false;
    bool releasing = false;
};

class VoicePool
{
public:
    static constexpr int maxVoices = 24;

    explicit VoicePool(int) { activeList.ensureStorageAllocated(maxVoices); }
    void bind(int slot, Synth* s) { voices[slot].synth = s; }
    Voice& voice(int slot) { return voices[slot]; }
    void removeInactive()
    {
        activeList.removeIf([](Voice* v) { return !v->isActive(); });
    }

    juce::Array<Voice*> activeList;

private:
    Voice voices[maxVoices];
};

class Modulator
{
public:
    void rebuildCurveIfDirty() {}
};

class ModulatorBank
{
public:
    int keySwitchCrossfadeCounter = 200;
    float keySwitchCrossfadeStep[1024] = {};
    float keySwitchCurve[1024] = {};
    Modulator modulators[8];
};

class NoteTracker
{
public:
    void handleMidiMessage(const juce::MidiMessage&, bool /*fromSequencer*/) {}
    bool isPlayedListEmpty() const { return true; }
    bool isPressedListEmpty() const { return true; }
};

struct FxEq
{
    void design(int /*channel*/, int /*band*/, int /*type*/, float /*freq*/, float /*width*/, float /*gainDb*/) {}
    void process(float&, float&) {}
};

struct FxDelay
{
    bool hasLines() const { return !lines[0].empty(); }
    void allocateLines(size_t n)
    {
        for (auto& l : lines)
            l.assign(n, 0.0f);
    }
    void clear()
    {
        for (auto& l : lines)
            std::fill(l.begin(), l.end(), 0.0f);
    }
    void process(float l, float r)
    {
        outLeft = l;
        outRight = r;
    }
    std::vector<float> lines[2];
    LinearRamp mixRamp;
    float outLeft = 0.0f, outRight = 0.0f;
};

struct FxPhaser
{
    float lowBound = 0.0f, highBound = 0.0f;
    float process(float x) { return x; }
};

struct FxChorus
{
    void prepare(float) {}
    void process(float&, float&) {}
    LinearRamp ramps[2];
};

struct FxReverb
{
    void setSampleRate(double) {}
    void reset() {}
    void processStereoSample(float&, float&) {}
};

struct FxDistortion
{
    float process(float x) { return x; }
    void processCabinet(float*, int) {}
    LinearRamp ramps[3];
};

class DvSequencer
{
public:
    bool isRunning() const { return false; }
    void tick() {}
    void syncTo(double) {}
    double clockIncrement = 0.0;
};

class DvModSequencer
{
public:
    explicit DvModSequencer(int i) : index(i) {}
    void tick() {}
    int index;
    double clockIncrement = 0.0;
};

class Snapshot
{
public:
    bool isMotionOn() const { return false; }
    void tick() {}
};
