#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/presets/PresetDatabase.h"

// The preset files below a folder as the preset list shows them, shared by every instance in the
// process: a file is read once (only its "Meta" is built) and again only when it changed, so a new
// instance's list costs a walk of the folder, not a parse of every preset.
class PresetLibrary
{
public:
    // Every entry in folder walk order; entries have no owner. A file that does not parse gives an
    // empty entry without a path.
    using Presets = std::shared_ptr<const std::vector<PresetEntry>>;

    PresetLibrary() = default;
    // Waits for a reading thread, which stops early.
    ~PresetLibrary();

    // The one library of the process.
    static PresetLibrary& shared();

    // The presets below folder as they are now: the folder is walked, and files that are new or
    // changed since the last call (in size or time of change) are read. Calls take turns.
    Presets presetsIn(const juce::File& folder);

    // The presets below folder without reading the folder's files on the calling thread. When the library
    // has read that folder already, the presets as presetsIn gives them (only files new or changed since
    // are read). Otherwise null, and a thread of the library reads the folder: ask again later.
    Presets presetsIfRead(const juce::File& folder);

    // This process wrote or removed the file: the next call reads it again whatever its time says.
    void fileChanged(const juce::String& path);

    // Files read and folder walks since this library was made.
    int filesRead() const { return reads.load(std::memory_order_relaxed); }
    int walks() const { return walkCount.load(std::memory_order_relaxed); }

    // A file's list entry, read as the library reads it.
    static PresetEntry readFile(const juce::File& file);

private:
    struct Known
    {
        juce::int64 size = -1;
        juce::Time modified;
        PresetEntry entry{nullptr};
    };

    Presets read(const juce::File& folder);

    juce::CriticalSection lock;
    juce::File cachedFolder;

    // The reading thread, and the folder whose files the library holds, whole (guarded by readerLock).
    std::mutex readerLock;
    std::thread reader;
    bool readerBusy = false;
    juce::File readFolder;
    std::atomic<bool> stopping{false};
    std::map<juce::String, Known> known;
    std::atomic<int> reads{0};
    std::atomic<int> walkCount{0};
};
