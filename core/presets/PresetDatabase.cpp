/*
 * Reads and writes the descriptive block of preset files and keeps a list of presets beside the
 * record of the current one. A scan only notes the folder; the first request for the list copies
 * the fields out of the process's shared library into entries owned by this database. Loading
 * passes a file's document to the processor and rereads the current record from it, and
 * updateEntry carries a saved record back into the list. The list is filled from const methods
 * without a lock, so calls must not overlap.
 */
#include "core/presets/PresetDatabase.h"

#include "core/DravelAudioProcessor.h"
#include "core/XmlFiles.h"
#include "core/presets/PresetFiles.h"
#include "core/presets/PresetLibrary.h"

namespace
{
juce::String trimmedAttribute(const juce::XmlElement& e, const char* name)
{
    return e.getStringAttribute(name).trim();
}

// The words of every child of "Meta" tagged `tag`, in document order.
juce::StringArray wordsOf(const juce::XmlElement& meta, const char* tag, const char* attribute)
{
    juce::StringArray words;
    // Two levels: the direct children with this tag are groups, and each child of a group is one
    // word, whatever its own tag.
    for (const auto* group : meta.getChildWithTagNameIterator(tag))
        for (const auto* word : group->getChildIterator())
            words.add(trimmedAttribute(*word, attribute));
    return words;
}
} // namespace

void PresetEntry::clear()
{
    name = author = description = bankName = type = filePath = {};
    characterNames.clear();
    tagNames.clear();
    favourite = false;
    likeState = 0;
}

void PresetEntry::readMeta(const juce::XmlElement* presetXml, const juce::String& path)
{
    readMeta(presetXml != nullptr, presetXml != nullptr ? presetXml->getChildByName("Meta") : nullptr, path);
}

// The const owner rules out plain assignment, so fields are copied one by one. A new field has to
// be added here as well as in clear, readMeta and createMetaXml.
void PresetEntry::takeFields(const PresetEntry& other)
{
    name = other.name;
    author = other.author;
    description = other.description;
    bankName = other.bankName;
    type = other.type;
    characterNames = other.characterNames;
    tagNames = other.tagNames;
    favourite = other.favourite;
    filePath = other.filePath;
    likeState = other.likeState;
}

void PresetEntry::readMeta(bool parsed, const juce::XmlElement* meta, const juce::String& path)
{
    // This empties filePath too, so path must not refer to this entry's own filePath; loadPreset
    // passes a copy.
    clear();
    if (!parsed)
        return;
    filePath = path;
    if (meta == nullptr)
        return;
    name = trimmedAttribute(*meta, "PresetName");
    author = trimmedAttribute(*meta, "Author");
    description = trimmedAttribute(*meta, "Description");
    bankName = trimmedAttribute(*meta, "BankName");
    // Only a missing attribute becomes "None"; an empty one stays empty.
    type = meta->hasAttribute("Type") ? trimmedAttribute(*meta, "Type") : juce::String("None");
    favourite = meta->getBoolAttribute("IsFavorite");
    likeState = meta->getIntAttribute("LikeState", 0);
    if (likeState < 0 || likeState > 2) // a file from elsewhere: only the three marks exist
        likeState = 0;
    characterNames = wordsOf(*meta, "Charactor", "CharactorName");
    tagNames = wordsOf(*meta, "Tag", "TagName");
}

std::unique_ptr<juce::XmlElement> PresetEntry::createMetaXml() const
{
    auto meta = std::make_unique<juce::XmlElement>("Meta");
    meta->setAttribute("PresetName", name);
    meta->setAttribute("Author", author);
    meta->setAttribute("Description", description);
    meta->setAttribute("BankName", bankName);
    meta->setAttribute("Type", type);
    meta->setAttribute("IsFavorite", favourite ? "1" : "0");
    meta->setAttribute("LikeState", juce::String(likeState));
    // The group and its entries share one tag name, the nesting wordsOf expects. The path is not
    // written, since readMeta gets it from its caller.
    auto* characters = meta->createNewChildElement("Charactor");
    for (const auto& word : characterNames)
        characters->createNewChildElement("Charactor")->setAttribute("CharactorName", word);
    auto* tags = meta->createNewChildElement("Tag");
    for (const auto& tag : tagNames)
        tags->createNewChildElement("Tag")->setAttribute("TagName", tag);
    return meta;
}

// Needs the owner for its processor, so an entry without one gives null. The document takes over
// the "Meta" element, hence the release.
std::unique_ptr<juce::XmlElement> PresetEntry::createPresetXml() const
{
    if (owner == nullptr || owner->getProcessor() == nullptr)
        return nullptr;
    auto document = owner->getProcessor()->createStateXml();
    if (document != nullptr)
        document->addChildElement(createMetaXml().release());
    return document;
}

bool PresetEntry::writeMeta() const
{
    if (!juce::File::isAbsolutePath(filePath))
        return false;
    const juce::File file(filePath);
    auto document = xml_files::read(file);
    if (document == nullptr)
        return false;
    auto* old = document->getChildByName("Meta");
    if (old == nullptr)
        return false;
    // The document deletes the old element and takes over the new one, so old must not be used
    // after this.
    document->replaceChildElement(old, createMetaXml().release());
    const bool written = xml_files::writeReplacing(*document, file);
    // The library is told whether or not the write succeeded; only the caller learns the result.
    PresetLibrary::shared().fileChanged(filePath);
    return written;
}

