#pragma once

#include "Snapshot.h"

#include "ui/panels/DravelAudioProcessorEditor.h"

// Pictures of the whole editor window and of each of its panels as the window shows them: the entry
// builds a real editor for the processor and frames the part asked for.
namespace snapshot
{
// Picks the panel to frame in a built editor and readies it (shows it, switches the page...).
using PickPanel = std::function<juce::Component*(DravelAudioProcessorEditor&)>;

// An entry's build: a whole editor, of which the picture shows the picked component at its own size
// (the component's bounds in the editor decide what is framed).
Build inEditor(PickPanel pick);

// The whole window (SYNTH page), the window on the SEQUENCER page and the hidden panels over it.
void addEditorSheets(Registry&);

// One function per panel family, each in its own file under panels/: the panel's own pictures.
void addSynthPageSheets(Registry&);
void addOperatorPanelSheets(Registry&);
void addModulatorsPageSheets(Registry&);
void addSequencerPageSheets(Registry&);
void addMorphPanelSheets(Registry&);
void addPresetBrowserSheets(Registry&);
void addSavePanelSheets(Registry&);
void addUtilityPanelSheets(Registry&);
void addTutorialSheets(Registry&);
void addAboutPanelSheets(Registry&);
} // namespace snapshot
