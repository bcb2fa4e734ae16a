/*
 * Checks the XML files the plug-in keeps on disk: settings with one file per group, presets, and
 * the replacing write that saves them. The settings tests work in the store's real folder, which
 * their fixture removes around each test, while the tests of the replacing write use a temporary
 * folder of their own. Failed and interrupted saves are provoked with file size limits, in one
 * case inside a forked child so that the signal ends that process and not the test run. The last
 * tests cover the processor's link to its preset file and how an editor's change reaches the host.
 */
#include <gtest/gtest.h>

#include "core/DravelAudioProcessor.h"
#include "core/XmlFiles.h"
#include "core/presets/PresetFiles.h"
#include "core/settings/SettingsStore.h"

#include "support/FileSizeLimit.h"

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
// Derived from the store's own path, so it follows the store if that moves. One group is enough to
// find it, as the groups are files in the same folder.
juce::File settingsFolder()
{
    return juce::File(SettingsStore::getFile("User")).getParentDirectory();
}

// A missing file reads as empty text, so comparing with non-empty text also proves that the file
// exists.
juce::String bytesOf(const juce::File& f)
{
    return f.loadFileAsString();
}

// Removes the folder above the settings folder too, so a test starts without either level and the
// store has to create both. This is the real settings location of the user who runs the tests.
struct SettingsFixture : testing::Test
{
    void SetUp() override { settingsFolder().getParentDirectory().deleteRecursively(); }
    void TearDown() override { settingsFolder().getParentDirectory().deleteRecursively(); }
};
} // namespace

TEST_F(SettingsFixture, MissingFileThenMissingKeyThenOneElementPerKeyInItsPlace)
{
    const juce::String program = SettingsStore::getFile("Program");
    EXPECT_TRUE(program.endsWith("/Vastrel/Torvex/Torvex_Program_Info.xml")) << program;
    EXPECT_TRUE(juce::File(program).isAChildOf(
        juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory)));

    // The two markers differ on purpose: this one says there is no file at all, while KeyNotFound
    // says the file exists but lacks the key.
    EXPECT_EQ(SettingsStore::getValue(program, "LeftHand").toString(), "FileNotFound");
    // The maker and product folders do not exist yet: the store makes them.
    ASSERT_FALSE(settingsFolder().exists());
    SettingsStore::setValue(program, "LastSavedPresetDir", "/a");
    EXPECT_EQ(SettingsStore::getValue(program, "LeftHand").toString(), "KeyNotFound");
    SettingsStore::setValue(program, "LeftHand", "Yes");
    // The second write to an existing key has to change its element. Three writes to two keys
    // therefore leave two elements, in the order in which the keys first appeared.
    SettingsStore::setValue(program, "LastSavedPresetDir", "/b");
    EXPECT_EQ(SettingsStore::getValue(program, "LastSavedPresetDir").toString(), "/b");
    EXPECT_EQ(SettingsStore::getValue(program, "LeftHand").toString(), "Yes");

    const auto document = juce::XmlDocument::parse(juce::File(program));
    ASSERT_NE(document, nullptr);
    EXPECT_TRUE(document->hasTagName("AppData"));
    ASSERT_EQ(document->getNumChildElements(), 2);
    EXPECT_EQ(document->getChildElement(0)->getTagName(), "LastSavedPresetDir"); // updated in place
    EXPECT_EQ(document->getChildElement(1)->getTagName(), "LeftHand");
    EXPECT_TRUE(bytesOf(juce::File(program)).startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));

    // Groups are files of their own.
    const juce::String user = SettingsStore::getFile("User");
    EXPECT_EQ(SettingsStore::getValue(user, "LeftHand").toString(), "FileNotFound");
    SettingsStore::setValue(user, "FirstStart", "Done");
    // A key set in one group must not appear in another, in either direction.
    EXPECT_EQ(SettingsStore::getValue(program, "FirstStart").toString(), "KeyNotFound");
    EXPECT_EQ(SettingsStore::getValue(user, "LeftHand").toString(), "KeyNotFound");
}