//==============================================================================
PresetDatabase::~PresetDatabase()
{
    clear();
}

const std::array<juce::String, 8>& PresetDatabase::factoryPresetNames()
{
    static const std::array<juce::String, 8> names{"Classi DT",  "Acid House #2", "DAt Bassline", "Photons",
                                                   "Sonic Tank", "Space Ameba",   "Synth Flute",  "Sequota"};
    return names;
}

void PresetDatabase::clear()
{
    entries.clear();
    scanPending = false;
}

void PresetDatabase::scan()
{
    scan(preset_files::presetRoot());
}

void PresetDatabase::scan(const juce::File& presetFolder)
{
    // Deletes the entries at once, so pointers to them end here and not when the new list is
    // filled.
    entries.clear();
    pendingScan = presetFolder;
    scanPending = true;
}

const juce::OwnedArray<PresetEntry>& PresetDatabase::getEntries() const
{
    if (scanPending)
        fillFromLibrary();
    return entries;
}

const juce::OwnedArray<PresetEntry>* PresetDatabase::getEntriesIfRead() const
{
    if (scanPending)
    {
        const auto presets = PresetLibrary::shared().presetsIfRead(pendingScan);
        // scanPending stays set, so a later call tries again. Null means not read yet; a folder
        // without presets gives an empty list instead.
        if (presets == nullptr)
            return nullptr;
        scanPending = false;
        fill(*presets);
    }
    return &entries;
}

void PresetDatabase::fillFromLibrary() const
{
    // Cleared so that the fill happens once per scan: fill only appends, and a second run would
    // list every preset twice.
    scanPending = false;
    fill(*PresetLibrary::shared().presetsIn(pendingScan));
}

void PresetDatabase::fill(const std::vector<PresetEntry>& presets) const
{
    entries.ensureStorageAllocated((int)presets.size());
    for (const auto& preset : presets)
    {
        // Each entry gets this database as its owner, because takeFields does not carry the owner
        // over and createPresetXml needs it to reach the processor. The cast is there because
        // filling runs from const methods.
        auto* entry = new PresetEntry(const_cast<PresetDatabase*>(this));
        entry->takeFields(preset);
        entries.add(entry);
    }
}

void PresetDatabase::refreshCurrent()
{
    if (owner == nullptr)
        return;
    const juce::String path = owner->getPresetFilePath();
    if (path.isEmpty())
    {
        currentRecord.clear();
        return;
    }
    // A path that is not absolute leaves the record as it was; only an empty path clears it.
    if (!juce::File::isAbsolutePath(path))
        return;
    if (const auto document = xml_files::read(juce::File(path)))
        currentRecord.readMeta(document.get(), path);
}

void PresetDatabase::loadPreset(const PresetEntry& entry)
{
    if (owner == nullptr)
        return;
    // The entry may be the current record itself, which the load rewrites.
    const juce::String path = entry.filePath;
    std::unique_ptr<juce::XmlElement> document;
    if (juce::File::isAbsolutePath(path))
        document = xml_files::read(juce::File(path));
    // Any XML file can sit under a preset's name; only a state document is applied.
    if (preset_files::isPresetDocument(document.get()))
    {
        // Has to come before the restore, which reads the path from this document.
        if (document->getStringAttribute("PresetFilePath") != path)
            document->setAttribute("PresetFilePath", path);
        owner->restoreStateFromXml(document.get());
        // Read after the restore, so that the record ends up describing this file whatever the
        // restore did to it.
        currentRecord.readMeta(document.get(), path);
    }
    owner->setPresetFilePath(path);
    owner->withEditor([](EditorServices& e) { e.showParameterText({}); });
}

void PresetDatabase::updateEntry()
{
    const juce::String path = currentRecord.filePath;
    PresetLibrary::shared().fileChanged(path);
    // Called for its effect: a pending scan must fill the list before the search. Otherwise the
    // saved file would be added to an empty list and then listed again by the later fill.
    getEntries();
    bool found = false;
    for (auto* e : entries)
    {
        // The loop does not stop at the first match, so duplicates of a path are all updated.
        if (e->filePath != path)
            continue;
        found = true;
        e->name = currentRecord.name;
        e->author = currentRecord.author;
        e->type = currentRecord.type;
        e->characterNames = currentRecord.characterNames;
        e->tagNames = currentRecord.tagNames;
        e->description = currentRecord.description;
        e->favourite = currentRecord.favourite;
        e->likeState = currentRecord.likeState;
    }
    if (found || !juce::File::isAbsolutePath(path) || !juce::File(path).existsAsFile())
        return;
    // Read from the file rather than copied from the record, so the bank name comes along too. The
    // entry goes to the end, outside the folder order, and existing entries keep their addresses
    // because the array holds pointers.
    auto* entry = new PresetEntry(this);
    entry->takeFields(PresetLibrary::readFile(juce::File(path)));
    entries.add(entry);
}

// The match is exact, including case. With a scan pending this fills the list first, which can
// mean reading the folder. The result is valid until the next scan or clear.
const PresetEntry* PresetDatabase::findByName(const juce::String& presetName) const
{
    for (const auto* e : getEntries())
        if (e->name == presetName)
            return e;
    return nullptr;
}
