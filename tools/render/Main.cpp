// torvex-render: runs a VST 2 plug-in from the command line and writes what it plays to a WAV file.

#include "PluginRenderer.h"

#include <iostream>
#include <optional>

namespace
{

// Printed to standard output for --help and to the error stream after a bad argument. The defaults
// quoted here repeat the initialisers in Options and RenderSettings and the tail length in
// renderTailSeconds, so a change to one of those has to be made here too.
constexpr const char* usageText =
    R"(usage: torvex-render --plugin FILE.so [options]

  --plugin FILE        the VST 2 plug-in (.so) to load
  --info-only          print the plug-in's identity and stop
  --list-params        print every parameter's index, name and value (after --set-param)
  --midi FILE          standard MIDI file to play (default: a built-in test phrase)
  --out FILE           stereo WAV file to write (default: none)
  --rate HZ            sample rate (default 44100)
  --block N            block size in samples (default 512)
  --tempo BPM          tempo of the play head and of quarter-note MIDI files (default 120)
  --seconds S          length to render (default: the last event plus 2 s)
  --untimed S          leave the blocks of the first S seconds out of the render time (default 0)
  --bits N             WAV sample format: 16, 24 or 32 (float) (default 24)
  --stopped            report a stopped transport at position 0 (default: playing)
  --set-param I=V      set parameter I to the normalised value V before rendering (repeatable)
  --state FILE         load the plug-in's state from an XML document (a preset file, say) before
                       the --set-param values, as a JUCE plug-in's state chunk
  --state-roundtrip    save, restore and save the plug-in's state and compare the two
  --help               this text

exit codes: 0 done, 1 bad arguments, 2 the plug-in did not load, 3 rendering or writing failed,
            4 the state round trip changed the state
)";

// The parsed command line. An empty optional means that the option was not given; the plug-in has
// no such wrapper because it is required, and a default-constructed File marks it as missing.
struct Options
{
    juce::File plugin;
    std::optional<juce::File> midi;
    std::optional<juce::File> out;
    std::optional<juce::File> state;
    torvex::render::RenderSettings settings;
    int bits = 24;
    bool infoOnly = false;
    bool listParameters = false;
    bool stateRoundTrip = false;
    // Kept in command-line order and applied in that order, so the later of two values for the
    // same index wins.
    juce::Array<std::pair<int, float>> parameters;
};

// Reads a decimal number and checks it against an inclusive range. The value is stored before the
// range check, so a caller must not use it after a false result.
bool parseNumber(const juce::String& text, double low, double high, double& value)
{
    const auto trimmed = text.trim();
    // getDoubleValue ignores text after the number, so without this test "44100Hz" would pass as
    // 44100.
    if (trimmed.isEmpty() || !trimmed.containsOnly("0123456789.-+eE"))
        return false;
    value = trimmed.getDoubleValue();
    return value >= low && value <= high;
}

