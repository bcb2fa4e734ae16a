/*
 * Exercises preset files from disk to list and back: reading and writing their metadata, scanning
 * folders, loading, saving, and setting up the factory folder. Most tests use a fixture that
 * clears the documents and settings folders, write small preset files there, and then build a
 * processor whose database lists them. Expected lists come from a separate plain reading of the
 * same files, so the shared library's shortcuts are checked against a simple path. That library
 * lives as long as the process, so its counters are compared with values taken earlier in the same
 * test. Files must be in place before a list is first asked for.
 */
#include <gtest/gtest.h>

#include "core/DravelAudioProcessor.h"
#include "core/XmlFiles.h"
#include "core/presets/PresetFiles.h"
#include "core/presets/PresetLibrary.h"
#include "core/settings/SettingsStore.h"
#include "platform/ProgramPath.h"

#include "support/FileSizeLimit.h"

#include <chrono>
#include <functional>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace juce
{
// JUCE's Linux message loop: dispatches one pending message.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
// Gives null for text that is not well-formed XML, so callers check the result before using it.
std::unique_ptr<juce::XmlElement> parse(const juce::String& text)
{
    return juce::parseXML(text);
}

// A fresh documents and settings tree for each test, and an installation folder that ships nothing.
struct PresetFolders : testing::Test
{
    // Wipes before the test as well as after it, because a run that was broken off never reached
    // its TearDown.
    void SetUp() override
    {
        wipe();
        program_path::setInstallationFolder(emptyInstallation.getFile().getFullPathName());
    }
    void TearDown() override
    {
        program_path::setInstallationFolder({});
        wipe();
    }
    // The object picks an unused name and creates nothing, so the installation folder does not
    // exist and has no presets to offer.
    const juce::TemporaryFile emptyInstallation;
    // Deletes real folders of the account that runs the tests: the whole "Vastrel" folder in its
    // documents directory and the settings folder. Two test processes sharing a home directory
    // would delete each other's files.
    static void wipe()
    {
        juce::File::getSpecialLocation(juce::File::userDocumentsDirectory)
            .getChildFile("Vastrel")
            .deleteRecursively();
        // Removes the directory and not just the one file, so that other settings stored beside it
        // do not reach the next test.
        juce::File(SettingsStore::getFile("Program")).getParentDirectory().deleteRecursively();
    }
    // Creates missing parent folders, so callers can name nested paths directly. The text is
    // written without a byte order mark and with its line ends unchanged, which lets tests compare
    // the file with the literal afterwards.
    static juce::File write(const juce::File& file, const juce::String& text)
    {
        EXPECT_TRUE(file.getParentDirectory().createDirectory());
        EXPECT_TRUE(file.replaceWithText(text, false, false, nullptr));
        return file;
    }
};

// The sample has padded names, a favourite written as a word and a path that is out of date. The
// tests use these to tell whether a value was trimmed, normalised or taken from the file's real
// place.
const char* const bass = R"(<?xml version="1.0" encoding="UTF-8"?>
<Dv_State Name="Dv_Temp" PresetFilePath="/old/place/Bass.tvxpreset">
  <Meta PresetName=" Bass " Author="Ann" Description="Deep" BankName="User" Type="Bass" IsFavorite="yes" LikeState="1">
    <Charactor><Charactor CharactorName=" dark"/></Charactor>
    <Tag><Tag TagName="a"/><Tag TagName="b"/></Tag>
  </Meta>
</Dv_State>
)";
} // namespace

// Pins how loosely written metadata is read: text is trimmed, a missing type becomes "None", and a
// like state outside 0 to 2 becomes 0.
TEST(PresetEntryMeta, FieldsReadAsTheirFormsSay)
{
    // One entry serves all cases, so each reading must also clear what the last one left. The tags
    // a, b and c of the third case must be gone when the fourth expects "odd" alone.
    PresetEntry entry(nullptr);
    const struct
    {
        const char* meta;
        const char* type;
        bool favourite;
        int like;
        // Tags from several groups are joined into one list in document order. The element's name
        // inside a group does not matter, as the "Other" case shows.
        juce::StringArray tags;
    } cases[] = {
        {R"(<Meta PresetName="X"/>)", "None", false, 0, {}},
        {R"(<Meta Type=" Pad " IsFavorite=" 1" LikeState="2"/>)", "Pad", true, 2, {}},
        {R"(<Meta IsFavorite="no"><Tag><Tag TagName=" a "/></Tag><Tag><Tag TagName="b"/><Tag TagName="c"/></Tag></Meta>)",
         "None",
         false,
         0,
         {"a", "b", "c"}},
        {R"(<Meta IsFavorite="T"><Tag><Other TagName="odd"/></Tag></Meta>)", "None", true, 0, {"odd"}},
        {R"(<Meta LikeState="7"/>)", "None", false, 0, {}},
        {R"(<Meta LikeState="-1"/>)", "None", false, 0, {}},
    };
    for (const auto& c : cases)
    {
        auto document = parse(juce::String("<Dv_State>") + c.meta + "</Dv_State>");
        ASSERT_NE(document, nullptr) << c.meta;
        entry.readMeta(document.get(), "/p/X.tvxpreset");
        EXPECT_EQ(entry.type, c.type) << c.meta;
        EXPECT_EQ(entry.favourite, c.favourite) << c.meta;
        EXPECT_EQ(entry.likeState, c.like) << c.meta;
        EXPECT_EQ(entry.tagNames, c.tags) << c.meta;
        // The path comes from the argument and not from the document, which names none here.
        EXPECT_EQ(entry.filePath, "/p/X.tvxpreset");
    }

    // No document: an empty entry without a path; no "Meta": empty fields with the path.
    entry.readMeta(nullptr, "/p/X.tvxpreset");
    // Without a document even the path passed in is dropped. An unreadable file can therefore be
    // recognised in a list by its empty path.
    EXPECT_EQ(entry.filePath, "");
    EXPECT_EQ(entry.bankName, "");
    auto bare = parse("<Dv_State/>");
    entry.readMeta(bare.get(), "/p/Y.tvxpreset");
    EXPECT_EQ(entry.filePath, "/p/Y.tvxpreset");
    EXPECT_EQ(entry.name, "");
}

