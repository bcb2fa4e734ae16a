#include "core/presets/PresetDatabase.h"

void PresetEntry::clear()
{
    name = author = description = bankName = type = filePath = {};
    characterNames.clear();
    tagNames.clear();
    favourite = false;
    likeState = 0;
}

const std::array<juce::String, 8>& PresetDatabase::factoryPresetNames()
{
    static const std::array<juce::String, 8> names{"Classi DT",  "Acid House #2", "DAt Bassline", "Photons",
                                                   "Sonic Tank", "Space Ameba",   "Synth Flute",  "Sequota"};
    return names;
}
