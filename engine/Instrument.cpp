#include "engine/Instrument.h"

Instrument::Instrument(PluginApp* a) : app(a) {}
Instrument::~Instrument() = default;
void Instrument::prepare() {}
void Instrument::tempoChanged() {}
void Instrument::render(float* const* channels, int numChannels, juce::MidiBuffer& midi, int numSamples)
{
    const juce::ScopedLock sl(engineLock);
    for (int c = 0; c < juce::jmin(2, numChannels); ++c)
        juce::FloatVectorOperations::clear(channels[c], juce::jmax(0, numSamples));
}
