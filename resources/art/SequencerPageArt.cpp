// The SEQUENCER page's pictures. The background carries the editor's header and the plates of the
// sequencer's controls beside it and of the two step grids below.

#include "ArtSet.h"
#include "ArtStyle.h"
#include "EditorArt.h"

namespace art
{
namespace
{
void drawSequencerBackground(juce::Graphics& g, juce::Rectangle<float>)
{
    drawEditorFrame(g);
    PanelLook look;
    drawPlate(g, {1.0f, 1.0f, 395.0f, 165.0f}, look);
    drawPlate(g, {779.0f, 1.0f, 395.0f, 165.0f}, look);
    drawPlate(g, {1.0f, 168.0f, 1173.0f, 280.0f}, look);
    drawPlate(g, {1.0f, 450.0f, 1173.0f, 279.0f}, look);
}
} // namespace

void addSequencerPageArt(ArtSet& set)
{
    set.add("Seq/background_with_labels.png", 1175, 730, drawSequencerBackground);
}
} // namespace art
