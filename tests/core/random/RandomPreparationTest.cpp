#include <gtest/gtest.h>

#include "FactoryPresets.h"
#include "core/DravelAudioProcessor.h"
#include "core/random/RandomPreparation.h"

#include "support/RenderPhrase.h"

namespace
{
constexpr int filter1Cutoff = 284, filter1Mode = 286;

juce::File shippedRandom()
{
    return juce::File(TORVEX_SHIPPED_DATA).getChildFile("Random");
}

juce::File shippedFactory()
{
    return juce::File(TORVEX_SHIPPED_DATA).getChildFile("Preset").getChildFile("Factory");
}

// Preparation files of a test's own, and what the user was told.
struct RandomFixture : testing::Test
{
    juce::TemporaryFile folderName;
    juce::File folder;
    juce::StringArray messages;
    random_preparation::ShowMessage show = [this](const juce::String& m) { messages.add(m); };

    void SetUp() override
    {
        folder = folderName.getFile();
        ASSERT_TRUE(folder.createDirectory());
    }
    void TearDown() override { folder.deleteRecursively(); }
    void prepare(const juce::String& presetLines, const juce::String& modulatorLines)
    {
        folder.getChildFile("RandPrepFile.txt").replaceWithText(presetLines);
        folder.getChildFile("RandPrepModFile.txt").replaceWithText(modulatorLines);
    }
    float shown(DravelAudioProcessor& p, int index)
    {
        auto* param = p.getDvParameter(index);
        return param->skewedValue(param->value.get());
    }
};

// A processor whose preset list holds only the given factory designs' files.
void listFactoryPresets(DravelAudioProcessor& p)
{
    p.presetDatabase.scan(shippedFactory());
}
} // namespace

