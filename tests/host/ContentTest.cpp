// The main window's content without a window: device setup and its settings file, loading the
// plug-in, and the tempo box's rules.

#include "BPMTextEditor.h"
#include "HostTestSupport.h"
#include "MainContentComponent.h"
#include "support/SyncRecorder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace hosttest;

using sync_recorder::takeSynced;

namespace
{

const juce::File torvexPlugin{TORVEX_PLUGIN_FILE};

// Every test starts as a first run, with no settings file and the built plug-in selected. The
// fixture owns the services, and a test's content is destroyed before them, so the reference
// handed to the content stays valid for its whole life.
struct ContentFixture : testing::Test
{
    // Set numDevices and pluginFile before the code that reads them runs. The device count is
    // copied when the device type is registered, so a later change does not reach content that
    // already has its device type.
    FakeServices services;
    // TemporaryFile only supplies a unique path. SetUp makes a folder there, and TearDown must
    // remove it with its contents because a plain delete fails on a folder that is not empty.
    juce::TemporaryFile scratchFolder;

    void SetUp() override
    {
        // Destroying a content writes this file, so one left by an earlier test would otherwise be
        // read as the user's saved setup.
        MainContentComponent::getSettingsFile().deleteFile();
        services.pluginFile = torvexPlugin;
        scratchFolder.getFile().createDirectory();
    }
    void TearDown() override { scratchFolder.getFile().deleteRecursively(); }

    // Each call stands for one start of the host, and destroying the result stands for its quit.
    // Tests that read the settings file destroy the content first, since that is when the file
    // gets written.
    std::unique_ptr<MainContentComponent> makeContent()
    {
        return std::make_unique<MainContentComponent>(nullptr, services);
    }

    // Reads the file from disk, independently of the host's own settings object. The result is
    // null when the file is missing, is not XML, has another root tag or lacks the key. An entry
    // with an empty value still gives an element, so null means absent and not empty. The text is
    // written only when the entry is found.
    static std::unique_ptr<juce::XmlElement> savedValue(const juce::String& key, juce::String* text = nullptr)
    {
        auto document = juce::parseXML(MainContentComponent::getSettingsFile());
        if (document == nullptr || !document->hasTagName("PROPERTIES"))
            return nullptr;
        for (auto* value : document->getChildWithTagNameIterator("VALUE"))
            if (value->getStringAttribute("name") == key)
            {
                if (text != nullptr)
                    *text = value->getStringAttribute("val");
                // The parsed document owns its elements and dies on return, so the caller gets a
                // copy.
                return std::make_unique<juce::XmlElement>(*value);
            }
        return nullptr;
    }
};

TEST_F(ContentFixture, SettingsLiveInTheMakersFolderOfTheUsersConfiguration)
{
    const auto file = MainContentComponent::getSettingsFile();
    EXPECT_EQ(file.getFileName(), "TorvexHost.xml");
    EXPECT_EQ(file.getParentDirectory().getFileName(), "Vastrel");
    // The check holds at any depth below the folder, so it does not fix how many levels lie
    // between.
    EXPECT_TRUE(file.isAChildOf(juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory)));
    EXPECT_TRUE(file.isAChildOf(juce::File::getSpecialLocation(juce::File::userHomeDirectory)));
}

TEST_F(ContentFixture, FirstRunOpensTheDefaultDeviceAndStoresAnEmptySetupOnQuit)
{
    // With one fake device the default index is 0, which is the device named "Test Output 1".
    auto content = makeContent();
    EXPECT_TRUE(services.deviceDialogs.isEmpty());
    ASSERT_NE(currentTestDevice(*content), nullptr);
    EXPECT_EQ(currentTestDevice(*content)->getName(), "Test Output 1");
    EXPECT_EQ(content->getWidth(), 1175);
    EXPECT_EQ(content->getHeight(), 730);
    // Nothing is written while the host runs. The file appears only once the content is destroyed.
    EXPECT_FALSE(MainContentComponent::getSettingsFile().exists());
    content.reset();

    // The starting text differs from the expected empty one, so the comparison passes only if the
    // entry was really read. JUCE's device manager has no state to store until a setup is
    // explicitly chosen, hence the empty value.
    juce::String value = "not read";
    ASSERT_NE(savedValue("audioSetup", &value), nullptr);
    EXPECT_EQ(value, "");
}

