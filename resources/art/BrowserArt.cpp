// The preset browser's and save panel's small buttons: close, and the NOTES column's like, dislike
// and favourite marks. They sit on the browser's translucent brown plates, so each is an icon on a
// dark disc: outlined in a soft light tone when off, filled in a warm colour when on.

#include "ArtSet.h"
#include "ArtStyle.h"

namespace art
{
namespace
{
constexpr juce::uint32 iconOff = 0xffd9d0c6;
constexpr juce::uint32 likeOn = 0xffe0ad78;    // the browser's heading tan, lifted
constexpr juce::uint32 dislikeOn = 0xffe07a6c; // a muted red
constexpr juce::uint32 favouriteOn = 0xfff2c14e;

void drawDisc(juce::Graphics& g, juce::Rectangle<float> b, bool lit)
{
    const auto disc = b.withSizeKeepingCentre(24.0f, 24.0f);
    g.setColour(juce::Colour(lit ? 0x8c000000 : 0x59000000));
    g.fillEllipse(disc);
    g.setColour(juce::Colour(lit ? 0x59ffffff : 0x33ffffff));
    g.drawEllipse(disc.reduced(0.5f), 1.0f);
}

// A raised thumb on a 16 x 16 grid, cuff on the left.
juce::Path thumb()
{
    juce::Path p;
    p.addRoundedRectangle(0.5f, 7.0f, 3.0f, 8.6f, 0.8f);
    juce::Path hand;
    hand.startNewSubPath(5.0f, 7.5f);
    hand.lineTo(7.8f, 2.2f);
    hand.quadraticTo(8.6f, 0.8f, 9.8f, 1.4f);
    hand.quadraticTo(10.8f, 2.0f, 10.4f, 3.6f);
    hand.lineTo(9.6f, 6.4f);
    hand.lineTo(14.2f, 6.4f);
    hand.quadraticTo(15.6f, 6.5f, 15.5f, 8.0f);
    hand.lineTo(14.4f, 14.4f);
    hand.quadraticTo(14.1f, 15.6f, 12.8f, 15.6f);
    hand.lineTo(5.0f, 15.6f);
    hand.closeSubPath();
    p.addPath(hand);
    return p;
}

void drawIcon(juce::Graphics& g, juce::Path icon, juce::Rectangle<float> area, bool on, juce::uint32 onColour)
{
    icon.applyTransform(icon.getTransformToScaleToFit(area, true));
    if (on)
    {
        g.setColour(juce::Colour(onColour));
        g.fillPath(icon);
        g.setColour(juce::Colour(onColour).darker(0.5f));
        g.strokePath(icon, juce::PathStrokeType(0.8f, juce::PathStrokeType::curved));
    }
    else
    {
        g.setColour(juce::Colour(iconOff));
        g.strokePath(icon, juce::PathStrokeType(1.3f, juce::PathStrokeType::curved));
    }
}

void addMark(ArtSet& set, const juce::String& stem, std::function<juce::Path()> shape, juce::uint32 onColour,
             float iconSize)
{
    set.addPair(stem, 29, 28,
                [shape, onColour, iconSize](juce::Graphics& g, juce::Rectangle<float> b, bool on)
                {
                    drawDisc(g, b, on);
                    drawIcon(g, shape(), b.withSizeKeepingCentre(iconSize, iconSize), on, onColour);
                });
}

// Close: a cross, light at rest ("_off", the normal picture), tan while pressed.
void drawClose(juce::Graphics& g, juce::Rectangle<float> b, bool pressed)
{
    drawDisc(g, b, pressed);
    const auto box = b.withSizeKeepingCentre(9.0f, 9.0f);
    juce::Path cross;
    cross.startNewSubPath(box.getTopLeft());
    cross.lineTo(box.getBottomRight());
    cross.startNewSubPath(box.getTopRight());
    cross.lineTo(box.getBottomLeft());
    g.setColour(juce::Colour(pressed ? likeOn : iconOff));
    g.strokePath(cross,
                 juce::PathStrokeType(1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace

void addBrowserArt(ArtSet& set)
{
    set.addPair("Browser/close", 29, 28, drawClose);
    addMark(
        set, "Browser/like", [] { return thumb(); }, likeOn, 13.0f);
    addMark(
        set, "Browser/dislike",
        []
        {
            auto p = thumb();
            p.applyTransform(juce::AffineTransform::rotation(juce::MathConstants<float>::pi, 8.0f, 8.0f));
            return p;
        },
        dislikeOn, 13.0f);
    addMark(
        set, "Browser/favorite",
        []
        {
            juce::Path star;
            star.addStar({8.0f, 8.0f}, 5, 3.4f, 8.0f, 0.0f);
            return star;
        },
        favouriteOn, 14.0f);
}
} // namespace art