TEST_F(PresetFolders, TheScanFindsPresetsAtAnyDepthSkipsHiddenOnesAndKeepsUnreadableFilesAsEmptyEntries)
{
    // The files are written before the processor is built, so that its list includes them.
    const juce::File root = preset_files::presetRoot();
    write(root.getChildFile("User/Deep/Bass.tvxpreset"), bass);
    write(root.getChildFile("User/broken.tvxpreset"), "not xml");
    write(root.getChildFile("User/.hidden.tvxpreset"), bass);
    write(root.getChildFile("User/notes.txt"), bass);
    // A link back up the tree is not walked round and round.
    ASSERT_TRUE(root.createSymbolicLink(root.getChildFile("User/Deep/loop"), true));

    DravelAudioProcessor processor; // scans in its constructor
    const auto& entries = processor.presetDatabase.getEntries();
    // Of the four files two count: the nested preset and the broken one. The hidden file and the
    // text file are left out although both hold a valid preset.
    ASSERT_EQ(entries.size(), 2);
    int named = 0, empty = 0;
    for (const auto* e : entries)
    {
        // The file says " Bass ", so this also shows that the name was trimmed.
        if (e->name == "Bass")
        {
            ++named;
            EXPECT_EQ(e->filePath, root.getChildFile("User/Deep/Bass.tvxpreset").getFullPathName());
            EXPECT_EQ(e->characterNames, juce::StringArray{"dark"});
            EXPECT_EQ(e->tagNames, (juce::StringArray{"a", "b"}));
            EXPECT_TRUE(e->favourite);
            EXPECT_EQ(e->likeState, 1);
        }
        else
        {
            ++empty;
            EXPECT_EQ(e->filePath, "");
        }
    }
    EXPECT_EQ(named, 1);
    EXPECT_EQ(empty, 1);
}

// Every field of a list entry, to compare entries read in different ways.
juce::String describe(const PresetEntry& e)
{
    // Joins the fields into one string so that a failing comparison prints both entries in full. A
    // field added to the entry has to be added here too, or differences in it go unnoticed.
    return e.name + "|" + e.author + "|" + e.description + "|" + e.bankName + "|" + e.type + "|" +
           e.characterNames.joinIntoString(",") + "|" + e.tagNames.joinIntoString(",") + "|" +
           juce::String((int)e.favourite) + "|" + juce::String(e.likeState) + "|" + e.filePath;
}

// Keeps the order of the list, so comparing two results checks the order as well as the contents.
juce::StringArray describeAll(const juce::OwnedArray<PresetEntry>& entries)
{
    juce::StringArray all;
    for (const auto* e : entries)
        all.add(describe(*e));
    return all;
}

// The list as reading every file whole gives it, in the folder walk's order.
juce::StringArray readWhole(const juce::File& root)
{
    // Parses the files directly and bypasses the library, so calling this does not move the
    // library's counters. It does not apply the scan's rule for leftover temporaries and fits only
    // folders that have none.
    juce::StringArray all;
    for (const auto& item : juce::RangedDirectoryIterator(
             root, true, preset_files::pattern, juce::File::findFiles | juce::File::ignoreHiddenFiles))
    {
        // A new entry for each file. One that cannot be parsed stays in the list as an empty
        // entry, as it does in a scan.
        PresetEntry entry(nullptr);
        entry.readMeta(xml_files::read(item.getFile()).get(), item.getFile().getFullPathName());
        all.add(describe(entry));
    }
    return all;
}

