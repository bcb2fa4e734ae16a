// Every picture of the editor, one line per part of the editor. A part's pictures live in its own
// file here, as a function that adds them to the set with the primitives of ArtStyle.h.

#include "ArtSet.h"

namespace art
{
void addKnobArt(ArtSet&);
void addControlArt(ArtSet&);
void addEditorArt(ArtSet&);
void addSynthPageArt(ArtSet&);
void addSequencerPageArt(ArtSet&);
void addOperatorPanelArt(ArtSet&);
void addUtilityArt(ArtSet&);
void addPointsAndModulatorsArt(ArtSet&);
void addMorphPanelArt(ArtSet&);
void addBrowserArt(ArtSet&);

ArtSet buildCatalogue()
{
    ArtSet set;
    addKnobArt(set);
    addControlArt(set);
    addEditorArt(set);
    addSynthPageArt(set);
    addSequencerPageArt(set);
    addOperatorPanelArt(set);
    addUtilityArt(set);
    addPointsAndModulatorsArt(set);
    addMorphPanelArt(set);
    addBrowserArt(set);
    return set;
}
} // namespace art