TEST_F(SettingsFixture, AFileThatHoldsNoXmlIsNeitherReadNorOverwritten)
{
    const juce::File file(SettingsStore::getFile("Program"));
    ASSERT_TRUE(file.getParentDirectory().createDirectory());
    ASSERT_TRUE(file.replaceWithText("my notes, not settings"));
    // The file exists, so the answer is KeyNotFound rather than FileNotFound, even though its text
    // cannot be parsed.
    EXPECT_EQ(SettingsStore::getValue(file.getFullPathName(), "LeftHand").toString(), "KeyNotFound");
    // The write is dropped silently: replacing text that is not XML would destroy something the
    // store did not write.
    SettingsStore::setValue(file.getFullPathName(), "LeftHand", "Yes");
    EXPECT_EQ(bytesOf(file), "my notes, not settings");
}

TEST(SettingsValues, UnsetFolderValuesAreEmpty)
{
    // The store's two markers come back as ordinary strings, so without this filter they would be
    // used as folder names.
    for (const char* unset : {"KeyNotFound", "FileNotFound", "0000", ""})
        EXPECT_EQ(SettingsStore::folderValue(juce::var(unset)), "") << unset;
    EXPECT_EQ(SettingsStore::folderValue(juce::var("/home/me/presets")), "/home/me/presets");
}

TEST(XmlFiles, AFailedWriteKeepsTheOldFileAndLeavesNoTemporaryBehind)
{
    // Used for its unique free name only. A folder is created under that name, and the test
    // removes it with its contents at the end.
    const juce::TemporaryFile folderName;
    const juce::File folder = folderName.getFile();
    ASSERT_TRUE(folder.createDirectory());
    const juce::File target = folder.getChildFile("Bass.tvxpreset");
    ASSERT_TRUE(target.replaceWithText("old"));

    juce::XmlElement document("Dv_State");
    // Long enough to pass the limit of 512 bytes below, so the save fails for lack of space and
    // not for another reason.
    document.setAttribute("Long", juce::String::repeatedString("x", 4000));
    {
        // The inner scope ends the limit before the second save, which needs the full size and has
        // to succeed.
        const ScopedFileSizeLimit limit(512);
        EXPECT_FALSE(xml_files::writeReplacing(document, target));
    }
    EXPECT_EQ(bytesOf(target), "old");
    // Hidden files are counted as well, so a count of 1 means that just the target is left and no
    // temporary under a dotted name.
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFiles), 1);

    EXPECT_TRUE(xml_files::writeReplacing(document, target));
    const auto back = xml_files::read(target);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getStringAttribute("Long").length(), 4000);
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFiles), 1);
    folder.deleteRecursively();
}

