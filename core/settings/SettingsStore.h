#pragma once

#include <juce_core/juce_core.h>

// A few per-user choices that outlive every plug-in instance: the first-start marker, the
// left-handed mouse and the folders last used for presets. One small XML file per group under the
// user's application-data folder ("AppData" root, one child per key with its "value"); every call
// reads and writes the file afresh under one lock shared by all instances in the process.
class SettingsStore
{
public:
    // ~/.config/Vastrel/Torvex/Torvex_<group>_Info.xml. Checks and creates nothing.
    static juce::String getFile(const juce::String& group);

    // The key's value; "FileNotFound" when there is no such file, "KeyNotFound" when the file holds
    // no XML or no such key. Callers treat anything containing "NotFound" as no value.
    static juce::var getValue(const juce::String& file, const juce::String& key);

    // Creates or updates the key, keeping the other keys in their order, and writes the file (its
    // folders are made first). A file that holds no XML is left as it is and the value is dropped. A
    // link to a regular file is written through; anything else that is no regular file (a link to a
    // device, a FIFO) holds no settings and is replaced by a new file.
    static void setValue(const juce::String& file, const juce::String& key, const juce::String& value);

    // A settings value as a folder: empty when the value is unset ("...NotFound" or "0000").
    static juce::String folderValue(const juce::var& value);

    static constexpr const char* userGroup = "User";
    static constexpr const char* programGroup = "Program";

private:
    static juce::CriticalSection& settingsLock();
};
