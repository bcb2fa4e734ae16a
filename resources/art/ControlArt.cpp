// The pictures of the shared controls: the switches, click buttons and list fields that several
// sections use, the modulation sources that are dragged onto knobs, and the MIDI export handle.
// Each face suits the text colour of the look-and-feel its controls draw with (ArtStyle.h).

#include "ArtSet.h"
#include "ArtStyle.h"

namespace art
{
namespace
{
void addPairOf(ArtSet& set, const juce::String& stem, int w, int h, const ButtonLook& look)
{
    set.addPair(stem, w, h,
                [look](juce::Graphics& g, juce::Rectangle<float> b, bool on)
                { drawButtonFace(g, b, on, look); });
}

void addDropdown(ArtSet& set, const juce::String& path, int w, int h)
{
    set.add(path, w, h,
            [](juce::Graphics& g, juce::Rectangle<float> b)
            { drawDropdown(g, b, DropdownLook::standard()); });
}

// A modulation source: a rose face with a row of grip dots along its bottom edge, the same in both
// states (its text, dark, is the drag's description).
void drawModulationSource(juce::Graphics& g, juce::Rectangle<float> b)
{
    ButtonLook look = ButtonLook::light();
    look.faceOn = colour(palette::accentFace);
    drawButtonFace(g, b, true, look);
    g.setColour(colour(palette::textDark).withAlpha(0.35f));
    const float y = b.getBottom() - 3.0f;
    for (float x = b.getCentreX() - 6.0f; x <= b.getCentreX() + 6.5f; x += 3.0f)
        g.fillEllipse(x - 0.6f, y - 0.6f, 1.2f, 1.2f);
}

// The MIDI export handle: the button has no text of its own, so its label and a drag arrow are
// printed on the face.
void drawMidiExport(juce::Graphics& g, juce::Rectangle<float> b)
{
    drawButtonFace(g, b, false, ButtonLook::light());
    const juce::Colour ink = colour(palette::textDark);
    auto area = b.reduced(8.0f, 4.0f);

    // A small arrow leaving a tray: the file goes out of the editor.
    const auto icon = area.removeFromLeft(16.0f).withSizeKeepingCentre(14.0f, 14.0f);
    g.setColour(ink);
    juce::Path tray;
    tray.startNewSubPath(icon.getX() + 1.0f, icon.getCentreY() + 1.0f);
    tray.lineTo(icon.getX() + 1.0f, icon.getBottom() - 1.0f);
    tray.lineTo(icon.getRight() - 1.0f, icon.getBottom() - 1.0f);
    tray.lineTo(icon.getRight() - 1.0f, icon.getCentreY() + 1.0f);
    g.strokePath(tray,
                 juce::PathStrokeType(1.4f, juce::PathStrokeType::mitered, juce::PathStrokeType::square));
    juce::Path arrow;
    const float ax = icon.getCentreX();
    arrow.startNewSubPath(ax, icon.getBottom() - 4.0f);
    arrow.lineTo(ax, icon.getY() + 1.5f);
    g.strokePath(arrow, juce::PathStrokeType(1.4f));
    juce::Path head;
    head.addTriangle(ax - 3.5f, icon.getY() + 4.5f, ax + 3.5f, icon.getY() + 4.5f, ax, icon.getY());
    g.fillPath(head);

    area.removeFromLeft(4.0f);
    drawPrintedLabel(g, {"DRAG MIDI", area, juce::Justification::centredLeft, 12.0f}, ink);
}
} // namespace

void addControlArt(ArtSet& set)
{
    // Switches and click buttons of the modulators, the master section's switches (dark text in both
    // states: the light convention) and the modulator tabs (near-white text when on: inverted).
    addPairOf(set, "Mod/button", 43, 20, ButtonLook::light());
    addPairOf(set, "Master/legato_button", 52, 20, ButtonLook::light());
    addPairOf(set, "Mod/mod_button", 40, 18, ButtonLook::inverted(colour(palette::accentDeep).darker(0.4f)));
    // The sequencer page's ON, HOLD and SYNC switches and the morph panel's motion switches (MOTION and
    // RETRIG share one pair, its name as the panel loads it).
    addPairOf(set, "Seq/button", 42, 19, ButtonLook::light());
    addPairOf(set, "Morph/button_retriger", 62, 20, ButtonLook::light());
    addPairOf(set, "Morph/button_hold", 62, 20, ButtonLook::light());
    addPairOf(set, "Morph/button_sync", 43, 20, ButtonLook::light());

    // Modulation sources: one picture for both states.
    set.add("Mod/macro_button_on.png", 52, 20, drawModulationSource);
    set.add("Mod/dynamic_button_on.png", 97, 20, drawModulationSource);

    set.add("Seq/button_grag_midi.png", 89, 33, drawMidiExport);

    // List fields, each at the size of the lists that use it.
    addDropdown(set, "Master/poly_size_dropdown.png", 43, 20);
    addDropdown(set, "Master/mono_poly_dropdown.png", 62, 20);
    addDropdown(set, "Master/pitchbend_dropdown.png", 42, 19);
    addDropdown(set, "Seq/dropdown.png", 61, 19);
    addDropdown(set, "Morph/dropdown.png", 62, 20);
    addDropdown(set, "Morph/sync_dropdown.png", 43, 20);
}
} // namespace art
