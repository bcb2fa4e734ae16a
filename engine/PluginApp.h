#pragma once

#include <juce_core/juce_core.h>

#include "engine/EngineMath.h"
#include "engine/Relaxed.h"
#include "engine/Smoothing.h"

namespace juce
{
class AudioProcessorParameter;
}
class EngineParameter;

// Codes the engine sends to the open editor through PluginApp::notifyEditor.
namespace EditorNotification
{
enum Code
{
    refreshOperatorLater = 0, // repaint operator panel (value) later
    morphXLearn = 2,
    morphYLearn = 3,
    firstDynamicNote = 4, // 4 to 11: modulator (code - 4)
    lastDynamicNote = 11,
    polyphony = 12,
    refreshOperator = 13
};

inline bool isKnown(int code)
{
    return code == refreshOperatorLater || (code >= morphXLearn && code <= refreshOperator);
}
} // namespace EditorNotification

// The engine's only way back to the plug-in: the tempo block, parameter access and editor notifications.
// The engine itself links no plug-in module, so it reaches parameters through the operations here.
class PluginApp
{
public:
    virtual ~PluginApp() = default;

    virtual void notifyEditor(int code, int value) = 0;
    virtual bool isRenderingOffline() = 0;
    virtual const juce::Array<juce::AudioProcessorParameter*>& getParameterList() = 0;
    virtual void setParameterValue(int index, float normalisedValue, bool notifyHost) = 0;
    virtual void setProcessingSuspended(bool suspended) = 0;

    // Runs parameter index's engine setter again with its current value (rate and tempo changes).
    virtual void reapplyParameter(int index) = 0;
    // The parameter's current value in its own units; 0 for an unknown index.
    virtual float getParameterUnits(int index) = 0;
    // What the engine reads of parameter index (its modulation slots bind to it); null when unknown.
    virtual EngineParameter* getEngineParameter(int index) { return nullptr; }
    // One step of the parameter's own smoother, in units (the engine's per-sample feeds).
    virtual float stepParameterSmoother(int index) { return getParameterUnits(index); }
    // Whether a step of that smoother would change nothing; value is what it would return.
    virtual bool parameterSmootherRests(int index, float& value)
    {
        value = getParameterUnits(index);
        return true;
    }
    // That smoother as it stands, for steps the engine takes on a copy; a parameter without one steps to
    // its value at once.
    virtual OnePoleSmoother getParameterSmoother(int index)
    {
        const float units = getParameterUnits(index);
        return {units, 1.0f, 0.0f, units};
    }
    // Puts the state of steps taken on a copy back.
    virtual void setParameterSmootherState(int index, float state) {}
    // Asks the open editor's control of parameter index to show its value, asynchronously.
    virtual void refreshParameterControl(int index) {}

    static constexpr int numParameters = 503;
    static bool isParameterIndex(int index) { return index >= 0 && index < numParameters; }

    // The tempos the engine follows. Far outside them a host's tempo is no music but a fault: at 1e5
    // bpm and more the step clocks and tempo-synced rates run thousands of steps per second.
    static constexpr double minBpm = 1.0;
    static constexpr double maxBpm = 1000.0;
    static bool isUsableTempo(double b) { return b >= minBpm && b <= maxBpm; }

    // What setTempo stores for a host's tempo: 0 gives 120 bpm; a tempo that is not usable (not finite,
    // not above 0, outside the musical range) keeps the current one, so it never counts as a change on
    // every block.
    double tempoToStore(double newBpm) const
    {
        const double b = newBpm == 0.0 ? 120.0 : newBpm;
        return isUsableTempo(b) ? b : (double)bpm;
    }

    // Sets the tempo (see tempoToStore); a denominator of 0 gives 4.
    void setTempo(double newBpm, int denominator)
    {
        const double b = tempoToStore(newBpm);
        const int d = denominator == 0 ? 4 : denominator;

        secondsPerSample = 1.0 / sampleRate;
        timeSigDenominator = d;
        bpm = b;
        beatsPerSecond = b / 60.0;
        beatsPerMillisecond = beatsPerSecond / 1000.0;
        beatsPerSample = beatsPerSecond * secondsPerSample;
        secondsPerBeat = 60.0 / b;
    }

    // The highest host rate the engine is designed for (its delay lines, filters and tables): far above
    // it the oscillators and filters stop producing numbers.
    static constexpr double maxSampleRate = 768000.0;

    // Stores a new host sample rate (and the oversampled rate) and re-derives the factors; false, with
    // nothing stored, for a rate that is not finite, not above 0 or above maxSampleRate.
    bool setSampleRate(double newRate)
    {
        if (!engine_math::isPositiveFinite(newRate) || newRate > maxSampleRate)
            return false;
        sampleRate = newRate;
        oversampledRate = (float)(oversamplingFactor * newRate);
        setTempo(bpm, timeSigDenominator);
        return true;
    }

    Relaxed<double> bpm{120.0};
    Relaxed<int> timeSigDenominator{4};
    Relaxed<double> sampleRate{44100.0};
    Relaxed<double> secondsPerSample{1.0 / 44100.0};
    Relaxed<double> beatsPerSample{2.0 / 44100.0};
    Relaxed<double> beatsPerSecond{2.0};
    Relaxed<double> beatsPerMillisecond{0.002};
    Relaxed<double> secondsPerBeat{0.5};
    Relaxed<int> oversamplingFactor{2};
    Relaxed<float> oversampledRate{88200.0f};
    Relaxed<bool> ready{false};
};
