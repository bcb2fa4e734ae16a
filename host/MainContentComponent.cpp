#include "MainContentComponent.h"

#include "HostMainWindow.h"
#include "KeyboardWindow.h"
#include "core/XmlFiles.h"

#include <sys/stat.h>

namespace
{
constexpr double pluginSampleRate = 44100.0;
constexpr int pluginBlockSize = 512;

// The file holds one device setup: a few kilobytes of XML.
constexpr juce::int64 largestReadableSettingsFile = 64 * 1024;
} // namespace

MainContentComponent::MainContentComponent(HostMainWindow* owner, HostServices& servicesToUse)
    : services(servicesToUse), ownerWindow(owner)
{
    formatManager.addFormat(new juce::VSTPluginFormat());

    deviceManager = std::make_unique<juce::AudioDeviceManager>();
    services.addDeviceTypes(*deviceManager);
    deviceManager->addAudioCallback(&player);
    deviceManager->addMidiInputDeviceCallback({}, &player);

    properties = openSettings();
    const auto savedSetup = properties->getXmlValue("audioSetup");

    const auto error = deviceManager->initialise(0, 2, savedSetup.get(), true, {}, nullptr);

    // With no device at all JUCE reports no error, but there is still nothing to play through.
    if (error.isNotEmpty() || deviceManager->getCurrentAudioDevice() == nullptr)
        showDeviceDialog("Select Audio Device");

    setSize(1175, 730);
}

MainContentComponent::~MainContentComponent()
{
    writeSettings();

    player.setProcessor(nullptr);

    if (deviceManager != nullptr)
    {
        deviceManager->removeMidiInputDeviceCallback({}, &player);
        deviceManager->removeAudioCallback(&player);
        deviceManager->closeAudioDevice();
        deviceManager.reset();
    }
    player.setKeyboardSendsToQueue(false);

    deletePlugin();

    if (keyboardWindowOpen)
        delete keyboardWindow; // owns the keyboard; its destructor clears keyboardWindowOpen

    properties.reset();
}

void MainContentComponent::writeSettings()
{
    if (properties != nullptr && deviceManager != nullptr)
    {
        const auto setup = deviceManager->createStateXml();
        properties->setValue("audioSetup", setup.get());
        // JUCE syncs the new file before renaming it over the old one; the rename itself lasts through
        // a power cut only once the folder is synced too.
        if (properties->needsToBeSaved() && properties->save())
            xml_files::syncFolder(properties->getFile().getParentDirectory());
    }
}

void MainContentComponent::prepareForAbruptEnd()
{
    writeSettings();
    if (deviceManager != nullptr)
        deviceManager->closeAudioDevice();
}

void MainContentComponent::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xff5a5a5a));
}

void MainContentComponent::childBoundsChanged(juce::Component* child)
{
    if (child != nullptr && child == editor.get())
        setSize(editor->getWidth(), editor->getHeight());
}

juce::File MainContentComponent::getSettingsFile()
{
    // JUCE's own default on Linux is a folder in home; settings belong in the user's configuration.
    return juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory)
        .getChildFile("Vastrel")
        .getChildFile("TorvexHost.xml");
}

juce::PropertiesFile::Options MainContentComponent::getSettingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "TorvexHost";
    options.filenameSuffix = "xml";
    options.folderName = "Vastrel";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = -1; // only writeSettings saves
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

bool MainContentComponent::isDamagedBeyondReading(const juce::File& settings)
{
    // JUCE's reader takes time that grows with the square of the number of entries. A file far beyond
    // any real size is damaged; so is one in JUCE's binary forms, which this host never writes and
    // whose compressed form packs many thousands of entries into a few kilobytes. Anything but a
    // regular file (a FIFO would block the reader, a device never ends) is no settings file either.
    struct stat info
    {
    };
    if (::stat(settings.getFullPathName().toRawUTF8(), &info) != 0)
        return false; // nothing to read
    if (!S_ISREG(info.st_mode) || info.st_size > largestReadableSettingsFile)
        return true;
    juce::FileInputStream in(settings);
    char start[4] = {};
    if (!in.openedOk() || in.read(start, sizeof(start)) != (int)sizeof(start))
        return false;
    const juce::String magic(start, sizeof(start));
    return magic == "PROP" || magic == "CPRP";
}

std::unique_ptr<juce::PropertiesFile> MainContentComponent::openSettings()
{
    // Any damaged file gives way to a fresh one at quit; this one is not even read. If it cannot be
    // removed, it could not be replaced either: the settings then live for this run only.
    const auto file = getSettingsFile();
    if (isDamagedBeyondReading(file) && !file.deleteFile())
        return std::make_unique<juce::PropertiesFile>(juce::File(), getSettingsOptions());
    return std::make_unique<juce::PropertiesFile>(file, getSettingsOptions());
}

void MainContentComponent::fillPluginDescription(juce::PluginDescription& description)
{
    description.fileOrIdentifier = services.getPluginFile().getFullPathName();
    // JUCE finds the format by this name.
    description.pluginFormatName = "VST";
}

