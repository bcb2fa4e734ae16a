// The editor window's pictures: the page tabs, the UTILITY button, the preset bar, the maker's logo,
// and the header frame that both page backgrounds start from.

#include "EditorArt.h"

#include "ArtSet.h"
#include "ArtStyle.h"

namespace art
{
void drawEditorFrame(juce::Graphics& g)
{
    using namespace editor_layout;
    g.setColour(colour(palette::window));
    g.fillRect(window);

    PanelLook look;
    drawPlate(g, header, look);

    // The nameplate under the title, which the title writes in dark grey.
    const auto plate = titlePlate.reduced(0.5f);
    g.setGradientFill(juce::ColourGradient(colour(palette::header).brighter(0.08f), 0.0f, plate.getY(),
                                           colour(palette::header).darker(0.1f), 0.0f, plate.getBottom(),
                                           false));
    g.fillRoundedRectangle(plate, radius::panel);
    g.setColour(colour(palette::header).darker(0.5f));
    g.drawRoundedRectangle(plate, radius::panel, 1.0f);

    // A recess for the preset bar's buttons and the display's well, whose text is light.
    g.setColour(colour(palette::window).withAlpha(0.7f));
    g.fillRoundedRectangle(presetBar, radius::button + 1.0f);
    drawScreen(g, displayWell);
}

namespace
{
// The preset bar: light faces for the dark text of its look; normal is the "_on" picture and the
// pressed one "_off", as the editor pairs them.
void addPresetBarButton(ArtSet& set, const juce::String& stem, int w, int h)
{
    set.addPair(stem, w, h,
                [](juce::Graphics& g, juce::Rectangle<float> b, bool normal)
                {
                    ButtonLook look = ButtonLook::light();
                    look.faceOn = colour(palette::lightFace);
                    look.faceOff = colour(palette::accentLight);
                    drawButtonFace(g, b, normal, look);
                });
}

// The step arrows drawn over the ends of the preset button: dark at rest, the accent pressed.
void addStepArrow(ArtSet& set, const juce::String& stem, bool left)
{
    set.addPair(stem, 13, 13,
                [left](juce::Graphics& g, juce::Rectangle<float> b, bool pressed)
                {
                    const auto box = b.reduced(3.0f, 2.5f);
                    juce::Path arrow;
                    if (left)
                        arrow.addTriangle(box.getRight(), box.getY(), box.getRight(), box.getBottom(),
                                          box.getX(), box.getCentreY());
                    else
                        arrow.addTriangle(box.getX(), box.getY(), box.getX(), box.getBottom(), box.getRight(),
                                          box.getCentreY());
                    g.setColour(colour(pressed ? palette::accentDeep : palette::textDark));
                    g.fillPath(arrow);
                });
}

// The maker's mark: a folded "V" in the accent over the name.
void drawLogo(juce::Graphics& g, juce::Rectangle<float> b)
{
    auto area = b.reduced(2.0f);
    const auto mark = area.removeFromLeft(area.getHeight()).reduced(2.0f);
    juce::Path v;
    v.startNewSubPath(mark.getX(), mark.getY());
    v.lineTo(mark.getCentreX(), mark.getBottom());
    v.lineTo(mark.getRight(), mark.getY());
    g.setColour(colour(palette::accent));
    g.strokePath(v, juce::PathStrokeType(mark.getWidth() * 0.16f, juce::PathStrokeType::mitered,
                                         juce::PathStrokeType::square));
    juce::Path inner;
    inner.startNewSubPath(mark.getX() + mark.getWidth() * 0.3f, mark.getY());
    inner.lineTo(mark.getCentreX(), mark.getBottom() - mark.getHeight() * 0.38f);
    g.setColour(colour(palette::accentLight));
    g.strokePath(inner, juce::PathStrokeType(mark.getWidth() * 0.08f));

    // The name as large as the space beside the mark allows.
    area.removeFromLeft(4.0f);
    juce::Font font = fonts::title(area.getHeight() * 0.82f);
    const float width = font.getStringWidthFloat("VASTREL");
    if (width > area.getWidth())
        font = font.withHeight(font.getHeight() * area.getWidth() / width);
    g.setColour(colour(palette::text));
    g.setFont(font);
    g.drawText("VASTREL", area, juce::Justification::centredLeft, false);
}
} // namespace

void addEditorArt(ArtSet& set)
{
    // Page tabs: DvLookAndFeel writes grey on the dark face and dark on the lit one.
    for (const char* stem : {"button_SYNTH", "button_SEQUENCER"})
        set.addPair(stem, 119, 32,
                    [](juce::Graphics& g, juce::Rectangle<float> b, bool on)
                    { drawButtonFace(g, b, on, ButtonLook::standard()); });

    // UTILITY is a click button: its text stays grey, so the pressed face stays dark, with a rose edge.
    set.addPair("button_UTILITY", 119, 32,
                [](juce::Graphics& g, juce::Rectangle<float> b, bool pressed)
                {
                    ButtonLook look = ButtonLook::standard();
                    look.faceOn = colour(palette::raised).darker(0.35f);
                    look.glowOn = colour(palette::accentDeep);
                    drawButtonFace(g, b, pressed, look);
                });

    addPresetBarButton(set, "button_preset", 190, 19);
    addPresetBarButton(set, "button_save", 57, 19);
    addPresetBarButton(set, "button_save_as", 57, 19);
    addPresetBarButton(set, "button_load", 57, 19);
    addStepArrow(set, "preset_prev_button", true);
    addStepArrow(set, "preset_next_button", false);

    set.add("vastrel_logo.png", 105, 40, drawLogo);
}
} // namespace art
