#pragma once

#include <juce_graphics/juce_graphics.h>

#include "ui/toolkit/VxFonts.h"

// The shared style of the editor's art: one palette, one set of corner radii and fonts, and the few
// drawing primitives every panel's art is built from. Panels add their pictures with these, so the
// whole editor stays one instrument.
namespace art
{
namespace palette
{
using juce::uint32;
// Surfaces, darkest to lightest.
constexpr uint32 window = 0xff1c1a19; // editor background
constexpr uint32 screen = 0xff121110; // displays and curve screens
constexpr uint32 panel = 0xff282523;  // a section's plate
constexpr uint32 raised = 0xff34302d; // buttons at rest, headers
constexpr uint32 edge = 0xff46403b;   // plate and button outlines
constexpr uint32 shadow = 0x66000000; // drop shadow under raised parts
constexpr uint32 sheen = 0x14ffffff;  // top highlight of raised parts

// Light surfaces, for parts whose look-and-feel writes dark text in every state (the preset bar, the
// title, the snapshot and point-LFO buttons).
constexpr uint32 header = 0xffd6d1cb;    // a light strip or plate
constexpr uint32 lightFace = 0xffd0cac4; // a light button at rest

// Text: the look-and-feel's button colours and the parameter display's grey.
constexpr uint32 text = 0xffc8c8c4;      // labels on dark plates
constexpr uint32 textDim = 0xffaaa6a6;   // secondary labels; a dark button's text when off
constexpr uint32 textDark = 0xff423c36;  // text on light faces and lit buttons
constexpr uint32 textTitle = 0xff4b4b4b; // the title and snapshot buttons' text

// The product's accent (the popup menus' rose) and its deeper shade.
constexpr uint32 accent = 0xffd39b99;
constexpr uint32 accentDeep = 0xffae7975;
constexpr uint32 accentLight = 0xffe9c4c1;
constexpr uint32 accentFace = 0xffdcaaa7; // a lit button: light enough for the dark on text

// Modulation: range arcs, ticks and labels drawn by the knobs over their filmstrips.
constexpr uint32 modulation = 0xffff5a57;
constexpr uint32 modulationTick = 0xffd2c8c8;
constexpr uint32 modulationLabel = 0xfff85f5d;
constexpr uint32 dropHighlight = 0xffc35255;

// The operators' identifying colours, and the light forms the operator menus use.
constexpr uint32 operatorColour[4] = {0xfffd9b00, 0xff00c3fe, 0xfff2be00, 0xff8fcd43};
constexpr uint32 operatorLight[4] = {0xffffc880, 0xff97f4ff, 0xffffdb76, 0xffbbe782};

// Knobs.
constexpr uint32 knobBody = 0xff3a3633;
constexpr uint32 knobBodyDark = 0xff1f1d1b;
constexpr uint32 knobRim = 0xff5d5650;
constexpr uint32 knobIndicator = 0xffefebe6;
constexpr uint32 knobTrack = 0xff141312;
} // namespace palette

inline juce::Colour colour(juce::uint32 argb)
{
    return juce::Colour(argb);
}

namespace radius
{
constexpr float button = 3.0f; // buttons and tabs
constexpr float panel = 6.0f;  // section plates
constexpr float screen = 4.0f; // displays set into a plate
} // namespace radius

// Fonts for text that is part of a picture (section titles, scale marks). Button and list texts are
// drawn by the look-and-feel, never into the art.
namespace fonts
{
inline juce::Font title(float height)
{
    return vx_fonts::bebasBold(height);
}
inline juce::Font label(float height)
{
    return vx_fonts::robotoBold(height);
}
inline juce::Font small(float height)
{
    return vx_fonts::robotoRegular(height);
}
} // namespace fonts

//==============================================================================
// Knobs. A knob picture is drawn for a proportion 0..1 (one filmstrip frame). The ring that the
// knob control draws itself (modulation range, outline) lies around the body: the track of a knob
// with a track shares that ring, so both line up.
struct KnobLook
{
    // Ring geometry in the frame, matching what the knob control draws over the picture.
    float ringRadius = 18.0f;
    float ringInner = 0.83f; // inner radius as a proportion of the ring radius
    juce::Point<float> centreOffset{0.0f, 2.0f};
    float bodyRadius = 12.5f;