TEST_F(RandomFixture, WithoutPresetsNothingChangesAndNothingIsSaid)
{
    prepare("FX Reverb Mix|0|1\n", "5|0|1|1|1|1|8\n");
    DravelAudioProcessor p;
    p.presetDatabase.clear();
    const auto before = p.createStateXml()->toString();
    juce::Random random(1);
    EXPECT_FALSE(random_preparation::randomizePreset(p, random, show, folder));
    EXPECT_EQ(p.createStateXml()->toString(), before);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(RandomFixture, MissingFilesAndDamagedLinesAreReported)
{
    DravelAudioProcessor p;
    listFactoryPresets(p);
    juce::Random random(2);
    EXPECT_FALSE(random_preparation::randomizePreset(p, random, show, folder));
    EXPECT_FALSE(random_preparation::randomizeModulator(p, 0, random, show, folder));
    EXPECT_EQ(messages,
              (juce::StringArray{
                  "Fail to load Preset Random Preparation file. Try reinstall or contact service if "
                  "this stays.",
                  "Fail to load modulator Random Preparation file. Try reinstall or contact service if "
                  "this stays."}));

    const struct
    {
        const char* presetFile;
        const char* modFile;
        const char* message;
    } cases[] = {
        {"FX Reverb Mix|0|1\n\nFX Delay Mix|0|1\nFX Chorus Mix|0\nFX Dist Mix|0|1\n", "5|0|1|1|1|1|8",
         "Num Token errors: 3"},
        {"FX Reverb Mix|0|1\nNo Such Parameter|0|1\n", "5|0|1|1|1|1|8", "param finding error: 1"},
        {"FX Reverb Mix|0|1|2\n", "5|0|1|1|1|1|8", "Num Token errors: 0"},
    };
    for (const auto& c : cases)
    {
        messages.clear();
        prepare(c.presetFile, c.modFile);
        EXPECT_FALSE(random_preparation::randomizePreset(p, random, show, folder));
        EXPECT_EQ(messages, juce::StringArray{c.message});
    }
    messages.clear();
    prepare("", "5|0|1|1|1|1\n");
    EXPECT_FALSE(random_preparation::randomizeModulator(p, 0, random, show, folder));
    EXPECT_EQ(messages, juce::StringArray{"Num Token errors: 0"});
}

TEST_F(RandomFixture, CutoffsTakeTheirFiltersRangeAndOnlyMovedParametersAreRandomised)
{
    const juce::File file = folder.getChildFile("RandPrepFile.txt");
    file.replaceWithText("FX Filter1 Cutoff|17000|17001\nFX Reverb Width|0|1\nFX Reverb Size|0.25|0.3\n"
                         "Osc1 Pitch Oct|-1|1\n");
    for (const auto& [mode, lo, hi] : {std::tuple{5, 1000.0f, 10000.0f}, std::tuple{1, 300.0f, 18000.0f},
                                       std::tuple{7, 300.0f, 18000.0f}, std::tuple{9, 30.0f, 3000.0f}})
    {
        EXPECT_EQ(random_preparation::cutoffRangeForMode(mode), juce::Range<float>(lo, hi));
        DravelAudioProcessor p;
        const int widthIndex = p.getParameterIndexByName("FX Reverb Width");
        const int sizeIndex = p.getParameterIndexByName("FX Reverb Size");
        const int octave = p.getParameterIndexByName("Osc1 Pitch Oct");
        p.setParameterValue(filter1Mode, p.getDvParameter(filter1Mode)->normalise((float)mode), false);
        p.setParameterValue(sizeIndex, 0.9f, false);
        p.setParameterValue(octave, p.getDvParameter(octave)->normalise(2.0f), false);
        for (int seed = 0; seed < 25; ++seed)
        {
            juce::Random random(seed);
            random_preparation::SourcesMet met;
            ASSERT_TRUE(random_preparation::randomizeParameters(p, random, show, file, met));
            const float cutoff = shown(p, filter1Cutoff);
            EXPECT_GE(cutoff, lo * 0.999f) << mode;
            EXPECT_LE(cutoff, hi * 1.001f) << mode;
            EXPECT_EQ(p.getDvParameter(widthIndex)->value.get(), p.getDvParameter(widthIndex)->defaultValue);
            EXPECT_GE(shown(p, sizeIndex), 0.25f);
            EXPECT_LE(shown(p, sizeIndex), 0.3f);
            const float oct = p.getDvParameter(octave)->value.get();
            EXPECT_EQ(oct, std::round(oct));
            EXPECT_GE(oct, -1.0f);
            EXPECT_LE(oct, 1.0f);
            // Once drawn back to 0 (its default) the octave counts as unmoved: set it again.
            p.setParameterValue(octave, p.getDvParameter(octave)->normalise(2.0f), false);
        }
        EXPECT_TRUE(messages.isEmpty());
    }
}

TEST_F(RandomFixture, AModulatedParameterGetsANewDepthAndItsModulatorANewCurve)
{
    const juce::File file = folder.getChildFile("RandPrepFile.txt");
    file.replaceWithText("FX Filter1 Cutoff|300|18000\nFX Reverb Mix|0.1|0.4\n");
    DravelAudioProcessor p;
    const int id = p.instrument.findMacroControlId("FX Reverb Mix");
    ASSERT_GE(id, 0);
    p.instrument.assignMacroControl(3, id, true, 0.25f, false, 0);
    const int cutoffId = p.instrument.findMacroControlId("FX Filter1 Cutoff");
    p.instrument.assignMacroControl(Modulator::velocityIndex, cutoffId, true, 0.25f, false, 0);
    p.setParameterValue(p.getParameterIndexByName("FX Reverb Mix"), 0.3f, false);

    juce::Random random(7);
    random_preparation::SourcesMet met;
    ASSERT_TRUE(random_preparation::randomizeParameters(p, random, show, file, met));
    EXPECT_EQ(met.modulators, juce::Array<int>{3}); // the velocity follower is not collected
    EXPECT_TRUE(met.seqMods.isEmpty());
    const MacroControl* slot = p.instrument.getMacroControl(id);
    ASSERT_NE(slot, nullptr);
    EXPECT_TRUE(slot->enabled.get());
    EXPECT_EQ(slot->getSourceIndex(), 3);
    EXPECT_NE(slot->depth.get(), 0.25f);
}

TEST_F(RandomFixture, ModulatorCurvesFollowTheirFileAndSurviveDamagedFields)
{
    DravelAudioProcessor p;
    Modulator* modulator = p.instrument.modulatorBank.getModulator(2);
    const int lengthIndex = 327 + 10 * 2;
    const struct
    {
        const char* line;
        size_t minPoints, maxPoints;
    } cases[] = {
        {"3|0.2|0.8|0.5|2|2|2", 3, 3},
        // maxPoints below 3 is taken as 3, so the point count can still be drawn.
        {"1|0.2|0.8|0.5|2|2|2", 3, 3},
        {"-5|0.2|0.8|0.5|2|2|2", 3, 3},
        {"9|0.2|0.8|0.5|2|2|2", 3, 9},
        // Huge counts and ranges outside the curve's limits are brought in.
        {"100000|-4|9|-1|1000|0|99", 3, 64},
    };
    for (const auto& c : cases)
        for (int seed = 0; seed < 10; ++seed)
        {
            prepare("", c.line);
            juce::Random random(seed);
            ASSERT_TRUE(random_preparation::randomizeModulator(p, 2, random, show, folder)) << c.line;
            const auto points = modulator->getDragPoints();
            const auto* ratios = modulator->getCurveRatios();
            ASSERT_GE(points.size(), c.minPoints) << c.line;
            ASSERT_LE(points.size(), c.maxPoints) << c.line;
            EXPECT_EQ(points.front().x, 0.0f);
            EXPECT_EQ(points.back().x, 1.0f);
            EXPECT_EQ(points.back().y, points.front().y);
            EXPECT_EQ(ratios->back(), 1.0f);
            for (size_t i = 0; i < points.size(); ++i)
            {
                EXPECT_GE(points[i].y, 0.0f);
                EXPECT_LE(points[i].y, 1.0f);
                if (i > 0)
                {
                    EXPECT_GE(points[i].x, points[i - 1].x);
                }
            }
            EXPECT_EQ(modulator->getLoopStart(), -1);
            const float length = p.getDvParameter(lengthIndex)->value.get();
            EXPECT_GE(length, 1.0f);
            EXPECT_LE(length, 8.0f);
        }
    EXPECT_TRUE(messages.isEmpty());

    // Only the eight drawn modulators.
    const auto before = p.createStateXml()->toString();
    juce::Random random(1);
    for (int m : {-1, 8, 9})
        EXPECT_FALSE(random_preparation::randomizeModulator(p, m, random, show, folder));
    EXPECT_EQ(p.createStateXml()->toString(), before);
}

TEST_F(RandomFixture, TheSameSeedGivesTheSameSound)
{
    prepare(shippedRandom().getChildFile("RandPrepFile.txt").loadFileAsString(),
            shippedRandom().getChildFile("RandPrepModFile.txt").loadFileAsString());
    auto make = [this](juce::int64 seed)
    {
        auto p = std::make_unique<DravelAudioProcessor>();
        listFactoryPresets(*p);
        juce::Random random(seed);
        EXPECT_TRUE(random_preparation::randomizePreset(*p, random, show, folder));
        juce::StringArray values;
        for (int i = 0; i < p->getParameters().size(); ++i)
            values.add(juce::String(p->getDvParameter(i)->getValue()));
        for (int m = 0; m < 8; ++m)
            for (const auto& pt : p->instrument.modulatorBank.getModulator(m)->getDragPoints())
                values.add(juce::String(pt.x) + "," + juce::String(pt.y));
        return values.joinIntoString(" ");
    };
    EXPECT_EQ(make(42), make(42));
    EXPECT_NE(make(42), make(43));
    EXPECT_TRUE(messages.isEmpty());
}

TEST(RandomPresets, AHundredRandomSoundsPlayAudiblyWithoutClipping)
{
    // The shipped ranges over the shipped presets.
    DravelAudioProcessor p;
    listFactoryPresets(p);
    ASSERT_FALSE(p.presetDatabase.getEntries().isEmpty());
    juce::StringArray messages;
    const random_preparation::ShowMessage show = [&](const juce::String& m) { messages.add(m); };
    for (int seed = 0; seed < 100; ++seed)
    {
        juce::Random random(seed);
        ASSERT_TRUE(random_preparation::randomizePreset(p, random, show, shippedRandom())) << seed;
        EXPECT_EQ(p.getPresetFilePath(), "");
        EXPECT_EQ(p.presetDatabase.getCurrentRecord().name, "");
        const auto levels = renderPhrase(p, 1.0);
        EXPECT_TRUE(levels.finite) << seed;
        EXPECT_GT(levels.rms, 0.002) << seed << ": silent";
        EXPECT_LT(levels.peak, 1.0f) << seed << ": clips";
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.joinIntoString("; ");
}
