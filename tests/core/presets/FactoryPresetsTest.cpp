#include <gtest/gtest.h>

#include "FactoryPresets.h"
#include "core/DravelAudioProcessor.h"
#include "core/XmlFiles.h"
#include "core/presets/PresetFiles.h"

#include "support/AudioAnalysis.h"
#include "support/RenderPhrase.h"

namespace
{
juce::File shippedFactory()
{
    return juce::File(TORVEX_SHIPPED_DATA).getChildFile("Preset").getChildFile("Factory");
}

// The state a document restores, without the path it names (which depends on where the file lies).
juce::String stateText(DravelAudioProcessor& p)
{
    auto state = p.createStateXml();
    state->removeAttribute("PresetFilePath");
    return state->toString(juce::XmlElement::TextFormat().singleLine());
}

void expectMusicalLevels(const PhraseLevels& levels, const juce::String& name)
{
    EXPECT_TRUE(levels.finite) << name;
    EXPECT_GT(levels.rms, 0.005) << name << ": silent";
    EXPECT_LT(levels.peak, 1.0f) << name << ": clips";
}
} // namespace

TEST(FactoryPresets, TheShippedFolderHoldsInitializeAndTheEightFactorySoundsByName)
{
    juce::StringArray expected{"Initialize"};
    for (const auto& name : PresetDatabase::factoryPresetNames())
        expected.add(name);

    PresetDatabase database(nullptr);
    database.scan(shippedFactory());
    juce::StringArray names;
    for (const auto* entry : database.getEntries())
    {
        names.add(entry->name);
        EXPECT_EQ(juce::File(entry->filePath).getFileNameWithoutExtension(), entry->name);
        EXPECT_EQ(entry->bankName, "Factory") << entry->name;
        EXPECT_EQ(entry->author, "Vastrel") << entry->name;
        EXPECT_FALSE(entry->type.isEmpty()) << entry->name;
    }
    names.sort(false);
    expected.sort(false);
    EXPECT_EQ(names, expected);
}

TEST(FactoryPresets, EachShippedFileIsWhatItsDesignSavesToday)
{
    // The build regenerates the files; a stale copy would load an older state document.
    for (const auto& design : factory_presets::designs())
    {
        DravelAudioProcessor designed;
        factory_presets::apply(design, designed);

        DravelAudioProcessor loaded;
        PresetEntry entry(&loaded.presetDatabase);
        entry.filePath = shippedFactory().getChildFile(design.name + ".tvxpreset").getFullPathName();
        ASSERT_TRUE(juce::File(entry.filePath).existsAsFile()) << entry.filePath;
        loaded.presetDatabase.loadPreset(entry);

        EXPECT_EQ(loaded.getPresetFilePath(), entry.filePath);
        EXPECT_EQ(loaded.presetDatabase.getCurrentRecord().name, design.name);
        EXPECT_EQ(stateText(loaded), stateText(designed)) << design.name;
    }
}

TEST(FactoryPresets, EveryDesignPlaysAPhraseAudiblyWithoutClipping)
{
    for (const auto& design : factory_presets::designs())
    {
        DravelAudioProcessor processor;
        factory_presets::apply(design, processor);
        const auto levels = renderPhrase(processor);
        expectMusicalLevels(levels, design.name);
    }
}

TEST(FactoryPresets, EveryShippedFileLoadsAndPlaysAPhraseAudiblyWithoutClipping)
{
    DravelAudioProcessor processor;
    PresetDatabase& database = processor.presetDatabase;
    database.scan(shippedFactory());
    ASSERT_EQ(database.getEntries().size(), 9);
    for (const auto* entry : database.getEntries())
    {
        database.loadPreset(*entry);
        expectMusicalLevels(renderPhrase(processor), entry->name);
    }
}

namespace
{
// One held C3 through a design: the level of each window of time, in RMS.
struct NoteShape
{
    double onset = 0.0;      // first 60 ms
    double attack = 0.0;     // 0.1 to 0.3 s
    double held = 0.0;       // 1.2 to 1.5 s, still held
    double tail = 0.0;       // 1.7 to 2.0 s, after the release at 1.5 s
    std::vector<float> body; // the left channel from 0.1 to 0.6 s
};

NoteShape playOneNote(const factory_presets::Design& design)
{
    DravelAudioProcessor p;
    factory_presets::apply(design, p);
    constexpr double rate = 44100.0;
    p.prepareToPlay(rate, 512);
    const int total = (int)(2.0 * rate), release = (int)(1.5 * rate);
    juce::AudioBuffer<float> out(2, total);
    for (int start = 0; start < total; start += 512)
    {
        juce::MidiBuffer midi;
        if (start == 0)
            midi.addEvent(juce::MidiMessage::noteOn(1, 48, (juce::uint8)100), 0);
        if (release >= start && release < start + 512)
            midi.addEvent(juce::MidiMessage::noteOff(1, 48), release - start);
        juce::AudioBuffer<float> block(out.getArrayOfWritePointers(), 2, start,
                                       juce::jmin(512, total - start));
        p.processBlock(block, midi);
    }
    auto rms = [&](double from, double to)
    {
        const int a = (int)(from * rate), n = (int)((to - from) * rate);
        return (double)(out.getRMSLevel(0, a, n) + out.getRMSLevel(1, a, n)) * 0.5;
    };
    NoteShape s{rms(0.0, 0.06), rms(0.1, 0.3), rms(1.2, 1.5), rms(1.7, 2.0), {}};
    s.body.assign(out.getReadPointer(0) + (int)(0.1 * rate), out.getReadPointer(0) + (int)(0.6 * rate));
    return s;
}

const factory_presets::Design& designNamed(const juce::String& name)
{
    for (const auto& d : factory_presets::designs())
        if (d.name == name)
            return d;
    throw std::runtime_error("no design " + name.toStdString());
}
} // namespace

TEST(FactoryPresets, EachSoundHasTheShapeItsNameSays)
{
    // Plucks die away while the key is held; a pad swells in and rings on after it; leads and the
    // flute sustain; the bass sits an octave below the played note.
    const auto photons = playOneNote(designNamed("Photons"));
    EXPECT_LT(photons.held, 0.2 * photons.attack); // what is left is mostly the echoes

    const auto pad = playOneNote(designNamed("Sonic Tank"));
    EXPECT_LT(pad.onset, 0.3 * pad.held);
    EXPECT_GT(pad.tail, 0.3 * pad.held);

    // The texture keeps changing while the key is held.
    const auto ameba = playOneNote(designNamed("Space Ameba"));
    EXPECT_GT(std::abs(ameba.held - ameba.attack), 0.2 * ameba.attack);

    for (const char* sustained : {"Classi DT", "Synth Flute", "Space Ameba"})
    {
        const auto shape = playOneNote(designNamed(sustained));
        EXPECT_GT(shape.held, 0.4 * shape.attack) << sustained;
        EXPECT_LT(shape.tail, shape.held) << sustained;
    }

    const auto flute = playOneNote(designNamed("Synth Flute"));
    EXPECT_LT(flute.onset, 0.8 * flute.attack) << "a breathy, soft start";
    EXPECT_NEAR(dominantFrequency(flute.body, 44100.0, 80.0, 400.0), 130.81, 3.0);

    const auto bass = playOneNote(designNamed("DAt Bassline"));
    EXPECT_NEAR(dominantFrequency(bass.body, 44100.0, 20.0, 400.0), 65.41, 2.0);
}
