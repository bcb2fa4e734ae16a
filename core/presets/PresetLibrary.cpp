/*
 * Walks a preset folder and returns its entries, keeping parsed ones in a cache keyed by path so
 * that a later walk reads only new or changed files. presetsIn walks on the calling thread;
 * presetsIfRead leaves a folder's first walk to a thread and returns null meanwhile. The cache is
 * guarded by lock, held for a whole walk, and the thread's state by readerLock. Where both are
 * held, lock is taken first.
 */
#include "core/presets/PresetLibrary.h"

#include "core/BoundedXml.h"
#include "core/XmlFiles.h"
#include "core/presets/PresetFiles.h"

PresetLibrary& PresetLibrary::shared()
{
    static PresetLibrary library;
    return library;
}

PresetEntry PresetLibrary::readFile(const juce::File& file)
{
    PresetEntry entry(nullptr);
    const auto outline = bounded_xml::outlineFile(file, "Meta");
    entry.readMeta(outline.parses, outline.child.get(), file.getFullPathName());
    return entry;
}

PresetLibrary::~PresetLibrary()
{
    stopping.store(true, std::memory_order_relaxed);
    std::thread running;
    {
        const std::lock_guard<std::mutex> guard(readerLock);
        // The thread needs readerLock to finish, so it is moved out here and joined after the
        // release.
        running = std::move(reader);
    }
    if (running.joinable())
        running.join();
}

PresetLibrary::Presets PresetLibrary::presetsIfRead(const juce::File& folder)
{
    {
        const std::lock_guard<std::mutex> guard(readerLock);
        // One thread serves every folder: asking for B while A is being read returns null and
        // starts nothing for B.
        if (readerBusy)
            return nullptr;
        if (folder != readFolder)
        {
            // The thread clears readerBusy under readerLock as its last step, so joining it with
            // that lock held cannot deadlock.
            if (reader.joinable())
                reader.join(); // done with an earlier folder
            readerBusy = true;
            reader = std::thread(
                [this, folder]
                {
                    presetsIn(folder);
                    const std::lock_guard<std::mutex> done(readerLock);
                    readerBusy = false;
                });
            return nullptr;
        }
    }
    return presetsIn(folder);
}

PresetLibrary::Presets PresetLibrary::presetsIn(const juce::File& folder)
{
    const juce::ScopedLock sl(lock);
    auto presets = read(folder);
    // A walk cut short by stopping is partial, so its folder must not count as read.
    if (!stopping.load(std::memory_order_relaxed))
    {
        const std::lock_guard<std::mutex> guard(readerLock);
        readFolder = folder;
    }
    return presets;
}

PresetLibrary::Presets PresetLibrary::read(const juce::File& folder)
{
    if (folder != cachedFolder)
    {
        {
            const std::lock_guard<std::mutex> guard(readerLock);
            readFolder = juce::File();
        }
        known.clear();
        cachedFolder = folder;
        // Once per process and folder: what saves cut off by a crash left below it.
        xml_files::removeStaleTemporaries(folder, true,
                                          [](const juce::String& target)
                                          { return target.endsWithIgnoreCase(preset_files::extension); });
    }
    auto presets = std::make_shared<std::vector<PresetEntry>>();
    // A missing folder gives an empty list, not null, which presetsIfRead keeps for "not read
    // yet".
    if (!folder.isDirectory())
    {
        known.clear();
        return presets;
    }
    walkCount.fetch_add(1, std::memory_order_relaxed);
    std::map<juce::String, Known> found;
    // A link back up the tree must not make the walk endless.
    for (const auto& item : juce::RangedDirectoryIterator(
             folder, true, preset_files::pattern, juce::File::findFiles | juce::File::ignoreHiddenFiles,
             juce::File::FollowSymlinks::noCycles))
    {
        if (stopping.load(std::memory_order_relaxed))
            return presets; // the library is going away
        if (preset_files::isLeftoverTemporary(item.getFile()))
            continue;
        const juce::String path = item.getFile().getFullPathName();
        auto old = known.find(path);
        if (old != known.end() && old->second.size == item.getFileSize() &&
            old->second.modified == item.getModificationTime())
        {
            presets->push_back(old->second.entry);
            found.insert(known.extract(old));
            continue;
        }
        Known file;
        file.size = item.getFileSize();
        file.modified = item.getModificationTime();
        reads.fetch_add(1, std::memory_order_relaxed);
        const PresetEntry entry = readFile(item.getFile());
        presets->push_back(entry);
        // Two walks can meet one path twice (a link): the first reading stays.
        if (found.find(path) == found.end())
        {
            file.entry.takeFields(entry);
            found.emplace(path, std::move(file));
        }
    }
    // Only files met in this walk stay cached: with a and b known and b deleted since, found holds
    // a alone, and b goes with the old map.
    known.swap(found);
    return presets;
}

void PresetLibrary::fileChanged(const juce::String& path)
{
    const juce::ScopedLock sl(lock);
    // With no cached entry to compare, the next walk reads the file even if size and time are
    // unchanged.
    known.erase(path);
}