// At quit the new settings file is on the disk before it replaces the old one, and the folder that
// names it is synced after: a power cut right after the quit keeps the new settings or the old, never
// an empty file or none. The first run makes the folder; later runs replace the file in it.
TEST_F(ContentFixture, SavedSettingsAndTheirNameInTheFolderReachTheDiskAtQuit)
{
    const auto file = MainContentComponent::getSettingsFile();
    // Without the folder, the first pass has to create it. The second pass finds both the folder
    // and the file from the first.
    file.getParentDirectory().deleteRecursively();
    services.numDevices = 2;
    // The second pass picks another output than the one stored by the first, so there is a changed
    // setup to save each time.
    for (const char* output : {"Test Output 1", "Test Output 2"})
    {
        SCOPED_TRACE(output);
        auto content = makeContent();
        auto* deviceManager = content->getDeviceManager();
        auto setup = deviceManager->getAudioDeviceSetup();
        setup.outputDeviceName = output;
        ASSERT_TRUE(deviceManager->setAudioDeviceSetup(setup, true).isEmpty());
        // The result is dropped on purpose: syncs made before the quit must not be counted among
        // those read after it.
        takeSynced();
        content.reset();
        const auto synced = takeSynced();

        ASSERT_NE(savedValue("audioSetup"), nullptr);
        // At least two syncs are needed, one for the new file's data and one for the folder entry
        // that names it.
        ASSERT_GE(synced.size(), 2u);
        const juce::File folder = file.getParentDirectory();
        EXPECT_EQ(juce::File(synced.back()), folder) << "the folder, synced last";
        // Looks for the first synced path directly inside the folder, whatever its file name,
        // because the new data is synced before the rename. The folder itself does not match,
        // since its own parent is a different folder.
        const auto fileSync = std::find_if(synced.begin(), synced.end(),
                                           [&](const std::string& path)
                                           { return juce::File(path).getParentDirectory() == folder; });
        ASSERT_NE(fileSync, synced.end()) << "the new file, synced before its rename";
        // The file must come before the final entry. With two syncs, for example, its index has to
        // be 0, as 0 < 1 holds and 1 < 1 does not.
        EXPECT_LT(fileSync - synced.begin(), (long)synced.size() - 1);
    }
}

TEST_F(ContentFixture, ChosenSetupIsStoredAndOpenedOnTheNextRun)
{
    // A second device is needed so that the chosen one differs from the default.
    services.numDevices = 2;
    {
        auto content = makeContent();
        auto* deviceManager = content->getDeviceManager();
        auto setup = deviceManager->getAudioDeviceSetup();
        setup.outputDeviceName = "Test Output 2";
        // 48000 and 256 differ from the 44100 and 512 a fresh start uses, so finding them on the
        // next run proves they came from the file.
        setup.sampleRate = 48000.0;
        setup.bufferSize = 256;
        // The second argument marks the setup as the user's choice. JUCE keeps only such a setup
        // for its saved state. The block then ends, which destroys the content and writes the
        // file.
        ASSERT_TRUE(deviceManager->setAudioDeviceSetup(setup, true).isEmpty());
    }
    const auto stored = savedValue("audioSetup");
    ASSERT_NE(stored, nullptr);
    // PropertiesFile stores a value that is itself XML as a child element and not in the "val"
    // attribute, so the setup is looked for there.
    ASSERT_NE(stored->getChildByName("DEVICESETUP"), nullptr);

    auto content = makeContent();
    auto* device = currentTestDevice(*content);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->getName(), "Test Output 2");
    EXPECT_EQ(device->getCurrentSampleRate(), 48000.0);
    EXPECT_EQ(device->getCurrentBufferSizeSamples(), 256);
    EXPECT_TRUE(services.deviceDialogs.isEmpty());
}

