#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

class DravelAudioProcessor;

// The sounds shipped in the factory folder, each designed on a real processor: a design sets
// parameters, modulations, curves and morph corners, and the processor's own state writer saves it.
namespace factory_presets
{
struct Design
{
    juce::String name;
    juce::String type;
    juce::String description;
    juce::StringArray characters;
    juce::StringArray tags;
    std::function<void(DravelAudioProcessor&)> build;
};

// "Initialize" (the default sound) first, then the eight named factory sounds.
const std::vector<Design>& designs();

// A processor holding the design's sound, fresh from its defaults.
void apply(const Design& design, DravelAudioProcessor& processor);

// Writes every design as "<name>.tvxpreset" into folder, each through the preset writer of a new
// processor. Returns the files written (empty when one failed).
juce::Array<juce::File> writeAll(const juce::File& folder);
} // namespace factory_presets
