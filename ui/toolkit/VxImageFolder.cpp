#include "ui/toolkit/VxImageFolder.h"

#include "platform/ProgramPath.h"
#include "ui/toolkit/DisplayScale.h"

#include <map>

namespace
{
const juce::Identifier scaleProperty("torvexImageScale");
}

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

namespace
{
// Decoded images stay for the life of the library, shared by every editor of every instance: an
// editor opened again decodes nothing, and each opening does not take the pictures' megabytes anew
// from a heap that would keep what it once held (JUCE's own cache lets them go a few seconds after
// the editor closes). A file changed on disk is decoded again.
juce::Image decodedOnce(const juce::File& file)
{
    struct Entry
    {
        juce::Time modified;
        juce::int64 size;
        juce::Image image;
    };
    static juce::CriticalSection lock;
    static std::map<juce::String, Entry> images;
    const juce::Time modified = file.getLastModificationTime();
    const juce::int64 size = file.getSize();
    const juce::ScopedLock sl(lock);
    auto& entry = images[file.getFullPathName()];
    if (!entry.image.isValid() || entry.modified != modified || entry.size != size)
        entry = {modified, size, juce::ImageFileFormat::loadFrom(file)};
    return entry.image;
}
} // namespace

juce::Image VxImageFolder::load(const juce::String& relativePath) const
{
    if (relativePath.isEmpty())
        return {};
    const juce::File file = folder.getChildFile(relativePath);
    if (!file.existsAsFile())
        return {};
    juce::Image image = decodedOnce(file);
    if (image.isValid())
        image.getProperties()->set(scaleProperty, imageScale);
    return image;
}

int VxImageFolder::scaleOf(const juce::Image& image)
{
    if (!image.isValid())
        return 1;
    const int scale = image.getProperties()->getWithDefault(scaleProperty, 1);
    return scale > 0 ? scale : 1;
}

juce::Point<int> VxImageFolder::displaySizeOf(const juce::Image& image)
{
    if (!image.isValid())
        return {};
    const int scale = scaleOf(image);
    return {image.getWidth() / scale, image.getHeight() / scale};
}
