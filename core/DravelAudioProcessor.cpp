#include "core/DravelAudioProcessor.h"

DravelAudioProcessor::DravelAudioProcessor()
    : juce::AudioProcessor(BusesProperties().withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      instrument(this)
{
}

DravelAudioProcessor::~DravelAudioProcessor() = default;

void DravelAudioProcessor::prepareToPlay(double, int) {}

void DravelAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    buffer.clear();
    instrument.render(buffer.getArrayOfWritePointers(), buffer.getNumChannels(), midi, buffer.getNumSamples());
}

void DravelAudioProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    copyXmlToBinary(juce::XmlElement("Dv_State"), destData);
}

void DravelAudioProcessor::setStateInformation(const void*, int) {}
