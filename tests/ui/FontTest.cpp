/*
 * Checks that the font helpers give the real installed faces and not a silent substitute. Each
 * font is asked for its typeface names, and the bounds of a short drawn text are compared with
 * those of the system's default sans serif font.
 */
#include <gtest/gtest.h>

#include "ui/toolkit/VxFonts.h"

namespace
{
// The outline of a few letters, which differs between families.
juce::Rectangle<float> outlineBounds(const juce::Font& font)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText(font, "Rag 0", 0.0f, 0.0f);
    juce::Path path;
    glyphs.createPath(path);
    return path.getBounds();
}
} // namespace

TEST(Fonts, TheNamedFamiliesAreInstalledAndSelectedByName)
{
    // The same height as the fonts under test, so a difference in bounds comes from the letter
    // shapes and not from the size.
    const juce::Font fallback(juce::Font::getDefaultSansSerifFontName(), "Regular", 40.0f);
    const struct
    {
        juce::Font font;
        const char* family;
        const char* style;
    } cases[] = {
        {vx_fonts::robotoRegular(40.0f), "Roboto", "Regular"},
        {vx_fonts::robotoBold(40.0f), "Roboto", "Bold"},
        {vx_fonts::bebasBold(40.0f), "Bebas Neue", "Bold"},
    };
    for (const auto& c : cases)
    {
        // The system has that very face: nothing here is a substitute.
        EXPECT_TRUE(vx_fonts::isInstalled(c.family, c.style)) << c.family << " " << c.style;
        juce::Typeface::Ptr face = c.font.getTypefacePtr();
        // Stops the test here, because the lines below dereference the face.
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->getName(), c.family);
        EXPECT_EQ(face->getStyle(), c.style);
        const auto bounds = outlineBounds(c.font);
        EXPECT_GT(bounds.getWidth(), 0.0f) << c.family << " has no glyphs";
        EXPECT_NE(bounds, outlineBounds(fallback)) << c.family << " draws as the fallback family";
    }
    // Bold and regular Roboto are different faces.
    EXPECT_NE(outlineBounds(vx_fonts::robotoRegular(40.0f)), outlineBounds(vx_fonts::robotoBold(40.0f)));
    // Shows that isInstalled can also answer no; otherwise the checks above would prove nothing.
    EXPECT_FALSE(vx_fonts::isInstalled("No Such Family", "Regular"));
}