// Whatever the file holds, the host must come up with an open device at a rate and block size that
// device offers, and without asking the user.
TEST_F(ContentFixture, DamagedSettingsFallBackToTheDefaultDevice)
{
    const juce::String setupValue = R"(<PROPERTIES><VALUE name="audioSetup">%s</VALUE></PROPERTIES>)";
    // This is a plain text replacement and not printf formatting, so quotes and other characters
    // in the setup pass through unchanged.
    auto withSetup = [&](const char* setup) { return setupValue.replace("%s", setup).toStdString(); };
    // The entries go from unreadable files, through readable files with a wrong setup, to a right
    // device with impossible numbers or an unknown MIDI input. The binary entry states its length
    // because its embedded zero byte would otherwise end the string after four bytes.
    const std::vector<std::string> files = {
        "",
        "not xml at all",
        std::string("\x01\x02\xff\xfe\0 garbage", 14),
        R"(<PROPERTIES><VALUE name="audioSetup" val="not a setup"/></PROPERTIES>)",
        withSetup(R"(<WRONGTAG deviceType="Test"/>)"),
        withSetup(R"(<DEVICESETUP deviceType="Nope" audioOutputDeviceName="Elsewhere"/>)"),
        withSetup(R"(<DEVICESETUP deviceType="Test" audioOutputDeviceName="Missing"/>)"),
        withSetup(R"(<DEVICESETUP deviceType="Test" audioOutputDeviceName="Test Output 1"
            audioDeviceRate="-1" audioDeviceBufferSize="99999999"/>)"),
        withSetup(
            R"(<DEVICESETUP deviceType="Test" audioOutputDeviceName="Test Output 1" audioDeviceRate="nan"
            audioDeviceBufferSize="-5" audioDeviceOutChans="111111111111111111111111111111111111111111"/>)"),
        withSetup(R"(<DEVICESETUP deviceType="Test" audioOutputDeviceName="Test Output 1">
            <MIDIINPUT name="No Such Keyboard" identifier="nowhere"/></DEVICESETUP>)"),
    };

    for (const auto& text : files)
    {
        SCOPED_TRACE(text);
        auto file = MainContentComponent::getSettingsFile();
        ASSERT_TRUE(file.getParentDirectory().createDirectory());
        ASSERT_TRUE(file.replaceWithData(text.data(), text.size()));
        // The services are shared by all passes, so a dialog from one entry would otherwise be
        // counted against the next.
        services.deviceDialogs.clear();

        auto content = makeContent();
        auto* device = currentTestDevice(*content);
        ASSERT_NE(device, nullptr);
        EXPECT_TRUE(device->isOpen());
        // The test does not fix which rate is picked, only that the device supports it. A stored
        // rate of -1 or a block size of 99999999 is in neither list and so must have been
        // replaced.
        EXPECT_TRUE(device->getAvailableSampleRates().contains(device->getCurrentSampleRate()));
        EXPECT_TRUE(device->getAvailableBufferSizes().contains(device->getCurrentBufferSizeSamples()));
        EXPECT_TRUE(services.deviceDialogs.isEmpty());
        content.reset();
        // savedValue() needs a readable PROPERTIES document, so for the entries that are not XML
        // this passes only if the quit replaced the file.
        EXPECT_NE(savedValue("audioSetup"), nullptr) << "the file is written again";
    }
}

