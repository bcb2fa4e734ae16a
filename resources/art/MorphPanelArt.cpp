// The morph panel's own pictures: the pad's frame, the four corner buttons and the main point the user
// drags over the pad (its switches and lists are shared controls, ControlArt.cpp).

#include "ArtSet.h"
#include "ArtStyle.h"

namespace art
{
namespace
{
// The frame the panel draws behind its pad (173 x 126); the pad itself lies 6 pixels in from the
// left and right and 6 from the top, 161 x 114.
void drawPadFrame(juce::Graphics& g, juce::Rectangle<float> b)
{
    drawScreen(g, b);
    const auto pad = juce::Rectangle<float>(6.0f, 6.0f, 161.0f, 114.0f);
    // The main point's centre never comes closer to an edge than half its size: the grid spans the
    // area it can reach.
    const auto reach = pad.reduced(8.5f);
    g.setColour(juce::Colour(0x16ffffff));
    for (int i = 1; i < 4; ++i)
    {
        const float x = reach.getX() + reach.getWidth() * (float)i / 4.0f;
        const float y = reach.getY() + reach.getHeight() * (float)i / 4.0f;
        g.fillRect(x, reach.getY(), 1.0f, reach.getHeight());
        g.fillRect(reach.getX(), y, reach.getWidth(), 1.0f);
    }
    g.setColour(juce::Colour(0x2affffff));
    g.drawRect(reach, 1.0f);
    // A corner mark at each blend corner, in the accent.
    g.setColour(colour(palette::accent).withAlpha(0.7f));
    for (const auto corner :
         {reach.getTopLeft(), reach.getTopRight(), reach.getBottomLeft(), reach.getBottomRight()})
        g.fillEllipse(corner.x - 2.0f, corner.y - 2.0f, 4.0f, 4.0f);
}

// A corner button: a small light square whose number the look-and-feel writes in dark grey; the
// stored corner is lit in the accent.
void drawCornerButton(juce::Graphics& g, juce::Rectangle<float> b, bool stored)
{
    ButtonLook look = ButtonLook::light();
    look.faceOn = colour(palette::accentFace);
    drawButtonFace(g, b, stored, look);
}

// The main point: a ring with a light centre, readable over the dark pad and the red motion path.
void drawMainPoint(juce::Graphics& g, juce::Rectangle<float> b)
{
    const auto ring = b.reduced(1.5f);
    g.setColour(juce::Colour(0x66000000));
    g.fillEllipse(ring.translated(0.0f, 0.8f));
    g.setGradientFill(juce::ColourGradient(colour(palette::accentLight), ring.getCentreX(), ring.getY(),
                                           colour(palette::accentDeep), ring.getCentreX(), ring.getBottom(),
                                           false));
    g.fillEllipse(ring);
    g.setColour(colour(palette::accentLight).brighter(0.4f));
    g.drawEllipse(ring, 1.0f);
    const auto dot = ring.withSizeKeepingCentre(5.0f, 5.0f);
    g.setColour(juce::Colour(0xfff5f5f5));
    g.fillEllipse(dot);
}

} // namespace

void addMorphPanelArt(ArtSet& set)
{
    set.add("Morph/morph_background.png", 173, 126, drawPadFrame);
    set.addPair("Morph/snapshot_selector", 20, 20, drawCornerButton);
    set.add("control_point.png", 17, 17, drawMainPoint);
}
} // namespace art
