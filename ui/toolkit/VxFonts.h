#pragma once

#include <juce_graphics/juce_graphics.h>

// The editor's two families, chosen by family name, style name and pixel height. They come from the
// system (Debian's fonts-roboto and fonts-bebas-neue); the plug-in carries no font data.
namespace vx_fonts
{
inline const char* const roboto = "Roboto";
inline const char* const bebasNeue = "Bebas Neue";

inline juce::Font font(const juce::String& family, const juce::String& style, float height)
{
    return juce::Font(family, style, height);
}
inline juce::Font robotoRegular(float height)
{
    return font(roboto, "Regular", height);
}
inline juce::Font robotoBold(float height)
{
    return font(roboto, "Bold", height);
}
inline juce::Font bebasBold(float height)
{
    return font(bebasNeue, "Bold", height);
}
inline juce::Font bebasRegular(float height)
{
    return font(bebasNeue, "Regular", height);
}

// True when the system has a face of that family in that style (not a fallback).
inline bool isInstalled(const juce::String& family, const juce::String& style)
{
    return juce::Font::findAllTypefaceStyles(family).contains(style, true);
}
} // namespace vx_fonts
