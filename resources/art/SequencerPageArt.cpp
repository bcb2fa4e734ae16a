// The SEQUENCER page's pictures. The background carries the editor's header and the plates of the
// sequencer's controls beside it and of the two step grids below; the grids' screens, the row tabs
// and the page's switches come with it.

#include "ArtSet.h"
#include "ArtStyle.h"
#include "EditorArt.h"

namespace art
{
namespace
{
// Where the page puts its controls (the page lays them out over these).
const juce::Rectangle<float> sequencerPlate{1.0f, 1.0f, 395.0f, 165.0f};
const juce::Rectangle<float> seqModPlate{779.0f, 1.0f, 395.0f, 165.0f};
const juce::Rectangle<float> noteGridPlate{1.0f, 168.0f, 1173.0f, 280.0f};
const juce::Rectangle<float> seqModGridPlate{1.0f, 450.0f, 1173.0f, 279.0f};

// A step grid's screen: the picture the grid draws 3 pixels to the left of itself, 240 high.
constexpr int gridScreenWidth = 1158;
constexpr int gridScreenHeight = 240;
constexpr float gridOffset = 3.0f; // the grid's x = 0 in the picture
constexpr float stepWidth = 36.0f;
constexpr float headerHeight = 20.0f;

void drawSequencerBackground(juce::Graphics& g, juce::Rectangle<float>)
{
    drawEditorFrame(g);
    PanelLook look;
    const auto label = [](juce::String text, float x, float y, float w) {
        return PrintedLabel{std::move(text), {x, y, w, 12.0f}, juce::Justification::centred, 10.0f};
    };

    drawLabelledBackground(
        g, sequencerPlate, look,
        {{"SEQUENCER", {14.0f, 12.0f, 160.0f, 22.0f}, juce::Justification::centredLeft, 22.0f, true},
         label("RATE", 212.0f, 38.0f, 52.0f),
         label("SWING", 260.0f, 38.0f, 52.0f),
         label("DIRECTION", 106.0f, 126.0f, 81.0f),
         label("STEPS", 208.0f, 126.0f, 61.0f)});
    drawLabelledBackground(
        g, seqModPlate, look,
        {{"SEQ MOD", {792.0f, 12.0f, 160.0f, 22.0f}, juce::Justification::centredLeft, 22.0f, true},
         label("RATE", 947.0f, 38.0f, 52.0f),
         label("STEPS", 943.0f, 126.0f, 61.0f)});
    drawPlate(g, noteGridPlate, look);
    drawPlate(g, seqModGridPlate, look);
}

// The screen behind a grid: a header band for the on/off dots and link lines, and a faint band on
// every other group of four steps, so the beats read at a glance.
void drawGridScreen(juce::Graphics& g, juce::Rectangle<float> b, juce::Colour tint)
{
    drawScreen(g, b);
    const float left = b.getX() + gridOffset;
    for (int group = 1; group < 8; group += 2)
    {
        g.setColour(tint.withAlpha(0.05f));
        g.fillRect(left + (float)group * 4.0f * stepWidth, b.getY() + headerHeight + 1.0f, 4.0f * stepWidth,
                   b.getHeight() - headerHeight - 2.0f);
    }
    g.setColour(juce::Colour(0xff1a1918));
    g.fillRect(b.getX() + 1.0f, b.getY() + 1.0f, b.getWidth() - 2.0f, headerHeight - 1.0f);
    // Small step numbers at the bottom of every fourth column.
    g.setFont(fonts::small(9.0f));
    g.setColour(colour(palette::textDim).withAlpha(0.35f));
    for (int step = 0; step < 32; step += 4)
        g.drawText(juce::String(step + 1), left + (float)step * stepWidth + 3.0f, b.getBottom() - 14.0f,
                   20.0f, 10.0f, juce::Justification::centredLeft, false);
}

// A row tab: off dark with grey text, on lit with dark text (the tabs' own colours), joined to the
// screen below by its flat bottom edge.
void drawTab(juce::Graphics& g, juce::Rectangle<float> b, bool on, juce::Colour rowTint)
{
    ButtonLook look = ButtonLook::standard();
    look.faceOn = colour(palette::lightFace).interpolatedWith(rowTint, 0.35f);
    look.glowOn = look.faceOn.brighter(0.3f);
    drawButtonFace(g, b.withTrimmedBottom(1.0f), on, look);
    // A strip of the row's colour along the bottom says which row the tab edits.
    g.setColour(rowTint.withAlpha(on ? 1.0f : 0.55f));
    g.fillRect(b.getX() + 4.0f, b.getBottom() - 3.0f, b.getWidth() - 8.0f, 2.0f);
}

// The note rows' colours (the grid draws each row's bars in them) and the seq-mod rows' one colour.
const juce::uint32 noteRowColours[8] = {0xff80a3be, 0xffd48f68, 0xffe1dddd, 0xffd187dd,
                                        0xffd38181, 0xffe4cd93, 0xffd69b95, 0xff9efff9};
const char* const noteTabStems[8] = {"seq_button_length",    "seq_button_velocity", "seq_button_octave",
                                     "seq_button_transpose", "seq_button_nudge",    "seq_button_stretch",
                                     "seq_button_slice",     "seq_button_custom"};
constexpr juce::uint32 seqModRowColour = 0xffd180ac;
} // namespace

void addSequencerPageArt(ArtSet& set)
{
    set.add("Seq/background_with_labels.png", 1175, 730, drawSequencerBackground);
    set.add("Seq/background_seqmap.png", gridScreenWidth, gridScreenHeight,
            [](juce::Graphics& g, juce::Rectangle<float> b) { drawGridScreen(g, b, colour(palette::text)); });
    set.add("Seq/MOD_screen.png", gridScreenWidth, gridScreenHeight,
            [](juce::Graphics& g, juce::Rectangle<float> b)
            { drawGridScreen(g, b, colour(seqModRowColour)); });

    // Tabs are laid out 143 to 146 wide and 28 high.
    for (int row = 0; row < 8; ++row)
    {
        const juce::Colour tint = colour(noteRowColours[row]);
        set.addPair(juce::String("Seq/") + noteTabStems[row], 144, 28,
                    [tint](juce::Graphics& g, juce::Rectangle<float> b, bool on)
                    { drawTab(g, b, on, tint); });
    }
    set.addPair("Seq/mod_button", 144, 28,
                [](juce::Graphics& g, juce::Rectangle<float> b, bool on)
                { drawTab(g, b, on, colour(seqModRowColour)); });
}
} // namespace art
