// The SYNTH page's pictures. The background carries the editor's header and the plates the page's
// sections sit on: the four operators in the corners, the FM matrix and morph panel in the middle,
// the filters, effects, master section and modulation sources along the bottom and the modulators at
// the bottom right, with every section's printed labels. The page's own switches, the filter strips
// and the FM matrix are drawn here too.

#include "SynthPageArt.h"

#include "ArtSet.h"
#include "ArtStyle.h"
#include "EditorArt.h"

namespace art
{
namespace
{
using Rect = juce::Rectangle<float>;

const Rect operatorPlates[4] = {{1.0f, 1.0f, 395.0f, 228.0f},
                                {779.0f, 1.0f, 395.0f, 228.0f},
                                {1.0f, 235.0f, 395.0f, 228.0f},
                                {779.0f, 235.0f, 395.0f, 228.0f}};
const Rect centrePlate{398.0f, 168.0f, 380.0f, 295.0f};
const Rect lowerPlate{1.0f, 466.0f, 835.0f, 263.0f};
const Rect modulatorPlate{838.0f, 466.0f, 336.0f, 263.0f};

// The sections of the lower plate, each set into it as a well.
const Rect eqWell{117.0f, 496.0f, 172.0f, 114.0f};
const Rect distortionWell{292.0f, 496.0f, 94.0f, 114.0f};
const Rect chorusWell{389.0f, 496.0f, 84.0f, 114.0f};
const Rect phaserWell{117.0f, 613.0f, 83.0f, 114.0f};
const Rect delayWell{203.0f, 613.0f, 183.0f, 114.0f};
const Rect reverbWell{389.0f, 613.0f, 84.0f, 114.0f};
const Rect masterWell{496.0f, 496.0f, 210.0f, 231.0f};
const Rect sourcesWell{709.0f, 496.0f, 125.0f, 231.0f};

// Group titles run along the top of the lower plates, each with a rule to the end of its group.
struct GroupTitle
{
    const char* text;
    float x, right;
};
const GroupTitle groupTitles[] = {{"FILTERS", 7.0f, 112.0f},
                                  {"EFFECTS", 120.0f, 471.0f},
                                  {"MASTER", 499.0f, 704.0f},
                                  {"MOD SOURCES", 712.0f, 832.0f},
                                  {"MODULATORS", 843.0f, 1170.0f}};
constexpr float groupTitleY = 470.0f, groupTitleHeight = 20.0f, groupTitleFont = 18.0f;

constexpr float labelFont = 9.0f, labelHeight = 10.0f;
constexpr float sectionFont = 15.0f;
// The FM matrix legend's first line.
constexpr float legendY = 178.0f;

// A knob's label, centred above it (small knobs 39 wide, big ones 52): clear of the knob's own ring
// and of whatever lies above.
PrintedLabel above(const char* text, float knobX, float knobY, float knobWidth = 39.0f)
{
    return {text,
            {knobX - 4.0f, knobY - 8.0f, knobWidth + 8.0f, labelHeight},
            juce::Justification::centred,
            labelFont};
}

// A section's title beside its on switch.
PrintedLabel sectionTitle(const char* text, float switchX, float switchY, float width)
{
    return {text,
            {switchX + 25.0f, switchY - 1.0f, width, 16.0f},
            juce::Justification::centredLeft,
            sectionFont,
            true};
}

// Operator k's colour for the rows of the FM matrix.
juce::Colour operatorColour(int op)
{
    return colour(palette::operatorColour[op]);
}

void drawWell(juce::Graphics& g, Rect bounds)
{
    const auto well = bounds.reduced(0.5f);
    g.setColour(colour(palette::panel).darker(0.22f));
    g.fillRoundedRectangle(well, radius::screen);
    // Set into the plate: a shade along the top edge.
    g.setGradientFill(juce::ColourGradient(juce::Colour(0x38000000), 0.0f, well.getY(),
                                           juce::Colours::transparentBlack, 0.0f, well.getY() + 5.0f, false));
    g.fillRoundedRectangle(well, radius::screen);
    g.setColour(juce::Colour(0x14ffffff));
    g.drawRoundedRectangle(well, radius::screen, 1.0f);
}

void drawGroupTitle(juce::Graphics& g, const GroupTitle& t)
{
    const juce::Font font = fonts::title(groupTitleFont);
    const Rect area{t.x, groupTitleY, t.right - t.x, groupTitleHeight};
    g.setColour(colour(palette::text));
    g.setFont(font);
    g.drawText(t.text, area, juce::Justification::centredLeft, false);
    const float ruleX = t.x + font.getStringWidthFloat(t.text) + 7.0f;
    g.setColour(colour(palette::edge));
    g.fillRect(Rect(ruleX, area.getCentreY(), t.right - ruleX, 1.0f));
}
} // namespace

namespace synth_page
{
std::vector<PrintedLabel> pageLabels()
{
    std::vector<PrintedLabel> labels = {
        // Equaliser: bands in columns, frequency and gain in rows.
        sectionTitle("EQ", 121.0f, 500.0f, 40.0f),
        above("LOW", 155.0f, 527.0f),
        above("MID", 200.0f, 527.0f),
        above("HIGH", 244.0f, 527.0f),
        {"FREQ", {118.0f, 543.5f, 34.0f, labelHeight}, juce::Justification::centredRight, labelFont},
        {"GAIN", {118.0f, 586.5f, 34.0f, labelHeight}, juce::Justification::centredRight, labelFont},
        // Distortion.
        sectionTitle("DISTORTION", 298.0f, 500.0f, 62.0f),
        above("GAIN", 297.0f, 528.0f),
        above("DRIVE", 342.0f, 528.0f),
        above("MIX", 297.0f, 570.0f),
        // Chorus.
        sectionTitle("CHORUS", 394.0f, 500.0f, 52.0f),
        above("RATE", 391.0f, 528.0f),
        above("DEPTH", 430.0f, 528.0f),
        above("MIX", 410.0f, 570.0f),
        // Phaser.
        sectionTitle("PHASER", 121.0f, 616.0f, 52.0f),
        above("RATE", 118.0f, 644.0f),
        above("DEPTH", 157.0f, 644.0f),
        above("FDBK", 137.0f, 686.0f),
        // Delay: the time knobs rest while their side is synced.
        sectionTitle("DELAY", 207.0f, 616.0f, 60.0f),
        above("TIME L", 207.0f, 644.0f),
        above("TIME R", 251.0f, 644.0f),
        above("LO CUT", 297.0f, 644.0f),
        above("HI CUT", 341.0f, 644.0f),
        above("FDBK", 299.0f, 686.0f),
        above("MIX", 341.0f, 686.0f),
        // Reverb.
        sectionTitle("REVERB", 394.0f, 616.0f, 52.0f),
        above("WIDTH", 391.0f, 644.0f),
        above("SIZE", 430.0f, 644.0f),
        above("MIX", 410.0f, 686.0f),
        // Master section.
        above("UNISON", 502.0f, 528.0f, 52.0f),
        above("DETUNE", 562.0f, 528.0f, 52.0f),
        above("WIDTH", 621.0f, 528.0f, 52.0f),
        {"VEL CURVE", {498.0f, 591.0f, 58.0f, labelHeight}, juce::Justification::centred, labelFont},
        {"PITCH BEND", {615.0f, 591.0f, 88.0f, labelHeight}, juce::Justification::centred, labelFont},
        above("GLIDE", 500.0f, 644.0f, 52.0f),
        above("VOLUME", 621.0f, 644.0f, 52.0f),
        {"VOICES", {557.0f, 716.0f, 62.0f, labelHeight}, juce::Justification::centred, labelFont},
        // Modulation sources: dragged onto knobs; the velocity modulator's times under its source.
        {"DRAG ONTO A KNOB", {712.0f, 587.0f, 119.0f, labelHeight}, juce::Justification::centred, labelFont},
        above("ATTACK", 719.0f, 673.0f),
        above("RELEASE", 786.0f, 673.0f),
        // FM matrix: title and the operators its rows belong to.
        {"FM", {404.0f, 173.0f, 48.0f, 27.0f}, juce::Justification::centredLeft, 30.0f, true},
        {"MATRIX", {404.0f, 199.0f, 48.0f, 15.0f}, juce::Justification::centredLeft, 15.0f, true},
        {"FROM OP", {404.0f, 247.0f, 48.0f, 9.0f}, juce::Justification::centredLeft, 8.0f},
        // The legend of the matrix's own columns and of its diagonal.
        {"MIX", {705.0f, legendY, 70.0f, labelHeight}, juce::Justification::centredLeft, labelFont},
        {"SOLO", {705.0f, legendY + 16.0f, 70.0f, labelHeight}, juce::Justification::centredLeft, labelFont},
        {"FEEDBACK",
         {705.0f, legendY + 32.0f, 70.0f, labelHeight},
         juce::Justification::centredLeft,
         labelFont},
    };
    for (int k = 0; k < 4; ++k)
        labels.push_back({"OP" + juce::String(k + 1),
                          {452.0f, 180.0f + 31.0f * (float)k, 36.0f, 11.0f},
                          juce::Justification::centredRight,
                          10.0f});
    return labels;
}

std::vector<PrintedLabel> filterStripLabels(int f)
{
    // Filter 2's controls sit 11 pixels lower: the routing switches reach into its top.
    const float knobY = f == 0 ? 31.0f : 42.0f;
    const float titleY = f == 0 ? 4.0f : 17.0f;
    return {
        {"FILTER " + juce::String(f + 1),
         {6.0f, titleY, 101.0f, 14.0f},
         juce::Justification::centredLeft,
         14.0f,
         true},
        {"CUTOFF", {3.0f, knobY - 8.0f, 52.0f, labelHeight}, juce::Justification::centred, labelFont},
        {"RES", {55.0f, knobY - 8.0f, 52.0f, labelHeight}, juce::Justification::centred, labelFont},
    };
}
} // namespace synth_page

namespace
{
void drawSynthBackground(juce::Graphics& g, Rect)
{
    drawEditorFrame(g);
    PanelLook look;
    for (int op = 0; op < 4; ++op)
    {
        const auto plate = operatorPlates[op];
        drawPlate(g, plate, look);
        // Each operator's colour runs along the top of its plate.
        g.setColour(colour(palette::operatorColour[op]).withAlpha(0.85f));
        g.fillRoundedRectangle(plate.reduced(radius::panel, 0.0f).withHeight(2.0f).translated(0.0f, 1.0f),
                               1.0f);
    }
    drawPlate(g, centrePlate, look);
    drawPlate(g, lowerPlate, look);
    drawPlate(g, modulatorPlate, look);

    for (const auto& well :
         {eqWell, distortionWell, chorusWell, phaserWell, delayWell, reverbWell, masterWell, sourcesWell})
        drawWell(g, well);
    for (const auto& title : groupTitles)
        drawGroupTitle(g, title);

    for (const auto& label : synth_page::pageLabels())
    {
        // Section titles read brighter than the knobs' names; the FM rows take their operator's colour.
        juce::Colour c = colour(label.title ? palette::text : palette::textDim);
        if (label.text.startsWith("OP"))
            c = operatorColour(label.text.getLastCharacters(1).getIntValue() - 1);
        drawPrintedLabel(g, label, c);
    }

    // The FM matrix's columns: each source operator's colour, as its knobs' rings show it.
    for (int k = 0; k < 4; ++k)
    {
        const Rect chip{404.0f + 11.5f * (float)k, 232.0f, 9.0f, 3.0f};
        g.setColour(operatorColour(k));
        g.fillRoundedRectangle(chip, 1.0f);
        g.setColour(colour(palette::textDim));
        g.setFont(fonts::label(8.0f));
        g.drawText(juce::String(k + 1), chip.withY(236.0f).withHeight(9.0f), juce::Justification::centred,
                   false);
    }

    // The legend's keys, drawn as the matrix shows them: an operator's level knob, a solo switch and
    // the outline of a knob on the diagonal, where an operator modulates itself.
    const Rect mixKey{692.0f, legendY + 0.5f, 9.0f, 9.0f};
    g.setColour(operatorColour(0).withAlpha(0.8f));
    g.drawEllipse(mixKey.reduced(0.5f), 1.5f);
    g.setColour(colour(palette::knobBody).interpolatedWith(operatorColour(0), 0.28f));
    g.fillEllipse(mixKey.reduced(2.5f));
    const Rect soloKey = mixKey.translated(0.0f, 16.0f);
    drawButtonFace(g, soloKey, false, ButtonLook::light());
    g.setColour(colour(palette::textDark));
    g.setFont(fonts::label(7.0f));
    g.drawText("S", soloKey, juce::Justification::centred, false);
    const Rect feedbackKey = mixKey.translated(0.0f, 32.0f);
    g.setColour(operatorColour(1).withAlpha(0.7f));
    g.drawRoundedRectangle(feedbackKey.reduced(0.5f), 2.0f, 1.0f);
}

// A section's on switch: a lamp that lights in the accent.
void drawEffectSwitch(juce::Graphics& g, Rect b, bool on)
{
    const auto body = b.reduced(0.5f);
    const float r = body.getHeight() * 0.5f;
    g.setColour(colour(palette::knobBodyDark));
    g.fillRoundedRectangle(body, r);
    g.setColour(colour(palette::edge));
    g.drawRoundedRectangle(body, r, 1.0f);

    const float lamp = body.getHeight() - 5.0f;
    const Rect dot = Rect(lamp, lamp).withCentre(body.getCentre());
    if (on)
    {
        g.setColour(colour(palette::accent).withAlpha(0.35f));
        g.fillEllipse(dot.expanded(2.0f));
        g.setGradientFill(juce::ColourGradient(colour(palette::accentLight), dot.getCentreX(), dot.getY(),
                                               colour(palette::accentDeep), dot.getCentreX(), dot.getBottom(),
                                               false));
        g.fillEllipse(dot);
    }
    else
    {
        g.setColour(colour(palette::raised));
        g.fillEllipse(dot);
        g.setColour(juce::Colour(0x55000000));
        g.drawEllipse(dot, 1.0f);
    }
}

// The switches with dark text in both states: a light face, lit in the accent while on.
ButtonLook strongLight()
{
    ButtonLook look = ButtonLook::light();
    look.faceOn = colour(palette::accent);
    look.glowOn = colour(palette::accentLight);
    return look;
}

// Filter routing: the two filters (boxes) side by side from one input, or one after the other.
void drawRoutingSwitch(juce::Graphics& g, Rect b, bool on, bool parallel)
{
    drawButtonFace(g, b, on, ButtonLook::standard());
    const juce::Colour ink = on ? colour(palette::textDark) : colour(palette::textDim);
    g.setColour(ink);
    const auto area = b.reduced(5.0f, 7.0f);
    const juce::PathStrokeType stroke(1.2f);
    juce::Path wires;
    if (parallel)
    {
        const Rect top{area.getCentreX() - 4.0f, area.getY(), 8.0f, 6.0f};
        const Rect bottom = top.withBottomY(area.getBottom());
        g.drawRect(top, 1.2f);
        g.drawRect(bottom, 1.2f);
        for (const Rect& box : {top, bottom})
        {
            wires.startNewSubPath(area.getX() + 2.0f, area.getCentreY());
            wires.lineTo(area.getX() + 2.0f, box.getCentreY());
            wires.lineTo(box.getX(), box.getCentreY());
            wires.startNewSubPath(box.getRight(), box.getCentreY());
            wires.lineTo(area.getRight() - 2.0f, box.getCentreY());
            wires.lineTo(area.getRight() - 2.0f, area.getCentreY());
        }
        wires.startNewSubPath(area.getX() - 1.0f, area.getCentreY());
        wires.lineTo(area.getX() + 2.0f, area.getCentreY());
        wires.startNewSubPath(area.getRight() - 2.0f, area.getCentreY());
        wires.lineTo(area.getRight() + 1.0f, area.getCentreY());
    }
    else
    {
        const Rect first{area.getX() + 2.0f, area.getCentreY() - 3.5f, 6.0f, 7.0f};
        const Rect second = first.withX(area.getRight() - 8.0f);
        g.drawRect(first, 1.2f);
        g.drawRect(second, 1.2f);
        wires.startNewSubPath(area.getX() - 1.0f, area.getCentreY());
        wires.lineTo(first.getX(), area.getCentreY());
        wires.startNewSubPath(first.getRight(), area.getCentreY());
        wires.lineTo(second.getX(), area.getCentreY());
        wires.startNewSubPath(second.getRight(), area.getCentreY());
        wires.lineTo(area.getRight() + 1.0f, area.getCentreY());
    }
    g.strokePath(wires, stroke);
}

//==============================================================================
// Filter strips.

void drawFilterStrip(juce::Graphics& g, Rect b, int f)
{
    g.setColour(colour(palette::panel));
    g.fillRect(b);
    drawWell(g, b.reduced(2.0f, 1.0f));
    for (const auto& label : synth_page::filterStripLabels(f))
        drawPrintedLabel(g, label, colour(label.title ? palette::text : palette::textDim));
}

//==============================================================================
// FM matrix: one knob per source (column) and target (row), each ringed in its source operator's
// colour; the fifth column holds the operators' own levels.

KnobLook fmKnobLook(int sourceOp, bool depth)
{
    KnobLook look = KnobLook::forWidth(32);
    look.valueTrack = true;
    look.depthIndicator = depth;
    look.trackColour = operatorColour(sourceOp);
    return look;
}

KnobLook mixKnobLook(int op)
{
    KnobLook look = fmKnobLook(op, false);
    // The operator's own knob: its cap is tinted with the operator's colour.
    look.body = look.body.interpolatedWith(operatorColour(op), 0.28f);
    return look;
}

void drawFmBackground(juce::Graphics& g, Rect b)
{
    g.setColour(colour(palette::panel));
    g.fillRect(b);
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 4; ++column)
        {
            const Rect cell =
                Rect(32.0f * (float)column, 31.0f * (float)row, 32.0f, 30.0f).reduced(1.0f, 0.5f);
            g.setColour(colour(palette::panel).darker(row == column ? 0.05f : 0.22f));
            g.fillRoundedRectangle(cell, 3.0f);
            // An operator modulating itself: the diagonal is outlined in its colour.
            if (row == column)
            {
                g.setColour(operatorColour(row).withAlpha(0.45f));
                g.drawRoundedRectangle(cell.reduced(0.5f), 3.0f, 1.0f);
            }
        }
        // The operator's own level, apart from the amounts.
        const Rect mix = Rect(137.0f, 31.0f * (float)row, 32.0f, 30.0f).reduced(1.0f, 0.5f);
        g.setColour(operatorColour(row).withAlpha(0.16f));
        g.fillRoundedRectangle(mix, 3.0f);
    }
    g.setColour(colour(palette::edge));
    g.fillRect(Rect(132.0f, 2.0f, 1.0f, b.getHeight() - 4.0f));
}
} // namespace

