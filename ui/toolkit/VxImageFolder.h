#pragma once

#include <juce_graphics/juce_graphics.h>

// The folder the editor's images come from: "Torvex/Resource/Image" under the installation folder,
// or "Image2x" there when the display scale is 1.5 or more. Images are PNG files named by a path
// relative to the folder ("Knobs/Top/knob_top_small_clean.png"); a missing one is a null image.
class VxImageFolder
{
public:
    // The folder for a display scale: under the installation folder when it is there, otherwise the
    // shared fallback folder (always its 1x images).
    static VxImageFolder forScale(float displayScale);
    static VxImageFolder forCurrentDisplay();

    VxImageFolder(const juce::File& folder, int imageScale);

    // Decoded once per file and kept, shared by every editor in the process. A name that is no file
    // (missing, or a folder) gives a null image.
    juce::Image load(const juce::String& relativePath) const;

    const juce::File& getFolder() const { return folder; }
    // 2 for the "Image2x" pictures, which are twice the size of the controls they fill.
    int getImageScale() const { return imageScale; }

    // The scale of the folder an image was loaded from (1 for images made elsewhere), and the size it
    // covers in the editor: controls that take their size from an image use this, so a control is as
    // large with "Image2x" pictures as with "Image" ones.
    static int scaleOf(const juce::Image& image);
    static juce::Point<int> displaySizeOf(const juce::Image& image);

    static juce::String subFolderFor(float displayScale);
    // "Torvex/Resource" under the installation folder.
    static juce::File resourceFolder();
    static juce::File fallbackFolder();

private:
    juce::File folder;
    int imageScale;
};