// Walks the arguments once and stops at the first bad one, with the reason in error. Options may
// be partly filled by then, so they are usable only after a true result.
bool parseArguments(const juce::StringArray& args, Options& options, juce::String& error)
{
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        // Fetches the word after the current option and moves the loop's index on to it, so that
        // the loop does not read the value as an option of its own. arg still refers to the
        // option's name afterwards, which lets the error messages quote it.
        auto next = [&](juce::String& value)
        {
            if (i + 1 >= args.size())
            {
                error = arg + " needs a value";
                return false;
            }
            value = args[++i];
            return true;
        };
        // Combines next and parseNumber and words the error for both cases. Callers with a double
        // setting pass it directly; those with an integer setting go through the local value and
        // convert it.
        auto number = [&](double low, double high, double& value)
        {
            juce::String text;
            if (!next(text))
                return false;
            if (!parseNumber(text, low, high, value))
            {
                error = arg + " expects a number from " + juce::String(low) + " to " + juce::String(high) +
                        ", not '" + text + "'";
                return false;
            }
            return true;
        };

        juce::String text;
        double value = 0.0;
        if (arg == "--plugin" || arg == "--midi" || arg == "--out" || arg == "--state")
        {
            if (!next(text))
                return false;
            // A relative path is resolved against the working directory; an absolute one is taken
            // as it is.
            const auto file = juce::File::getCurrentWorkingDirectory().getChildFile(text);
            if (arg == "--plugin")
                options.plugin = file;
            else if (arg == "--midi")
                options.midi = file;
            else if (arg == "--state")
                options.state = file;
            else
                options.out = file;
        }
        else if (arg == "--rate")
        {
            if (!number(8000.0, 384000.0, options.settings.sampleRate))
                return false;
        }
        else if (arg == "--block")
        {
            if (!number(1.0, 8192.0, value))
                return false;
            // The cast drops a fraction: 256.5 gives blocks of 256 samples. The lower limit of 1
            // keeps the render loop's step from being zero.
            options.settings.blockSize = (int)value;
        }
        else if (arg == "--tempo")
        {
            if (!number(1.0, 999.0, options.settings.tempo))
                return false;
        }
        else if (arg == "--seconds")
        {
            // The limit lies above zero because a length of 0 in the settings stands for the
            // automatic length.
            if (!number(0.001, 3600.0, options.settings.seconds))
                return false;
        }
        else if (arg == "--untimed")
        {
            if (!number(0.0, 3600.0, options.settings.untimedSeconds))
                return false;
        }
        else if (arg == "--bits")
        {
            // The range alone would let 20 through, so the three accepted sizes are tested as
            // well, and one message replaces whatever number reported.
            if (!number(16.0, 32.0, value) || (value != 16.0 && value != 24.0 && value != 32.0))
            {
                error = "--bits expects 16, 24 or 32";
                return false;
            }
            options.bits = (int)value;
        }
        else if (arg == "--set-param")
        {
            if (!next(text))
                return false;
            double index = 0.0;
            double normalised = 0.0;
            // The text is split at its first equals sign: "3=0.5" gives index 3 and value 0.5.
            // Only a fixed upper limit applies to the index here, since the number of parameters
            // is unknown until the plug-in is loaded; run checks it then.
            if (!text.contains("=") ||
                !parseNumber(text.upToFirstOccurrenceOf("=", false, false), 0.0, 100000.0, index) ||
                !parseNumber(text.fromFirstOccurrenceOf("=", false, false), 0.0, 1.0, normalised))
            {
                error = "--set-param expects INDEX=VALUE with VALUE from 0 to 1, not '" + text + "'";
                return false;
            }
            options.parameters.add({(int)index, (float)normalised});
        }
        else if (arg == "--stopped")
            options.settings.playing = false;
        else if (arg == "--info-only")
            options.infoOnly = true;
        else if (arg == "--list-params")
            options.listParameters = true;
        else if (arg == "--state-roundtrip")
            options.stateRoundTrip = true;
        else
        {
            error = "unknown option '" + arg + "'";
            return false;
        }
    }

    // Tested after the loop because the options may come in any order.
    if (options.plugin == juce::File())
    {
        error = "--plugin is required";
        return false;
    }
    return true;
}

// Writes one "label: value" line per property to standard output, while errors go to the error
// stream. The closing endl flushes, so the identity is out before the plug-in is given any state
// or audio.
void printInfo(const torvex::render::PluginInfo& info)
{
    std::cout << "name: " << info.name << "\n"
              << "vendor: " << info.vendor << "\n"
              << "unique id: '" << torvex::render::fourCharText(info.uniqueId) << "' (" << info.uniqueId
              << ")\n"
              << "version: " << info.version << " (" << info.versionNumber << ")\n"
              << "parameters: " << info.numParameters << "\n"
              << "inputs: " << info.numInputs << "\n"
              << "outputs: " << info.numOutputs << "\n"
              << "synth: " << (info.isSynth ? "yes" : "no") << "\n"
              << "state chunk: " << (info.usesChunks ? "yes" : "no") << std::endl;
}

