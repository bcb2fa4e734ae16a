// The wave screen, the point-LFO panel of each operator and the modulators page: the screens the
// curves are drawn on, the plates with their printed labels, and the switches, selectors and lists
// that only these panels use. Faces follow the text colours of their look-and-feels (ArtStyle.h).

#include "ArtSet.h"
#include "ArtStyle.h"

namespace art
{
namespace
{
constexpr juce::uint32 gridLine = 0x16ffffff;
constexpr juce::uint32 gridLineStrong = 0x26ffffff;

juce::String operatorStem(int op)
{
    return "OP/OP" + juce::String(op + 1);
}

// The wave screen: a recessed display with a faint grid where the curve goes (5 pixels in from the
// left and top, 4 from the right and bottom): the zero line stronger, quarters of the cycle and of
// the range fainter.
void drawWaveScreen(juce::Graphics& g, juce::Rectangle<float> b)
{
    drawScreen(g, b);
    const auto inner =
        juce::Rectangle<float>(b.getX() + 5.0f, b.getY() + 5.0f, b.getWidth() - 9.0f, b.getHeight() - 9.0f);
    for (int i = 1; i < 4; ++i)
    {
        const float x = inner.getX() + inner.getWidth() * (float)i / 4.0f;
        const float y = inner.getY() + inner.getHeight() * (float)i / 4.0f;
        g.setColour(juce::Colour(gridLine));
        g.fillRect(x, inner.getY(), 1.0f, inner.getHeight());
        g.setColour(juce::Colour(i == 2 ? gridLineStrong : gridLine));
        g.fillRect(inner.getX(), y, inner.getWidth(), 1.0f);
    }
}

// The modulator curve editor's screen: the editor draws its own grid and centre line over it.
void drawModulationScreen(juce::Graphics& g, juce::Rectangle<float> b)
{
    drawScreen(g, b);
    g.setColour(juce::Colour(gridLine));
    for (float fraction : {0.25f, 0.75f})
        g.fillRect(b.getX() + 4.0f, b.getY() + b.getHeight() * fraction, b.getWidth() - 8.0f, 1.0f);
}

// The LFO switch of an operator's point LFOs: a small lamp, lit in the operator's colour when on.
void drawLfoSwitch(juce::Graphics& g, juce::Rectangle<float> b, bool on, int op)
{
    const auto body = b.reduced(0.5f);
    g.setColour(colour(palette::screen));
    g.fillRoundedRectangle(body, body.getHeight() * 0.5f);
    g.setColour(colour(palette::edge));
    g.drawRoundedRectangle(body, body.getHeight() * 0.5f, 1.0f);
    const float d = body.getHeight() - 5.0f;
    const auto lamp = juce::Rectangle<float>(d, d).withCentre(body.getCentre());
    const juce::Colour lit = colour(palette::operatorColour[op]);
    if (on)
    {
        g.setColour(lit.withAlpha(0.35f));
        g.fillEllipse(lamp.expanded(2.0f));
        g.setGradientFill(juce::ColourGradient(lit.brighter(0.6f), lamp.getCentreX(), lamp.getY(), lit,
                                               lamp.getCentreX(), lamp.getBottom(), false));
        g.fillEllipse(lamp);
    }
    else
    {
        g.setColour(colour(palette::raised));
        g.fillEllipse(lamp);
        g.setColour(colour(palette::edge).brighter(0.2f));
        g.drawEllipse(lamp, 1.0f);
    }
}

// Switches whose look writes dark text in both states: light at rest, the operator's light colour
// (or the accent) when on.
ButtonLook lightLook(int op)
{
    ButtonLook look = ButtonLook::light();
    if (op >= 0)
    {
        look.faceOn = colour(palette::operatorLight[op]);
        look.glowOn = look.faceOn.brighter(0.4f);
    }
    return look;
}

// The point-LFO panel of operator op (210 x 114): a light strip along the top for the LFO switch and
// the point selectors (whose dark numbers sit on it; a selector that is off shows the strip's own
// button face), and the X and Y groups of knobs, SYNC switches and rate lists below.
void drawPointLfoBackground(juce::Graphics& g, juce::Rectangle<float> b, int op)
{
    g.setColour(colour(palette::panel));
    g.fillRect(b);

    const auto strip = juce::Rectangle<float>(b.getX(), b.getY(), b.getWidth(), 30.0f).reduced(1.0f, 0.5f);
    g.setGradientFill(juce::ColourGradient(colour(palette::header).brighter(0.06f), 0.0f, strip.getY(),
                                           colour(palette::header).darker(0.08f), 0.0f, strip.getBottom(),
                                           false));
    g.fillRoundedRectangle(strip, radius::button);
    g.setColour(colour(palette::header).darker(0.45f));
    g.drawRoundedRectangle(strip, radius::button, 1.0f);
    // The operator's colour under the strip ties the panel to its operator.
    g.setColour(colour(palette::operatorColour[op]).withAlpha(0.8f));
    g.fillRect(strip.getX() + 3.0f, strip.getBottom() + 1.0f, strip.getWidth() - 6.0f, 1.5f);

    const juce::Colour ink = colour(palette::textDark);
    drawPrintedLabel(g, {"LFO", {30.0f, 6.0f, 22.0f, 16.0f}, juce::Justification::centredLeft, 10.5f}, ink);
    drawPrintedLabel(g, {"POINT", {50.0f, 6.0f, 33.0f, 16.0f}, juce::Justification::centredRight, 10.5f},
                     ink);
    for (int i = 0; i < 4; ++i)
    {
        const float x = 85.0f + 33.0f * (float)i + (i < 3 ? 1.0f : 0.0f);
        drawButtonFace(g, {x, 2.0f, 26.0f, 26.0f}, false, lightLook(op));
    }

    // The two groups, each a faint well with its knob labels and its axis printed in the corner.
    const juce::Colour label = colour(palette::text);
    const juce::Colour dim = colour(palette::textDim);
    for (int axis = 0; axis < 2; ++axis)
    {
        const float left = axis == 0 ? 5.0f : 106.0f;
        const auto well = juce::Rectangle<float>(left, 33.0f, 99.0f, 79.0f);
        g.setColour(colour(palette::window).withAlpha(0.45f));
        g.fillRoundedRectangle(well, radius::panel - 2.0f);
        g.setColour(colour(palette::edge).withAlpha(0.7f));
        g.drawRoundedRectangle(well.reduced(0.5f), radius::panel - 2.0f, 1.0f);

        const float speedX = axis == 0 ? 12.0f : 113.0f;
        const float rangeX = axis == 0 ? 63.0f : 163.0f;
        drawPrintedLabel(
            g, {"SPEED", {speedX - 4.0f, 34.0f, 47.0f, 9.0f}, juce::Justification::centred, 8.5f}, dim);
        drawPrintedLabel(
            g, {"RANGE", {rangeX - 4.0f, 34.0f, 47.0f, 9.0f}, juce::Justification::centred, 8.5f}, dim);
        const float titleX = axis == 0 ? 56.0f : 157.0f;
        drawPrintedLabel(g,
                         {axis == 0 ? "X LFO" : "Y LFO",
                          {titleX, 82.0f, 46.0f, 26.0f},
                          juce::Justification::centred,
                          19.0f,
                          true},
                         label);
    }
}

// The modulators page (334 x 234): the curve editor at the top, the tabs under it, and the labels of
// the controls along the bottom.
void drawModulatorsBackground(juce::Graphics& g, juce::Rectangle<float> b)
{
    g.setColour(colour(palette::panel));
    g.fillRect(b);
    // The tab row and the control row sit in wells of their own.
    g.setColour(colour(palette::window).withAlpha(0.5f));
    g.fillRoundedRectangle({1.0f, 146.0f, 332.0f, 22.0f}, radius::button);
    g.fillRoundedRectangle({1.0f, 171.0f, 332.0f, 62.0f}, radius::panel - 2.0f);
    g.setColour(colour(palette::edge).withAlpha(0.7f));
    g.drawRoundedRectangle(juce::Rectangle<float>(1.0f, 171.0f, 332.0f, 62.0f).reduced(0.5f),
                           radius::panel - 2.0f, 1.0f);

    const juce::Colour dim = colour(palette::textDim);
    auto knobLabel = [&](const char* text, float x) {
        drawPrintedLabel(g, {text, {x - 6.0f, 178.0f, 51.0f, 11.0f}, juce::Justification::centred, 9.5f},
                         dim);
    };
    knobLabel("LENGTH", 64.0f);
    knobLabel("GRID", 108.0f);
    knobLabel("OFFSET", 215.0f);
}
} // namespace

void addPointsAndModulatorsArt(ArtSet& set)
{
    set.add("OP/OP_screen.png", 269, 97, drawWaveScreen);

    for (int op = 0; op < 4; ++op)
    {
        const juce::String stem = operatorStem(op);
        set.add(stem + "_controls_background_with_labels.png", 210, 114,
                [op](juce::Graphics& g, juce::Rectangle<float> b) { drawPointLfoBackground(g, b, op); });
        set.addPair(stem + "_bypass", 21, 14,
                    [op](juce::Graphics& g, juce::Rectangle<float> b, bool on)
                    { drawLfoSwitch(g, b, on, op); });
        // A selector that is on: its number stays dark on the operator's light colour.
        set.add(stem + "_point_selector.png", 26, 26,
                [op](juce::Graphics& g, juce::Rectangle<float> b)
                { drawButtonFace(g, b, true, lightLook(op)); });
        set.add(stem + "_sync_dropdown.png", 43, 20,
                [op](juce::Graphics& g, juce::Rectangle<float> b)
                { drawDropdown(g, b, DropdownLook::forOperator(op)); });
        // SYNC, and the wave panel's PHASE and POINT: dark text in both states.
        set.addPair(stem + "_btn", 43, 20,
                    [op](juce::Graphics& g, juce::Rectangle<float> b, bool on)
                    { drawButtonFace(g, b, on, lightLook(op)); });
    }

    set.add("Mod/modulation_background_with_labels.png", 334, 234, drawModulatorsBackground);
    set.add("Mod/modulation_screen.png", 328, 142, drawModulationScreen);
    set.addPair("Mod/keyswitch_btn", 62, 20,
                [](juce::Graphics& g, juce::Rectangle<float> b, bool on)
                { drawButtonFace(g, b, on, lightLook(-1)); });
}
} // namespace art