// A save cut off by the end of the process (here the file size limit's signal, which ends it in its
// first write() like a kill) leaves the target as it was and a temporary that no scan takes for a preset.
TEST(XmlFiles, ASaveKilledMidwayLeavesTheTargetWholeAndNoFileThatLooksLikeAPreset)
{
    const juce::TemporaryFile folderName;
    const juce::File folder = folderName.getFile();
    ASSERT_TRUE(folder.createDirectory());
    const juce::File target = folder.getChildFile("Bass.tvxpreset");
    ASSERT_TRUE(target.replaceWithText("old"));
    juce::XmlElement document("Dv_State");
    document.setAttribute("Long", juce::String::repeatedString("x", 40000));

    // Three killed saves show that a temporary left by one does not block or get reused by the
    // next: three leftovers and the target make 4 files.
    for (int save = 0; save < 3; ++save)
    {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            // Death by this signal normally dumps core, and a limit of 0 prevents the dump.
            const rlimit noCore{0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
            // A handler or an ignored signal is inherited through fork, and write would then fail
            // with an error instead of ending the process.
            std::signal(SIGXFSZ, SIG_DFL);
            rlimit limited{};
            getrlimit(RLIMIT_FSIZE, &limited);
            // With a soft limit of 0 the first byte written to a file raises the signal. The hard
            // limit stays as it was.
            limited.rlim_cur = 0;
            setrlimit(RLIMIT_FSIZE, &limited);
            xml_files::writeReplacing(document, target);
            // Reached only if the save survived, and the parent then fails on the exit status.
            // Leaving with _exit skips destructors and exit handlers, so the child does not clean
            // up things that belong to the parent.
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
    }

    EXPECT_EQ(bytesOf(target), "old");
    // The search has no flag to skip hidden files, because the temporaries it has to find start
    // with a dot.
    const auto left =
        folder.findChildFiles(juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no);
    ASSERT_EQ(left.size(), 4) << "the killed saves leave their temporaries";
    for (const auto& file : left)
    {
        if (file == target)
            continue;
        EXPECT_TRUE(file.getFileName().startsWith(".")) << file.getFileName();
        // The leading dot alone does not keep a file out of a scan, so the name is also held
        // against the preset pattern, ignoring case.
        EXPECT_FALSE(file.getFileName().matchesWildcard(preset_files::pattern, true)) << file.getFileName();
        EXPECT_EQ(file.getParentDirectory(), folder);
    }
    folder.deleteRecursively();
}

TEST(PresetFiles, TheSaveNameGetsTheExtensionWhenItLacksIt)
{
    const juce::File folder("/tmp/presets");
    // The extension is recognised in any case and kept as typed. A different one counts as part of
    // the name: Bass.xml becomes Bass.xml.tvxpreset, so a preset does not replace an XML file of
    // that name.
    const struct
    {
        const char* name;
        const char* saved;
    } cases[] = {{"Bass", "Bass.tvxpreset"},
                 {"Bass.tvxpreset", "Bass.tvxpreset"},
                 {"Bass.TVXPRESET", "Bass.TVXPRESET"},
                 {"Bass.xml", "Bass.xml.tvxpreset"},
                 {"Acid House #2", "Acid House #2.tvxpreset"}};
    for (const auto& c : cases)
        EXPECT_EQ(preset_files::withPresetExtension(folder.getChildFile(c.name)),
                  folder.getChildFile(c.saved))
            << c.name;
    // An empty File has to stay empty and not turn into a file named by the extension alone.
    EXPECT_EQ(preset_files::withPresetExtension(juce::File()), juce::File());
    EXPECT_TRUE(preset_files::presetRoot().getFullPathName().endsWith("/Vastrel/Torvex/Preset"));
}

TEST(PresetFiles, APresetDocumentIsTheStateWithTheCurrentRecordAsItsLastChild)
{
    DravelAudioProcessor processor;
    // A reference into the database: the assignments below change the record that createPresetXml
    // writes out.
    auto& record = processor.presetDatabase.getCurrentRecord();
    record.name = "Photons";
    record.author = "Ann";
    record.description = "Bright plucks";
    record.bankName = "Factory";
    record.type = "Pluck";
    record.favourite = true;
    record.likeState = 2;
    record.characterNames = {"bright"};
    record.tagNames = {"a", "b"};

    const auto document = processor.presetDatabase.createPresetXml();
    ASSERT_NE(document, nullptr);
    EXPECT_TRUE(preset_files::isPresetDocument(document.get()));
    // The record is looked up by position, so state elements added later have to go in front of
    // it.
    auto* meta = document->getChildElement(document->getNumChildElements() - 1);
    ASSERT_NE(meta, nullptr);
    ASSERT_TRUE(meta->hasTagName("Meta"));
    const juce::StringArray expected{"PresetName", "Author",     "Description", "BankName",
                                     "Type",       "IsFavorite", "LikeState"};
    // Count and order are both fixed here, so a new attribute needs a new entry in the expected
    // list.
    ASSERT_EQ(meta->getNumAttributes(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(meta->getAttributeName(i), expected[i]);
    EXPECT_EQ(meta->getStringAttribute("PresetName"), "Photons");
    EXPECT_EQ(meta->getStringAttribute("IsFavorite"), "1");
    EXPECT_EQ(meta->getStringAttribute("LikeState"), "2");
    ASSERT_EQ(meta->getNumChildElements(), 2);
    // The spelling of these tags and attributes is part of the saved format. Changing it would
    // stop code that looks for the new spelling from finding the data in existing presets.
    EXPECT_EQ(meta->getChildElement(0)->getTagName(), "Charactor");
    EXPECT_EQ(meta->getChildElement(0)->getChildElement(0)->getStringAttribute("CharactorName"), "bright");
    EXPECT_EQ(meta->getChildElement(1)->getTagName(), "Tag");
    EXPECT_EQ(meta->getChildElement(1)->getNumChildElements(), 2);
    EXPECT_EQ(meta->getChildElement(1)->getChildElement(1)->getStringAttribute("TagName"), "b");

    // Null is a valid argument and gives false, so the result of a failed parse can be passed in
    // directly.
    EXPECT_FALSE(preset_files::isPresetDocument(nullptr));
    juce::XmlElement other("AppData");
    EXPECT_FALSE(preset_files::isPresetDocument(&other));
}

TEST(PresetFiles, ResettingToTheDefaultSoundForgetsThePresetFile)
{
    // A later SAVE must not overwrite the file the sound came from with the default sound.
    DravelAudioProcessor processor;
    processor.setPresetFilePath("/home/me/Bass.tvxpreset");
    processor.presetDatabase.getCurrentRecord().name = "Bass";
    // A null element stands for the default sound. Both the path and the record's name have to go
    // with the old sound.
    processor.restoreStateFromXml(nullptr);
    EXPECT_EQ(processor.getPresetFilePath(), "");
    EXPECT_EQ(processor.presetDatabase.getCurrentRecord().name, "");
}

TEST(ProcessorEditor, WithoutAnEditorFactoryThereIsNoEditor)
{
    DravelAudioProcessor processor;
    EXPECT_FALSE(processor.hasEditor());
    EXPECT_EQ(processor.createEditor(), nullptr);
}

TEST(ProcessorEditor, AMacroMovedFromTheEditorTellsTheHostWithoutHoldingTheEngineLock)
{
    DravelAudioProcessor processor;
    auto* target = processor.getDvParameter(processor.getParameterIndexByName("FX Reverb Mix"));
    auto* macro =
        dynamic_cast<DvMacroParameter*>(processor.getDvParameter(DvMacroParameter::firstMacroIndex));
    ASSERT_NE(target, nullptr);
    ASSERT_NE(macro, nullptr);
    // The link has two sides, the index stored in the target and the macro's own list of targets,
    // and the test sets both.
    target->macroIndex = 0;
    macro->addTarget(target);

    // A host that renders on its own thread while it records automation would wait for a lock held
    // across its callback; another thread tries the engine lock while the host hears of the change.
    struct Host : juce::AudioProcessorListener
    {
        explicit Host(DravelAudioProcessor& p) : processor(p) {}
        void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float) override
        {
            // Moving the macro can also report its target as changed, and those calls must not
            // count.
            if (index != DvMacroParameter::firstMacroIndex)
                return;
            ++changes;
            bool free = false;
            // The try has to come from another thread: a re-entrant lock such as
            // juce::CriticalSection lets its holder in again, so a try on this thread could
            // succeed although the lock is held.
            std::thread probe(
                [&]
                {
                    free = processor.instrument.engineLock.tryEnter();
                    // Released by the thread that took it, and only if the try succeeded.
                    if (free)
                        processor.instrument.engineLock.exit();
                });
            // The result is written by the probe thread, so it may be read only after the join.
            probe.join();
            lockedDuringCallback += free ? 0 : 1;
        }
        void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
        DravelAudioProcessor& processor;
        int changes = 0, lockedDuringCallback = 0;
    } host(processor);
    processor.addListener(&host);
    processor.setParameterFromEditor(DvMacroParameter::firstMacroIndex, 0.8f);
    // Removed by hand because the host object is destroyed before the processor, which would
    // otherwise keep a pointer to it.
    processor.removeListener(&host);

    EXPECT_EQ(host.changes, 1);
    EXPECT_EQ(host.lockedDuringCallback, 0);
    EXPECT_NE(target->getValue(), target->getDefaultValue()); // the macro reached its target
}