// Follows the library's two counters through building, listing, saving and outside changes. Each
// step must cost just the file readings it cannot do without.
TEST_F(PresetFolders, InstancesShareOneReadingOfEachPresetFileAndSeeWhatOthersSaved)
{
    const juce::File root = preset_files::presetRoot();
    const juce::File bassFile = write(root.getChildFile("User/Bass.tvxpreset"), bass);
    // Dropping 30 characters removes the closing tags of Tag, Meta and Dv_State but leaves the
    // preset's name readable. A reader that stops early must still agree with a full parse, which
    // rejects the file.
    write(root.getChildFile("User/broken.tvxpreset"), juce::String(bass).dropLastCharacters(30));
    write(root.getChildFile("Factory/Bare.tvxpreset"), R"(<Dv_State Name="Dv_Temp"/>)");
    write(
        root.getChildFile("Factory/Two tag groups.tvxpreset"),
        R"(<Dv_State><Meta PresetName="T"><Tag><Tag TagName="a"/></Tag><Tag><Tag TagName="b"/></Tag></Meta></Dv_State>)");

    // The library is shared by the whole process and earlier tests have used it, so the checks
    // below compare differences and not absolute counts.
    PresetLibrary& library = PresetLibrary::shared();
    const int readsBefore = library.filesRead();
    const int walksBefore = library.walks();
    juce::OwnedArray<DravelAudioProcessor> instances;
    for (int i = 0; i < 3; ++i)
        instances.add(new DravelAudioProcessor());
    // Building an instance reads no preset and walks no folder.
    EXPECT_EQ(library.filesRead(), readsBefore);
    // Building the three instances must leave this unchanged. The walks are counted once the lists
    // are asked for, further down.
    EXPECT_EQ(library.walks(), walksBefore);

    const juce::StringArray expected = readWhole(root);
    // Four files and four entries: the broken one is counted too.
    ASSERT_EQ(expected.size(), 4);
    for (auto* p : instances)
        EXPECT_EQ(describeAll(p->presetDatabase.getEntries()), expected);
    // Three instances but four readings, one for each file. Reading separately would have made
    // twelve.
    EXPECT_EQ(library.filesRead(), readsBefore + 4);
    // Each instance still walks the folder itself, which is how it notices files that were added,
    // changed or removed.
    EXPECT_EQ(library.walks(), walksBefore + 3);

    // One instance saves a new preset: an instance that lists its presets later shows it, reading only
    // that file; the lists already shown stay as they were.
    auto& saver = instances[0]->presetDatabase;
    // A reference to the database's own record, so the edits below are what createPresetXml and
    // updateEntry work from.
    auto& record = saver.getCurrentRecord();
    record.name = "Fresh";
    record.filePath = root.getChildFile("User/Fresh.tvxpreset").getFullPathName();
    ASSERT_TRUE(xml_files::writeReplacing(*saver.createPresetXml(), juce::File(record.filePath)));
    // Comes after the file is written, because a path that is not yet in the list is taken in by
    // reading its file.
    saver.updateEntry();
    EXPECT_EQ(saver.getEntries().size(), 5);
    // This instance got its list before the save and is not told of the new file.
    EXPECT_EQ(instances[1]->presetDatabase.getEntries().size(), 4);
    DravelAudioProcessor later;
    EXPECT_EQ(describeAll(later.presetDatabase.getEntries()), readWhole(root));
    EXPECT_EQ(later.presetDatabase.getEntries().size(), 5);
    // Of the five presets only the new one was read again, whether for the saver's entry or for
    // the later instance.
    EXPECT_EQ(library.filesRead(), readsBefore + 5);

    // Files changed or removed behind the plug-in's back.
    write(bassFile, juce::String(bass).replace("PresetName=\" Bass \"", "PresetName=\"Bass changed\""));
    // Removing a file costs no reading. The next walk simply does not find it.
    ASSERT_TRUE(root.getChildFile("User/broken.tvxpreset").deleteFile());
    DravelAudioProcessor last;
    EXPECT_EQ(describeAll(last.presetDatabase.getEntries()), readWhole(root));
    ASSERT_NE(last.presetDatabase.findByName("Bass changed"), nullptr);
    // One more than before, for the changed Bass file. The unchanged presets are still served from
    // memory.
    EXPECT_EQ(library.filesRead(), readsBefore + 6);
}