// A settings file that would take JUCE's reader long (its time grows with the square of the entry
// count) is damaged: its setup is not used, and a fresh file of ordinary size replaces it at quit.
TEST_F(ContentFixture, SettingsFilesBeyondAnyRealSizeCountAsDamaged)
{
    // The rate and block size differ from the default 44100 and 512, which lets the device itself
    // show whether this setup was used.
    const juce::String setup = R"(<VALUE name="audioSetup"><DEVICESETUP deviceType="Test"
        audioOutputDeviceName="Test Output 1" audioDeviceRate="48000" audioDeviceBufferSize="256"/></VALUE>)";
    // The valid setup comes first and the filler entries follow, so a refused file is refused for
    // its size and not for a bad setup.
    auto xmlWithEntries = [&](int count)
    {
        juce::MemoryOutputStream text;
        text << "<PROPERTIES>" << setup;
        for (int i = 0; i < count; ++i)
            text << "<VALUE name=\"unused" << i << "\" val=\"\"/>";
        text << "</PROPERTIES>";
        return text.toString();
    };
    // Lets JUCE write a genuine file in the given format, using the host's own options with only
    // the format changed. The setup in it is valid, so only the storage format sets it apart from
    // the ordinary case.
    auto binary = [&](juce::PropertiesFile::StorageFormat format)
    {
        const auto file = scratchFolder.getFile().getChildFile("binary");
        file.deleteFile();
        auto options = MainContentComponent::getSettingsOptions();
        options.storageFormat = format;
        juce::PropertiesFile writer(file, options);
        // The root of the parsed text is the VALUE entry, so its first child is the DEVICESETUP
        // element. The parsed document lives until the end of this statement, long enough for
        // setValue() to turn the element into text.
        writer.setValue("audioSetup", juce::parseXML(setup)->getFirstChildElement());
        writer.save();
        juce::MemoryBlock data;
        file.loadFileAsData(data);
        return data;
    };
    struct Case
    {
        const char* name;
        juce::MemoryBlock data;
        bool setupUsed;
    };
    auto asData = [](const juce::String& text)
    { return juce::MemoryBlock(text.toRawUTF8(), text.getNumBytesAsUTF8()); };
    // The limit is pinned from both sides: 1500 extra entries must still be read and 100000 must
    // not. The two binary files are small but refused as well, so size is not the only ground.
    const Case cases[] = {
        {"ordinary", asData(xmlWithEntries(0)), true},
        {"large but readable", asData(xmlWithEntries(1500)), true},
        {"hundred thousand entries", asData(xmlWithEntries(100000)), false},
        {"binary", binary(juce::PropertiesFile::storeAsBinary), false},
        {"compressed binary", binary(juce::PropertiesFile::storeAsCompressedBinary), false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto file = MainContentComponent::getSettingsFile();
        ASSERT_TRUE(file.getParentDirectory().createDirectory());
        ASSERT_TRUE(file.replaceWithData(c.data.getData(), c.data.getSize()));

        auto content = makeContent();
        auto* device = currentTestDevice(*content);
        ASSERT_NE(device, nullptr);
        // A used setup shows as 48000 and 256, an ignored one as the defaults 44100 and 512.
        EXPECT_EQ(device->getCurrentSampleRate(), c.setupUsed ? 48000.0 : 44100.0);
        EXPECT_EQ(device->getCurrentBufferSizeSamples(), c.setupUsed ? 256 : 512);
        EXPECT_TRUE(services.deviceDialogs.isEmpty());
        content.reset();

        EXPECT_NE(savedValue("audioSetup"), nullptr);
        if (!c.setupUsed)
        {
            // Each filler entry takes at least 30 bytes, so 100000 of them exceed 3 MB. A file
            // under 4096 bytes shows that they were not carried over.
            EXPECT_LT(file.getSize(), 4096);
        }
    }
}

