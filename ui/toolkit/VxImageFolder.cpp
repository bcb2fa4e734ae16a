#include "ui/toolkit/VxImageFolder.h"

#include "platform/ProgramPath.h"
#include "ui/toolkit/DisplayScale.h"

juce::String VxImageFolder::subFolderFor(float displayScale)
{
    return display_scale::wantsDoubleImages(displayScale) ? "Image2x" : "Image";
}

juce::File VxImageFolder::resourceFolder()
{
    return program_path::getInstallationFolder().getChildFile("Torvex").getChildFile("Resource");
}

juce::File VxImageFolder::fallbackFolder()
{
    return juce::File("/Library/Application Support/Vastrel").getChildFile("Torvex").getChildFile("Image");
}

VxImageFolder VxImageFolder::forScale(float displayScale)
{
    const juce::String sub = subFolderFor(displayScale);
    const juce::File folder = resourceFolder().getChildFile(sub);
    if (folder.exists())
        return {folder, sub == "Image2x" ? 2 : 1};
    return {fallbackFolder(), 1};
}

VxImageFolder VxImageFolder::forCurrentDisplay()
{
    return forScale(display_scale::current());
}

VxImageFolder::VxImageFolder(const juce::File& f, int scale) : folder(f), imageScale(scale) {}

juce::Image VxImageFolder::load(const juce::String& relativePath) const
{
    if (relativePath.isEmpty())
        return {};
    const juce::File file = folder.getChildFile(relativePath);
    if (!file.existsAsFile())
        return {};
    return juce::ImageCache::getFromFile(file);
}
