#pragma once

#include <juce_graphics/juce_graphics.h>

// The editor window's own pictures and the frame both pages share.
namespace art
{
namespace editor_layout
{
// The window, and the header in the middle of its top edge that holds the title, the page tabs,
// the preset bar and the parameter display (the editor lays its buttons out over these).
const juce::Rectangle<float> window{0.0f, 0.0f, 1175.0f, 730.0f};
const juce::Rectangle<float> header{398.0f, 1.0f, 380.0f, 165.0f};
const juce::Rectangle<float> titlePlate{506.0f, 9.0f, 166.0f, 56.0f};
const juce::Rectangle<float> presetBar{403.0f, 109.0f, 368.0f, 23.0f};
const juce::Rectangle<float> displayWell{405.0f, 133.0f, 365.0f, 32.0f};
} // namespace editor_layout

// The window's surface and the header: every page background starts with it, so the editor's own
// buttons sit on the same header whichever page shows.
void drawEditorFrame(juce::Graphics&);
} // namespace art
