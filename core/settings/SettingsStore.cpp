#include "core/settings/SettingsStore.h"

#include "core/XmlFiles.h"

#include <sys/stat.h>

juce::CriticalSection& SettingsStore::settingsLock()
{
    static juce::CriticalSection lock;
    return lock;
}

juce::String SettingsStore::getFile(const juce::String& group)
{
    return juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory)
        .getChildFile("Vastrel")
        .getChildFile("Torvex")
        .getChildFile("Torvex_" + group + "_Info.xml")
        .getFullPathName();
}

namespace
{
// Settings paths come from getFile; anything else (empty, relative) names no file.
juce::File fileAt(const juce::String& path)
{
    return juce::File::isAbsolutePath(path) ? juce::File(path) : juce::File();
}

// Keys become tag names: anything that is no XML name is refused rather than written broken.
bool isUsableKey(const juce::String& key)
{
    return juce::XmlElement::isValidXmlName(key);
}

// Whether something at path can hold the user's data: a regular file, or a link to one. A link to a
// device or to nothing, or a FIFO in its place, holds none; the next write puts a file there, so the
// settings are kept again from then on.
bool holdsData(const juce::File& file)
{
    struct stat info
    {
    };
    return ::stat(file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG(info.st_mode);
}
} // namespace

juce::var SettingsStore::getValue(const juce::String& path, const juce::String& key)
{
    const juce::ScopedLock sl(settingsLock());
    const juce::File file = fileAt(path);
    if (file == juce::File() || !file.existsAsFile())
        return "FileNotFound";
    const auto document = xml_files::read(file);
    if (document == nullptr || !isUsableKey(key))
        return "KeyNotFound";
    if (const auto* entry = document->getChildByName(key))
        return entry->getStringAttribute("value");
    return "KeyNotFound";
}

void SettingsStore::setValue(const juce::String& path, const juce::String& key, const juce::String& value)
{
    const juce::ScopedLock sl(settingsLock());
    const juce::File file = fileAt(path);
    if (file == juce::File() || file.isDirectory() || !isUsableKey(key))
        return;

    std::unique_ptr<juce::XmlElement> document;
    if (holdsData(file))
    {
        // Someone else's or a damaged file: neither read nor overwritten.
        document = xml_files::read(file);
        if (document == nullptr)
            return;
    }
    else
        document = std::make_unique<juce::XmlElement>("AppData");

    auto* entry = document->getChildByName(key);
    if (entry == nullptr)
        entry = document->createNewChildElement(key);
    entry->setAttribute("value", value);
    xml_files::writeReplacing(*document, file); // a failed write loses only the new value
}

juce::String SettingsStore::folderValue(const juce::var& value)
{
    const juce::String text = value.toString();
    if (text.contains("NotFound") || text == "0000")
        return {};
    return text;
}