// A settings path that holds no regular file would block the reader (a FIFO) or never end (a device):
// the host starts on the default device and writes a real file at quit.
TEST_F(ContentFixture, ASettingsPathThatIsNoRegularFileIsReplaced)
{
    const auto file = MainContentComponent::getSettingsFile();
    ASSERT_TRUE(file.getParentDirectory().createDirectory());
    const auto path = file.getFullPathName();
    // Each function creates its object at the settings path and returns 0 on success. Both capture
    // the path by reference, so they may be called only inside this test.
    const struct
    {
        const char* name;
        std::function<int()> make;
    } cases[] = {
        {"a FIFO", [&] { return ::mkfifo(path.toRawUTF8(), 0600); }},
        {"a link to an endless device", [&] { return ::symlink("/dev/zero", path.toRawUTF8()); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Both calls fail if the path already exists, and the first pass ends with a real settings
        // file there.
        file.deleteFile();
        ASSERT_EQ(c.make(), 0);
        // The path must be judged before anything opens it, because opening a FIFO for reading
        // waits for a writer.
        EXPECT_TRUE(MainContentComponent::isDamagedBeyondReading(file));

        auto content = makeContent();
        auto* device = currentTestDevice(*content);
        ASSERT_NE(device, nullptr);
        EXPECT_TRUE(device->isOpen());
        content.reset();

        // A link still in place would mean that the settings went to the device behind it. Reading
        // the entry back then shows that a real file took the path.
        EXPECT_FALSE(file.isSymbolicLink());
        EXPECT_NE(savedValue("audioSetup"), nullptr);
    }
}

TEST_F(ContentFixture, SavedSetupWithoutAnOutputDeviceAsksForOne)
{
    // A setup that names no output device is what choosing none in the dialog leaves behind.
    auto file = MainContentComponent::getSettingsFile();
    ASSERT_TRUE(file.getParentDirectory().createDirectory());
    // The second text holds an unfinished tag, "<DEVICESETUP", as an attribute value. It is
    // expected to count as a setup without an output, not as damage that falls back to the default
    // device.
    for (const char* text :
         {R"(<PROPERTIES><VALUE name="audioSetup"><DEVICESETUP deviceType="Test"/></VALUE></PROPERTIES>)",
          R"(<PROPERTIES><VALUE name="audioSetup" val="&lt;DEVICESETUP"/></PROPERTIES>)"})
    {
        SCOPED_TRACE(text);
        ASSERT_TRUE(file.replaceWithText(text));
        services.deviceDialogs.clear();
        auto content = makeContent();
        EXPECT_EQ(content->getDeviceManager()->getCurrentAudioDevice(), nullptr);
        EXPECT_EQ(services.deviceDialogs, juce::StringArray{"Select Audio Device"});
    }
}

TEST_F(ContentFixture, WithoutAnyDeviceTheDialogShowsAndQuittingIsClean)
{
    // With no devices the default index is -1, so there is nothing to fall back to and the dialog
    // is the only way on.
    services.numDevices = 0;
    auto content = makeContent();
    EXPECT_EQ(services.deviceDialogs, juce::StringArray{"Select Audio Device"});
    EXPECT_EQ(content->getDeviceManager()->getCurrentAudioDevice(), nullptr);

    // Loading must not depend on an open device: the plug-in is created, without a warning, before
    // any audio runs.
    content->loadPlugin();
    ASSERT_NE(content->getPlugin(), nullptr);
    EXPECT_TRUE(services.warnings.isEmpty());
    content.reset();

    EXPECT_NE(savedValue("audioSetup"), nullptr);
}

TEST_F(ContentFixture, MissingPluginFileIsReportedAndTheHostRunsOn)
{
    // The folder exists but the file does not, which gives a different message from a file that
    // exists and cannot be loaded.
    services.pluginFile = scratchFolder.getFile().getChildFile("Torvex.so");
    auto content = makeContent();
    content->loadPlugin();

    EXPECT_EQ(services.warnings,
              juce::StringArray{"Couldn't create plugin|This plug-in file no longer exists"});
    EXPECT_EQ(content->getPlugin(), nullptr);
    EXPECT_EQ(content->getWidth(), 1175);
    EXPECT_EQ(content->getHeight(), 730);
    ASSERT_NE(currentTestDevice(*content), nullptr);
    // One block is played with no plug-in loaded, to show that the device callback copes with an
    // empty player.
    currentTestDevice(*content)->render();
    content.reset();
    EXPECT_NE(savedValue("audioSetup"), nullptr);
}

// The three files fail for different reasons but must give the same single warning and leave no
// plug-in behind.
TEST_F(ContentFixture, FilesThatAreNoPluginFailToLoad)
{
    const auto folder = scratchFolder.getFile();
    const auto garbage = folder.getChildFile("Garbage.so");
    ASSERT_TRUE(garbage.replaceWithText("this is no shared library"));
    const auto notSharedObject = folder.getChildFile("Torvex_x86.dll");
    // This is a copy of the working plug-in, so its name is all that is wrong with it.
    ASSERT_TRUE(torvexPlugin.copyFileTo(notSharedObject));
    const auto libraryWithoutEntry = folder.getChildFile("NoEntry.so");
    // A real shared library that loads but is no plug-in. The path is that of 64-bit x86
    // Debian-style systems, and the test fails here if the library is absent.
    ASSERT_TRUE(juce::File("/lib/x86_64-linux-gnu/libz.so.1").copyFileTo(libraryWithoutEntry));

    for (const auto& file : {garbage, notSharedObject, libraryWithoutEntry})
    {
        SCOPED_TRACE(file.getFileName().toStdString());
        services.warnings.clear();
        services.pluginFile = file;
        auto content = makeContent();
        content->loadPlugin();
        EXPECT_EQ(services.warnings,
                  juce::StringArray{"Couldn't create plugin|This plug-in failed to load correctly"});
        EXPECT_EQ(content->getPlugin(), nullptr);
    }
}

TEST_F(ContentFixture, BuiltPluginLoadsWithItsEditorAttachesAndReloads)
{
    auto content = makeContent();
    auto* device = currentTestDevice(*content);
    ASSERT_NE(device, nullptr);

    // The second pass loads over a plug-in that is already attached and has just played, so it
    // covers replacement as well as first use.
    for (int load = 0; load < 2; ++load)
    {
        SCOPED_TRACE(load);
        content->loadPlugin();
        // Plug-in and editor are fetched anew in each pass, since pointers from the previous load
        // may no longer be valid.
        auto* plugin = content->getPlugin();
        ASSERT_NE(plugin, nullptr);
        EXPECT_EQ(plugin->getName(), "Torvex");
        EXPECT_TRUE(plugin->hasEditor());
        auto* editor = content->getEditor();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->getParentComponent(), content.get());
        EXPECT_EQ(editor->getWidth(), 1175);
        EXPECT_EQ(editor->getHeight(), 730);
        EXPECT_TRUE(services.warnings.isEmpty()) << services.warnings.joinIntoString("\n");
        EXPECT_EQ(content->getWidth(), 1175);
        EXPECT_EQ(content->getHeight(), 730);

        // The plug-in must be both the player's processor and a client of its play head, or it
        // would play without knowing the tempo. The 44100 shows that it was prepared with the open
        // device's rate.
        EXPECT_EQ(content->getPlayer().getCurrentProcessor(), plugin);
        EXPECT_EQ(plugin->getPlayHead(), &content->getPlayer());
        EXPECT_EQ(plugin->getSampleRate(), 44100.0);

        // The key goes down before one block and up before the next, so the two events fall into
        // separate device callbacks.
        content->getPlayer().getKeyboardState().noteOn(1, 60, 0.9f);
        device->render();
        content->getPlayer().getKeyboardState().noteOff(1, 60, 0.0f);
        device->render();
    }
}

// The tempo box as the user meets it: clicked into, typed into, confirmed or left.
struct TempoBoxFixture : ContentFixture
{
    std::unique_ptr<MainContentComponent> content;
    BPMTextEditor box;

    void SetUp() override
    {
        // The base step comes first because it removes old settings and selects the plug-in, and
        // the content is built from both.
        ContentFixture::SetUp();
        content = makeContent();
        box.addListener(content.get());
        box.setText("BPM: " + juce::String(content->getPlayer().getTempo()));
    }
    void TearDown() override
    {
        // The order reverses SetUp: the box must drop its pointer to the content before the
        // content is destroyed.
        box.removeListener(content.get());
        content.reset();
        ContentFixture::TearDown();
    }
    double tempo() { return content->getPlayer().getTempo(); }
    // Focus, Return and leaving are direct calls to the handlers, because real keyboard focus
    // needs a window on screen. Return and leaving go straight to the content and do not pass
    // through the box's own listener list.
    void focus() { box.focusGained(juce::Component::focusChangedDirectly); }
    void pressReturn() { content->textEditorReturnKeyPressed(box); }
    void leave() { content->textEditorFocusLost(box); }
};

TEST_F(TempoBoxFixture, EditingRules)
{
    const juce::String warning = "Torvex Host|Only numbers are acceptable.";
    struct Case
    {
        const char* typed;
        bool confirmWithReturn;
        double tempoAfterReturn;
        const char* textAfterReturn;
        // The counts run from the start of the case, so the one after leaving includes the one
        // after Return.
        int warningsAfterReturn;
        double tempoAfterLeaving;
        const char* textAfterLeaving;
        int warningsAfterLeaving;
    };
    // "1B2" leaves the tempo at 120 and warns twice, once for Return and once for leaving. "1.2.3"
    // is accepted and read as 1.2, while its text stays as typed. Empty text gives 0 without a
    // warning. "99.5" without Return takes effect only on leaving, and "-5" is refused for its
    // minus sign.
    const Case cases[] = {
        {"95", true, 95.0, "95", 0, 95.0, "BPM: 95", 0},
        {"1B2", true, 120.0, "1B2", 1, 120.0, "1B2", 2},
        {"", true, 0.0, "", 0, 0.0, "BPM: ", 0},
        {"1.2.3", true, 1.2, "1.2.3", 0, 1.2, "BPM: 1.2.3", 0},
        {"99.5", false, 120.0, "99.5", 0, 99.5, "BPM: 99.5", 0},
        {"-5", false, 120.0, "-5", 0, 120.0, "-5", 1},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typed);
        // All cases share one content and one box, so tempo, text and recorded messages go back to
        // a known state first.
        content->getPlayer().setTempo(120.0);
        box.setText("BPM: 120");
        services.messageBoxes.clear();

        focus();
        // Gaining focus strips the label, so the user edits "120" and not "BPM: 120".
        EXPECT_EQ(box.getText(), "120");

        box.setText(c.typed);
        if (c.confirmWithReturn)
            pressReturn();
        EXPECT_EQ(tempo(), c.tempoAfterReturn);
        EXPECT_EQ(box.getText(), c.textAfterReturn);
        EXPECT_EQ(services.messageBoxes.size(), c.warningsAfterReturn);

        leave();
        EXPECT_EQ(tempo(), c.tempoAfterLeaving);
        // The label returns only when the text is accepted. Refused text stays as typed so that
        // the user can correct it.
        EXPECT_EQ(box.getText(), c.textAfterLeaving);
        EXPECT_EQ(services.messageBoxes.size(), c.warningsAfterLeaving);
        for (const auto& shown : services.messageBoxes)
            EXPECT_EQ(shown, warning);
    }
}

