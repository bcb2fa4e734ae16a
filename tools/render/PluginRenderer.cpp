/*
 * Creates a plug-in instance through JUCE, feeds it blocks of MIDI and silence, and gathers its
 * output in a stereo buffer that can be written as a WAV file. Loading comes first, since the
 * other plug-in functions work on the instance it returns, and state has to be set before
 * rendering to be heard. Both sources of events, the built-in phrase and the MIDI file reader,
 * deliver sorted sequences in seconds, and the render loop relies on that order. Functions that
 * can fail return null or false and put the reason in their error argument.
 */
#include "PluginRenderer.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <ctime>

namespace vst2
{
#include <pluginterfaces/vst2.x/aeffectx.h>
}

namespace torvex::render
{

// Takes the bytes from the highest to the lowest, so 0x54767870 reads "Tvxp".
juce::String fourCharText(int code)
{
    juce::String text;
    for (int shift = 24; shift >= 0; shift -= 8)
    {
        // The cast to unsigned makes the shift bring in zeros for a negative code too.
        const auto c = (char)((juce::uint32)code >> shift & 0xff);
        text += (c >= 32 && c < 127) ? c : '?';
    }
    return text;
}

Vst2Loader::Vst2Loader()
{
    // The manager takes ownership of the format. It is the only one registered, so nothing but VST
    // 2 can be loaded.
    formats.addFormat(new juce::VSTPluginFormat());
}

std::unique_ptr<juce::AudioPluginInstance> Vst2Loader::load(const juce::File& file, double sampleRate,
                                                            int blockSize, juce::String& error)
{
    // Asks for a regular file, so a directory is refused here with a clear message before JUCE is
    // involved.
    if (!file.existsAsFile())
    {
        error = "no such file: " + file.getFullPathName();
        return nullptr;
    }

    juce::PluginDescription description;
    description.fileOrIdentifier = file.getFullPathName();
    // JUCE picks the format by this name; a description made from a bare file has none.
    description.pluginFormatName = "VST";

    auto plugin = formats.createPluginInstance(description, sampleRate, blockSize, error);
    // Makes sure that a null result comes with a text to show.
    if (plugin == nullptr && error.isEmpty())
        error = "the plug-in could not be created";
    return plugin;
}

// Fills the record from JUCE's description first and then overwrites what the effect struct states
// itself. Without that struct, versionNumber and usesChunks keep their defaults.
PluginInfo describePlugin(juce::AudioPluginInstance& plugin)
{
    const auto description = plugin.getPluginDescription();

    PluginInfo info;
    info.name = plugin.getName();
    info.vendor = description.manufacturerName;
    info.uniqueId = description.uniqueId;
    info.version = description.version;
    info.numParameters = plugin.getParameters().size();
    info.numInputs = plugin.getTotalNumInputChannels();
    info.numOutputs = plugin.getTotalNumOutputChannels();
    info.isSynth = description.isInstrument;

    // The finder returns void* so that the header needs no VST SDK types; the cast belongs here,
    // where the SDK is included.
    if (auto* effect = static_cast<vst2::AEffect*>(findRawEffect(plugin)))
    {
        info.uniqueId = effect->uniqueID;
        info.versionNumber = effect->version;
        info.numInputs = effect->numInputs;
        info.numOutputs = effect->numOutputs;
        info.isSynth = (effect->flags & vst2::effFlagsIsSynth) != 0;
        info.usesChunks = (effect->flags & vst2::effFlagsProgramChunks) != 0;
    }
    return info;
}

// JUCE calls the visitor method that matches the instance's format, so the pointer stays null for
// a format other than VST. The struct belongs to the plug-in and must not be used after the
// instance is gone.
void* findRawEffect(juce::AudioPluginInstance& plugin)
{
    struct EffectFinder : juce::ExtensionsVisitor
    {
        void visitVSTClient(const VSTClient& client) override { effect = client.getAEffectPtr(); }
        void* effect = nullptr;
    } finder;
    plugin.getExtensions(finder);
    return finder.effect;
}

FixedTempoPlayHead::FixedTempoPlayHead(double bpmToUse, double rate, bool isPlaying)
    : bpm(bpmToUse), sampleRate(rate), playing(isPlaying)
{
}

// Works out every time from the sample position on each call, so no rounding error builds up over
// the blocks. At 120 BPM, 2.5 s is quarter note 5.
juce::Optional<juce::AudioPlayHead::PositionInfo> FixedTempoPlayHead::getPosition() const
{
    const auto samples = playing ? samplePosition : 0;
    const auto seconds = (double)samples / sampleRate;
    const auto ppq = seconds * bpm / 60.0;

    PositionInfo info;
    info.setBpm(bpm);
    info.setTimeSignature(TimeSignature{4, 4});
    info.setTimeInSamples(samples);
    info.setTimeInSeconds(seconds);
    info.setEditOriginTime(0.0);
    info.setPpqPosition(ppq);
    // A 4/4 bar has four quarter notes, so quarter note 5 lies in the bar that starts at 4.
    info.setPpqPositionOfLastBarStart(std::floor(ppq / 4.0) * 4.0);
    info.setIsPlaying(playing);
    info.setIsRecording(false);
    info.setIsLooping(false);
    return info;
}

juce::MidiMessageSequence testPhrase()
{
    struct Note
    {
        int key;
        double start;
        double length;
    };
    // Each single note ends 0.05 s before the next begins. The chord ends at 3.5 s, which makes
    // the default render 5.5 s long.
    static constexpr Note notes[] = {
        {48, 0.0, 0.45}, {55, 0.5, 0.45}, {60, 1.0, 0.45}, {64, 1.5, 0.45},
        {60, 2.0, 1.5},  {64, 2.0, 1.5},  {67, 2.0, 1.5},  {72, 2.0, 1.5},
    };

    juce::MidiMessageSequence phrase;
    for (const auto& note : notes)
    {
        phrase.addEvent(juce::MidiMessage::noteOn(1, note.key, (juce::uint8)100), note.start);
        phrase.addEvent(juce::MidiMessage::noteOff(1, note.key), note.start + note.length);
    }
    phrase.sort();
    phrase.updateMatchedPairs();
    return phrase;
}

// Merges all tracks into one sequence. The result is cleared only after the file has been read, so
// a failure leaves it as it was.
bool readMidiFile(const juce::File& file, double tempo, juce::MidiMessageSequence& result,
                  juce::String& error)
{
    juce::FileInputStream stream(file);
    if (!stream.openedOk())
    {
        error = "cannot open " + file.getFullPathName();
        return false;
    }

    juce::MidiFile midi;
    if (!midi.readFrom(stream))
    {
        error = "not a standard MIDI file: " + file.getFullPathName();
        return false;
    }

    // Positive means ticks per quarter note; negative means SMPTE frames.
    const auto timeFormat = midi.getTimeFormat();
    if (timeFormat <= 0)
        midi.convertTimestampTicksToSeconds(); // SMPTE timing is already absolute

    result.clear();
    for (int t = 0; t < midi.getNumTracks(); ++t)
    {
        const auto* track = midi.getTrack(t);
        for (const auto* event : *track)
        {
            // Meta events carry no sound, and tempo changes are among them: the tempo argument
            // holds for the whole file.
            if (event->message.isMetaEvent())
                continue;
            auto message = event->message;
            // With 480 ticks per quarter note at 120 BPM, tick 960 is 960 / 480 * 60 / 120 = 1 s.
            if (timeFormat > 0)
                message.setTimeStamp(message.getTimeStamp() / timeFormat * 60.0 / tempo);
            result.addEvent(message);
        }
    }
    result.sort();
    result.updateMatchedPairs();
    return true;
}

namespace
{
// The process's processor time in milliseconds: on a shared machine, time spent waiting for a processor
// that another program holds is not the plug-in's cost.
double processorMs()
{
    // This clock covers all threads of the process, so work that a plug-in gives to its own
    // threads is counted too.
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double)t.tv_sec * 1000.0 + (double)t.tv_nsec / 1.0e6;
}
} // namespace

