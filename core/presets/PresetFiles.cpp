#include "core/presets/PresetFiles.h"

#include "core/settings/SettingsStore.h"
#include "platform/ProgramPath.h"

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

bool migrateOldPresetFolder()
{
    const juce::File old = productDocuments().getChildFile("Presets");
    if (!old.isDirectory())
        return false;
    const juce::File factory = factoryFolder();
    const bool copied = factory.createDirectory() && old.copyDirectoryTo(factory);
    if (!userFolder().isDirectory())
        userFolder().createDirectory();
    // A half-done copy keeps the old folder, so the next start tries again and nothing is lost.
    if (copied)
        old.deleteRecursively();
    return true;
}

juce::File shippedFactoryFolder()
{
    return program_path::getInstallationFolder().getChildFile("Torvex").getChildFile("Preset").getChildFile(
        "Factory");
}

int installFactoryPresets(const juce::File& shipped)
{
    if (!shipped.isDirectory())
        return 0;
    const juce::String settings = SettingsStore::getFile(SettingsStore::programGroup);
    const juce::String installed = SettingsStore::getValue(settings, "FactoryPresetsVersion").toString();
    if (installed == TORVEX_VERSION_STRING)
        return 0;

    const juce::File target = factoryFolder();
    if (!target.createDirectory())
        return 0;
    userFolder().createDirectory();
    int copies = 0;
    bool complete = true;
    for (const auto& item : juce::RangedDirectoryIterator(shipped, false, pattern, juce::File::findFiles))
    {
        const juce::File destination = target.getChildFile(item.getFile().getFileName());
        if (destination.exists())
            continue; // the user's copy, possibly changed (likes, favourites): kept
        if (item.getFile().copyFileTo(destination))
            ++copies;
        else
            complete = false;
    }
    // Marked only once every file is there, so a failed copy is tried again at the next start.
    if (complete)
        SettingsStore::setValue(settings, "FactoryPresetsVersion", TORVEX_VERSION_STRING);
    return copies;
}
} // namespace preset_files