TEST_F(TempoBoxFixture, InvalidTextKeepsItsDigitsWhenFocusedAgain)
{
    focus();
    box.setText("1B2");
    leave();
    EXPECT_EQ(box.getText(), "1B2");
    focus();
    // Focus drops the "B" and keeps "12", but this is only text: the tempo stays 120 until it is
    // confirmed or the box is left.
    EXPECT_EQ(box.getText(), "12");
    EXPECT_EQ(tempo(), 120.0);
}

TEST_F(TempoBoxFixture, FocusLossCausedByTheWarningDoesNotStackASecondWarning)
{
    // The message box takes the focus from the tempo box (once) while it is shown.
    bool focusTaken = false;
    // This runs inside showMessageBox(), before pressReturn() has returned, so the focus-loss
    // handler is entered while the first warning is still open.
    services.whileMessageBoxShows = [this, &focusTaken]
    {
        // The flag is set before leave() is called. If a second box did appear, the nested call
        // would find it true and stop, so the test would fail on the count and not recurse without
        // end.
        if (!std::exchange(focusTaken, true))
            leave();
    };
    focus();
    box.setText("1B2");
    pressReturn();
    EXPECT_EQ(services.messageBoxes.size(), 1);
    EXPECT_EQ(box.getText(), "1B2");
    EXPECT_EQ(tempo(), 120.0);

    // Later warnings still show.
    leave();
    // The suppression must end with the box that caused it. The callback does nothing this time,
    // so the count goes from 1 to 2.
    EXPECT_EQ(services.messageBoxes.size(), 2);
}

TEST_F(TempoBoxFixture, TempoTextStartsWithTheDefaultTempo)
{
    EXPECT_EQ(box.getText(), "BPM: 120");
}

} // namespace
