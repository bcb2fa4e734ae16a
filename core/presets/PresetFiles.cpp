#include "core/presets/PresetFiles.h"

#include "core/BoundedXml.h"
#include "core/XmlFiles.h"
#include "core/settings/SettingsStore.h"
#include "platform/ProgramPath.h"

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace preset_files
{
namespace
{
juce::File productDocuments()
{
    return juce::File::getSpecialLocation(juce::File::userDocumentsDirectory)
        .getChildFile("Vastrel")
        .getChildFile("Torvex");
}
} // namespace

juce::File presetRoot()
{
    return productDocuments().getChildFile("Preset");
}

juce::File factoryFolder()
{
    return presetRoot().getChildFile("Factory");
}

juce::File userFolder()
{
    return presetRoot().getChildFile("User");
}

juce::File withPresetExtension(const juce::File& file)
{
    if (file == juce::File() || file.hasFileExtension(extension))
        return file;
    return file.getParentDirectory().getChildFile(file.getFileName() + extension);
}

bool isPresetDocument(const juce::XmlElement* document)
{
    return document != nullptr && document->hasTagName("Dv_State");
}

bool isLeftoverTemporary(const juce::File& file)
{
    if (!file.hasFileExtension(extension))
        return false;
    const juce::String name = file.getFileNameWithoutExtension();
    const int marker = name.lastIndexOf("_temp");
    if (marker <= 0)
        return false;
    const juce::String digits = name.substring(marker + 5);
    if (digits.isEmpty() || digits.length() > 8 || !digits.containsOnly("0123456789abcdef"))
        return false;
    return file.getSiblingFile(name.substring(0, marker) + file.getFileExtension()).existsAsFile();
}

namespace
{
// Instances built at the same time must not move or copy the same files at once.
juce::CriticalSection& folderSetUpLock()
{
    static juce::CriticalSection lock;
    return lock;
}

// Moves one regular file without ever replacing what is at destination: a hard link is made (which
// fails when destination exists) and the source removed; across file systems the file is copied
// through a temporary that is linked in the same way. A destination that already holds the same bytes
// (an earlier, interrupted move) counts as moved.
bool moveWithoutReplacing(const std::filesystem::path& source, const std::filesystem::path& destination)
{
    std::error_code error;
    const auto there = std::filesystem::symlink_status(destination, error);
    if (std::filesystem::exists(there))
    {
        const bool same = std::filesystem::is_regular_file(there) &&
                          juce::File(source.string()).hasIdenticalContentTo(juce::File(destination.string()));
        return same && std::filesystem::remove(source, error);
    }
    if (::link(source.c_str(), destination.c_str()) == 0)
        return std::filesystem::remove(source, error);
    const juce::File target(destination.string());
    const juce::File temporary = xml_files::temporaryFileFor(target);
    const juce::File from(source.string());
    bool moved = from.copyFileTo(temporary) && temporary.getSize() == from.getSize() &&
                 xml_files::syncFile(temporary); // whole on the disk before the source goes
    if (moved)
        moved =
            ::link(temporary.getFullPathName().toRawUTF8(), destination.c_str()) == 0 ||
            (errno != EEXIST && !target.exists() && !target.isSymbolicLink() && temporary.moveFileTo(target));
    temporary.deleteFile();
    if (moved)
        xml_files::syncFolder(target.getParentDirectory());
    return moved && std::filesystem::remove(source, error);
}
} // namespace

bool migrateOldPresetFolder()
{
    const juce::ScopedLock sl(folderSetUpLock());
    namespace fs = std::filesystem;
    const fs::path old = productDocuments().getChildFile("Presets").getFullPathName().toStdString();
    std::error_code error;
    // A link in place of the old folder is not followed either.
    if (!fs::is_directory(fs::symlink_status(old, error)))
        return false;
    const juce::File factory = factoryFolder();
    if (!factory.createDirectory())
        return true;
    const fs::path target = factory.getFullPathName().toStdString();

    // Links are never followed (a link back up the tree would nest copies without end), and nothing
    // that exists in "Factory" is replaced: what cannot move stays where it is, and so does the old
    // folder around it.
    std::vector<fs::path> folders;
    fs::recursive_directory_iterator walk(old, fs::directory_options::none, error);
    for (; !error && walk != fs::recursive_directory_iterator(); walk.increment(error))
    {
        const auto& entry = *walk;
        const auto status = entry.symlink_status(error);
        const fs::path destination = target / fs::relative(entry.path(), old, error);
        if (error)
            break;
        if (fs::is_directory(status))
        {
            folders.push_back(entry.path());
            if (!fs::is_directory(fs::symlink_status(destination, error)) &&
                !fs::create_directory(destination, error))
                walk.disable_recursion_pending(); // its files have nowhere to go
            error.clear();
        }
        else if (fs::is_regular_file(status))
            moveWithoutReplacing(entry.path(), destination);
    }
    if (!userFolder().isDirectory())
        userFolder().createDirectory();
    // The old folder goes only once it is empty: every file in it was moved.
    for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder)
        fs::remove(*folder, error); // fails, harmlessly, while anything is left in it
    fs::remove(old, error);
    return true;
}

