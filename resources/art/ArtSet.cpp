/*
 * Collects pictures as a path, a 1x size and a drawing closure, then turns them into PNG files.
 * The add functions wrap their callbacks into one closure form and pass them to addPicture, so
 * nothing is painted until render runs the closure. writeAll renders the whole set once per scale,
 * hands each image to writePng and stops at the first failure.
 */
#include "ArtSet.h"

namespace art
{
void ArtSet::addPicture(Picture picture)
{
    // Two parts of the editor must not claim one file.
    jassert(find(picture.path) == nullptr);
    // Both checks are jasserts, so they act in debug builds only.
    jassert(picture.width > 0 && picture.height > 0);
    all.push_back(std::move(picture));
}

void ArtSet::add(const juce::String& path, int width, int height, Draw draw)
{
    addPicture({path, width, height, [width, height, draw = std::move(draw)](juce::Graphics& g) {
                    draw(g, juce::Rectangle<float>(0.0f, 0.0f, (float)width, (float)height));
                }});
}

void ArtSet::addFilmstrip(const juce::String& path, int frameWidth, int frameHeight, DrawFrame drawFrame,
                          int frames)
{
    // The closure outlives this call, so it holds its values by copy. The strip's height is the
    // sum of its frames: 256 frames of 40 pixels make 10240 at 1x.
    addPicture({path, frameWidth, frameHeight * frames,
                [=, drawFrame = std::move(drawFrame)](juce::Graphics& g)
                {
                    for (int i = 0; i < frames; ++i)
                    {
                        const juce::Rectangle<float> frame(0.0f, (float)(i * frameHeight), (float)frameWidth,
                                                           (float)frameHeight);
                        juce::Graphics::ScopedSaveState state(g);
                        // Keeps a frame from painting into its neighbours. The saved state
                        // restores the clip on each pass; without it the second frame's clip would
                        // be empty.
                        g.reduceClipRegion(frame.toNearestInt());
                        // Of 256 frames, frame 255 gets exactly 1. A single frame gets 0, which
                        // avoids dividing by zero.
                        drawFrame(g, frame, frames > 1 ? (float)i / (float)(frames - 1) : 0.0f);
                    }
                }});
}

void ArtSet::addPair(const juce::String& stem, int width, int height, DrawState draw)
{
    for (const bool on : {true, false})
        add(stem + (on ? "_on.png" : "_off.png"), width, height,
            [on, draw](juce::Graphics& g, juce::Rectangle<float> bounds) { draw(g, bounds, on); });
}

// The result points into the vector, so a later add can invalidate it.
const Picture* ArtSet::find(const juce::String& path) const
{
    for (const auto& p : all)
        if (p.path == path)
            return &p;
    return nullptr;
}

juce::Image render(const Picture& picture, int scale)
{
    juce::Image image(juce::Image::ARGB, picture.width * scale, picture.height * scale, true,
                      juce::SoftwareImageType());
    juce::Graphics g(image);
    g.addTransform(juce::AffineTransform::scale((float)scale));
    picture.draw(g);
    return image;
}

namespace
{
bool writePng(const juce::Image& image, const juce::File& file, juce::String& error)
{
    if (!file.getParentDirectory().createDirectory())
    {
        error = "cannot create " + file.getParentDirectory().getFullPathName();
        return false;
    }
    juce::TemporaryFile temporary(file);
    {
        // The inner scope closes the stream before the temporary file replaces the target.
        juce::FileOutputStream out(temporary.getFile());
        juce::PNGImageFormat png;
        if (!out.openedOk() || !png.writeImageToStream(image, out))
        {
            error = "cannot write " + file.getFullPathName();
            return false;
        }
    }
    if (!temporary.overwriteTargetFileWithTemporary())
    {
        error = "cannot replace " + file.getFullPathName();
        return false;
    }
    return true;
}
} // namespace

bool writeAll(const ArtSet& set, const juce::File& resourceFolder, juce::String& error)
{
    for (const int scale : {1, 2})
    {
        const juce::File folder = resourceFolder.getChildFile(scale == 1 ? "Image" : "Image2x");
        // writePng creates the folders again as it needs them.
        folder.deleteRecursively();
        for (const auto& picture : set.pictures())
            if (!writePng(render(picture, scale), folder.getChildFile(picture.path), error))
                return false;
    }
    return true;
}
} // namespace art
