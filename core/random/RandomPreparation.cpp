#include "core/random/RandomPreparation.h"

#include "core/DravelAudioProcessor.h"
#include "platform/ProgramPath.h"

#include <algorithm>
#include <cmath>

namespace random_preparation
{
namespace
{
constexpr int filter1Cutoff = 284, filter1Mode = 286, filter2Cutoff = 287, filter2Mode = 289;
constexpr int firstModulatorLength = 327, modulatorStride = 10;
// More points than this make no audible shape, and a damaged file must not build huge lists.
constexpr int maxCurvePoints = 64;
constexpr float minCurveRatio = 0.05f, maxCurveRatio = 20.0f;

// The lines of a preparation file, trimmed; empty lines keep their numbers.
juce::StringArray readLines(const juce::File& file)
{
    juce::StringArray lines = juce::StringArray::fromLines(file.loadFileAsString());
    for (auto& line : lines)
        line = line.trim();
    return lines;
}

juce::StringArray tokensOf(const juce::String& line)
{
    juce::StringArray tokens;
    tokens.addTokens(line, "|", "");
    for (auto& t : tokens)
        t = t.trim();
    return tokens;
}

// Runs fn (line number, tokens) -> bool over the file's lines that are not empty. A line without
// exactly numTokens tokens stops the run and is reported; so does fn answering false. False when
// stopped.
template <typename Fn>
bool forEachLine(const juce::File& file, int numTokens, const ShowMessage& show, Fn&& fn)
{
    const juce::StringArray lines = readLines(file);
    for (int n = 0; n < lines.size(); ++n)
    {
        if (lines[n].isEmpty())
            continue;
        const juce::StringArray tokens = tokensOf(lines[n]);
        if (tokens.size() != numTokens)
        {
            show("Num Token errors: " + juce::String(n));
            return false;
        }
        if (!fn(n, tokens))
            return false;
    }
    return true;
}

// A number of the file; anything that is not a finite number counts as `fallback`.
float numberOf(const juce::String& token, float fallback)
{
    const float v = token.getFloatValue();
    return std::isfinite(v) ? v : fallback;
}

// lo + (hi - lo) x u over a range brought inside [floor, ceiling].
float drawIn(juce::Random& random, float lo, float hi, float floor, float ceiling)
{
    lo = juce::jlimit(floor, ceiling, lo);
    hi = juce::jlimit(floor, ceiling, hi);
    return lo + (hi - lo) * random.nextFloat();
}

bool movedFromDefault(const VxParameter& p)
{
    // In units: two normalised encodings of one stepped value need not be equal.
    const float tolerance = 1.0e-5f * std::abs(p.maxValue - p.minValue);
    return std::abs(p.value.get() - p.defaultValue) > tolerance;
}

// The knob of a modulated parameter takes a new depth and sends its modulation again (the editor
// decides, from the knob's state); the modulation's source joins the sources met.
void redrawModulationDepth(DravelAudioProcessor& processor, int index, const VxParameter& p,
                           juce::Random& random, SourcesMet& met)
{
    if (!p.modulatable)
        return;
    int id = -1;
    processor.withEditor([&](EditorServices& e) { id = e.redrawKnobModulation(index, random); });
    const MacroControl* slot = processor.instrument.getMacroControl(id);
    if (slot == nullptr || !slot->enabled.get())
        return;
    const int source = slot->getSourceIndex();
    if (source >= 0 && source < Modulator::velocityIndex)
        met.add({SourcesMet::modulator, source});
    else if (source == Modulator::sequencerIndex)
        met.add({SourcesMet::seqMod, juce::jlimit(0, 7, (int)slot->sequencerIndex.get())});
}
} // namespace

juce::File randomFolder()
{
    return program_path::getInstallationFolder().getChildFile("Torvex").getChildFile("Random");
}

juce::Range<float> cutoffRangeForMode(int modeId)
{
    switch (modeId)
    {
    case 1:
    case 4:
    case 7:
        return {300.0f, 18000.0f};
    case 2:
    case 5:
    case 8:
        return {1000.0f, 10000.0f};
    default:
        return {30.0f, 3000.0f};
    }
}

bool randomizeParameters(DravelAudioProcessor& processor, juce::Random& random, const ShowMessage& show,
                         const juce::File& file, SourcesMet& met)
{
    return forEachLine(
        file, 3, show,
        [&](int n, const juce::StringArray& tokens)
        {
            const int index = processor.getParameterIndexByName(tokens[0]);
            DvParameter* p = processor.getDvParameter(index);
            if (p == nullptr)
            {
                show("param finding error: " + juce::String(n));
                return false;
            }
            if (p->isBooleanValued() || p->isBoolean())
                return true;

            juce::Range<float> range;
            if (index == filter1Cutoff || index == filter2Cutoff)
            {
                const int mode = index == filter1Cutoff ? filter1Mode : filter2Mode;
                range = cutoffRangeForMode((int)processor.getParameterUnits(mode));
            }
            else
            {
                if (!movedFromDefault(*p))
                    return true;
                range = {numberOf(tokens[1], p->minValue), numberOf(tokens[2], p->maxValue)};
            }
            // A uniform proportion: a stepped parameter turns it into a step through its own stepping,
            // so that every step inside the range is drawn about as often as its neighbours.
            const float shown = drawIn(random, range.getStart(), range.getEnd(), p->minValue, p->maxValue);
            p->setValueNotifyingHost(juce::jlimit(0.0f, 1.0f, p->skewedProportion(shown, p->skew)));
            processor.refreshParameterControl(index);

            redrawModulationDepth(processor, index, *p, random, met);
            return true;
        });
}

bool randomizePreset(DravelAudioProcessor& processor, juce::Random& random, const ShowMessage& show,
                     const juce::File& folder)
{
    const juce::File file = folder.getChildFile("RandPrepFile.txt");
    if (!file.existsAsFile())
    {
        show("Fail to load Preset Random Preparation file. Try reinstall or contact service if this stays.");
        return false;
    }
    auto& presets = processor.presetDatabase;
    if (presets.getEntries().isEmpty())
        return false;

    // The base sound, then it is no preset file any more.
    presets.loadPreset(*presets.getEntries()[random.nextInt(presets.getEntries().size())]);
    processor.setPresetFilePath({});
    presets.getCurrentRecord().clear();

    // The motion's clock and the voices' FM inputs belong to the audio thread (the next block clears them
    // while blocks run); the patterns rebuild under their own locks.
    processor.instrument.clearMorphAndFmInputs();
    processor.instrument.resetSequencerPatterns();
    for (const auto& [id, normalised] : {std::pair<const char*, float>{"Seq Switch", 0.0f},
                                         {"Morph Switch", 0.0f},
                                         {"Morph Hold", 0.0f},
                                         {"Morph Retrigger", 0.0f},
                                         {"Morph Sync Switch", 0.0f},
                                         {"Master Volume", 0.5f},
                                         {"Master Sustain Pedal", 0.0f}})
        processor.setParameterValue(processor.getParameterIndexByName(id), normalised, true);

    SourcesMet met;
    if (!randomizeParameters(processor, random, show, file, met))
        return false;

    for (const auto& source : met.inOrder)
    {
        if (source.kind == SourcesMet::modulator)
            randomizeModulator(processor, source.index, random, show, folder);
        else
            processor.withEditor([&source](EditorServices& e) { e.randomizeSeqModSteps(source.index); });
    }

    // Only the editor follows: the engine's setters ran as each value was set, and running them
    // again would tell the host of changes nobody made.
    processor.refreshEditorAfterStateLoad();
    return true;
}

bool randomizeModulator(DravelAudioProcessor& processor, int m, juce::Random& random, const ShowMessage& show,
                        const juce::File& folder)
{
    if (m < 0 || m > 7)
        return false;
    const juce::File file = folder.getChildFile("RandPrepModFile.txt");
    if (!file.existsAsFile())
    {
        show("Fail to load modulator Random Preparation file. Try reinstall or contact service if this "
             "stays.");
        return false;
    }
    Modulator* modulator = processor.instrument.modulatorBank.getModulator(m);
    DvParameter* length = processor.getDvParameter(firstModulatorLength + modulatorStride * m);
    if (modulator == nullptr || length == nullptr)
        return false;

    const bool complete = forEachLine(
        file, 7, show,
        [&](int, const juce::StringArray& tokens)
        {
            // Fewer than three points leave no random point to draw (and no range to draw a count from).
            const int maxPoints = juce::jlimit(3, maxCurvePoints, tokens[0].getIntValue());
            const float yMin = numberOf(tokens[1], 0.5f), yMax = numberOf(tokens[2], 0.5f);
            const float curveMin = numberOf(tokens[3], 1.0f), curveMax = numberOf(tokens[4], 1.0f);
            const float lengthMin = numberOf(tokens[5], length->defaultValue);
            const float lengthMax = numberOf(tokens[6], length->defaultValue);

            // The host hears of the length outside the engine lock: a host may render while it records.
            const float len = drawIn(random, lengthMin, lengthMax, length->minValue, length->maxValue);
            length->setValueNotifyingHost(juce::jlimit(0.0f, 1.0f, length->normalise(len)));
            processor.refreshParameterControl(firstModulatorLength + modulatorStride * m);

            const int count = 3 + random.nextInt(maxPoints - 2);
            std::vector<Modulator::Point> points;
            std::vector<float> ratios;
            for (int k = 0; k < count; ++k)
            {
                Modulator::Point pt;
                pt.x = k == 0 ? 0.0f : (k == count - 1 ? 1.0f : random.nextFloat());
                pt.y = drawIn(random, yMin, yMax, 0.0f, 1.0f);
                const float ratio = drawIn(random, curveMin, curveMax, minCurveRatio, maxCurveRatio);
                points.push_back(pt);
                ratios.push_back(k == count - 1 ? 1.0f : ratio);
            }
            std::stable_sort(points.begin(), points.end(),
                             [](const Modulator::Point& a, const Modulator::Point& b) { return a.x < b.x; });
            points.back().y = points.front().y;

            // Built off the engine lock; the setter takes it only to put the curve in place.
            modulator->setDragPoints(points, ratios, -1, -1);
            return true;
        });
    // A later damaged line leaves the curves drawn before it in place: the editor shows them.
    processor.withEditor([](EditorServices& e) { e.reloadCurveEditors(); });
    return complete;
}
} // namespace random_preparation