juce::File shippedFactoryFolder()
{
    return program_path::getInstallationFolder().getChildFile("Torvex").getChildFile("Preset").getChildFile(
        "Factory");
}

int installFactoryPresets(const juce::File& shipped)
{
    const juce::ScopedLock sl(folderSetUpLock());
    if (!shipped.isDirectory())
        return 0;
    const juce::String settings = SettingsStore::getFile(SettingsStore::programGroup);
    const bool current =
        SettingsStore::getValue(settings, "FactoryPresetsVersion").toString() == TORVEX_VERSION_STRING;

    const juce::File target = factoryFolder();
    if (current ? !target.isDirectory() : !target.createDirectory())
        return 0;
    if (!current)
        userFolder().createDirectory();
    int copies = 0;
    bool complete = true;
    for (const auto& item : juce::RangedDirectoryIterator(shipped, false, pattern, juce::File::findFiles))
    {
        const juce::File destination = target.getChildFile(item.getFile().getFileName());
        if (destination.isDirectory())
            continue; // nothing of ours to replace
        const bool present = destination.exists() || destination.isSymbolicLink();
        // A factory preset the user deleted comes back only with a new version.
        if (!present && current)
            continue;
        juce::MemoryBlock bytes;
        const bool shippedRead =
            bounded_xml::readRegularFile(item.getFile(), bounded_xml::Limits().maxBytes, bytes);
        if (present)
        {
            // The factory file as shipped, or the user's copy, changed (likes, favourites): kept. One that
            // no longer reads as a preset (cut off by a full disk, emptied) is replaced, even once this
            // version is installed. Comparing first spares every new instance parsing the presets.
            juce::MemoryBlock have;
            if (bounded_xml::readRegularFile(destination, bounded_xml::Limits().maxBytes, have) &&
                ((shippedRead && have == bytes) ||
                 isPresetDocument(
                     bounded_xml::parse(static_cast<const char*>(have.getData()), have.getSize()).get())))
                continue;
        }
        if (!shippedRead)
        {
            complete = false;
            continue;
        }
        // A damaged installation is no reason to copy it again at every start.
        if (!isPresetDocument(
                bounded_xml::parse(static_cast<const char*>(bytes.getData()), bytes.getSize()).get()))
            continue;
        // Through a temporary and a rename: a full disk leaves no partial preset behind.
        if (xml_files::writeBytesReplacing(bytes.getData(), bytes.getSize(), destination))
            ++copies;
        else
            complete = false;
    }
    // Marked only once every file is whole, so a failed copy is tried again at the next start.
    if (complete && !current)
        SettingsStore::setValue(settings, "FactoryPresetsVersion", TORVEX_VERSION_STRING);
    return copies;
}
} // namespace preset_files
