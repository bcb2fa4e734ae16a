// The operator panels' pictures: each operator's plate with the labels of its pan and filter-mix
// knobs, its four tabs, the four property panels behind the TUNE, WAVE, PD and AMP tabs with their
// knob labels, the operator's list fields and the phase-distortion screen. Faces follow the text
// colours of the operator look-and-feels (ArtStyle.h).

#include "ArtSet.h"
#include "ArtStyle.h"

#include <array>

namespace art
{
namespace
{
juce::String operatorStem(int op)
{
    return "OP/OP" + juce::String(op + 1);
}

juce::Colour operatorColour(int op)
{
    return colour(palette::operatorColour[op]);
}

// A knob's name, small and dim, centred on a 39-pixel knob whose top-left corner is at (x, y): above
// it, or below it when under is set.
void knobLabel(juce::Graphics& g, const juce::String& text, float x, float y, bool under = false)
{
    const float top = under ? y + 39.0f : y - 11.0f;
    drawPrintedLabel(g, {text, {x - 8.0f, top, 55.0f, 11.0f}, juce::Justification::centred, 8.5f},
                     colour(palette::textDim));
}

// The area a property panel's controls sit in: the plate, slightly darker, with a fine edge, so the
// panel reads as one well inside the operator's plate.
void drawWell(juce::Graphics& g, juce::Rectangle<float> b)
{
    g.setColour(colour(palette::panel));
    g.fillRect(b);
    const auto well = b.reduced(0.5f);
    g.setColour(colour(palette::window).withAlpha(0.45f));
    g.fillRoundedRectangle(well, radius::panel - 2.0f);
    g.setColour(colour(palette::edge).withAlpha(0.7f));
    g.drawRoundedRectangle(well, radius::panel - 2.0f, 1.0f);
}

// A panel's name in the free corner at its top right, in the operator's colour.
void drawPanelTitle(juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, int op)
{
    drawPrintedLabel(g, {text, area, juce::Justification::centred, 17.0f, true},
                     operatorColour(op).withAlpha(0.85f));
}

// The five zig-zag knobs of TUNE and AMP: left column x 11 at y 18, 71, 123, right column x 56 at
// y 44, 97; each name sits above its knob, the free corner at the top right takes the title.
void drawZigZagPanel(juce::Graphics& g, juce::Rectangle<float> b, int op, const juce::String& title,
                     const std::array<const char*, 5>& names)
{
    drawWell(g, b);
    static constexpr float positions[5][2] = {{11, 18}, {56, 44}, {11, 71}, {56, 97}, {11, 123}};
    for (size_t k = 0; k < names.size(); ++k)
        knobLabel(g, names[k], positions[k][0], positions[k][1]);
    drawPanelTitle(g, title, {54.0f, 6.0f, 46.0f, 22.0f}, op);
}

// WAVE: the two shape lists with the mix knob between them, the interpolation list with its amount
// and cycle knobs, and the random PHASE and POINT buttons along the bottom.
void drawWavePanel(juce::Graphics& g, juce::Rectangle<float> b, int op)
{
    drawWell(g, b);
    const juce::Colour dim = colour(palette::textDim);
    auto label = [&](const char* text, juce::Rectangle<float> area) {
        drawPrintedLabel(g, {text, area, juce::Justification::centred, 8.5f}, dim);
    };
    label("WAVE", {2.0f, 10.0f, 38.0f, 11.0f});
    label("MIX", {36.0f, 3.0f, 35.0f, 11.0f});
    label("TO", {68.0f, 10.0f, 38.0f, 11.0f});
    // The mix runs from the first shape to the second.
    g.setColour(operatorColour(op).withAlpha(0.55f));
    g.fillRect(36.0f, 30.0f, 3.0f, 1.0f);
    g.fillRect(68.0f, 30.0f, 3.0f, 1.0f);

    label("INTERPOLATION", {4.0f, 46.0f, 99.0f, 11.0f});
    knobLabel(g, "AMOUNT", 12.0f, 80.0f, true);
    knobLabel(g, "CYCLE", 55.0f, 80.0f, true);

    // RANDOM titles the two buttons under it, with a hairline on each side.
    label("RANDOM", {30.0f, 132.0f, 47.0f, 10.0f});
    g.setColour(colour(palette::edge));
    g.fillRect(10.0f, 137.0f, 20.0f, 1.0f);
    g.fillRect(77.0f, 137.0f, 19.0f, 1.0f);
}

// PD: the map's screen fills the top (drawn by the panel from its own picture), the type list and
// the depth knob sit below.
void drawPdPanel(juce::Graphics& g, juce::Rectangle<float> b)
{
    drawWell(g, b);
    drawPrintedLabel(g, {"DEPTH", {74.0f, 139.0f, 32.0f, 11.0f}, juce::Justification::centred, 8.5f},
                     colour(palette::textDim));
}

// The phase-distortion screen: a recessed display with the diagonal (the map that changes nothing)
// and the quarters marked faintly.
void drawPdScreen(juce::Graphics& g, juce::Rectangle<float> b)
{
    drawScreen(g, b);
    const auto inner = b.reduced(5.0f);
    g.setColour(juce::Colour(0x16ffffff));
    for (int i = 1; i < 4; ++i)
    {
        const float x = inner.getX() + inner.getWidth() * (float)i / 4.0f;
        const float y = inner.getY() + inner.getHeight() * (float)i / 4.0f;
        g.fillRect(x, inner.getY(), 1.0f, inner.getHeight());
        g.fillRect(inner.getX(), y, inner.getWidth(), 1.0f);
    }
    g.setColour(juce::Colour(0x22ffffff));
    const float dash[] = {2.0f, 3.0f};
    g.drawDashedLine({inner.getBottomLeft(), inner.getTopRight()}, dash, 2, 1.0f);
}

// The operator's plate: its colour along the top, the wave screen's recess, and the names of the pan
// and filter-mix knobs. The tabs, the property panels, the wave screen and the point-LFO panel draw
// themselves over it.
void drawOperatorBackground(juce::Graphics& g, juce::Rectangle<float> b, int op)
{
    PanelLook look;
    drawPlate(g, b, look);
    g.setColour(operatorColour(op).withAlpha(0.85f));
    g.fillRoundedRectangle(b.reduced(radius::panel, 0.0f).withHeight(2.0f).translated(0.0f, 1.0f), 1.0f);

    drawScreen(g, {119.0f, 6.0f, 269.0f, 97.0f});

    // The knob column between the property panel and the point LFOs.
    g.setColour(colour(palette::window).withAlpha(0.3f));
    g.fillRoundedRectangle({116.0f, 108.0f, 57.0f, 115.0f}, radius::panel - 2.0f);
    knobLabel(g, "PAN", 125.0f, 125.0f);
    knobLabel(g, "FILTER", 125.0f, 177.0f);
}
} // namespace

void addOperatorPanelArt(ArtSet& set)
{
    set.add("OP/OP_pd_screen.png", 99, 98, drawPdScreen);

    for (int op = 0; op < 4; ++op)
    {
        const juce::String stem = operatorStem(op);
        set.add(stem + "_background_with_labels.png", 395, 228,
                [op](juce::Graphics& g, juce::Rectangle<float> b) { drawOperatorBackground(g, b, op); });

        // The tabs: dark at rest with the operator's colour as text, lit in its light colour.
        for (const char* tab : {"tune", "wave", "pd", "amp"})
            set.addPair(stem + "_btn_" + tab, 53, 24,
                        [op](juce::Graphics& g, juce::Rectangle<float> b, bool on)
                        { drawButtonFace(g, b, on, ButtonLook::forOperator(op)); });

        set.add(stem + "_tune_background.png", 107, 169,
                [op](juce::Graphics& g, juce::Rectangle<float> b) {
                    drawZigZagPanel(g, b, op, "PITCH", {"OCTAVE", "SEMI", "CENTS", "FINE", "HARMONIC"});
                });
        set.add(stem + "_amp_background.png", 107, 169,
                [op](juce::Graphics& g, juce::Rectangle<float> b) {
                    drawZigZagPanel(g, b, op, "AMP", {"ATTACK", "HOLD", "DECAY", "SUSTAIN", "RELEASE"});
                });
        set.add(stem + "_wave_background.png", 107, 169,
                [op](juce::Graphics& g, juce::Rectangle<float> b) { drawWavePanel(g, b, op); });
        set.add(stem + "_pd_background.png", 107, 169,
                [](juce::Graphics& g, juce::Rectangle<float> b) { drawPdPanel(g, b); });

        const auto field = [op](juce::Graphics& g, juce::Rectangle<float> b)
        { drawDropdown(g, b, DropdownLook::forOperator(op)); };
        set.add(stem + "_wave_dropdown.png", 30, 14, field);
        set.add(stem + "_interp_dropdown.png", 62, 20, field);
    }
}
} // namespace art
