#pragma once

#include <juce_core/juce_core.h>

#include <functional>

class DravelAudioProcessor;

// Random sounds from prepared ranges: "RandPrepFile.txt" (a line per parameter: id | minimum |
// maximum, in the units the parameter shows) and "RandPrepModFile.txt" (a line per modulator shape:
// maxPoints | yMin | yMax | curveMin | curveMax | lengthMin | lengthMax), installed in Torvex/Random
// below the installation folder. Every draw comes from the random source the caller passes, so a
// seeded source gives the same sound again. Message thread.
namespace random_preparation
{
// What the user is told (a message box titled "Vastrel" in the editor).
using ShowMessage = std::function<void(const juce::String&)>;

juce::File randomFolder();

// A random preset: a random preset of the list as the base, then random values within the prepared
// ranges for the parameters that preset moved from their defaults (the filter cutoffs always, in a
// range that suits their filter's mode), new depths for the modulations their knobs show, and random
// curves and steps for the modulators and mod sequencers that drive them, in the order met. An empty
// preset list changes nothing. A damaged line stops the run where it is (what was set stays) and says
// which line. False when it did not run to the end.
bool randomizePreset(DravelAudioProcessor& processor, juce::Random& random, const ShowMessage& show,
                     const juce::File& folder = randomFolder());

// The modulation sources met while randomising parameters: drawn modulators 0 to 7 and mod
// sequencers 0 to 7, each once, in the order met (the velocity follower is not collected).
struct SourcesMet
{
    enum Kind
    {
        modulator,
        seqMod
    };
    struct Source
    {
        Kind kind;
        int index;
        bool operator==(const Source& o) const { return kind == o.kind && index == o.index; }
    };
    juce::Array<Source> inOrder;
    void add(Source s) { inOrder.addIfNotAlreadyThere(s); }
};

// The parameter pass of the random preset over the current sound, line by line of
// "RandPrepFile.txt": random values for the parameters the sound moved from their defaults (the
// cutoffs always), and for a modulated one whose knob the open editor shows, a new depth (the editor
// decides; EditorServices::redrawKnobModulation). False, with the user told which line, when a line
// stopped it.
bool randomizeParameters(DravelAudioProcessor& processor, juce::Random& random, const ShowMessage& show,
                         const juce::File& presetFile, SourcesMet& met);

// A random curve and length for drawn modulator m (0 to 7); any other m does nothing.
bool randomizeModulator(DravelAudioProcessor& processor, int m, juce::Random& random, const ShowMessage& show,
                        const juce::File& folder = randomFolder());

// The value range of a filter cutoff under a filter mode (list id 1 to 9): low-pass 300 to 18000 Hz,
// band-pass 1000 to 10000 Hz, high-pass 30 to 3000 Hz.
juce::Range<float> cutoffRangeForMode(int modeId);
} // namespace random_preparation
