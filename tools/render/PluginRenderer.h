#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// Offline hosting of one VST 2 plug-in: load it, describe it, play MIDI through it and keep the
// audio. Shared by the torvex-render command and the tests that drive real plug-in binaries.
namespace torvex::render
{

struct PluginInfo
{
    juce::String name;
    juce::String vendor;
    int uniqueId = 0;
    juce::String version;  // as JUCE reads the vendor version
    int versionNumber = 0; // the effect's own version field
    int numParameters = 0;
    int numInputs = 0;
    int numOutputs = 0;
    bool isSynth = false;
    bool usesChunks = false;
};

// 'Tvxp' style text of a four-character code; characters outside printable ASCII become '?'.
juce::String fourCharText(int code);

class Vst2Loader
{
public:
    Vst2Loader();

    // Loads the .so at the given rate and block size; on failure returns null and sets error.
    std::unique_ptr<juce::AudioPluginInstance> load(const juce::File& file, double sampleRate, int blockSize,
                                                    juce::String& error);

private:
    juce::AudioPluginFormatManager formats;
};

PluginInfo describePlugin(juce::AudioPluginInstance& plugin);

// The plug-in's own VST 2 effect struct (an AEffect*), or null for a plug-in of another format.
void* findRawEffect(juce::AudioPluginInstance& plugin);

// A transport at one tempo in 4/4. While playing, the position follows the rendered samples.
class FixedTempoPlayHead : public juce::AudioPlayHead
{
public:
    FixedTempoPlayHead(double bpm, double sampleRate, bool playing);

    void setSamplePosition(juce::int64 samples) { samplePosition = samples; }
    juce::Optional<PositionInfo> getPosition() const override;

private:
    double bpm;
    double sampleRate;
    bool playing;
    juce::int64 samplePosition = 0;
};

struct RenderSettings
{
    double sampleRate = 44100.0;
    int blockSize = 512;
    double tempo = 120.0;
    double seconds = 0.0; // 0: the last event plus a tail
    // Blocks that start before this point are rendered but not timed: a plug-in's first blocks touch its
    // memory for the first time.
    double untimedSeconds = 0.0;
    bool playing = true;
};

constexpr double renderTailSeconds = 2.0;

// A short phrase (single notes, then a chord) with time stamps in seconds.
juce::MidiMessageSequence testPhrase();

// Reads a standard MIDI file into one sequence with time stamps in seconds. Quarter-note files are
// timed at the given tempo, so that notes and the fixed-tempo play head agree.
bool readMidiFile(const juce::File& file, double tempo, juce::MidiMessageSequence& result,
                  juce::String& error);

// Plays the sequence through the plug-in and returns two channels (a mono plug-in is doubled). When
// blockSeconds is given it receives the processor time from the first timed block to the last, without
// the plug-in's preparation.
juce::AudioBuffer<float> render(juce::AudioPluginInstance& plugin, const juce::MidiMessageSequence& events,
                                const RenderSettings& settings, double* blockSeconds = nullptr);

bool writeWav(const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate,
              int bitsPerSample, juce::String& error);

struct StateRoundTrip
{
    size_t firstSize = 0;
    size_t secondSize = 0;
    bool identical = false;
};

// Hands an XML document (a preset file) to the plug-in as the state chunk a JUCE plug-in writes; false
// with error set when the file cannot be read as XML.
bool loadStateDocument(juce::AudioPluginInstance& plugin, const juce::File& file, juce::String& error);

// Saves the state, restores it and saves it again, through the VST 2 state calls.
StateRoundTrip roundTripState(juce::AudioPluginInstance& plugin);

} // namespace torvex::render
