// The pictures of the small panels over the pages: the close cross of the utility panel, the about
// box and the preset browser, and the about box's three link icons (product page, manual, support).

#include "ArtSet.h"
#include "ArtStyle.h"

namespace art
{
namespace
{
// A round close button on the panels' dark grey: a thin ring with a cross, rose when pressed.
void drawClose(juce::Graphics& g, juce::Rectangle<float> b, bool pressed)
{
    // The 20-pixel disc keeps its size whatever the picture's size, so a 29 by 28 picture has 4.5
    // pixels free at the sides and 4 above and below.
    const auto disc = b.withSizeKeepingCentre(20.0f, 20.0f);
    g.setColour(colour(pressed ? palette::accentDeep : palette::raised));
    g.fillEllipse(disc);
    // Only the idle ring is lightened; a brightening of 0 leaves the pressed colour as it is.
    g.setColour(colour(pressed ? palette::accentLight : palette::edge).brighter(pressed ? 0.0f : 0.3f));
    // A stroke straddles its outline, so the half-pixel inset keeps the 1-pixel ring within the
    // disc's 10-pixel radius.
    g.drawEllipse(disc.reduced(0.5f), 1.0f);
    const auto cross = disc.reduced(6.5f);
    juce::Path p;
    p.startNewSubPath(cross.getTopLeft());
    p.lineTo(cross.getBottomRight());
    p.startNewSubPath(cross.getTopRight());
    p.lineTo(cross.getBottomLeft());
    g.setColour(colour(pressed ? palette::textDark : palette::text));
    g.strokePath(p, juce::PathStrokeType(1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

// A link icon: a round light badge with a dark symbol, readable on the about box's grey.
void drawBadge(juce::Graphics& g, juce::Rectangle<float> b)
{
    // The inset makes room for the shadow, which is the same disc one pixel lower. In a 25-pixel
    // picture the disc spans 1 to 24 and the shadow 2 to 25, just reaching the bottom edge.
    const auto disc = b.reduced(1.0f);
    g.setColour(colour(palette::shadow));
    g.fillEllipse(disc.translated(0.0f, 1.0f));
    g.setGradientFill(juce::ColourGradient(colour(palette::accentLight), 0.0f, disc.getY(),
                                           colour(palette::accent), 0.0f, disc.getBottom(), false));
    g.fillEllipse(disc);
    g.setColour(colour(palette::accentDeep));
    g.drawEllipse(disc.reduced(0.5f), 1.0f);
}

void drawWebsite(juce::Graphics& g, juce::Rectangle<float> b)
{
    drawBadge(g, b);
    const auto globe = b.reduced(6.0f);
    g.setColour(colour(palette::textDark));
    g.drawEllipse(globe, 1.3f);
    // The meridian keeps the globe's full height but loses 28 % of its width on each side: 13
    // pixels shrink to about 5.7.
    g.drawEllipse(globe.reduced(globe.getWidth() * 0.28f, 0.0f), 1.0f);
    // This call takes a whole pixel row. In a 25-pixel picture the centre 12.5 is cut to row 12,
    // whose own middle is 12.5, so the equator stays centred.
    g.drawHorizontalLine((int)globe.getCentreY(), globe.getX(), globe.getRight());
    // At 30 % and 70 % of the height a 13-pixel circle is about half a pixel narrower on each side
    // than its box, so the 1.5-pixel inset keeps both parallels inside the outline.
    g.drawLine(globe.getX() + 1.5f, globe.getY() + globe.getHeight() * 0.3f, globe.getRight() - 1.5f,
               globe.getY() + globe.getHeight() * 0.3f, 0.8f);
    g.drawLine(globe.getX() + 1.5f, globe.getY() + globe.getHeight() * 0.7f, globe.getRight() - 1.5f,
               globe.getY() + globe.getHeight() * 0.7f, 0.8f);
}

void drawManual(juce::Graphics& g, juce::Rectangle<float> b)
{
    drawBadge(g, b);
    const auto book = b.withSizeKeepingCentre(13.0f, 10.0f).translated(0.0f, 0.5f);
    // The outline starts at the top of the spine, runs round the left page to the spine's foot,
    // then round the right page and back. All four control points lie above the ends of their
    // curves, so the page edges arch upwards.
    juce::Path pages;
    pages.startNewSubPath(book.getCentreX(), book.getY() + 1.0f);
    pages.quadraticTo(book.getX() + 3.0f, book.getY() - 1.0f, book.getX(), book.getY() + 1.0f);
    pages.lineTo(book.getX(), book.getBottom());
    pages.quadraticTo(book.getX() + 3.0f, book.getBottom() - 2.0f, book.getCentreX(), book.getBottom());
    pages.quadraticTo(book.getRight() - 3.0f, book.getBottom() - 2.0f, book.getRight(), book.getBottom());
    pages.lineTo(book.getRight(), book.getY() + 1.0f);
    pages.quadraticTo(book.getRight() - 3.0f, book.getY() - 1.0f, book.getCentreX(), book.getY() + 1.0f);
    // The outline touches both ends of the spine without joining them, so this last stroke draws
    // the fold.
    pages.lineTo(book.getCentreX(), book.getBottom());
    g.setColour(colour(palette::textDark));
    g.strokePath(pages,
                 juce::PathStrokeType(1.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void drawSupport(juce::Graphics& g, juce::Rectangle<float> b)
{
    drawBadge(g, b);
    // A speech bubble: questions welcome.
    const auto bubble = b.withSizeKeepingCentre(13.0f, 9.0f).translated(0.0f, -1.0f);
    juce::Path p;
    p.addRoundedRectangle(bubble, 2.5f);
    // The tail is a sub-path of its own, begun half a pixel above the bubble's lower edge so that
    // the two strokes overlap without a gap.
    p.startNewSubPath(bubble.getX() + 3.0f, bubble.getBottom() - 0.5f);
    p.lineTo(bubble.getX() + 2.5f, bubble.getBottom() + 3.0f);
    p.lineTo(bubble.getX() + 6.0f, bubble.getBottom() - 0.5f);
    g.setColour(colour(palette::textDark));
    g.strokePath(p, juce::PathStrokeType(1.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    // An ellipse is placed by its top left corner, hence the 0.8 taken off, the radius of each
    // 1.6-pixel dot. The centres lie 3 pixels apart, the middle one on the bubble's centre.
    for (int i = -1; i <= 1; ++i)
        g.fillEllipse(bubble.getCentreX() + (float)i * 3.0f - 0.8f, bubble.getCentreY() - 0.8f, 1.6f, 1.6f);
}
} // namespace

void addUtilityArt(ArtSet& set)
{
    // The lambdas fix the pressed state, because a drawing function registered here takes just the
    // graphics and the bounds. The link icons have no such state and are passed directly.
    set.add("Browser/close_off.png", 29, 28,
            [](juce::Graphics& g, juce::Rectangle<float> b) { drawClose(g, b, false); });
    set.add("Browser/close_on.png", 29, 28,
            [](juce::Graphics& g, juce::Rectangle<float> b) { drawClose(g, b, true); });

    set.add("About/link_website.png", 25, 25, drawWebsite);
    set.add("About/link_manual.png", 25, 25, drawManual);
    set.add("About/link_support.png", 25, 25, drawSupport);
}
} // namespace art
