#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "core/PluginApp.h"
#include "engine/Instrument.h"

class DravelAudioProcessor : public juce::AudioProcessor, public PluginApp
{
public:
    DravelAudioProcessor();
    ~DravelAudioProcessor() override;

    const juce::String getName() const override { return "Torvex"; }
    void prepareToPlay(double sampleRate, int samplesPerBlock) override;
    void releaseResources() override {}
    void processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}
    void getStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;

    void notifyEditor(int, int) override {}
    bool isRenderingOffline() override { return isNonRealtime(); }
    const juce::Array<juce::AudioProcessorParameter*>& getParameterList() override { return getParameters(); }
    void setParameterValue(int, float, bool) override {}
    void setProcessingSuspended(bool suspended) override { suspendProcessing(suspended); }
    void reapplyParameter(int) override {}
    float getParameterUnits(int) override { return 0.0f; }

    Instrument instrument;
};
