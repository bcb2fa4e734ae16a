// The built plug-in binary and a VST 2 synthesizer built elsewhere, driven through our hosting code
// and through the torvex-render command.

#include "PluginRenderer.h"
#include "PluginTestSupport.h"
#include "core/VendorCalls.h"
#include "support/AudioAnalysis.h"
#include "support/WavFiles.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace vst2
{
#include <pluginterfaces/vst2.x/aeffectx.h>
}

using namespace torvex::render;

namespace
{

const juce::File torvexPlugin{TORVEX_PLUGIN_FILE};
const juce::File renderTool{TORVEX_RENDER_TOOL};
const juce::File foreignSynth{"/usr/lib/vst/amsynth_vst.so"};

// Records a failure but cannot stop the test, because a fatal assertion needs a function returning
// void. The result may therefore be null, and callers assert on it before use.
std::unique_ptr<juce::AudioPluginInstance> loadOrFail(Vst2Loader& loader, const juce::File& file)
{
    juce::String error;
    auto plugin = loader.load(file, 44100.0, 512, error);
    EXPECT_NE(plugin, nullptr) << file.getFullPathName() << ": " << error;
    return plugin;
}

// A single NaN or infinity in any channel fails. An empty buffer passes, so this alone does not
// show that anything was rendered.
bool allFinite(const juce::AudioBuffer<float>& audio)
{
    for (int c = 0; c < audio.getNumChannels(); ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            if (!std::isfinite(audio.getSample(c, i)))
                return false;
    return true;
}

struct ToolRun
{
    // Stays -1 when the tool could not be started, which differs from each exit code the tests
    // expect.
    int exitCode = -1;
    juce::String output;

    // Gives the rest of the first line that starts with the name and a colon: "outputs: 2" yields
    // "2". The colon keeps "parameter 2" from matching "parameter 20". A name that is not printed
    // yields an empty string.
    juce::String field(const juce::String& name) const
    {
        for (const auto& line : juce::StringArray::fromLines(output))
            if (line.startsWith(name + ": "))
                return line.fromFirstOccurrenceOf(": ", false, false);
        return {};
    }
};

ToolRun runTool(juce::StringArray args)
{
    // The list was passed by value, so putting the program in front leaves the caller's arguments
    // alone.
    args.insert(0, renderTool.getFullPathName());
    juce::ChildProcess process;
    ToolRun run;
    if (!process.start(args))
        return run;
    // Read before waiting: a tool with more output than the pipe holds would block on writing and
    // never finish.
    run.output = process.readAllProcessOutput();
    process.waitForProcessToFinish(60000);
    run.exitCode = (int)process.getExitCode();
    return run;
}

// Times any thread of this process gave up its processor (slept, waited), summed over the threads.
long long voluntaryContextSwitches()
{
    // Linux keeps a directory for each thread under this path, with the counters in its status
    // file. The match is on the start of the line, which leaves out the nonvoluntary counter. A
    // thread that has ended no longer contributes.
    long long total = 0;
    for (const auto& task : juce::RangedDirectoryIterator(juce::File("/proc/self/task"), false, "*",
                                                          juce::File::findDirectories))
        for (const auto& line :
             juce::StringArray::fromLines(task.getFile().getChildFile("status").loadFileAsString()))
            if (line.startsWith("voluntary_ctxt_switches:"))
                total += line.fromFirstOccurrenceOf(":", false, false).trim().getLargeIntValue();
    return total;
}

} // namespace

TEST(Vst2Plugin, TorvexPublishesItsIdentity)
{
    // Declared before the plug-in so that it is destroyed after it; the other tests keep this
    // order too.
    Vst2Loader loader;
    auto plugin = loadOrFail(loader, torvexPlugin);
    ASSERT_NE(plugin, nullptr);

    const auto info = describePlugin(*plugin);
    EXPECT_EQ(info.name, "Torvex");
    EXPECT_EQ(info.vendor, "Vastrel");
    EXPECT_EQ(fourCharText(info.uniqueId), "Tvxp");
    // The same id as a number, first character in the highest byte: T is 0x54, v 0x76, x 0x78 and
    // p 0x70.
    EXPECT_EQ(info.uniqueId, 0x54767870);
    EXPECT_EQ(info.numInputs, 0);
    EXPECT_TRUE(info.isSynth);
    EXPECT_TRUE(info.usesChunks);
    EXPECT_EQ(info.versionNumber, 119);
    EXPECT_EQ(info.numParameters, 503);
    // Checking the first and the last name pins both ends of the list. Tests further down address
    // parameters by index, so a shifted list would make them turn the wrong ones.
    EXPECT_EQ(plugin->getParameters()[0]->getName(100), "Osc1 Point1 X Speed");
    EXPECT_EQ(plugin->getParameters()[502]->getName(100), "Utility Master Tune");
}

TEST(Vst2Plugin, TorvexHasOneStereoOutput)
{
    Vst2Loader loader;
    auto plugin = loadOrFail(loader, torvexPlugin);
    ASSERT_NE(plugin, nullptr);

    const auto outputs = describePlugin(*plugin).numOutputs;
    EXPECT_EQ(outputs, 2);
}

// The host hands each pin query a struct of the plug-in ABI's size; plug-ins write a terminated short
// label of up to nine bytes into it (JUCE's wrapper does). Nothing may land past the struct.
TEST(Vst2Plugin, OutputPinLabelsStayInsideThePinStructTheHostHandsOver)
{
    // Checked first, since the guard bytes and offsets below rest on this layout.
    EXPECT_EQ(sizeof(vst2::VstPinProperties), 128u);

    for (const auto& file : {torvexPlugin, foreignSynth})
    {
        SCOPED_TRACE(file.getFileName().toStdString());
        Vst2Loader loader;
        auto plugin = loadOrFail(loader, file);
        ASSERT_NE(plugin, nullptr);
        // The raw effect is called directly, so that the test itself supplies the memory the
        // plug-in writes into.
        auto* effect = static_cast<vst2::AEffect*>(findRawEffect(*plugin));
        ASSERT_NE(effect, nullptr);

        int answered = 0;
        for (int pin = 0; pin < effect->numOutputs; ++pin)
        {
            SCOPED_TRACE(pin);
            // The bytes behind the struct catch a write that runs past its end.
            struct
            {
                vst2::VstPinProperties pin;
                unsigned char after[64];
            } guarded;
            // A filling other than zero makes a stray terminating zero visible, and a label left
            // without its terminator is not hidden by zeros already there.
            std::memset(&guarded, 0xa5, sizeof(guarded));
            // A pin answered with 0 has filled in nothing to check, so it is skipped and not
            // counted.
            if (effect->dispatcher(effect, vst2::effGetOutputProperties, pin, 0, &guarded.pin, 0.0f) == 0)
                continue;
            ++answered;

            EXPECT_TRUE(std::all_of(std::begin(guarded.after), std::end(guarded.after),
                                    [](unsigned char byte) { return byte == 0xa5; }));
            const auto& properties = guarded.pin;
            // The search stops at the field's end and then returns the full size, which the next
            // check turns into a failure.
            const auto labelLength = strnlen(properties.label, sizeof(properties.label));
            EXPECT_LT(labelLength, sizeof(properties.label));
            // The short label's terminating zero may fall into the reserved tail, not beyond it.
            const auto shortRoom = sizeof(properties) - offsetof(vst2::VstPinProperties, shortLabel);
            const auto shortLength = strnlen(properties.shortLabel, shortRoom);
            EXPECT_LT(shortLength, shortRoom);
            // The short label has to be the beginning of the full one; an empty short label
            // passes.
            EXPECT_EQ(std::string_view(properties.label, labelLength).substr(0, shortLength),
                      std::string_view(properties.shortLabel, shortLength));
        }
        // Only our own plug-in must answer for both pins; for the foreign one no number is
        // demanded.
        if (file == torvexPlugin)
        {
            EXPECT_EQ(answered, 2);
        }
    }
}

TEST(Vst2Plugin, TorvexRendersThePhraseInBlocksOfAnySize)
{
    Vst2Loader loader;
    auto plugin = loadOrFail(loader, torvexPlugin);
    ASSERT_NE(plugin, nullptr);

    // A block size that does not divide the length exercises the short last block.
    for (int blockSize : {512, 100, 1})
    {
        RenderSettings settings;
        settings.blockSize = blockSize;
        // A quarter second is 11025 samples: 21 blocks of 512 and a last one of 273, or 110 blocks
        // of 100 and a last one of 25. The same instance renders all three sizes in turn.
        settings.seconds = 0.25;
        const auto audio = render(*plugin, testPhrase(), settings);
        EXPECT_EQ(audio.getNumChannels(), 2);
        EXPECT_EQ(audio.getNumSamples(), (int)std::ceil(0.25 * 44100.0)) << "block " << blockSize;
        EXPECT_TRUE(allFinite(audio)) << "block " << blockSize;
    }
}

TEST(Vst2Plugin, AnInstanceInstallsTheFactoryPresetsShippedBesideIt)
{
    Vst2Loader loader;
    auto plugin = loadOrFail(loader, torvexPlugin);
    ASSERT_NE(plugin, nullptr);
    // Nothing but loading happens before this point, so the presets must be in place by the time
    // the load returns.
    const juce::File factory = juce::File::getSpecialLocation(juce::File::userDocumentsDirectory)
                                   .getChildFile("Vastrel/Torvex/Preset/Factory");
    for (const char* name : {"Initialize", "Classi DT", "Acid House #2", "DAt Bassline", "Photons",
                             "Sonic Tank", "Space Ameba", "Synth Flute", "Sequota"})
    {
        const juce::File file = factory.getChildFile(juce::String(name) + ".tvxpreset");
        // Needed before comparing: a missing file reads as an empty string, and two missing files
        // would look equal.
        ASSERT_TRUE(file.existsAsFile()) << name;
        EXPECT_EQ(file.loadFileAsString(), torvexPlugin.getSiblingFile("Torvex/Preset/Factory")
                                               .getChildFile(file.getFileName())
                                               .loadFileAsString())
            << name;
    }
}

TEST(Vst2Plugin, TorvexStateChunkSurvivesSaveAndRestore)
{
    Vst2Loader loader;
    auto plugin = loadOrFail(loader, torvexPlugin);
    ASSERT_NE(plugin, nullptr);

    const auto trip = roundTripState(*plugin);
    // Two empty chunks would also be identical, so the size is checked as well.
    EXPECT_GT(trip.firstSize, 0u);
    EXPECT_EQ(trip.firstSize, trip.secondSize);
    EXPECT_TRUE(trip.identical);

    // The chunk carries the plug-in's own state document.
    juce::MemoryBlock state;
    plugin->getStateInformation(state);
    // Built with an explicit size because a chunk may hold zero bytes, at which a plain C string
    // would end.
    const std::string_view bytes(static_cast<const char*>(state.getData()), state.getSize());
    EXPECT_NE(bytes.find("Dv_State"), std::string_view::npos);
}

TEST(Vst2Plugin, SynthesizerBuiltElsewhereLoadsAndSounds)
{
    ASSERT_TRUE(foreignSynth.existsAsFile()) << "the setup script installs amsynth";
    Vst2Loader loader;
    auto plugin = loadOrFail(loader, foreignSynth);
    ASSERT_NE(plugin, nullptr);

    const auto info = describePlugin(*plugin);
    EXPECT_TRUE(info.isSynth);
    EXPECT_EQ(info.numOutputs, 2);
    EXPECT_GT(info.numParameters, 0);

    RenderSettings settings;
    const auto audio = render(*plugin, testPhrase(), settings);
    EXPECT_TRUE(allFinite(audio));
    // The threshold is 40 dB below full scale. Each channel is tested by itself, so one silent
    // side fails.
    EXPECT_GT(audio.getMagnitude(0, 0, audio.getNumSamples()), 0.01f);
    EXPECT_GT(audio.getMagnitude(1, 0, audio.getNumSamples()), 0.01f);

    const auto trip = roundTripState(*plugin);
    EXPECT_TRUE(trip.identical);
}

TEST(MidiInput, QuarterNoteFilesAreTimedAtTheGivenTempo)
{
    juce::MidiMessageSequence track;
    track.addEvent(juce::MidiMessage::tempoMetaEvent(1000000), 0.0); // 60 bpm, ignored
    // Tick 480 is one quarter note after the start, and the note off at tick 960 is two.
    track.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8)90), 480.0);
    track.addEvent(juce::MidiMessage::noteOff(1, 60), 960.0);
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote(480);
    midi.addTrack(track);

    const auto file = juce::File::createTempFile(".mid");
    {
        // The block closes the stream, so the whole file is on disk before it is read back.
        juce::FileOutputStream out(file);
        ASSERT_TRUE(midi.writeTo(out));
    }

    struct Case
    {
        double tempo;
        double noteOnSeconds;
    };
    // One quarter note lasts 60 / tempo seconds: 0.5 at 120, two thirds at 90 and 0.25 at 240. Had
    // the file's own 60 bpm been used, the note would start at 1.0 in each case.
    for (const auto& c : {Case{120.0, 0.5}, Case{90.0, 2.0 / 3.0}, Case{240.0, 0.25}})
    {
        juce::MidiMessageSequence events;
        juce::String error;
        ASSERT_TRUE(readMidiFile(file, c.tempo, events, error)) << error;
        ASSERT_EQ(events.getNumEvents(), 2) << "meta events are dropped";
        EXPECT_TRUE(events.getEventPointer(0)->message.isNoteOn());
        EXPECT_NEAR(events.getEventPointer(0)->message.getTimeStamp(), c.noteOnSeconds, 1e-9) << c.tempo;
        EXPECT_NEAR(events.getEventPointer(1)->message.getTimeStamp(), 2.0 * c.noteOnSeconds, 1e-9)
            << c.tempo;
    }

    juce::MidiMessageSequence events;
    juce::String error;
    // The plug-in binary exists but is no MIDI file, so this is about failing to parse and not
    // about failing to find.
    EXPECT_FALSE(readMidiFile(torvexPlugin, 120.0, events, error));
    EXPECT_TRUE(error.isNotEmpty());
    file.deleteFile();
}

