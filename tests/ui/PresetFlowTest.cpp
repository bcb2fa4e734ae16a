/*
 * Clicks the editor's save and load buttons and checks what that does to the files on disk, the
 * processor's preset path, the remembered folder and the alerts. The fixture answers dialogs at
 * once, so the checks can follow a click directly. A test opens the editor first, then sets the
 * path, the settings or the file to be chosen, and only then clicks. The last test goes further
 * and compares rendered audio, so that a preset is shown to bring back the sound as well as the
 * parameter values.
 */
#include "EditorTestSupport.h"

#include "core/XmlFiles.h"
#include "core/presets/PresetFiles.h"
#include "support/FileSizeLimit.h"
#include "ui/panels/DvParamDisplayComponent.h"
#include "ui/panels/DvPresetSavePanel.h"
#include "ui/toolkit/VxButtons.h"

#include <functional>

namespace
{
// The presets of these tests, in a folder of their own that goes with the test.
struct PresetFolder
{
    PresetFolder() { folder.createDirectory(); }
    // This body runs before the members are destroyed, so the folder goes with everything in it
    // while scratch still exists.
    ~PresetFolder() { folder.deleteRecursively(); }
    juce::File file(const char* name) const { return folder.getChildFile(name); }
    // Counts files whatever their extension, so a temporary file left beside a preset shows up in
    // the count.
    int count() const { return folder.getNumberOfChildFiles(juce::File::findFiles); }
    // Supplies only a unique path. It must stay declared before folder, which is initialised from
    // it.
    const juce::TemporaryFile scratch;
    const juce::File folder = scratch.getFile();
};

class PresetFlows : public EditorWindowTest
{
protected:
    PresetFlows()
    {
        // Without this and the next line a click could return before its dialog was answered, and
        // the checks after it would come too early.
        files.answerAtOnce = true;
        alerts.answerAtOnce = true;
    }
    PresetFolder presets;
};

// The values are the normalised ones, in the processor's own parameter order, so two results can
// be compared entry by entry with ==.
std::vector<float> parameterValues(DravelAudioProcessor& p)
{
    std::vector<float> values;
    for (auto* parameter : p.getParameters())
        values.push_back(parameter->getValue());
    return values;
}

// One second of a held chord through the processor.
juce::AudioBuffer<float> render(DravelAudioProcessor& p)
{
    p.prepareToPlay(44100.0, 512);
    juce::AudioBuffer<float> out(2, 44100);
    for (int start = 0; start < out.getNumSamples(); start += 512)
    {
        // A new buffer for each block keeps the note-ons from being sent again. No note-off
        // follows, so the chord sounds to the end.
        juce::MidiBuffer midi;
        if (start == 0)
            for (int note : {48, 55, 64})
                midi.addEvent(juce::MidiMessage::noteOn(1, note, (juce::uint8)100), 0);
        // Refers to the memory of out rather than copying it, so processBlock writes straight into
        // the result. The last block is shorter: 44100 is 86 blocks of 512 and a rest of 68.
        juce::AudioBuffer<float> block(out.getArrayOfWritePointers(), 2, start,
                                       juce::jmin(512, out.getNumSamples() - start));
        p.processBlock(block, midi);
    }
    return out;
}
} // namespace

TEST_F(PresetFlows, SaveWithoutAPresetFileOrOnTheStartingSoundAsksWhereAsSaveAsDoes)
{
    auto& e = open();
    click(e.getSaveButton());
    EXPECT_TRUE(e.getSavePanel()->isVisible());
    EXPECT_EQ(presets.count(), 0);

    // Hidden again, so that the second check can only pass if the second click shows the panel.
    e.getSavePanel()->setVisible(false);
    const juce::File initialize = presets.file("Initialize.tvxpreset");
    // The text is no real preset. It serves as a marker: if SAVE wrote to this file, the text
    // would be gone.
    ASSERT_TRUE(initialize.replaceWithText("factory"));
    processor.setPresetFilePath(initialize.getFullPathName());
    processor.presetDatabase.getCurrentRecord().name = "Initialize";
    click(e.getSaveButton());
    EXPECT_TRUE(e.getSavePanel()->isVisible());
    EXPECT_EQ(initialize.loadFileAsString(), "factory");
    EXPECT_TRUE(alerts.shown.empty());
}