void MainContentComponent::detachPlugin()
{
    player.setProcessor(nullptr);
    if (deviceManager != nullptr)
        deviceManager->removeMidiInputDeviceCallback({}, &player);
    player.setKeyboardSendsToQueue(false);
    if (deviceManager != nullptr)
        deviceManager->removeAudioCallback(&player);
}

void MainContentComponent::deletePlugin()
{
    if (editor != nullptr)
    {
        if (plugin != nullptr)
            plugin->editorBeingDeleted(editor.get());
        editor.reset();
    }
    if (plugin != nullptr)
        plugin->setPlayHead(nullptr);
    plugin.reset();
}

void MainContentComponent::loadPlugin()
{
    if (ownerWindow != nullptr)
        ownerWindow->stopTimer();

    detachPlugin();
    deletePlugin();

    juce::PluginDescription description;
    fillPluginDescription(description);

    // JUCE's hosting says the same for a missing file and a broken one; tell them apart here.
    juce::String error;
    if (!juce::File(description.fileOrIdentifier).existsAsFile())
        error = "This plug-in file no longer exists";
    else
    {
        plugin = formatManager.createPluginInstance(description, pluginSampleRate, pluginBlockSize, error);
        if (plugin == nullptr)
            error = "This plug-in failed to load correctly";
    }

    if (plugin == nullptr)
    {
        services.showWarningAsync("Couldn't create plugin", error);
        return;
    }

    // A plug-in without an editor of its own is not a failure: the window keeps its empty content.
    if (plugin->hasEditor())
    {
        editor.reset(plugin->createEditorIfNeeded());
        if (editor == nullptr)
            services.showWarningAsync("Couldn't create UI", {});
    }

    // The play head is in place before the first block can ask for it.
    plugin->setPlayHead(&player);
    player.setProcessor(plugin.get());
    if (deviceManager != nullptr)
    {
        deviceManager->addAudioCallback(&player);
        deviceManager->addMidiInputDeviceCallback({}, &player);
    }
    player.setKeyboardSendsToQueue(true);

    if (editor != nullptr)
    {
        addAndMakeVisible(*editor);
        setSize(editor->getWidth(), editor->getHeight());
        editor->setTopLeftPosition(0, 0);
    }
}

void MainContentComponent::showDeviceDialog(const juce::String& title)
{
    if (deviceManager != nullptr)
        services.showDeviceDialog(*deviceManager, title);
}

bool MainContentComponent::isValidTempoText(const juce::String& text)
{
    return text.containsOnly("1234567890.");
}

void MainContentComponent::warnAboutTempoText()
{
    // The message box takes the focus from the tempo box, which reports that as a focus loss with
    // the same text: one box at a time.
    if (warningAboutTempo)
        return;
    const juce::ScopedValueSetter<bool> warning(warningAboutTempo, true);
    services.showMessageBox("Torvex Host", "Only numbers are acceptable.");
}

void MainContentComponent::textEditorReturnKeyPressed(juce::TextEditor& box)
{
    const auto text = box.getText();
    if (!isValidTempoText(text))
    {
        warnAboutTempoText();
        return;
    }
    player.setTempo(text.getDoubleValue());
    box.setText(text, false);
    juce::Component::unfocusAllComponents();
}

void MainContentComponent::textEditorFocusLost(juce::TextEditor& box)
{
    const auto text = box.getText();
    if (!isValidTempoText(text))
    {
        warnAboutTempoText();
        return;
    }
    player.setTempo(text.getDoubleValue());
    box.setText("BPM: " + text, true);
}

void MainContentComponent::showKeyboardWindow()
{
    if (keyboardWindowOpen)
        return;

    keyboardComponent = new juce::MidiKeyboardComponent(player.getKeyboardState(),
                                                        juce::MidiKeyboardComponent::horizontalKeyboard);
    keyboardComponent->setSize(420, 50);
    keyboardWindow = new KeyboardWindow(*this, keyboardComponent);

    // The frame is settled first, so that the bounds below are the keyboard's own 420 x 50.
    keyboardWindow->setResizable(true, false);
    keyboardWindow->setUsingNativeTitleBar(true);

    // Centred over this content, in screen coordinates.
    const auto area = getScreenBounds().reduced(20);
    keyboardWindow->setBounds(juce::Rectangle<int>(420, 50).withCentre(area.getCentre()));

    keyboardWindow->setAlwaysOnTop(true);
    keyboardWindow->setWantsKeyboardFocus(true);
    keyboardWindow->setVisible(true);
    keyboardWindow->grabKeyboardFocus();
    keyboardComponent->setWantsKeyboardFocus(true);
    keyboardComponent->grabKeyboardFocus();

    keyboardComponent->setLowestVisibleKey(36);
    keyboardComponent->setKeyPressBaseOctave(4);

    keyboardWindowOpen = true;
}

void MainContentComponent::keyboardWindowClosed()
{
    keyboardWindowOpen = false;
    keyboardWindow = nullptr;
    keyboardComponent = nullptr;
}
