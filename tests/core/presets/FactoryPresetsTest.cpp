#include <gtest/gtest.h>

#include "FactoryPresets.h"
#include "core/DravelAudioProcessor.h"
#include "core/XmlFiles.h"
#include "core/presets/PresetFiles.h"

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
        std::printf("%-14s peak %.3f rms %.4f\n", design.name.toRawUTF8(), levels.peak, levels.rms);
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