// A list asked for without waiting: a folder the library has not read is read on the library's thread and
// the answer is "not yet" until it is done; then the list is the one a reading here gives, in the same
// order. Once the library knows the folder, a new instance's list comes at once, files changed since read
// on the spot.
TEST_F(PresetFolders, AListAskedForWithoutWaitingIsReadOnTheLibrarysThreadFirst)
{
    // Supplies an unused folder name, so the library cannot know the folder from an earlier test.
    // The first request would otherwise be answered at once.
    const juce::TemporaryFile scratch;
    const juce::File root = scratch.getFile();
    // Spreads the files over three folders by remainder: P0 goes to "Bank 0", P1 to "Bank 1" and
    // P38 to "Bank 2". Each gets a name of its own, so a wrong order shows.
    for (int i = 0; i < 40; ++i)
        write(root.getChildFile("Bank " + juce::String(i % 3) + "/P" + juce::String(i) + ".tvxpreset"),
              juce::String(bass).replace(" Bass ", "Bass " + juce::String(i)));
    write(root.getChildFile("broken.tvxpreset"), "not xml");

    PresetLibrary& library = PresetLibrary::shared();
    const int readsBefore = library.filesRead();
    DravelAudioProcessor first;
    first.presetDatabase.scan(root);
    // The first request starts the reading and must come back without a list. Calling getEntries
    // here would wait and hide that.
    EXPECT_EQ(first.presetDatabase.getEntriesIfRead(), nullptr);
    const juce::OwnedArray<PresetEntry>* listed = nullptr;
    // Asks again each millisecond until the library's thread has finished.
    while ((listed = first.presetDatabase.getEntriesIfRead()) == nullptr)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Both calls must hand out the same list object, not two equal copies.
    EXPECT_EQ(listed, &first.presetDatabase.getEntries());
    EXPECT_EQ(describeAll(*listed), readWhole(root));
    // The 40 presets and the broken file. Repeated asking in the loop must not start the reading
    // again.
    EXPECT_EQ(library.filesRead(), readsBefore + 41);

    // "Changed" is one character longer than "Bass 1", so the file's size differs as well as its
    // time.
    write(root.getChildFile("Bank 1/P1.tvxpreset"), juce::String(bass).replace(" Bass ", "Changed"));
    DravelAudioProcessor second;
    second.presetDatabase.scan(root);
    // The folder is known by now, so this single call must give the list, including the changed
    // file.
    const auto* again = second.presetDatabase.getEntriesIfRead();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(describeAll(*again), readWhole(root));
    EXPECT_EQ(library.filesRead(), readsBefore + 42);
    // Needed because the TemporaryFile removes a file or an empty folder but not a folder with
    // contents.
    root.deleteRecursively();
}

// Older versions saved through "NAME_temp<hex>.tvxpreset" beside the target; a save cut off left it
// behind, whole or partial. It is no preset of its own; a user's preset that merely ends that way is.
TEST_F(PresetFolders, TheScanSkipsTemporariesThatACutOffSaveLeftBehind)
{
    // Whether a name counts as a leftover depends on its neighbour: "_temp" and one to eight hex
    // digits count only if the preset without that ending lies beside it. "Bass.tvxpreset" is
    // therefore written along with the cases.
    const juce::File user = preset_files::userFolder();
    write(user.getChildFile("Bass.tvxpreset"), bass);
    const struct
    {
        const char* name;
        const char* content;
        bool listed;
    } cases[] = {
        {"Bass_temp1a2b3c4d.tvxpreset", bass, false},
        {"Bass_tempffffffff.tvxpreset", "<Dv_St", false},
        {"Bass_temp0.tvxpreset", "", false},
        {".Bass.tvxpreset.1a2b3c4d.tmp", bass, false},
        {"Lead_temp1a2b.tvxpreset", bass, true},      // no "Lead.tvxpreset" beside it
        {"Bass_tempo.tvxpreset", bass, true},         // not hex digits
        {"Bass_temp123456789.tvxpreset", bass, true}, // longer than any hex of 32 bits
        {"_temp12.tvxpreset", bass, true},
    };
    for (const auto& c : cases)
        write(user.getChildFile(c.name), c.content);

    DravelAudioProcessor processor;
    juce::StringArray listed;
    // Uses file names, because all the readable samples carry the same preset name.
    for (const auto* e : processor.presetDatabase.getEntries())
        listed.add(juce::File(e->filePath).getFileName());
    EXPECT_TRUE(listed.contains("Bass.tvxpreset"));
    for (const auto& c : cases)
    {
        EXPECT_EQ(listed.contains(c.name), c.listed) << c.name;
        // The scan leaves such files out of the list but must not delete them.
        EXPECT_TRUE(user.getChildFile(c.name).existsAsFile()) << c.name << " is kept on disk";
    }
    // Bass and the four cases marked as listed. The count also catches a partial leftover that was
    // listed after all: it would be an empty entry without a path, which the name check cannot
    // see.
    EXPECT_EQ(processor.presetDatabase.getEntries().size(), 5);
}

TEST_F(PresetFolders, ALoadedPresetNamesWhereItLiesNowAndOnlyStateDocumentsAreApplied)
{
    // The file's own PresetFilePath still names "/old/place/Bass.tvxpreset", so a path taken from
    // the document would show below.
    const juce::File moved = write(preset_files::userFolder().getChildFile("Renamed.tvxpreset"), bass);
    DravelAudioProcessor processor;
    PresetDatabase& database = processor.presetDatabase;

    PresetEntry entry(&database);
    // The entry has nothing but its path, which is all that loading needs. Name and record come
    // from the file.
    entry.filePath = moved.getFullPathName();
    database.loadPreset(entry);
    EXPECT_EQ(processor.getPresetFilePath(), moved.getFullPathName());
    EXPECT_EQ(database.getCurrentRecord().name, "Bass");
    EXPECT_EQ(database.getCurrentRecord().filePath, moved.getFullPathName());
    EXPECT_EQ(moved.loadFileAsString(), bass); // the file itself is only read

    // Loading the current record itself works from a copy of its path.
    database.loadPreset(database.getCurrentRecord());
    // Here the argument is the very record that loading rewrites, so the name must survive being
    // source and target at once.
    EXPECT_EQ(database.getCurrentRecord().name, "Bass");

    // Some other XML under a preset's name is not applied; the path still follows the entry.
    const juce::File other = write(preset_files::userFolder().getChildFile("Other.tvxpreset"),
                                   R"(<AppData><Meta PresetName="Imposter"/></AppData>)");
    entry.filePath = other.getFullPathName();
    database.loadPreset(entry);
    // The root element is not Dv_State, so its "Imposter" metadata must not reach the record even
    // though it is well formed.
    EXPECT_EQ(database.getCurrentRecord().name, "Bass");
    EXPECT_EQ(processor.getPresetFilePath(), other.getFullPathName());
}

