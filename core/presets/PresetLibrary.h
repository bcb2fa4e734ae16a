#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <map>
#include <memory>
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

    // The one library of the process.
    static PresetLibrary& shared();

    // The presets below folder as they are now: the folder is walked, and files that are new or
    // changed since the last call (in size or time of change) are read. Calls take turns.
    Presets presetsIn(const juce::File& folder);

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

    juce::CriticalSection lock;
    juce::File cachedFolder;
    std::map<juce::String, Known> known;
    std::atomic<int> reads{0};
    std::atomic<int> walkCount{0};
};
