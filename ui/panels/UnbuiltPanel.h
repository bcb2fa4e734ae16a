#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/toolkit/VxFonts.h"

// How a panel whose controls are not built yet shows itself when the editor opens it: a dark plate
// with the panel's name, and a click closes it again. A panel drops this once it draws itself.
namespace unbuilt_panel
{
inline void paint(juce::Graphics& g, juce::Component& panel, const juce::String& title)
{
    const auto bounds = panel.getLocalBounds().toFloat().reduced(0.5f);
    g.setColour(juce::Colour(0xf2282523));
    g.fillRoundedRectangle(bounds, 6.0f);
    g.setColour(juce::Colour(0xff46403b));
    g.drawRoundedRectangle(bounds, 6.0f, 1.0f);
    g.setColour(juce::Colour(0xffc8c8c4));
    g.setFont(vx_fonts::bebasBold(24.0f));
    g.drawText(title, bounds.withHeight(44.0f), juce::Justification::centred, false);
    g.setColour(juce::Colour(0xffaaa6a6));
    g.setFont(vx_fonts::robotoRegular(13.0f));
    g.drawText("Not available in this version", bounds, juce::Justification::centred, false);
}

inline void closeOnClick(juce::Component& panel)
{
    panel.setVisible(false);
}
} // namespace unbuilt_panel
