#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

// The pictures the editor loads, each drawn by code at 1x ("Image") and at 2x ("Image2x"). A picture
// is drawn in 1x coordinates; the 2x form is the same drawing under a scale of two, so it is exactly
// twice the size in each direction.
namespace art
{
struct Picture
{
    juce::String path; // relative to the image folder, with "/" between folders
    int width = 0;     // 1x size in pixels; a filmstrip's whole strip
    int height = 0;
    std::function<void(juce::Graphics&)> draw; // 1x coordinates
};

class ArtSet
{
public:
    using Draw = std::function<void(juce::Graphics&, juce::Rectangle<float> bounds)>;
    using DrawFrame = std::function<void(juce::Graphics&, juce::Rectangle<float> frame, float proportion)>;
    using DrawState = std::function<void(juce::Graphics&, juce::Rectangle<float> bounds, bool on)>;

    // One picture.
    void add(const juce::String& path, int width, int height, Draw draw);
    // A knob filmstrip: frames of frameWidth x frameHeight stacked top to bottom, frame i drawn for the
    // proportion i / (frames - 1), so frame 0 is the minimum and the last frame the maximum.
    void addFilmstrip(const juce::String& path, int frameWidth, int frameHeight, DrawFrame drawFrame,
                      int frames = knobFrames);
    // A two-state pair: stem + "_on.png" and stem + "_off.png", the same size.
    void addPair(const juce::String& stem, int width, int height, DrawState draw);

    const std::vector<Picture>& pictures() const { return all; }
    const Picture* find(const juce::String& path) const;

    static constexpr int knobFrames = 256;

private:
    void addPicture(Picture);
    std::vector<Picture> all;
};

// Draws one picture at a whole-number scale (1 or 2) into a new image.
juce::Image render(const Picture&, int scale);

// Every picture of the editor. Each part of the editor contributes its own pictures from one function
// in its own file (art/<Part>Art.cpp), listed once in Catalogue.cpp.
ArtSet buildCatalogue();

// Writes every picture into resourceFolder/Image and resourceFolder/Image2x, after removing what an
// earlier run left there. False with a message on the first failure.
bool writeAll(const ArtSet&, const juce::File& resourceFolder, juce::String& error);
} // namespace art
