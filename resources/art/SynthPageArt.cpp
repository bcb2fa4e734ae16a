// The SYNTH page's pictures. The background carries the editor's header and the plates the page's
// sections sit on: the four operators in the corners, the FM matrix and morph panel in the middle,
// the effects and master controls along the bottom and the modulators at the bottom right.

#include "ArtSet.h"
#include "ArtStyle.h"
#include "EditorArt.h"

namespace art
{
namespace
{
const juce::Rectangle<float> operatorPlates[4] = {{1.0f, 1.0f, 395.0f, 228.0f},
                                                  {779.0f, 1.0f, 395.0f, 228.0f},
                                                  {1.0f, 235.0f, 395.0f, 228.0f},
                                                  {779.0f, 235.0f, 395.0f, 228.0f}};
const juce::Rectangle<float> centrePlate{398.0f, 168.0f, 380.0f, 295.0f};
const juce::Rectangle<float> lowerPlate{1.0f, 466.0f, 835.0f, 263.0f};
const juce::Rectangle<float> modulatorPlate{838.0f, 466.0f, 336.0f, 263.0f};

void drawSynthBackground(juce::Graphics& g, juce::Rectangle<float>)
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
}
} // namespace

void addSynthPageArt(ArtSet& set)
{
    set.add("background_with_labels.png", 1175, 730, drawSynthBackground);
}
} // namespace art