TEST_F(PresetFlows, SaveRewritesTheCurrentFileAndAFailedWriteKeepsTheOldOne)
{
    auto& e = open();
    const juce::File bass = presets.file("Bass.tvxpreset");
    ASSERT_TRUE(bass.replaceWithText("old"));
    processor.setPresetFilePath(bass.getFullPathName());
    processor.presetDatabase.getCurrentRecord().name = "Bass";

    {
        // The limit ends with this block, so the second SAVE below runs without it. Sixteen bytes
        // do not even hold the XML declaration, which has 38 characters.
        const ScopedFileSizeLimit fullDisk(16);
        click(e.getSaveButton());
    }
    // The old text together with the count of one shows that the failed write neither touched the
    // preset nor left a second file.
    EXPECT_EQ(bass.loadFileAsString(), "old");
    EXPECT_EQ(presets.count(), 1) << "no temporary file is left behind";
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].title, "Vastrel");
    EXPECT_TRUE(alerts.shown[0].message.contains(bass.getFullPathName())) << alerts.shown[0].message;
    EXPECT_EQ(alerts.shown[0].icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_FALSE(e.getSavePanel()->isVisible());

    click(e.getSaveButton());
    const auto written = juce::XmlDocument::parse(bass);
    ASSERT_NE(written, nullptr);
    EXPECT_TRUE(written->hasTagName("Dv_State"));
    EXPECT_EQ(written->getStringAttribute("PresetFilePath"), bass.getFullPathName());
    auto* meta = written->getChildByName("Meta");
    ASSERT_NE(meta, nullptr);
    EXPECT_EQ(meta->getStringAttribute("PresetName"), "Bass");
    EXPECT_TRUE(bass.loadFileAsString().startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    // Still the one alert from the failed write: a SAVE that succeeds says nothing.
    EXPECT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(processor.getPresetFilePath(), bass.getFullPathName());
}

TEST_F(PresetFlows, SaveAsAddsTheExtensionWhenTheNameLacksIt)
{
    auto& e = open();
    // Called directly, without the save panel. The path the processor keeps must be the one with
    // the extension, or a later SAVE would miss the file.
    EXPECT_TRUE(e.savePresetAs(presets.file("Lead")));
    EXPECT_TRUE(presets.file("Lead.tvxpreset").existsAsFile());
    EXPECT_FALSE(presets.file("Lead").exists());
    EXPECT_EQ(processor.getPresetFilePath(), presets.file("Lead.tvxpreset").getFullPathName());
    EXPECT_TRUE(e.savePresetAs(presets.file("Pad.tvxpreset")));
    EXPECT_TRUE(presets.file("Pad.tvxpreset").existsAsFile());
    // Two files for two saves: a name that already has the extension does not get it twice.
    EXPECT_EQ(presets.count(), 2);
}

TEST_F(PresetFlows, LoadStartsInTheRememberedFolderOrThePresetFolder)
{
    auto& e = open();
    // The order of the cases matters. The first needs settings that nothing has written yet, and
    // each later one overwrites the value before it.
    const struct
    {
        const char* what;
        juce::String remembered;
        juce::File start;
    } cases[] = {
        {"no settings file", {}, preset_files::presetRoot()},
        {"unset", "0000", preset_files::presetRoot()},
        {"a folder that is gone", presets.folder.getChildFile("gone").getFullPathName(),
         preset_files::presetRoot()},
        {"remembered", presets.folder.getFullPathName(), presets.folder},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // An empty value is not written at all, which leaves the first case without the setting
        // rather than with an empty one.
        if (c.remembered.isNotEmpty())
            SettingsStore::setValue(programSettings(), "LastOpenedPresetDir", c.remembered);
        files.shown.clear();
        click(e.getLoadButton());
        ASSERT_EQ(files.shown.size(), 1u);
        EXPECT_EQ(files.shown[0].title, "Load");
        EXPECT_EQ(files.shown[0].patterns, "*.tvxpreset");
        EXPECT_FALSE(files.shown[0].save);
        EXPECT_EQ(files.shown[0].startFolder, c.start);
    }
}

TEST_F(PresetFlows, LoadOnlyReadsTheFileAndRemembersItsFolder)
{
    auto& e = open();
    // A preset saved elsewhere and moved here: it still names its old place.
    const juce::File moved = presets.file("Moved.tvxpreset");
    ASSERT_TRUE(e.savePresetAs(presets.file("Original")));
    ASSERT_TRUE(presets.file("Original.tvxpreset").moveFileTo(moved));
    // Text and time are both kept, since a rewrite with the same text would only show in the time.
    const juce::String bytes = moved.loadFileAsString();
    const juce::Time modified = moved.getLastModificationTime();
    // Saving has set the path to the original place. Cleared here, it can only come from the load
    // when it is checked below.
    processor.setPresetFilePath({});

    files.answer(moved);
    click(e.getLoadButton());
    EXPECT_EQ(moved.loadFileAsString(), bytes);
    EXPECT_EQ(moved.getLastModificationTime(), modified);
    EXPECT_EQ(processor.getPresetFilePath(), moved.getFullPathName());
    EXPECT_EQ(SettingsStore::getValue(programSettings(), "LastOpenedPresetDir").toString(),
              presets.folder.getFullPathName());
    EXPECT_TRUE(alerts.shown.empty());

    // The next LOAD starts where this one found its file; cancelling it changes nothing.
    files.shown.clear();
    click(e.getLoadButton());
    ASSERT_EQ(files.shown.size(), 1u);
    EXPECT_EQ(files.shown[0].startFolder, presets.folder);
    EXPECT_EQ(processor.getPresetFilePath(), moved.getFullPathName());
}

TEST_F(PresetFlows, LoadOfAFileThatIsNoPresetChangesNothingAndSaysSo)
{
    auto& e = open();
    const juce::File current = presets.file("Current.tvxpreset");
    // The file itself is not created, so its existence at the end proves that SAVE wrote it.
    processor.setPresetFilePath(current.getFullPathName());
    SettingsStore::setValue(programSettings(), "LastOpenedPresetDir", "/somewhere/else");
    // A value set by hand, so that a load that resets or half applies a sound can show in the
    // comparison.
    setUnits("FX Reverb Mix", 0.7f);
    const auto before = parameterValues(processor);

    const juce::File notXml = presets.file("Broken.tvxpreset");
    const juce::File otherXml = presets.file("Settings.tvxpreset");
    // Two ways to be no preset: this text starts with the right tag but is not well-formed XML,
    // the next one parses but has another root tag.
    ASSERT_TRUE(notXml.replaceWithText("<Dv_State half a file"));
    ASSERT_TRUE(otherXml.replaceWithText("<?xml version=\"1.0\"?><AppData/>"));
    int expectedAlerts = 0;
    for (const juce::File& chosen : {notXml, otherXml})
    {
        SCOPED_TRACE(chosen.getFileName());
        const juce::String bytes = chosen.loadFileAsString();
        files.answer(chosen);
        click(e.getLoadButton());
        EXPECT_EQ(processor.getPresetFilePath(), current.getFullPathName());
        EXPECT_EQ(SettingsStore::getValue(programSettings(), "LastOpenedPresetDir").toString(),
                  "/somewhere/else");
        EXPECT_EQ(parameterValues(processor), before);
        EXPECT_EQ(chosen.loadFileAsString(), bytes);
        // The alerts are not cleared between the files, so one is expected after the first and two
        // after the second.
        ASSERT_EQ(alerts.shown.size(), (size_t)++expectedAlerts);
        EXPECT_TRUE(alerts.shown.back().message.contains(chosen.getFileName()))
            << alerts.shown.back().message;
    }
    // A SAVE now still goes to the preset the sound came from, not to the file that failed to load.
    click(e.getSaveButton());
    EXPECT_TRUE(current.existsAsFile());
    EXPECT_EQ(notXml.loadFileAsString(), "<Dv_State half a file");
}

TEST_F(PresetFlows, WhatLoadRestoresIsTheSoundThatWasSaved)
{
    auto& e = open();
    setUnits("FX Reverb Mix", 0.65f);
    setUnits("FX Filter1 Cutoff", 900.0f);
    const auto saved = parameterValues(processor);
    ASSERT_TRUE(e.savePresetAs(presets.file("Round trip")));

    // Both parameters move away from the saved values, so the load has to bring them back.
    setUnits("FX Reverb Mix", 0.1f);
    setUnits("FX Filter1 Cutoff", 12000.0f);
    files.answer(presets.file("Round trip.tvxpreset"));
    click(e.getLoadButton());
    // An exact comparison of floats: the values must pass through the text of the file without
    // loss.
    EXPECT_EQ(parameterValues(processor), saved);

    // The engine carries its oscillators from one phrase into the next, so the sounds are compared
    // as new instances play them: one set by hand, one loaded from the file. The parameters reach
    // the engine in another order there, which may leave differences of a few units in the last
    // place, far below anything audible.
    auto firstPhrase = [](const std::function<void(DravelAudioProcessor&)>& make)
    {
        DravelAudioProcessor p;
        make(p);
        return render(p);
    };
    const auto savedSound = firstPhrase(
        [](DravelAudioProcessor& p)
        {
            // The same two values as set by name above. They are given in units, while setValue
            // takes the normalised value, hence normalise.
            for (auto [index, units] : {std::pair{326, 0.65f}, std::pair{284, 900.0f}})
                p.getDvParameter(index)->setValue(p.getDvParameter(index)->normalise(units));
        });
    const auto loadedSound =
        firstPhrase([this](DravelAudioProcessor& p)
                    { p.restoreStateFromXml(xml_files::read(presets.file("Round trip.tvxpreset")).get()); });
    // Two silent renders would also match, so the sound must first be shown to be there.
    EXPECT_GT(savedSound.getMagnitude(0, 0, savedSound.getNumSamples()), 0.01f);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < savedSound.getNumSamples(); ++i)
            ASSERT_NEAR(loadedSound.getSample(ch, i), savedSound.getSample(ch, i), 1e-6f) << ch << " " << i;
}