// Prepares the plug-in, runs it block by block and releases it again. The events must be sorted by
// time; those at or after the end of the render are not played.
juce::AudioBuffer<float> render(juce::AudioPluginInstance& plugin, const juce::MidiMessageSequence& events,
                                const RenderSettings& settings, double* blockSeconds)
{
    const auto rate = settings.sampleRate;
    const auto blockSize = settings.blockSize;

    auto seconds = settings.seconds;
    if (seconds <= 0.0)
        seconds = (events.getNumEvents() > 0 ? events.getEndTime() : 0.0) + renderTailSeconds;
    // The 5.5 s of the test phrase at 44100 Hz make 242550 samples: 473 blocks of 512 and a last
    // one of 374.
    const auto totalSamples = (int)std::ceil(seconds * rate);

    FixedTempoPlayHead playHead(settings.tempo, rate, settings.playing);
    // The plug-in keeps a pointer to this local object, which is why it is reset to null before
    // the function returns.
    plugin.setPlayHead(&playHead);
    plugin.setNonRealtime(true);
    plugin.prepareToPlay(rate, blockSize);

    // JUCE passes input and output in the same buffer, so it needs room for the larger of the two
    // channel counts, and at least one channel.
    const auto pluginChannels =
        std::max({plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels(), 1});
    const auto outputs = std::max(plugin.getTotalNumOutputChannels(), 1);
    juce::AudioBuffer<float> block(pluginChannels, blockSize);
    juce::AudioBuffer<float> result(2, totalSamples);
    result.clear();
    juce::MidiBuffer midi;

    int nextEvent = 0;
    // Negative until the first timed block starts, so the start time is taken just once.
    double timedFrom = -1.0;
    const auto untimedSamples = (int)std::ceil(juce::jmax(0.0, settings.untimedSeconds) * rate);
    for (int position = 0; position < totalSamples; position += blockSize)
    {
        const auto numSamples = std::min(blockSize, totalSamples - position);
        // The last argument avoids reallocation: the shorter last block reuses the memory
        // allocated above.
        block.setSize(pluginChannels, numSamples, false, false, true);
        // The buffer still holds the previous block's output, which would otherwise reach the
        // plug-in as input.
        block.clear();
        midi.clear();

        while (nextEvent < events.getNumEvents())
        {
            const auto& message = events.getEventPointer(nextEvent)->message;
            // An event at 0.5 s falls on sample 22050 at 44100 Hz. With blocks of 512 it goes to
            // the one that starts at 22016, at offset 34.
            const auto sample = (juce::int64)std::llround(message.getTimeStamp() * rate);
            if (sample >= position + numSamples)
                break;
            // The clamp moves an event from before the block, such as one with a negative time, to
            // its first sample.
            midi.addEvent(message, (int)std::clamp<juce::int64>(sample - position, 0, numSamples - 1));
            ++nextEvent;
        }

        // Must come before processBlock, during which the plug-in may ask for the position.
        playHead.setSamplePosition(position);
        // Read twice, not per block: reading the process's clock costs a system call.
        if (position >= untimedSamples && timedFrom < 0.0)
            timedFrom = processorMs();
        plugin.processBlock(block, midi);

        // With one output both passes copy channel 0; with more than two, only the first two are
        // kept.
        for (int channel = 0; channel < 2; ++channel)
            result.copyFrom(channel, position, block, std::min(channel, outputs - 1), 0, numSamples);
    }

    // Read before releaseResources, so that the release is not counted; 0 when no block was timed.
    const double timedMs = timedFrom < 0.0 ? 0.0 : processorMs() - timedFrom;
    plugin.releaseResources();
    plugin.setPlayHead(nullptr);
    if (blockSeconds != nullptr)
        *blockSeconds = timedMs / 1000.0;
    return result;
}