TEST(RenderTool, PrintsTheIdentityOfTheBuiltPlugin)
{
    const auto run = runTool({"--plugin", torvexPlugin.getFullPathName(), "--info-only"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.field("name"), "Torvex");
    EXPECT_EQ(run.field("vendor"), "Vastrel");
    // The decimal number is 0x54767870, the id the identity test above expects.
    EXPECT_EQ(run.field("unique id"), "'Tvxp' (1417050224)");
    // An empty string also contains only digits, so a missing field needs the second check.
    EXPECT_TRUE(run.field("outputs").containsOnly("0123456789") && run.field("outputs").isNotEmpty());
    EXPECT_EQ(run.field("synth"), "yes");
}

TEST(RenderTool, WritesAStereoWaveFileFromAForeignSynthesizer)
{
    const auto wav = juce::File::createTempFile(".wav");
    const auto run = runTool({"--plugin", foreignSynth.getFullPathName(), "--out", wav.getFullPathName(),
                              "--rate", "48000", "--block", "256", "--tempo", "100", "--seconds", "1.5",
                              "--bits", "16", "--state-roundtrip"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(run.field("state").endsWith("identical")) << run.output;

    auto reader = openWav(wav);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->numChannels, 2u);
    EXPECT_EQ(reader->sampleRate, 48000.0);
    EXPECT_EQ(reader->bitsPerSample, 16u);
    // 1.5 seconds at 48000 samples each second are 72000.
    EXPECT_EQ(reader->lengthInSamples, 72000);

    juce::AudioBuffer<float> audio(2, (int)reader->lengthInSamples);
    reader->read(&audio, 0, audio.getNumSamples(), 0, true, true);
    EXPECT_GT(audio.getMagnitude(0, audio.getNumSamples()), 0.01f);
    // Lets go of the file before it is deleted.
    reader.reset();
    wav.deleteFile();
}

TEST(RenderTool, SetsParametersBeforeListingAndRendering)
{
    const auto run = runTool({"--plugin", foreignSynth.getFullPathName(), "--set-param", "2=0.25",
                              "--set-param", "3=0.5", "--list-params", "--info-only"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(run.field("parameter 2").contains("= 0.25")) << run.field("parameter 2");
    EXPECT_TRUE(run.field("parameter 3").contains("= 0.5")) << run.field("parameter 3");
    // A parameter that was not set is listed too.
    EXPECT_TRUE(run.field("parameter 0").isNotEmpty());
}

// The exit code tells the kind of failure: 1 for arguments, 2 for a plug-in that does not load, 3
// for a MIDI file that cannot be read. A parameter index beyond the plug-in's list counts as a bad
// argument.
TEST(RenderTool, RejectsBadArgumentsAndMissingPlugins)
{
    struct Case
    {
        juce::StringArray args;
        int exitCode;
    };
    const auto plugin = torvexPlugin.getFullPathName();
    const Case cases[] = {
        {{}, 1},
        {{"--plugin"}, 1},
        {{"--plugin", plugin, "--rate", "fast"}, 1},
        {{"--plugin", plugin, "--block", "0"}, 1},
        {{"--plugin", plugin, "--tempo", "-5"}, 1},
        {{"--plugin", plugin, "--bits", "20"}, 1},
        {{"--plugin", plugin, "--set-param", "3"}, 1},
        {{"--plugin", plugin, "--set-param", "3=1.5"}, 1},
        {{"--plugin", plugin, "--wobble"}, 1},
        {{"--plugin", "/nonexistent/None.so", "--info-only"}, 2},
        {{"--plugin", renderTool.getFullPathName(), "--info-only"}, 2}, // not a .so
        {{"--plugin", plugin, "--set-param", "100000=0.5", "--seconds", "0.1"}, 1},
        {{"--plugin", plugin, "--midi", "/nonexistent/phrase.mid", "--seconds", "0.1"}, 3},
    };
    for (const auto& c : cases)
    {
        const auto run = runTool(c.args);
        // Not fatal, so one wrong code does not hide the remaining cases; the message shows which
        // arguments were used.
        EXPECT_EQ(run.exitCode, c.exitCode) << c.args.joinIntoString(" ") << "\n" << run.output;
    }
}

namespace
{
// All notes start together at 0 on channel 1 and end together at offAt, in seconds.
juce::MidiMessageSequence heldNotes(std::initializer_list<int> notes, double offAt)
{
    juce::MidiMessageSequence events;
    for (int n : notes)
    {
        events.addEvent(juce::MidiMessage::noteOn(1, n, (juce::uint8)100), 0.0);
        events.addEvent(juce::MidiMessage::noteOff(1, n), offAt);
    }
    // Links each note on with its note off, which adding events alone does not do.
    events.updateMatchedPairs();
    return events;
}

// Cuts from the left channel at 44100 Hz: 0.25 to 1.25 takes samples 11025 up to 55125. Only the
// end is limited to the buffer; the start must lie inside it and not after the end.
std::vector<float> leftBetween(const juce::AudioBuffer<float>& audio, double from, double to)
{
    const int a = (int)(from * 44100.0), b = std::min(audio.getNumSamples(), (int)(to * 44100.0));
    return std::vector<float>(audio.getReadPointer(0) + a, audio.getReadPointer(0) + b);
}

// 1200 cents make an octave, so 880 against 440 gives 1200 and equal frequencies give 0. Both must
// be above zero.
double centsFrom(double f, double reference)
{
    return 1200.0 * std::log2(f / reference);
}

RenderSettings seconds(double s)
{
    RenderSettings settings;
    settings.seconds = s;
    return settings;
}
} // namespace

// The binary as a host sees it: the default sound in tune, host parameters reaching the engine, many
// voices at once and silence after the release.
TEST(Vst2Plugin, DefaultSoundPlaysNote69At440Hz)
{
    Vst2Loader loader;
    auto plugin = loadOrFail(loader, torvexPlugin);
    ASSERT_NE(plugin, nullptr);
    const auto audio = render(*plugin, heldNotes({69}, 1.5), seconds(1.5));
    // Leaves out the attack at the start and stops before the note off at 1.5 seconds.
    const auto tone = leftBetween(audio, 0.25, 1.25);
    EXPECT_GT(audio.getMagnitude(0, 0, audio.getNumSamples()), 0.01f);
    EXPECT_GT(audio.getMagnitude(1, 0, audio.getNumSamples()), 0.01f);
    // The range holds 220 and 880 as well, so a sound an octave off shows up as a wrong pitch.
    const double f = dominantFrequency(tone, 44100.0, 200.0, 1000.0);
    // Two cents at 440 Hz are about half a hertz.
    EXPECT_NEAR(centsFrom(f, 440.0), 0.0, 2.0) << f << " Hz";
}

TEST(Vst2Plugin, HostParameterChangesWhatTheEngineReceives)
{
    Vst2Loader loader;
    auto plugin = loadOrFail(loader, torvexPlugin);
    ASSERT_NE(plugin, nullptr);
    // Every operator's "Pitch Oct" to +1 (items -2..2: normalised (1 + 2 + 1) / 5).
    for (int op = 0; op < 4; ++op)
        plugin->getParameters()[57 + 67 * op]->setValue(0.8f);
    const auto audio = render(*plugin, heldNotes({69}, 1.5), seconds(1.5));
    const double f = dominantFrequency(leftBetween(audio, 0.25, 1.25), 44100.0, 600.0, 1200.0);
    EXPECT_NEAR(centsFrom(f, 880.0), 0.0, 2.0) << f << " Hz";

    // "Master Volume" 0: the master gain glides down to silence.
    plugin->getParameters()[419]->setValue(0.0f);
    const auto quiet = render(*plugin, heldNotes({69}, 2.0), seconds(2.0));
    // Looks at the last half second only, samples 66150 to 88200, which leaves the glide 1.5
    // seconds to finish.
    EXPECT_LT(quiet.getMagnitude(0, 66150, 22050), 1.0e-3f);
}

TEST(Vst2Plugin, TwentyFourHeldNotesWithUnisonStayFinite)
{
    Vst2Loader loader;
    auto plugin = loadOrFail(loader, torvexPlugin);
    ASSERT_NE(plugin, nullptr);
    plugin->getParameters()[409]->setValue(1.0f); // "Master Polyphony Size" 24
    plugin->getParameters()[411]->setValue(0.5f); // "Master Unison" 4
    plugin->getParameters()[412]->setValue(1.0f); // widest detune
    // Twenty-four different notes, as many as the polyphony set above.
    std::initializer_list<int> chord = {36, 38, 40, 41, 43, 45, 47, 48, 50, 52, 53, 55,
                                        57, 59, 60, 62, 64, 65, 67, 69, 71, 72, 74, 76};
    // The notes end at 1.0, so the render covers half a second after the note offs too.
    const auto audio = render(*plugin, heldNotes(chord, 1.0), seconds(1.5));
    EXPECT_TRUE(allFinite(audio));
    // Silence is finite as well; this shows that the chord sounds.
    EXPECT_GT(audio.getMagnitude(0, 0, audio.getNumSamples()), 0.01f);
}

TEST(Vst2Plugin, NoteOffFallsSilentAfterTheRelease)
{
    Vst2Loader loader;
    auto plugin = loadOrFail(loader, torvexPlugin);
    ASSERT_NE(plugin, nullptr);
    const auto audio = render(*plugin, heldNotes({60, 64, 67}, 0.5), seconds(4.0));
    EXPECT_GT(audio.getMagnitude(0, 0, 22050), 0.01f);
    const int tail = 44100 / 2;
    // The last half second starts three seconds after the note off. The limit is 80 dB below full
    // scale.
    EXPECT_LT(audio.getMagnitude(0, audio.getNumSamples() - tail, tail), 1.0e-4f);
    EXPECT_LT(audio.getMagnitude(1, audio.getNumSamples() - tail, tail), 1.0e-4f);
}

namespace
{
// The largest value over the smallest, so 1.0 means perfectly steady and values from 2 to 5 give
// 2.5. The list must not be empty. A smallest value of zero or less gives 0.0 instead of a
// division.
double spread(const std::vector<double>& values)
{
    const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    return *lo > 0.0 ? *hi / *lo : 0.0;
}
} // namespace

// Modulation reaches the binary through its vendor calls, as a host script would assign it.
TEST(Vst2Plugin, ModulatorOnTheFilterCutoffMovesTheSpectrum)
{
    Vst2Loader loader;
    auto plugin = loadOrFail(loader, torvexPlugin);
    ASSERT_NE(plugin, nullptr);
    plugin->getParameters()[284]->setValue(0.5f); // "FX Filter1 Cutoff" about 660 Hz
    plugin->getParameters()[41]->setValue(0.75f); // "Osc1 Wave Type" item 6: a saw, rich in partials
    // Confirms that 0.75 still selects the intended wave, since the spectrum measured below
    // depends on it.
    ASSERT_EQ(plugin->getParameters()[41]->getCurrentValueAsText(), "6");

    const auto steady = render(*plugin, heldNotes({57}, 3.0), seconds(3.0));
    const auto plain = brightnessOverTime(steady, 0.5, 2.5);
    ASSERT_FALSE(plain.empty());
    // The baseline: unmodulated, the brightness varies by less than a fifth, far from the factor
    // of 2.5 asked of the swept sound.
    EXPECT_LT(spread(plain), 1.2);

    // Modulator 1 (free-running, four beats) drives the cutoff of every voice by half its range.
    EXPECT_EQ(vendorCall(*plugin, vendor_calls::assignModulation,
                         vendor_calls::packModulation(0, 0, true, false, 0), 0.5f),
              1);
    const auto swept = render(*plugin, heldNotes({57}, 3.0), seconds(3.0));
    EXPECT_TRUE(allFinite(swept));
    const auto moving = brightnessOverTime(swept, 0.5, 2.5);
    EXPECT_GT(spread(moving), 2.5);

    // Numbers out of range are refused and change nothing.
    EXPECT_EQ(vendorCall(*plugin, vendor_calls::assignModulation,
                         vendor_calls::packModulation(0, 200, true, false, 0), 0.5f),
              0);
    EXPECT_EQ(vendorCall(*plugin, vendor_calls::assignModulation,
                         vendor_calls::packModulation(12, 1, true, false, 8), 0.5f),
              0); // sources 9 and up are mod sequencers, and there is no ninth
    // A NaN compares false with both ends of a range, so it needs a case of its own beside the
    // numbers out of range.
    EXPECT_EQ(vendorCall(*plugin, vendor_calls::assignModulation,
                         vendor_calls::packModulation(0, 1, true, false, 0), std::nanf("")),
              0);
    // A call number the plug-in does not know is answered with 0 as well.
    EXPECT_EQ(vendorCall(*plugin, (juce::int32)0x12345678, 0, 0.0f), 0);

    // Unassigned, the sound is steady again.
    EXPECT_EQ(vendorCall(*plugin, vendor_calls::assignModulation,
                         vendor_calls::packModulation(0, 0, false, false, 0), 0.0f),
              1);
    const auto again = render(*plugin, heldNotes({57}, 3.0), seconds(3.0));
    // The same limit as for the baseline. It also shows that none of the refused calls left a
    // modulation behind.
    EXPECT_LT(spread(brightnessOverTime(again, 0.5, 2.5)), 1.2);
}

TEST(Vst2Plugin, MacroMovedByTheHostMovesItsTargets)
{
    Vst2Loader loader;
    auto plugin = loadOrFail(loader, torvexPlugin);
    ASSERT_NE(plugin, nullptr);
    // References into the plug-in's own parameters, valid as long as the instance lives.
    auto& cutoff = *plugin->getParameters()[284];
    auto& macro = *plugin->getParameters()[499];
    cutoff.setValue(0.5f);
    plugin->getParameters()[41]->setValue(0.75f); // a saw
    // "Macro 1" drives the cutoff by 0.5 either side of 0.5: the whole range.
    ASSERT_EQ(vendorCall(*plugin, vendor_calls::assignMacro, vendor_calls::packMacro(284, 0, false), 0.5f),
              1);
    // Parameter 499 is the macro itself; it is refused as a target.
    EXPECT_EQ(vendorCall(*plugin, vendor_calls::assignMacro, vendor_calls::packMacro(499, 0, false), 0.5f),
              0);

    // With centre 0.5 and depth 0.5 the target is 0.5 + (2 * macro - 1) * 0.5, which equals the
    // macro: 0.25 gives 0.25 and 1.0 gives 1.0. The cutoff is read right after the call, with no
    // audio rendered in between.
    macro.setValue(0.25f);
    EXPECT_FLOAT_EQ(cutoff.getValue(), 0.25f);
    macro.setValue(0.0f);
    EXPECT_FLOAT_EQ(cutoff.getValue(), 0.0f);
    // Rendered with the cutoff at its lowest; the bright one below plays the same note with it at
    // its highest.
    const auto dark = brightnessOverTime(render(*plugin, heldNotes({57}, 1.5), seconds(1.5)), 0.5, 1.4);

    macro.setValue(0.75f);
    EXPECT_FLOAT_EQ(cutoff.getValue(), 0.75f);
    macro.setValue(1.0f);
    EXPECT_FLOAT_EQ(cutoff.getValue(), 1.0f);
    const auto bright = brightnessOverTime(render(*plugin, heldNotes({57}, 1.5), seconds(1.5)), 0.5, 1.4);
    ASSERT_FALSE(dark.empty());
    ASSERT_FALSE(bright.empty());
    // The cutoff stands still during each render, so the first reading of each is enough to
    // compare.
    EXPECT_GT(bright.front(), 3.0 * dark.front());

    // Taken off the macro, the cutoff stays where the host left it.
    ASSERT_EQ(vendorCall(*plugin, vendor_calls::assignMacro, vendor_calls::packMacro(284, 0, true), 0.0f), 1);
    macro.setValue(0.2f);
    // Still the 1.0 from the macro's last move; had the link remained, it would now be 0.2.
    EXPECT_FLOAT_EQ(cutoff.getValue(), 1.0f);
}

TEST(Vst2Plugin, AnInstanceWithNothingToDoLetsItsThreadsSleep)
{
    Vst2Loader loader;
    auto plugin = loadOrFail(loader, torvexPlugin);
    ASSERT_NE(plugin, nullptr);
    juce::Thread::sleep(300); // what starting up leaves to do
    // A thread that looks for work every millisecond wakes hundreds of times in half a second; one
    // that sleeps until there is work does not wake at all.
    const long long before = voluntaryContextSwitches();
    juce::Thread::sleep(500);
    // This thread's own sleep is counted too, so the limit is above zero. One thread waking each
    // millisecond would add about 500.
    EXPECT_LT(voluntaryContextSwitches() - before, 50);
}
