/*
 * Finds tours recursively and copies shipped ones into a folder under the user's documents.
 * prepareFirstRun starts the copy on a first start or when that folder is gone, then records the
 * start.
 */
#include "ui/panels/TutorialFiles.h"

#include "core/settings/SettingsStore.h"
#include "ui/toolkit/VxImageFolder.h"

namespace tutorial_files
{
juce::File userFolder()
{
    return juce::File::getSpecialLocation(juce::File::userDocumentsDirectory)
        .getChildFile("Vastrel")
        .getChildFile("Torvex")
        .getChildFile("Onboarding");
}

juce::File shippedFolder()
{
    return VxImageFolder::resourceFolder().getChildFile("Onboarding");
}

juce::Array<juce::File> findTours(const juce::File& folder)
{
    juce::Array<juce::File> tours;
    if (!folder.isDirectory())
        return tours;
    for (const auto& entry :
         juce::RangedDirectoryIterator(folder, true, juce::String("*") + extension, juce::File::findFiles))
    {
        // A file inside a hidden folder is as hidden as the folder.
        bool hidden = false;
        // Climbs from the file to the searched folder, which is not tested itself; a filesystem
        // root, being its own parent, also ends the climb.
        for (auto f = entry.getFile(); f != folder && f != f.getParentDirectory(); f = f.getParentDirectory())
            hidden = hidden || f.isHidden() || f.getFileName().startsWithChar('.');
        if (!hidden)
            tours.add(entry.getFile());
    }
    std::sort(tours.begin(), tours.end(),
              [](const juce::File& a, const juce::File& b)
              {
                  // Natural order puts "Tour 2" before "Tour 10"; the full path settles equal
                  // names.
                  const int byName =
                      a.getFileNameWithoutExtension().compareNatural(b.getFileNameWithoutExtension());
                  return byName != 0 ? byName < 0 : a.getFullPathName() < b.getFullPathName();
              });
    return tours;
}

int installShippedTours()
{
    int copied = 0;
    const auto target = userFolder();
    for (const auto& tour : findTours(shippedFolder()))
    {
        // Subfolders are flattened, so of two tours with one file name the first in sorted order
        // is copied. A file the user already has is kept.
        const auto destination = target.getChildFile(tour.getFileName());
        if (destination.exists())
            continue;
        if (target.createDirectory() && tour.copyFileTo(destination))
            ++copied;
    }
    return copied;
}

void prepareFirstRun()
{
    const auto settings = SettingsStore::getFile(SettingsStore::userGroup);
    const bool neverRunBefore =
        SettingsStore::getValue(settings, "FirstStart").toString().contains("NotFound");
    // Deleting the whole folder brings the tours back; deleting one tour does not.
    if (neverRunBefore || !userFolder().isDirectory())
        installShippedTours();
    if (neverRunBefore)
        SettingsStore::setValue(settings, "FirstStart", "Never");
}
} // namespace tutorial_files
