#include <gtest/gtest.h>

#include "core/XmlFiles.h"
#include "core/presets/PresetDatabase.h"
#include "core/settings/SettingsStore.h"

#include "support/SyncRecorder.h"
#include "support/TempHome.h"

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <filesystem>
#include <string>
#include <utility>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

using sync_recorder::refuseSync;
using sync_recorder::takeSynced;

namespace
{
juce::File fileAt(const fs::path& path)
{
    return juce::File(juce::String(path.string()));
}

void writeText(const fs::path& path, const char* text)
{
    fs::create_directories(path.parent_path());
    ASSERT_TRUE(fileAt(path).replaceWithText(text, false, false, nullptr)) << path;
}

// Sets a file's (or a link's own) time of change minutes back from now.
void age(const fs::path& path, int minutes)
{
    const auto when = std::chrono::system_clock::now() - std::chrono::minutes(minutes);
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(when.time_since_epoch()).count();
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

bool present(const fs::path& path)
{
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

fs::path settingsFile()
{
    return SettingsStore::getFile("Program").toStdString();
}

// The settings folder of the temporary home the suite runs in, emptied around each test.
struct SettingsFiles : testing::Test
{
    void SetUp() override { wipe(); }
    void TearDown() override { wipe(); }
    static void wipe()
    {
        std::error_code ignored;
        fs::remove_all(settingsFile().parent_path(), ignored);
    }
};
} // namespace

TEST(DurableFiles, TheNewContentIsOnTheDiskBeforeItsNameReplacesTheOldFile)
{
    const TemporaryFolder folder("torvex-sync");
    ASSERT_TRUE(folder.exists());
    const fs::path target = folder.path() / "Bass.tvxpreset";
    writeText(target, "old");
    juce::XmlElement document("Dv_State");

    takeSynced();
    ASSERT_TRUE(xml_files::writeReplacing(document, fileAt(target)));
    const auto synced = takeSynced();
    // The data while it still lay under the temporary's name (so before the rename), then the folder.
    ASSERT_EQ(synced.size(), 2u);
    const fs::path temporary = synced[0];
    EXPECT_EQ(temporary.parent_path(), folder.path());
    EXPECT_EQ(xml_files::targetNameOfTemporary(juce::String(temporary.filename().string())), "Bass.tvxpreset")
        << temporary;
    EXPECT_EQ(fs::path(synced[1]), folder.path());
    EXPECT_FALSE(present(temporary));

    // A disk that refuses the data only at the sync: a failed save, the old file as it was, no temporary.
    writeText(target, "old");
    refuseSync = true;
    EXPECT_FALSE(xml_files::writeReplacing(document, fileAt(target)));
    refuseSync = false;
    EXPECT_EQ(fileAt(target).loadFileAsString(), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
}

// A save killed between its temporary and the rename leaves the temporary. Ours go once they are
// clearly dead (unchanged for minutes): at the first preset scan of a folder in a process, for the
// whole tree, and at each write of a file, for that file's own. Nothing else is touched, and a
// temporary that may belong to a save in progress in another instance stays.
TEST(DurableFiles, TemporariesThatCutOffWritesLeftGoOnceTheyAreStaleAndNothingElseDoes)
{
    const TemporaryFolder folder("torvex-leftovers");
    ASSERT_TRUE(folder.exists());
    const fs::path presets = folder.path() / "Preset";
    const fs::path elsewhere = folder.path() / "Elsewhere";
    writeText(presets / "User" / "Bass.tvxpreset", "<Dv_State/>");
    writeText(folder.path() / "outside.txt", "the user's");

    const int stale = xml_files::staleTemporaryMinutes + 1;
    const struct
    {
        fs::path path;
        int minutesOld;
        bool kept;
    } cases[] = {
        {presets / "User" / ".Bass.tvxpreset.1a2b3c4d.tmp", stale, false},
        {presets / "User" / "Deep" / ".Pad.tvxpreset.ffffffff.tmp", stale, false}, // no target beside it
        {presets / "User" / ".Lead.TVXPRESET.0.tmp", stale, false},
        {presets / "User" / ".Bass.tvxpreset.1a2b3c4e.tmp", 1, true}, // perhaps a save in progress
        {presets / "User" / ".Bass.tvxpreset.1a2b3c4g.tmp", stale, true},
        {presets / "User" / ".Bass.tvxpreset.123456789.tmp", stale, true},
        {presets / "User" / ".Bass.tvxpreset.1A.tmp", stale, true},
        {presets / "User" / ".Bass.tvxpreset..tmp", stale, true},
        {presets / "User" / "Bass.tvxpreset.1a.tmp", stale, true},
        {presets / "User" / ".notes.txt.1a.tmp", stale, true},
        {presets / "User" / "..1a.tmp", stale, true},
        {elsewhere / ".Bass.tvxpreset.aa.tmp", stale, false}, // the written file's own
        {elsewhere / ".Bass.tvxpreset.ab.tmp", 1, true},
        {elsewhere / ".Lead.tvxpreset.ac.tmp", stale, true}, // another file's: only a scan takes it
        {elsewhere / ".Bass.tvxpreset.ad.tmp.tvxpreset", stale, true},
        {settingsFile().parent_path() / ".Torvex_Program_Info.xml.5e.tmp", stale, false},
        {settingsFile().parent_path() / ".Torvex_User_Info.xml.5f.tmp", stale, true},
    };
    for (const auto& c : cases)
    {
        writeText(c.path, "cut off");
        age(c.path, c.minutesOld);
    }
    // Links and folders under our names are not ours to remove, nor is what a link points to.
    const fs::path link = presets / "User" / ".Bass.tvxpreset.be.tmp";
    fs::create_symlink(folder.path() / "outside.txt", link);
    age(link, stale);
    const fs::path loop = presets / "User" / "Loop";
    fs::create_directory_symlink(presets, loop);
    const fs::path aFolder = presets / "User" / ".Bass.tvxpreset.bf.tmp";
    fs::create_directory(aFolder);
    age(aFolder, stale);

    PresetDatabase database(nullptr);
    database.scan(fileAt(presets));
    EXPECT_EQ(database.getEntries().size(), 1);
    juce::XmlElement document("Dv_State");
    ASSERT_TRUE(xml_files::writeReplacing(document, fileAt(elsewhere / "Bass.tvxpreset")));
    SettingsStore::setValue(settingsFile().string(), "LeftHand", "Yes");

    for (const auto& c : cases)
        EXPECT_EQ(present(c.path), c.kept) << c.path;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fileAt(folder.path() / "outside.txt").loadFileAsString(), "the user's");
    EXPECT_TRUE(fs::is_directory(aFolder));
    EXPECT_TRUE(fs::is_symlink(loop));
    SettingsFiles::wipe();
}

// What the settings path is decides what a write does: a link to a regular file (a dotfile kept with
// the user's others) stays a link and its file gets the settings; a file of the user's that holds no
// settings is left alone; anything that can hold no data (a link to a device or to nothing, a FIFO)
// gives way to a settings file, so that the settings are kept again.
TEST_F(SettingsFiles, ALinkToAFileIsWrittenThroughAndWhatHoldsNoDataGivesWayToAFile)
{
    const TemporaryFolder dotfiles("torvex-dotfiles");
    ASSERT_TRUE(dotfiles.exists());
    const fs::path kept = dotfiles.path() / "torvex.xml";
    const char* const settings = R"(<?xml version="1.0" encoding="UTF-8"?>
<AppData><FirstKey value="1"/></AppData>
)";
    enum class Expect
    {
        writtenThrough,
        untouched,
        replacedByFile
    };
    const struct
    {
        const char* what;
        std::function<void(const fs::path&)> make;
        Expect expect;
    } cases[] = {
        {"a link to a settings file",
         [&](const fs::path& at)
         {
             writeText(kept, settings);
             fs::create_symlink(kept, at);
         },
         Expect::writtenThrough},
        {"a link to a link to a settings file",
         [&](const fs::path& at)
         {
             writeText(kept, settings);
             fs::create_symlink(kept, dotfiles.path() / "middle");
             fs::create_symlink(dotfiles.path() / "middle", at);
         },
         Expect::writtenThrough},
        {"a link to a file of notes",
         [&](const fs::path& at)
         {
             writeText(kept, "my notes");
             fs::create_symlink(kept, at);
         },
         Expect::untouched},
        {"a link to /dev/zero", [](const fs::path& at) { fs::create_symlink("/dev/zero", at); },
         Expect::replacedByFile},
        {"a link to /dev/null", [](const fs::path& at) { fs::create_symlink("/dev/null", at); },
         Expect::replacedByFile},
        {"a link to nothing", [&](const fs::path& at) { fs::create_symlink(dotfiles.path() / "gone", at); },
         Expect::replacedByFile},
        {"a FIFO", [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); },
         Expect::replacedByFile},
    };
    const fs::path at = settingsFile();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        wipe();
        fs::remove_all(dotfiles.path());
        fs::create_directories(dotfiles.path());
        fs::create_directories(at.parent_path());
        c.make(at);
        const juce::String path(at.string());

        SettingsStore::setValue(path, "LeftHand", "Yes");
        switch (c.expect)
        {
        case Expect::writtenThrough:
            EXPECT_TRUE(fs::is_symlink(at));
            EXPECT_EQ(SettingsStore::getValue(fileAt(kept).getFullPathName(), "LeftHand").toString(), "Yes");
            EXPECT_EQ(SettingsStore::getValue(path, "FirstKey").toString(), "1");
            EXPECT_EQ(std::distance(fs::directory_iterator(at.parent_path()), fs::directory_iterator()), 1);
            break;
        case Expect::untouched:
            EXPECT_TRUE(fs::is_symlink(at));
            EXPECT_EQ(fileAt(kept).loadFileAsString(), "my notes");
            EXPECT_EQ(SettingsStore::getValue(path, "LeftHand").toString(), "KeyNotFound");
            break;
        case Expect::replacedByFile:
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(at)));
            break;
        }
        EXPECT_EQ(SettingsStore::getValue(path, "LeftHand").toString(),
                  c.expect == Expect::untouched ? "KeyNotFound" : "Yes");
    }
    EXPECT_TRUE(fs::is_character_file("/dev/zero"));
}
