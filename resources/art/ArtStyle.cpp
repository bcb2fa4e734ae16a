/*
 * Paints the shapes the editor's pictures are made of: knobs, button faces, list fields, plates
 * and screens. A caller takes a look from a factory or fills one in, then passes it with a
 * rectangle to a draw function, which paints from back to front, so the order of the fills
 * matters. Nothing is kept between calls except the colour, gradient or font left set in the
 * Graphics. One-pixel outlines are inset by half a pixel, so that with whole-number bounds they
 * cover whole pixels at 1x.
 */
#include "ArtStyle.h"

namespace art
{
namespace
{
constexpr float pi = juce::MathConstants<float>::pi;

// Angles run clockwise from 12 o'clock, as in JUCE's pie segments, and y grows downwards, hence
// the minus before the cosine. An angle of pi / 2 gives the point directly to the right of the
// centre.
juce::Point<float> onCircle(juce::Point<float> centre, float radius, float angle)
{
    return {centre.x + radius * std::sin(angle), centre.y - radius * std::cos(angle)};
}

void fillArc(juce::Graphics& g, juce::Point<float> centre, float outer, float innerProportion, float from,
             float to)
{
    // An empty sweep draws nothing, so a knob at its minimum shows the bare groove.
    if (to <= from)
        return;
    juce::Path arc;
    arc.addPieSegment(centre.x - outer, centre.y - outer, 2.0f * outer, 2.0f * outer, from, to,
                      innerProportion);
    g.fillPath(arc);
}
} // namespace

// Small knobs get their own sweep, from 1.3 pi to 2.7 pi, which is 252 degrees and symmetrical
// about 12 o'clock. The two larger sizes keep the default sweep and ring proportion and change
// only the radii. Angles go past 2 pi so that the end stays greater than the start, which fillArc
// relies on.
KnobLook KnobLook::forWidth(int width)
{
    KnobLook look;
    if (width <= 32)
    {
        look.ringRadius = 14.0f;
        look.ringInner = 0.79f;
        look.bodyRadius = 9.6f;
        look.startAngle = 1.3f * pi;
        look.endAngle = 2.7f * pi;
    }
    else if (width <= 50)
    {
        look.ringRadius = 18.0f;
        look.bodyRadius = 12.6f;
    }
    else
    {
        look.ringRadius = 24.0f;
        look.bodyRadius = 17.2f;
    }
    return look;
}

void drawKnob(juce::Graphics& g, juce::Rectangle<float> frame, float proportion, const KnobLook& look)
{
    const float p = juce::jlimit(0.0f, 1.0f, proportion);
    const auto centre = frame.getCentre() + look.centreOffset;
    const float span = look.endAngle - look.startAngle;
    // For a small knob at 0.5 this is 1.3 pi + 0.7 pi = 2 pi, straight up.
    const float valueAngle = look.startAngle + p * span;
    const float ringOuter = look.ringRadius;
    const float ringInnerRadius = ringOuter * look.ringInner;

    if (look.valueTrack)
    {
        // The groove, then the value inside it from the start of the sweep.
        const float grooveOuter = ringOuter - 0.6f;
        // The groove is 0.6 pixels narrower than the ring on both sides. fillArc wants the inner
        // edge as a proportion of the outer radius it is given, so it is worked out anew: a ring
        // of 18 with 0.83 has its inner edge at 14.94, and 15.54 / 17.4 is about 0.893.
        const float grooveInner = (ringInnerRadius + 0.6f) / grooveOuter;
        g.setColour(colour(palette::knobTrack));
        fillArc(g, centre, grooveOuter, grooveInner, look.startAngle, look.endAngle);
        g.setColour(look.depthIndicator ? look.trackColour.withMultipliedSaturation(0.35f).darker(0.3f)
                                        : look.trackColour);
        fillArc(g, centre, grooveOuter, grooveInner, look.startAngle,
                juce::jmax(look.startAngle, valueAngle));
    }
    else
    {
        // A plain knob shows a quiet scale of eleven dots.
        g.setColour(colour(palette::textDim).withAlpha(0.55f));
        const float dotRadius = look.ringRadius <= 14.0f ? 0.75f : 0.95f;
        // The dots sit midway across the ring: for a radius of 24 and 0.83, at (24 + 19.92) / 2 =
        // 21.96.
        const float at = (ringOuter + ringInnerRadius) * 0.5f;
        // Ten equal steps include both ends of the sweep, so the first and last dots mark the
        // minimum and maximum.
        for (int i = 0; i <= 10; ++i)
        {
            const auto d = onCircle(centre, at, look.startAngle + span * (float)i / 10.0f);
            g.fillEllipse(d.x - dotRadius, d.y - dotRadius, 2.0f * dotRadius, 2.0f * dotRadius);
        }
    }

    const float r = look.bodyRadius;
    // Shadow under the body.
    g.setColour(colour(palette::shadow));
    // Half a pixel wider than the body on each side and centred 1.5 pixels lower, so once the body
    // covers it about two pixels show below.
    g.fillEllipse(centre.x - r - 0.5f, centre.y - r + 1.0f, 2.0f * r + 1.0f, 2.0f * r + 1.0f);

    // Body: lit from above.
    g.setGradientFill(juce::ColourGradient(look.body.brighter(0.25f), centre.x, centre.y - r, look.bodyDark,
                                           centre.x, centre.y + r, false));
    g.fillEllipse(centre.x - r, centre.y - r, 2.0f * r, 2.0f * r);
    // Cap: a slightly smaller disc with its own gentle gradient gives the knob its depth.
    const float cap = r * 0.78f;
    g.setGradientFill(juce::ColourGradient(look.body.brighter(0.1f), centre.x, centre.y - cap,
                                           look.body.darker(0.35f), centre.x, centre.y + cap, false));
    g.fillEllipse(centre.x - cap, centre.y - cap, 2.0f * cap, 2.0f * cap);
    g.setColour(colour(palette::knobRim));
    g.drawEllipse(centre.x - r + 0.5f, centre.y - r + 0.5f, 2.0f * r - 1.0f, 2.0f * r - 1.0f, 1.0f);

    // Indicator line in the outer part of the cap: the centre stays clear for the short labels the
    // knob control writes there (the modulation source, the macro, aftertouch).
    const float width = r < 11.0f ? 1.6f : 2.0f;
    const juce::Colour indicator = look.depthIndicator ? colour(palette::modulation) : look.indicator;
    g.setColour(indicator);
    // The line crosses the cap's edge at 0.78 r: with a body radius of 12.6 it runs from about 6.6
    // to 11.1, past the edge at 9.8.
    const auto from = onCircle(centre, r * 0.52f, valueAngle);
    const auto to = onCircle(centre, r * 0.88f, valueAngle);
    g.drawLine({from, to}, width);
    if (look.depthIndicator)
    {
        g.setColour(colour(palette::modulation).withAlpha(0.7f));
        // The same ellipse as the rim, drawn over it and partly transparent, so the knob keeps its
        // size in this form.
        g.drawEllipse(centre.x - r + 0.5f, centre.y - r + 0.5f, 2.0f * r - 1.0f, 2.0f * r - 1.0f, 1.0f);
    }
}

//==============================================================================
ButtonLook ButtonLook::standard()
{
    return {};
}

ButtonLook ButtonLook::light()
{
    ButtonLook look;
    look.faceOff = colour(palette::lightFace);
    look.faceOn = colour(palette::accentLight);
    // Derived from the face colour set just above, so the order of these lines matters.
    look.glowOn = look.faceOn.brighter(0.4f);
    look.edge = colour(palette::lightFace).darker(0.45f);
    return look;
}

ButtonLook ButtonLook::inverted(juce::Colour darkOnFace)
{
    // Starting from light() keeps the light face for the off state. The off outline comes from the
    // dark colour, which ties the two states together.
    ButtonLook look = light();
    look.edge = darkOnFace.darker(0.3f);
    look.faceOn = darkOnFace;
    look.glowOn = darkOnFace.brighter(0.5f);
    return look;
}

ButtonLook ButtonLook::forOperator(int op)
{
    ButtonLook look;
    // The operator index counts from zero, and values outside 0 to 3 are clamped to the nearest
    // end, so 7 gives the last colour.
    look.faceOn = colour(palette::operatorLight[juce::jlimit(0, 3, op)]);
    look.glowOn = look.faceOn.brighter(0.3f);
    return look;
}

void drawButtonFace(juce::Graphics& g, juce::Rectangle<float> bounds, bool on, const ButtonLook& look)
{
    const auto face = bounds.reduced(0.5f);
    // Limits the corners to half the height, so a very low button gets round ends: bounds 5 high
    // leave a face of 4 and a radius of 2.
    const float radius = juce::jmin(look.cornerRadius, face.getHeight() * 0.5f);

    const juce::Colour base = on ? look.faceOn : look.faceOff;
    g.setGradientFill(juce::ColourGradient(base.brighter(on ? 0.12f : 0.08f), 0.0f, face.getY(),
                                           base.darker(on ? 0.12f : 0.18f), 0.0f, face.getBottom(), false));
    g.fillRoundedRectangle(face, radius);

    // A line of light along the top edge.
    g.setColour(on ? look.glowOn.withAlpha(0.8f) : base.brighter(0.6f).withAlpha(0.35f));
    // The line stops where the corners begin to curve. With bounds starting at y = 0 it fills the
    // pixel row from 1 to 2, just under the outline's row, which is drawn afterwards.
    g.fillRect(face.getX() + radius, face.getY() + 0.5f, face.getWidth() - 2.0f * radius, 1.0f);

    // look.edge applies to the off state only; a lit button's outline follows its own face.
    g.setColour(on ? base.darker(0.35f) : look.edge);
    g.drawRoundedRectangle(face, radius, 1.0f);
}

//==============================================================================
DropdownLook DropdownLook::standard()
{
    return {};
}

DropdownLook DropdownLook::forOperator(int op)
{
    DropdownLook look;
    // Moves 35 percent of the way from the neutral light face to the operator's colour, so the
    // field stays light enough for dark text.
    look.face = colour(palette::lightFace)
                    .interpolatedWith(colour(palette::operatorLight[juce::jlimit(0, 3, op)]), 0.35f);
    look.edge = look.face.darker(0.45f);
    return look;
}

void drawDropdown(juce::Graphics& g, juce::Rectangle<float> bounds, const DropdownLook& look)
{
    const auto field = bounds.reduced(0.5f);
    const float radius = juce::jmin(look.cornerRadius, field.getHeight() * 0.5f);
    // Slightly sunken: darker along the top, as a field set into the plate.
    g.setGradientFill(juce::ColourGradient(look.face.darker(0.1f), 0.0f, field.getY(),
                                           look.face.brighter(0.05f), 0.0f, field.getBottom(), false));
    g.fillRoundedRectangle(field, radius);
    g.setColour(look.edge);
    g.drawRoundedRectangle(field, radius, 1.0f);

    // A small corner mark tells a list from a button: in the bottom right corner, clear of the text,
    // which the look-and-feel centres over the whole field.
    const float size = juce::jmin(5.0f, field.getHeight() * 0.28f);
    const float right = field.getRight() - 2.0f, bottom = field.getBottom() - 2.0f;
    juce::Path mark;
    // The right angle lies in the corner, two pixels in from the field's edges. The legs are 28
    // percent of the field's height, up to 5 pixels: a field 15 high gets 4.2.
    mark.addTriangle(right, bottom - size, right, bottom, right - size, bottom);
    g.setColour(look.mark);
    g.fillPath(mark);
}

//==============================================================================
void drawPlate(juce::Graphics& g, juce::Rectangle<float> bounds, const PanelLook& look)
{
    // The corner radius is used as given, without the limit that buttons and lists have, so a
    // plate must be wider and higher than twice cornerRadius.
    const auto plate = bounds.reduced(0.5f);
    g.setGradientFill(juce::ColourGradient(look.plate.brighter(0.06f), 0.0f, plate.getY(),
                                           look.plate.darker(0.08f), 0.0f, plate.getBottom(), false));
    g.fillRoundedRectangle(plate, look.cornerRadius);
    g.setColour(colour(palette::sheen));
    g.fillRect(plate.getX() + look.cornerRadius, plate.getY() + 0.5f,
               plate.getWidth() - 2.0f * look.cornerRadius, 1.0f);
    g.setColour(look.edge);
    g.drawRoundedRectangle(plate, look.cornerRadius, 1.0f);
}

void drawPrintedLabel(juce::Graphics& g, const PrintedLabel& label, juce::Colour c)
{
    g.setColour(c);
    g.setFont(label.title ? fonts::title(label.height) : fonts::label(label.height));
    // The last argument turns off the ellipsis for text that is too long, so an area must be large
    // enough for its label.
    g.drawText(label.text, label.area, label.justification, false);
}

void drawLabelledBackground(juce::Graphics& g, juce::Rectangle<float> bounds, const PanelLook& look,
                            const std::vector<PrintedLabel>& labels)
{
    // The plate is opaque with the default look, so it has to come before the labels. Their areas
    // are in the picture's coordinates and are not moved by bounds.
    drawPlate(g, bounds, look);
    for (const auto& label : labels)
        drawPrintedLabel(g, label, look.labelColour);
}

void drawScreen(juce::Graphics& g, juce::Rectangle<float> bounds)
{
    const auto screen = bounds.reduced(0.5f);
    g.setColour(colour(palette::screen));
    g.fillRoundedRectangle(screen, radius::screen);
    // Set into the plate: shade along the top, a faint light edge along the bottom.
    g.setGradientFill(juce::ColourGradient(juce::Colour(0x60000000), 0.0f, screen.getY(),
                                           juce::Colours::transparentBlack, 0.0f, screen.getY() + 6.0f,
                                           false));
    // Fills the same rounded shape again, so the shade follows the corners. It fades out over the
    // top 6 pixels and leaves the rest unchanged.
    g.fillRoundedRectangle(screen, radius::screen);
    g.setColour(juce::Colour(0x22ffffff));
    g.drawRoundedRectangle(screen, radius::screen, 1.0f);
}
} // namespace art