void addSynthPageArt(ArtSet& set)
{
    set.add("background_with_labels.png", 1175, 730, drawSynthBackground);

    set.addPair("btn_solo", 19, 19,
                [](juce::Graphics& g, Rect b, bool on) { drawButtonFace(g, b, on, strongLight()); });
    for (const char* effect : {"DIST", "CHORUS", "PHASER", "DELAY", "EQ", "REVERB"})
        set.addPair(juce::String("FX/") + effect + "_switch", 21, 14, drawEffectSwitch);
    for (const char* stem : {"FX/dist_cab", "FX/delay_syncL_btn"})
        set.addPair(stem, 43, 20,
                    [](juce::Graphics& g, Rect b, bool on) { drawButtonFace(g, b, on, strongLight()); });
    set.addPair("FX/filter_parallel", 30, 30,
                [](juce::Graphics& g, Rect b, bool on) { drawRoutingSwitch(g, b, on, true); });
    set.addPair("FX/filter_series", 30, 30,
                [](juce::Graphics& g, Rect b, bool on) { drawRoutingSwitch(g, b, on, false); });

    set.add("FX/filter1_background.png", 113, 116,
            [](juce::Graphics& g, Rect b) { drawFilterStrip(g, b, 0); });
    set.add("FX/filter2_background.png", 113, 117,
            [](juce::Graphics& g, Rect b) { drawFilterStrip(g, b, 1); });
    set.add("FX/filter_dropdown.png", 62, 20,
            [](juce::Graphics& g, Rect b) { drawDropdown(g, b, DropdownLook::standard()); });

    set.add("FM/FM_matrix_background.png", 170, 124, drawFmBackground);
    for (int i = 1; i <= 4; ++i)
        for (int j = 1; j <= 4; ++j)
        {
            const juce::String stem = "FM/knob_matrix_op" + juce::String(i) + "-" + juce::String(j);
            for (const bool depth : {false, true})
            {
                const KnobLook look = fmKnobLook(i - 1, depth);
                set.addFilmstrip(stem + (depth ? "_mod_enabled.png" : "_clean.png"), 32, 30,
                                 [look](juce::Graphics& g, Rect frame, float p)
                                 { drawKnob(g, frame, p, look); });
            }
        }
    for (int k = 1; k <= 4; ++k)
    {
        const KnobLook look = mixKnobLook(k - 1);
        set.addFilmstrip("FM/knob_osc_mix_op" + juce::String(k) + "_clean.png", 32, 30,
                         [look](juce::Graphics& g, Rect frame, float p) { drawKnob(g, frame, p, look); });
    }
}
} // namespace art
