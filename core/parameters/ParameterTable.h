#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

// One row of the parameter table: the constructor arguments of its parameter object.
struct ParameterSpec
{
    juce::String id;
    juce::String displayName;
    float minValue = 0.0f, maxValue = 1.0f, defaultValue = 0.0f;
    int numSteps = 0;
    bool isBoolean = false;
    juce::String unit;
    float skew = 1.0f;
    bool automatable = false, meta = false, morphable = false, modulatable = false, seqModulatable = false;
    bool isMacro = false;
};

namespace parameter_table
{
constexpr int numParameters = 503;
constexpr int operatorBlockSize = 67;
constexpr int firstFmIndex = 268;
constexpr int firstEffectIndex = 284;
constexpr int firstModulatorIndex = 327;
constexpr int modulatorBlockSize = 10;
constexpr int firstMasterIndex = 407;
constexpr int firstSequencerIndex = 424;
constexpr int sequencerBlockSize = 7;
constexpr int firstSeqModIndex = 452;
constexpr int seqModBlockSize = 4;
constexpr int firstMorphIndex = 484;

// Every parameter of the plug-in in index order; the index of a row is the parameter's identity.
const std::vector<ParameterSpec>& rows();

// Creates the parameter objects of every row and adds them to owner in index order.
void addParameters(juce::AudioProcessor& owner);
} // namespace parameter_table
