#pragma once

#include <juce_core/juce_core.h>

#include <array>

class DravelAudioProcessor;
class PresetDatabase;

// The descriptive data of one preset file (its "Meta" block) and where the file lies.
class PresetEntry
{
public:
    explicit PresetEntry(PresetDatabase* ownerDatabase) : owner(ownerDatabase) {}

    // Every text empty (the bank name too), no words or tags, not a favourite, no like.
    void clear();

    // The entry as a preset file's "Meta" element.
    std::unique_ptr<juce::XmlElement> createMetaXml() const;
    // A preset document: the processor's state with this entry's "Meta" as its last child.
    std::unique_ptr<juce::XmlElement> createPresetXml() const;

    juce::String name;
    juce::String author;
    juce::String description;
    juce::String bankName{"User"};
    juce::String type;
    juce::StringArray characterNames;
    juce::StringArray tagNames;
    bool favourite = false;
    juce::String filePath;
    int likeState = 0; // 0 none, 1 like, 2 dislike

    PresetDatabase* const owner;
};

// The processor's presets: the scanned preset files and the record of the current preset. The
// record describes the preset last loaded or saved; it is empty when the sound came from elsewhere.
class PresetDatabase
{
public:
    explicit PresetDatabase(DravelAudioProcessor* ownerProcessor) : owner(ownerProcessor) {}

    const PresetEntry& getCurrentRecord() const { return currentRecord; }
    PresetEntry& getCurrentRecord() { return currentRecord; }
    const juce::OwnedArray<PresetEntry>& getEntries() const { return entries; }
    DravelAudioProcessor* getProcessor() const { return owner; }

    // The preset document of the current record (what SAVE writes).
    std::unique_ptr<juce::XmlElement> createPresetXml() const { return currentRecord.createPresetXml(); }

    // Preset names of the factory presets, in their fixed order.
    static const std::array<juce::String, 8>& factoryPresetNames();

private:
    DravelAudioProcessor* const owner;
    juce::OwnedArray<PresetEntry> entries;
    PresetEntry currentRecord{this};

    JUCE_DECLARE_NON_COPYABLE(PresetDatabase)
};