// Carries out the parsed options in a fixed order and returns the process's exit code: load,
// describe, state document, single parameters, listing, round trip, render, write. The order
// decides what is heard, because each of the state and parameter steps acts on the same live
// instance.
int run(const Options& options)
{
    using namespace torvex::render;

    // Declared before the plug-in so that it is destroyed after it.
    Vst2Loader loader;
    juce::String error;
    auto plugin = loader.load(options.plugin, options.settings.sampleRate, options.settings.blockSize, error);
    if (plugin == nullptr)
    {
        std::cerr << "torvex-render: cannot load " << options.plugin.getFullPathName() << ": " << error
                  << std::endl;
        return 2;
    }

    printInfo(describePlugin(*plugin));

    // Comes before the single parameters, so that --set-param can override values from the
    // document.
    if (options.state)
    {
        if (!loadStateDocument(*plugin, *options.state, error))
        {
            std::cerr << "torvex-render: " << error << std::endl;
            return 3;
        }
    }

    auto& parameters = plugin->getParameters();
    for (const auto& [index, value] : options.parameters)
    {
        // Negative indices were already refused by parseArguments, so the upper bound is enough.
        // An unknown index counts as a bad argument and gives code 1, although the plug-in is
        // loaded by now.
        if (index >= parameters.size())
        {
            std::cerr << "torvex-render: the plug-in has no parameter " << index << std::endl;
            return 1;
        }
        parameters[index]->setValue(value);
    }

    if (options.listParameters)
    {
        for (int i = 0; i < parameters.size(); ++i)
            std::cout << "parameter " << i << ": " << parameters[i]->getName(64) << " = "
                      << parameters[i]->getValue() << " (" << parameters[i]->getCurrentValueAsText() << ")\n";
        std::cout << std::flush;
    }
    // Leaves before the round trip and the render, so --info-only wins over --state-roundtrip,
    // --midi and --out. A state document and parameter values have been applied by this point and
    // show in the listing.
    if (options.infoOnly)
        return 0;

    int result = 0;
    if (options.stateRoundTrip)
    {
        // Runs before the render, so the audio is played from the restored state.
        const auto trip = roundTripState(*plugin);
        std::cout << "state: " << trip.firstSize << " bytes, after restore " << trip.secondSize << " bytes, "
                  << (trip.identical ? "identical" : "different") << std::endl;
        // A changed state does not stop the run: the audio is still rendered and written, and 4 is
        // returned at the end unless a later step fails with 3.
        if (!trip.identical)
            result = 4;
    }

    juce::MidiMessageSequence events;
    if (options.midi)
    {
        if (!readMidiFile(*options.midi, options.settings.tempo, events, error))
        {
            std::cerr << "torvex-render: " << error << std::endl;
            return 3;
        }
    }
    else
        events = testPhrase();

    // Render time is the processor time of the plug-in's blocks alone: its preparation happens once.
    const auto started = juce::Time::getMillisecondCounterHiRes();
    // Filled by render with processor time, whereas started and totalSeconds measure elapsed time
    // around the whole call.
    double elapsedSeconds = 0.0;
    const auto audio = render(*plugin, events, options.settings, &elapsedSeconds);
    const auto totalSeconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
    const auto blockSamples = options.settings.blockSize;
    // Rounds the untimed stretch up to whole blocks, to match render, which starts its clock at
    // the first block that begins at or after that point. One second at 44100 Hz with blocks of
    // 512 gives (44100 + 511) / 512 = 87 blocks, or 44544 samples. The minimum keeps the timed
    // length from going negative when the stretch is longer than the audio.
    const auto untimed = juce::jmin(
        audio.getNumSamples(),
        ((int)std::ceil(options.settings.untimedSeconds * options.settings.sampleRate) + blockSamples - 1) /
            blockSamples * blockSamples);
    const auto timedSeconds = (audio.getNumSamples() - untimed) / options.settings.sampleRate;
    const auto peak = audio.getMagnitude(0, audio.getNumSamples());
    // The floor of -200 makes silence print as a finite number instead of minus infinity.
    std::cout << "rendered: " << audio.getNumSamples() << " samples at " << options.settings.sampleRate
              << " Hz, peak " << peak << " (" << juce::Decibels::gainToDecibels(peak, -200.0f) << " dBFS)"
              << std::endl;
    // The speed is given as 0 when no block was timed, which avoids a division by zero.
    std::cout << "render time: " << elapsedSeconds << " s for " << timedSeconds << " s of audio ("
              << (elapsedSeconds > 0.0 ? timedSeconds / elapsedSeconds : 0.0) << " x real time)" << std::endl;
    // Processor time adds up over threads and can exceed the elapsed time, so the difference is
    // held at zero or above.
    std::cout << "preparation and release: " << juce::jmax(0.0, totalSeconds - elapsedSeconds) << " s"
              << std::endl;

    if (options.out)
    {
        if (!writeWav(*options.out, audio, options.settings.sampleRate, options.bits, error))
        {
            std::cerr << "torvex-render: " << error << std::endl;
            return 3;
        }
        std::cout << "wrote: " << options.out->getFullPathName() << std::endl;
    }
    return result;
}

} // namespace

int main(int argc, char* argv[])
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add(juce::String::fromUTF8(argv[i]));

    // Looked for before parsing, so help is printed even when --plugin is absent or another
    // argument is wrong.
    if (args.contains("--help") || args.contains("-h"))
    {
        std::cout << usageText;
        return 0;
    }

    Options options;
    juce::String error;
    if (!parseArguments(args, options, error))
    {
        std::cerr << "torvex-render: " << error << "\n\n" << usageText;
        return 1;
    }

    // Hosting needs JUCE's message manager; the plug-in's own code may expect it too.
    juce::ScopedJuceInitialiser_GUI juce;
    // The loader and the plug-in are locals of run, so both are gone before the initialiser above
    // shuts JUCE down.
    return run(options);
}