bool writeWav(const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate,
              int bitsPerSample, juce::String& error)
{
    // FileOutputStream opens an existing file at its end, so the old one has to go first.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream>(file);
    if (!stream->openedOk())
    {
        error = "cannot write " + file.getFullPathName();
        return false;
    }

    juce::WavAudioFormat wav;
    // The stream stays with its unique_ptr until a writer exists, so a refusal still closes and
    // frees it.
    std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(
        stream.get(), sampleRate, (unsigned int)audio.getNumChannels(), bitsPerSample, {}, 0));
    if (writer == nullptr)
    {
        error = "WAV writer refused " + juce::String(bitsPerSample) + " bits at " + juce::String(sampleRate) +
                " Hz";
        return false;
    }
    stream.release(); // the writer owns the stream now

    if (!writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples()))
    {
        error = "writing " + file.getFullPathName() + " failed";
        return false;
    }
    // The writer is destroyed on return, which completes the WAV header and closes the stream.
    return true;
}

bool loadStateDocument(juce::AudioPluginInstance& plugin, const juce::File& file, juce::String& error)
{
    const auto document = juce::XmlDocument::parse(file);
    if (document == nullptr)
    {
        error = "cannot read " + file.getFullPathName() + " as XML";
        return false;
    }
    juce::MemoryBlock chunk;
    // Wraps the XML in the binary form that JUCE's getXmlFromBinary reads back. The final false in
    // the call below hands it over as the whole bank, not as a single program.
    juce::AudioProcessor::copyXmlToBinary(*document, chunk);
    // Straight to the plug-in's chunk call: the instance's own state calls wrap the chunk in a bank file.
    if (!juce::VSTPluginFormat::setChunkData(&plugin, chunk.getData(), (int)chunk.getSize(), false))
    {
        error = "the plug-in took no state chunk";
        return false;
    }
    return true;
}

// Leaves the plug-in in the restored state, not in the one it had before the call.
StateRoundTrip roundTripState(juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock first;
    plugin.getStateInformation(first);
    // The chunk ends the saved block. Some plug-ins read a chunk as text up to a zero byte that its
    // size leaves out: a zero after the block keeps such a reader inside memory the host owns.
    juce::MemoryBlock restored(first);
    restored.append("", 1);
    // Passes the size of the first save, so the extra byte is not part of the state.
    plugin.setStateInformation(restored.getData(), (int)first.getSize());
    juce::MemoryBlock second;
    plugin.getStateInformation(second);

    StateRoundTrip result;
    result.firstSize = first.getSize();
    result.secondSize = second.getSize();
    // Compares size and content.
    result.identical = first == second;
    return result;
}

} // namespace torvex::render
