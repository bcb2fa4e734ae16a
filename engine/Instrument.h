#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "core/PluginApp.h"

class Instrument
{
public:
    explicit Instrument(PluginApp* app);
    ~Instrument();

    void prepare();
    void tempoChanged();
    void render(float* const* channels, int numChannels, juce::MidiBuffer& midi, int numSamples);

    PluginApp* app;
    double songPosition = 0.0;
    juce::CriticalSection engineLock;
};
