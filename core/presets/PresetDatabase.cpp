#include "core/presets/PresetDatabase.h"

#include "core/DravelAudioProcessor.h"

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
    auto* characters = meta->createNewChildElement("Charactor");
    for (const auto& word : characterNames)
        characters->createNewChildElement("Charactor")->setAttribute("CharactorName", word);
    auto* tags = meta->createNewChildElement("Tag");
    for (const auto& tag : tagNames)
        tags->createNewChildElement("Tag")->setAttribute("TagName", tag);
    return meta;
}

std::unique_ptr<juce::XmlElement> PresetEntry::createPresetXml() const
{
    if (owner == nullptr || owner->getProcessor() == nullptr)
        return nullptr;
    auto document = owner->getProcessor()->createStateXml();
    if (document != nullptr)
        document->addChildElement(createMetaXml().release());
    return document;
}