// Changes the processor's path and refreshes, for a readable file, an unreadable one and no path
// at all.
TEST_F(PresetFolders, RefreshCurrentFollowsThePresetPath)
{
    const juce::File file = write(preset_files::userFolder().getChildFile("Bass.tvxpreset"), bass);
    DravelAudioProcessor processor;
    PresetDatabase& database = processor.presetDatabase;

    processor.setPresetFilePath(file.getFullPathName());
    database.refreshCurrent();
    EXPECT_EQ(database.getCurrentRecord().name, "Bass");

    // An unreadable file leaves the record as it was; no path empties it.
    file.replaceWithText("garbage");
    database.refreshCurrent();
    EXPECT_EQ(database.getCurrentRecord().name, "Bass");
    processor.setPresetFilePath({});
    database.refreshCurrent();
    EXPECT_EQ(database.getCurrentRecord().name, "");
}

// The test's own thread plays the message thread. A second thread plays the host and restores a
// state without a document, which empties the record once the change is carried out.
TEST_F(PresetFolders, AStateRestoredOnAHostThreadUpdatesTheRecordOnTheMessageThread)
{
    // The editor reads the record on the message thread: a host's own thread never writes it.
    DravelAudioProcessor processor;
    auto& record = processor.presetDatabase.getCurrentRecord();
    record.name = "Bass";
    std::thread host([&processor] { processor.restoreStateFromXml(nullptr); });
    // Waiting for the host thread makes sure that its request is already queued and that nothing
    // reads the record while it runs.
    host.join();
    // Still the old name: the restore has queued the update but must not have made it from the
    // other thread.
    EXPECT_EQ(record.name, "Bass");
    // Returns false when no message is left, so the loop ends after everything pending has been
    // handled.
    while (juce::dispatchNextMessageOnSystemQueue(true))
    {
    }
    EXPECT_EQ(record.name, "");
}

TEST_F(PresetFolders, WriteMetaReplacesMetaInPlaceAndLeavesFilesWithoutOneUntouched)
{
    const juce::File file = write(preset_files::userFolder().getChildFile("Bass.tvxpreset"), bass);
    PresetEntry entry(nullptr);
    auto document = xml_files::read(file);
    // Fills the entry from the file first, so that writing back changes just the two fields set
    // below and also knows the path.
    entry.readMeta(document.get(), file.getFullPathName());
    entry.favourite = false;
    entry.likeState = 2;
    EXPECT_TRUE(entry.writeMeta());
    auto back = xml_files::read(file);
    ASSERT_NE(back, nullptr);
    // The path in the root element is out of date, but writeMeta replaces the metadata and leaves
    // the rest of the document alone.
    EXPECT_EQ(back->getStringAttribute("PresetFilePath"), "/old/place/Bass.tvxpreset");
    // A single child shows that the new Meta took the place of the old one and was not added
    // beside it.
    ASSERT_EQ(back->getNumChildElements(), 1);
    EXPECT_EQ(back->getChildElement(0)->getStringAttribute("LikeState"), "2");
    // The sample said "yes". Writing uses digits, whatever form was read.
    EXPECT_EQ(back->getChildElement(0)->getStringAttribute("IsFavorite"), "0");

    // A state without a Meta and a file that is no XML both make writeMeta return false. The entry
    // still points to this path, so the check on the text shows that nothing was written.
    for (const char* text : {R"(<Dv_State Name="Dv_Temp"><Parameter Name="x"/></Dv_State>)", "not xml"})
    {
        write(file, text);
        EXPECT_FALSE(entry.writeMeta()) << text;
        EXPECT_EQ(file.loadFileAsString(), text);
    }
}