    bool valueTrack = false;     // the ring shows the value from the start angle
    bool depthIndicator = false; // the form shown while a modulation depth is edited
    juce::Colour trackColour = colour(palette::accent);
    juce::Colour body = colour(palette::knobBody);
    juce::Colour bodyDark = colour(palette::knobBodyDark);
    juce::Colour indicator = colour(palette::knobIndicator);

    // The sweep, as the knob control's arcs: radians clockwise from 12 o'clock.
    float startAngle = 1.272f * juce::MathConstants<float>::pi;
    float endAngle = 2.72f * juce::MathConstants<float>::pi;

    // The ring and sweep the knob control uses for a knob of this width (1x pixels).
    static KnobLook forWidth(int width);
};

void drawKnob(juce::Graphics&, juce::Rectangle<float> frame, float proportion, const KnobLook&);

//==============================================================================
// Two-state buttons. A pair differs in its face, never in its size or outline, so the on and off
// pictures can be swapped in place. The look-and-feel draws the text on top, so each face must suit
// the text colour its look-and-feel gives that state:
//   standard()     off dark, on lit:  DvLookAndFeel (off text grey, on text dark)
//   forOperator(n) off dark, on lit in the operator's light colour: DvLookAndFeelOP1 to OP4
//   light()        off light, on lit: looks with dark text in both states (preset bar, save panel,
//                  sequencer export, point-LFO, snapshot, modulator panel)
//   inverted(c)    off light, on dark c: DvModulatorButtonLookAndFeel (on text near white)
struct ButtonLook
{
    juce::Colour faceOff = colour(palette::raised);
    juce::Colour faceOn = colour(palette::accentFace);
    juce::Colour edge = colour(palette::edge);
    juce::Colour glowOn = colour(palette::accentLight); // lit edge of the on face
    float cornerRadius = radius::button;

    static ButtonLook standard();
    static ButtonLook forOperator(int op);
    static ButtonLook light();
    static ButtonLook inverted(juce::Colour darkOnFace);
};

void drawButtonFace(juce::Graphics&, juce::Rectangle<float> bounds, bool on, const ButtonLook&);

//==============================================================================
// List selectors. The look-and-feel writes the selected item's text, dark, centred over the picture,
// so the field is light and slightly sunken; a small mark in its bottom right corner tells it from a
// button.
struct DropdownLook
{
    juce::Colour face = colour(palette::lightFace);
    juce::Colour edge = colour(palette::lightFace).darker(0.45f);
    juce::Colour mark = colour(palette::textDark).withAlpha(0.5f);
    float cornerRadius = radius::button;

    static DropdownLook standard();
    // An operator's lists: the field tinted with the operator's light colour.
    static DropdownLook forOperator(int op);
};

void drawDropdown(juce::Graphics&, juce::Rectangle<float> bounds, const DropdownLook&);

//==============================================================================
// Section plates with their printed labels.
struct PanelLook
{
    juce::Colour plate = colour(palette::panel);
    juce::Colour edge = colour(palette::edge);
    juce::Colour labelColour = colour(palette::text);
    float cornerRadius = radius::panel;
};

struct PrintedLabel
{
    juce::String text;
    juce::Rectangle<float> area; // in the picture's 1x coordinates
    juce::Justification justification = juce::Justification::centred;
    float height = 11.0f;
    bool title = false; // titles use the display family
};

void drawPlate(juce::Graphics&, juce::Rectangle<float> bounds, const PanelLook&);
void drawPrintedLabel(juce::Graphics&, const PrintedLabel&, juce::Colour);
// A plate with its labels printed on it.
void drawLabelledBackground(juce::Graphics&, juce::Rectangle<float> bounds, const PanelLook&,
                            const std::vector<PrintedLabel>& labels);
// A recessed screen (wave and curve displays) set into a plate.
void drawScreen(juce::Graphics&, juce::Rectangle<float> bounds);
} // namespace art
