/*
 * Places FIFOs, device links, folders and plain files in front of the bounded readers and checks
 * which of them yield bytes and a parsed document. The fixture makes a new folder for each test,
 * and its helpers create one entry apiece and return its path. The first test runs a table of such
 * entries through the byte reader and the parser, the second reads a kernel file whose reported
 * size is zero. The last test works in the preset and settings locations instead, and builds whole
 * processors beside the special files.
 */
#include <gtest/gtest.h>

#include "core/BoundedXml.h"
#include "core/DravelAudioProcessor.h"
#include "core/presets/PresetFiles.h"
#include "core/settings/SettingsStore.h"

#include <sys/stat.h>
#include <unistd.h>

namespace
{
// A folder of its own below the temporary home, removed however the test ends.
struct SpecialFiles : testing::Test
{
    void SetUp() override
    {
        // createTempFile only picks an unused name, so the directory still has to be made before a
        // helper can put anything in it.
        folder = juce::File::createTempFile("bounded-files");
        ASSERT_TRUE(folder.createDirectory());
    }
    void TearDown() override { folder.deleteRecursively(); }

    // The checks in these helpers are EXPECT because a fatal ASSERT needs a function that returns
    // void.
    juce::File fifo(const char* name) const
    {
        const auto file = folder.getChildFile(name);
        EXPECT_EQ(::mkfifo(file.getFullPathName().toRawUTF8(), 0600), 0);
        return file;
    }
    // The target is stored as text and not looked up, so a link to a missing path is created
    // without an error.
    juce::File link(const char* name, const char* target) const
    {
        const auto file = folder.getChildFile(name);
        EXPECT_EQ(::symlink(target, file.getFullPathName().toRawUTF8()), 0);
        return file;
    }
    // Written without a byte order mark and with line ends untouched, so an ASCII string of 256
    // characters becomes exactly 256 bytes.
    juce::File text(const char* name, const juce::String& content) const
    {
        const auto file = folder.getChildFile(name);
        EXPECT_TRUE(file.replaceWithText(content, false, false, nullptr));
        return file;
    }

    juce::File folder;
};

// 64 ASCII characters, well below the test's limit of 256. XML allows spaces after the root
// element, so a padded copy still parses.
const char* const document = R"(<?xml version="1.0" encoding="UTF-8"?><Dv_State Name="Dv_Temp"/>)";
} // namespace

// Each of these would block in open() or read without end if it were read like a regular file.
TEST_F(SpecialFiles, OnlyRegularFilesWithinTheLimitAreRead)
{
    bounded_xml::Limits limits;
    limits.maxBytes = 256;
    const juce::File regular = text("regular.tvxpreset", document);
    // The helpers create the files while this list is initialised, from top to bottom. The FIFO
    // link spells out the FIFO's path because a second mkfifo on the same name would fail.
    const struct
    {
        const char* what;
        juce::File file;
        bool readable;
    } cases[] = {
        {"a regular file", regular, true},
        {"a link to a regular file", link("linked.tvxpreset", regular.getFullPathName().toRawUTF8()), true},
        {"a FIFO nobody writes to", fifo("fifo.tvxpreset"), false},
        {"a link to a FIFO",
         link("fifo-link.tvxpreset", folder.getChildFile("fifo.tvxpreset").getFullPathName().toRawUTF8()),
         false},
        {"a link to an endless device", link("zero.tvxpreset", "/dev/zero"), false},
        {"a link to a device that reads empty", link("null.tvxpreset", "/dev/null"), false},
        {"a folder", folder, false},
        {"a missing file", folder.getChildFile("missing.tvxpreset"), false},
        {"a dangling link", link("dangling.tvxpreset", "/nonexistent/torvex"), false},
        {"a file one byte past the limit",
         text("large.tvxpreset", juce::String(document).paddedRight(' ', 257)), false},
        {"a file right at the limit", text("full.tvxpreset", juce::String(document).paddedRight(' ', 256)),
         true},
    };
    for (const auto& c : cases)
    {
        juce::MemoryBlock bytes;
        EXPECT_EQ(bounded_xml::readRegularFile(c.file, limits.maxBytes, bytes), c.readable) << c.what;
        // A refused file must leave no bytes behind, and the readable cases all have content, so
        // the size alone tells the two outcomes apart.
        EXPECT_EQ(bytes.getSize() > 0, c.readable) << c.what;
        EXPECT_EQ(bounded_xml::parseFile(c.file, limits) != nullptr, c.readable) << c.what;
    }
}

// The size a file reports is not what is read: a file that only claims to be small (a kernel file
// reports 0 bytes) is read to its end, and no further than the limit.
TEST_F(SpecialFiles, TheReportedSizeIsNotTrusted)
{
    juce::MemoryBlock bytes;
    const juce::File status("/proc/self/status");
    ASSERT_EQ(status.getSize(), 0);
    EXPECT_TRUE(bounded_xml::readRegularFile(status, 1 << 20, bytes));
    EXPECT_TRUE(bytes.toString().contains("Name:"));
    // The block still holds the text of the successful read, so the size check that follows proves
    // that a failed read empties it.
    EXPECT_FALSE(bounded_xml::readRegularFile(status, 16, bytes));
    EXPECT_EQ(bytes.getSize(), 0u);
}

// A new instance reads its settings and every preset file while it is built.
TEST_F(SpecialFiles, AnInstanceIsBuiltBesideSpecialPresetAndSettingsFiles)
{
    const juce::File presets = preset_files::userFolder();
    ASSERT_TRUE(presets.createDirectory());
    const juce::File settings(SettingsStore::getFile(SettingsStore::programGroup));
    ASSERT_TRUE(settings.getParentDirectory().createDirectory());
    // mkfifo and symlink both fail on a name that exists, so the settings file is removed before
    // each new kind is put there.
    settings.deleteFile();
    ASSERT_EQ(::mkfifo(presets.getChildFile("fifo.tvxpreset").getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/zero", presets.getChildFile("zero.tvxpreset").getFullPathName().toRawUTF8()),
              0);
    ASSERT_EQ(::mkfifo(settings.getFullPathName().toRawUTF8(), 0600), 0);

    {
        DravelAudioProcessor processor;
        // A FIFO in place of the settings file reads like settings without the key, and the lookup
        // returns.
        EXPECT_EQ(SettingsStore::getValue(settings.getFullPathName(), "LeftHand").toString(), "KeyNotFound");
    }
    settings.deleteFile();
    ASSERT_EQ(::symlink("/dev/zero", settings.getFullPathName().toRawUTF8()), 0);
    {
        // Nothing is asserted here: the test passes by getting past the constructor, which an
        // unbounded read of the device would never finish.
        DravelAudioProcessor processor;
    }
    settings.deleteFile();
    // These entries lie outside the fixture's folder, so TearDown does not remove them.
    preset_files::presetRoot().deleteRecursively();
}