TEST_F(PresetFolders, SavingUpdatesTheEntryOfThatPathButNotItsBankAndANewFileIsAppended)
{
    const juce::File file = write(preset_files::userFolder().getChildFile("Bass.tvxpreset"), bass);
    DravelAudioProcessor processor;
    PresetDatabase& database = processor.presetDatabase;
    // Has the list made before the record is changed, so the update below must work on an existing
    // list.
    ASSERT_EQ(database.getEntries().size(), 1);

    auto& record = database.getCurrentRecord();
    record.readMeta(xml_files::read(file).get(), file.getFullPathName());
    record.name = "Bass 2";
    record.bankName = "Mine";
    record.tagNames = {"z"};
    // The file still says "Bass". For a path already in the list the values come from the record
    // and the file is not needed.
    database.updateEntry();
    ASSERT_EQ(database.getEntries().size(), 1);
    EXPECT_EQ(database.getEntries()[0]->name, "Bass 2");
    EXPECT_EQ(database.getEntries()[0]->tagNames, juce::StringArray{"z"});
    // The record says "Mine", but an existing entry keeps the bank it was listed under.
    EXPECT_EQ(database.getEntries()[0]->bankName, "User");

    const juce::File fresh = preset_files::userFolder().getChildFile("Fresh.tvxpreset");
    record.filePath = fresh.getFullPathName();
    // The path is now one that the list does not have, so an entry would have to come from a file.
    database.updateEntry(); // not written yet: nothing to read
    EXPECT_EQ(database.getEntries().size(), 1);
    auto document = database.createPresetXml();
    ASSERT_TRUE(xml_files::writeReplacing(*document, fresh));
    database.updateEntry();
    // The new entry goes to the end, which is why the checks below use index 1.
    ASSERT_EQ(database.getEntries().size(), 2);
    EXPECT_EQ(database.getEntries()[1]->name, "Bass 2");
    // Unlike the update above, a newly added entry takes its bank from the saved document.
    EXPECT_EQ(database.getEntries()[1]->bankName, "Mine");
}

TEST_F(PresetFolders, TheOldPresetFolderMovesIntoFactoryOnce)
{
    const juce::File documents =
        juce::File::getSpecialLocation(juce::File::userDocumentsDirectory).getChildFile("Vastrel/Torvex");
    // The result says whether there was an old folder to deal with, so a new installation gives
    // false.
    EXPECT_FALSE(preset_files::migrateOldPresetFolder());
    EXPECT_FALSE(preset_files::presetRoot().exists()); // nothing made without an old folder

    write(documents.getChildFile("Presets/Bass.tvxpreset"), bass);
    write(documents.getChildFile("Presets/Leads/Lead.tvxpreset"), bass);
    EXPECT_TRUE(preset_files::migrateOldPresetFolder());
    EXPECT_FALSE(documents.getChildFile("Presets").exists());
    EXPECT_TRUE(preset_files::factoryFolder().getChildFile("Bass.tvxpreset").existsAsFile());
    // Subfolders keep their place below the factory folder.
    EXPECT_TRUE(preset_files::factoryFolder().getChildFile("Leads/Lead.tvxpreset").existsAsFile());
    // The user folder is made along the way, although nothing was moved into it.
    EXPECT_TRUE(preset_files::userFolder().isDirectory());

    // The old folder is gone by now, so the second call finds nothing and leaves the moved presets
    // alone.
    EXPECT_FALSE(preset_files::migrateOldPresetFolder());
    EXPECT_TRUE(preset_files::factoryFolder().getChildFile("Bass.tvxpreset").existsAsFile());
}

TEST_F(PresetFolders, FactoryPresetsAreInstalledOncePerVersionKeepingTheUsersCopies)
{
    const juce::TemporaryFile shippedName;
    const juce::File shipped = shippedName.getFile();
    write(shipped.getChildFile("Bass.tvxpreset"), bass);
    write(shipped.getChildFile("Lead.tvxpreset"), bass);
    // Differs from the shipped text in its like state alone, which is enough to show whether the
    // user's copy was overwritten.
    const juce::String usersOwn = juce::String(bass).replace("LikeState=\"1\"", "LikeState=\"2\"");
    write(preset_files::factoryFolder().getChildFile("Lead.tvxpreset"), usersOwn);

    // The result is the number of files copied: Bass is new, while Lead exists and is kept, so 1.
    EXPECT_EQ(preset_files::installFactoryPresets(shipped), 1);
    EXPECT_EQ(preset_files::factoryFolder().getChildFile("Bass.tvxpreset").loadFileAsString(), bass);
    EXPECT_EQ(preset_files::factoryFolder().getChildFile("Lead.tvxpreset").loadFileAsString(), usersOwn);
    EXPECT_TRUE(preset_files::userFolder().isDirectory());

    // A factory preset the user deleted stays deleted until the next version.
    preset_files::factoryFolder().getChildFile("Bass.tvxpreset").deleteFile();
    // The first call recorded the version as installed. A missing file is then taken as the user's
    // decision and is not copied again.
    EXPECT_EQ(preset_files::installFactoryPresets(shipped), 0);
    EXPECT_FALSE(preset_files::factoryFolder().getChildFile("Bass.tvxpreset").exists());
    shipped.deleteRecursively();
}

namespace
{
// Reads a value from the program settings as text. The tests below take an ending of "NotFound" as
// the sign that the key has not been stored yet.
juce::String programSetting(const char* key)
{
    return SettingsStore::getValue(SettingsStore::getFile(SettingsStore::programGroup), key).toString();
}
} // namespace

