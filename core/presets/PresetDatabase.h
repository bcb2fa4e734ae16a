#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

class DravelAudioProcessor;
class PresetDatabase;

// The descriptive data of one preset file (its "Meta" block) and where the file lies.
class PresetEntry
{
public:
    explicit PresetEntry(PresetDatabase* ownerDatabase) : owner(ownerDatabase) {}

    // Every text empty (the bank name too), no words or tags, not a favourite, no like.
    void clear();

    // Clears the entry, then, when there is a document, takes filePath as its path and every field from
    // the document's "Meta" (a document without "Meta" gives an empty entry with that path).
    void readMeta(const juce::XmlElement* presetXml, const juce::String& filePath);
    // The same from what a reader found without the whole document: whether it parsed, and its "Meta".
    void readMeta(bool parsed, const juce::XmlElement* meta, const juce::String& filePath);

    // Every field of other (all but the owner).
    void takeFields(const PresetEntry& other);

    // Puts this entry's "Meta" in place of the one in its file. A file that cannot be read, or holds no
    // "Meta", is left as it is; the file is replaced only once the new one is complete. False when the
    // file was not rewritten.
    bool writeMeta() const;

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
    ~PresetDatabase();

    const PresetEntry& getCurrentRecord() const { return currentRecord; }
    PresetEntry& getCurrentRecord() { return currentRecord; }
    // The list: filled from the process's preset library the first time it is asked for after a scan.
    const juce::OwnedArray<PresetEntry>& getEntries() const;
    // The same list when it can be had without reading the folder's preset files on this thread (the
    // process's library has read them already); otherwise null while the library reads them on a thread
    // of its own: ask again later.
    const juce::OwnedArray<PresetEntry>* getEntriesIfRead() const;
    DravelAudioProcessor* getProcessor() const { return owner; }

    // The preset document of the current record (what SAVE writes).
    std::unique_ptr<juce::XmlElement> createPresetXml() const { return currentRecord.createPresetXml(); }

    // The list becomes every "*.tvxpreset" below the preset folder (hidden files skipped), in the order
    // the folder walk gives them. A file that does not parse still gives an entry, empty and without a
    // path. The files are taken from the process's preset library when the list is first asked for, so
    // an instance that never shows its list never walks the folder.
    void scan();
    // Scans the given folder instead of the user's preset folder.
    void scan(const juce::File& presetFolder);
    // An empty list (a scan still to come is dropped).
    void clear();

    // The current record follows the processor's preset file: emptied when there is none, read from
    // the file when it parses, left as it was when it does not.
    void refreshCurrent();

    // Applies the entry's file as the sound (through the processor's state reader) and makes it the
    // current preset. The restored state names the file where it lies now, even when it was moved or
    // renamed. A file that does not parse, or is no preset document, applies nothing; the processor's
    // preset path is the entry's path either way.
    void loadPreset(const PresetEntry& entry);

    // After the current record was saved to its file: list entries with that path take its fields
    // (not the bank name); when none has it, the saved file is read in as a new entry.
    void updateEntry();

    // The first entry with this preset name, or null.
    const PresetEntry* findByName(const juce::String& presetName) const;

    // Preset names of the factory presets, in their fixed order.
    static const std::array<juce::String, 8>& factoryPresetNames();

private:
    DravelAudioProcessor* const owner;
    void fillFromLibrary() const;
    void fill(const std::vector<PresetEntry>& presets) const;

    // Filled on first use; the editor holds pointers to entries, so a filled list is only added to.
    mutable juce::OwnedArray<PresetEntry> entries;
    mutable juce::File pendingScan;
    mutable bool scanPending = false;
    PresetEntry currentRecord{this};

    JUCE_DECLARE_NON_COPYABLE(PresetDatabase)
};
