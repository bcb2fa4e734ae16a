#include "core/presets/PresetFiles.h"

namespace preset_files
{
juce::File presetRoot()
{
    return juce::File::getSpecialLocation(juce::File::userDocumentsDirectory)
        .getChildFile("Vastrel")
        .getChildFile("Torvex")
        .getChildFile("Preset");
}

juce::File withPresetExtension(const juce::File& file)
{
    if (file == juce::File() || file.hasFileExtension(extension))
        return file;
    return file.getParentDirectory().getChildFile(file.getFileName() + extension);
}

bool isPresetDocument(const juce::XmlElement* document)
{
    return document != nullptr && document->hasTagName("Dv_State");
}
} // namespace preset_files