// A disk that fills up during the first copy leaves no partial preset and no version mark, so the
// next start finishes the copy.
TEST_F(PresetFolders, AFullDiskDuringTheFactoryCopyLeavesNoPartialPresetAndIsFinishedLater)
{
    const juce::TemporaryFile shippedName;
    const juce::File shipped = shippedName.getFile();
    // The description of 8000 characters takes this file above the limit of 4096 set below, while
    // the plain sample stays under it.
    const juce::String large = juce::String(bass).replace(
        "Description=\"Deep\"", "Description=\"" + juce::String::repeatedString("d", 8000) + "\"");
    write(shipped.getChildFile("Large.tvxpreset"), large);
    write(shipped.getChildFile("Small.tvxpreset"), bass);
    const juce::File factory = preset_files::factoryFolder();

    {
        // The limit ends with this block, so the second installation below can write the large
        // file.
        const ScopedFileSizeLimit nearlyFull(4096);
        // One file failed and the other was still copied: a failure must not end the whole run.
        EXPECT_EQ(preset_files::installFactoryPresets(shipped), 1);
    }
    EXPECT_FALSE(factory.getChildFile("Large.tvxpreset").exists());
    EXPECT_EQ(factory.getChildFile("Small.tvxpreset").loadFileAsString(), bass);
    EXPECT_EQ(factory.getNumberOfChildFiles(juce::File::findFiles | juce::File::ignoreHiddenFiles, "*"), 1);
    // Counts hidden files as well, which the line before leaves out. A temporary with a leading
    // dot would show up here.
    EXPECT_EQ(factory.getNumberOfChildFiles(juce::File::findFiles, "*"), 1) << "no temporary left behind";
    // The version may be marked only after a complete copy. A mark set now would make the missing
    // preset look like one that the user deleted.
    EXPECT_TRUE(programSetting("FactoryPresetsVersion").endsWith("NotFound"));

    // Just the large file is still to be copied, since the small one is already in place.
    EXPECT_EQ(preset_files::installFactoryPresets(shipped), 1);
    EXPECT_EQ(factory.getChildFile("Large.tvxpreset").loadFileAsString(), large);
    EXPECT_FALSE(programSetting("FactoryPresetsVersion").endsWith("NotFound"));
    shipped.deleteRecursively();
}

// Files an earlier full disk cut off, under a version already marked as installed: each factory file
// that is no readable preset is replaced, the user's changed copies are kept, a deleted one stays away.
TEST_F(PresetFolders, FactoryFilesThatAreNoReadablePresetAreReplaced)
{
    const juce::TemporaryFile shippedName;
    const juce::File shipped = shippedName.getFile();
    const juce::File factory = preset_files::factoryFolder();
    const juce::String usersOwn = juce::String(bass).replace("LikeState=\"1\"", "LikeState=\"2\"");
    const struct
    {
        const char* name;
        // Written into the factory folder before each installation, to stand for a file that was
        // cut off or holds something else.
        const char* inFactory; // null: not there
        bool replaced;
    } cases[] = {
        {"Empty.tvxpreset", "", true},
        {"Cut.tvxpreset", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Dv_State Name=\"Dv_T", true},
        {"Other.tvxpreset", "<AppData/>", true},
        {"Liked.tvxpreset", nullptr, false}, // the user's changed copy, written below
        {"Deleted.tvxpreset", nullptr, false},
    };
    // All five presets are shipped, but only the three broken ones are placed in the factory
    // folder here.
    for (const auto& c : cases)
    {
        write(shipped.getChildFile(c.name), bass);
        if (c.inFactory != nullptr)
            write(factory.getChildFile(c.name), c.inFactory);
    }
    write(factory.getChildFile("Liked.tvxpreset"), usersOwn);
    // The earlier start marked this version as installed.
    EXPECT_EQ(preset_files::installFactoryPresets(shipped), 4);
    // Deleted after the version was marked. The first installation had copied it: its four files
    // were the three broken ones and this one.
    factory.getChildFile("Deleted.tvxpreset").deleteFile();
    // Breaks the same three files again, this time under a version that counts as installed.
    for (const auto& c : cases)
        if (c.inFactory != nullptr)
            write(factory.getChildFile(c.name), c.inFactory);
    ASSERT_FALSE(programSetting("FactoryPresetsVersion").endsWith("NotFound"));

    // Three broken files are replaced. The liked copy is readable and the deleted one is absent
    // under a marked version, so neither counts.
    EXPECT_EQ(preset_files::installFactoryPresets(shipped), 3);
    for (const auto& c : cases)
    {
        if (c.replaced)
        {
            EXPECT_EQ(factory.getChildFile(c.name).loadFileAsString(), bass) << c.name;
        }
    }
    EXPECT_EQ(factory.getChildFile("Liked.tvxpreset").loadFileAsString(), usersOwn);
    EXPECT_FALSE(factory.getChildFile("Deleted.tvxpreset").exists());

    // Checks the outcome as the user sees it. All copies carry the name "Bass", while an
    // unreadable file would be listed with an empty name.
    DravelAudioProcessor processor;
    for (const auto* e : processor.presetDatabase.getEntries())
        EXPECT_EQ(e->name, "Bass") << e->filePath << " lists as an empty entry";
    shipped.deleteRecursively();
}

