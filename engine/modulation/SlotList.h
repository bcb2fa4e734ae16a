#pragma once

#include <algorithm>
#include <vector>

#include "engine/modulation/MacroControl.h"

// A list of modulation slots, each at most once, with room for every slot of one engine reserved when
// it is built: adding and removing never touch the heap, so the audio thread may do both. (JUCE's
// arrays give storage back when entries go.)
class SlotList
{
public:
    // 24 voices x 4, 24 voice Synths x 4 operators x 3, 136 global slots.
    static constexpr int capacity = 24 * 4 + 24 * 4 * 3 + 136;

    SlotList() { items.reserve(capacity); }

    // False when the slot is null, listed already, or the list is full.
    bool addOnce(MacroControl* slot)
    {
        if (slot == nullptr || contains(slot) || (int)items.size() >= capacity)
            return false;
        items.push_back(slot);
        return true;
    }
    void remove(const MacroControl* slot)
    {
        items.erase(std::remove(items.begin(), items.end(), slot), items.end());
    }
    bool contains(const MacroControl* slot) const
    {
        return std::find(items.begin(), items.end(), slot) != items.end();
    }
    MacroControl* last() const { return items.empty() ? nullptr : items.back(); }
    void clear() { items.clear(); }
    int size() const { return (int)items.size(); }
    bool isEmpty() const { return items.empty(); }

    auto begin() const { return items.begin(); }
    auto end() const { return items.end(); }

private:
    std::vector<MacroControl*> items;
};