// The old folder as users have it: links (one back up the tree), a FIFO, and presets that are already
// in "Factory", changed there by the user. Nothing is followed or replaced; the old folder stays as
// long as anything in it has not moved.
TEST_F(PresetFolders, TheOldFolderMovesWithoutFollowingLinksOrReplacingAnything)
{
    const juce::File old = juce::File::getSpecialLocation(juce::File::userDocumentsDirectory)
                               .getChildFile("Vastrel/Torvex/Presets");
    const juce::File factory = preset_files::factoryFolder();
    // Must outlive the table of cases, which keeps a raw pointer into this string's text.
    const juce::String favourite = juce::String(bass).replace("LikeState=\"1\"", "LikeState=\"2\"");
    const juce::TemporaryFile outsideName;
    write(outsideName.getFile(), bass);

    const struct
    {
        const char* name;
        // Makes the item in the old folder. A function is needed because links and a pipe cannot
        // be described by file contents.
        std::function<void(const juce::File&)> makeOld;
        // "Same" has the identical text in both places and may leave the old folder. "Favourite"
        // differs, so both versions have to survive.
        const char* inFactoryBefore; // null: nothing there
        bool moved;                  // gone from the old folder, in "Factory"
    } cases[] = {
        {"Bass.tvxpreset", [&](const juce::File& f) { write(f, bass); }, nullptr, true},
        {"Leads/Lead.tvxpreset", [&](const juce::File& f) { write(f, bass); }, nullptr, true},
        {"Same.tvxpreset", [&](const juce::File& f) { write(f, bass); }, bass, true},
        {"Favourite.tvxpreset", [&](const juce::File& f) { write(f, bass); }, favourite.toRawUTF8(), false},
        {"loop", [&](const juce::File& f) { ASSERT_EQ(::symlink(".", f.getFullPathName().toRawUTF8()), 0); },
         nullptr, false},
        {"Outside.tvxpreset",
         [&](const juce::File& f)
         {
             ASSERT_EQ(::symlink(outsideName.getFile().getFullPathName().toRawUTF8(),
                                 f.getFullPathName().toRawUTF8()),
                       0);
         },
         nullptr, false},
        {"Pipe.tvxpreset",
         [&](const juce::File& f) { ASSERT_EQ(::mkfifo(f.getFullPathName().toRawUTF8(), 0600), 0); }, nullptr,
         false},
    };
    // The calls that make links and the pipe need an existing folder. Only write creates missing
    // ones.
    ASSERT_TRUE(old.createDirectory());
    for (const auto& c : cases)
    {
        c.makeOld(old.getChildFile(c.name));
        if (c.inFactoryBefore != nullptr)
            write(factory.getChildFile(c.name), c.inFactoryBefore);
    }

    // The second round stands for the next start of the program: what was left behind must stay
    // put and the result must not change.
    for (int start = 0; start < 2; ++start)
    {
        SCOPED_TRACE(start);
        // True in both rounds, because the old folder still exists after the first.
        EXPECT_TRUE(preset_files::migrateOldPresetFolder());
        for (const auto& c : cases)
        {
            const juce::File was = old.getChildFile(c.name), now = factory.getChildFile(c.name);
            if (c.moved)
            {
                EXPECT_FALSE(was.exists()) << c.name;
                EXPECT_EQ(now.loadFileAsString(), bass) << c.name;
            }
            else
            {
                // exists looks at a link's target, so the link itself is asked about too.
                EXPECT_TRUE(was.exists() || was.isSymbolicLink()) << c.name << " stays where it was";
                if (c.inFactoryBefore != nullptr)
                    EXPECT_EQ(now.loadFileAsString(), c.inFactoryBefore) << c.name << " is not replaced";
                else
                    EXPECT_FALSE(now.exists() || now.isSymbolicLink()) << c.name;
            }
        }
        EXPECT_TRUE(old.isDirectory());
        // Five items: Bass, Same, Favourite, the folder "Leads" and the Lead inside it. Links are
        // not followed, so an unexpected one would be counted as an item.
        EXPECT_EQ(factory
                      .findChildFiles(juce::File::findFilesAndDirectories, true, "*",
                                      juce::File::FollowSymlinks::no)
                      .size(),
                  5);
    }

    // Once the user has sorted out what could not move, the old folder goes.
    for (const auto& c : cases)
        if (!c.moved)
            old.getChildFile(c.name).deleteFile();
    // With the leftovers removed, this call can delete the old folder. It still reports true
    // because the folder was there when it began.
    EXPECT_TRUE(preset_files::migrateOldPresetFolder());
    EXPECT_FALSE(old.exists());
    // Nothing is left to migrate, so the result is the same as for an installation that never had
    // the folder.
    EXPECT_FALSE(preset_files::migrateOldPresetFolder());
}
