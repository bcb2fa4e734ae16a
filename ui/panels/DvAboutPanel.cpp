/*
 * Draws the about box by hand and fills it with a close button and three icon buttons that open
 * web addresses. The constructor loads the pictures and creates the buttons, then sets the size,
 * which runs the layout. Text and rules are painted at fixed positions chosen to leave a gap for
 * the icon row, so paint and resized have to be changed together. Icons and addresses are matched
 * by index alone.
 */
#include "ui/panels/DvAboutPanel.h"

#include "ui/panels/DravelAudioProcessorEditor.h"
#include "ui/toolkit/VxButtons.h"
#include "ui/toolkit/VxFonts.h"
#include "ui/toolkit/VxLinkOpener.h"

namespace
{
const char* const linkIcons[3] = {"About/link_website.png", "About/link_manual.png",
                                  "About/link_support.png"};
}

// CharPointer_UTF8 is needed because the literal holds bytes outside ASCII, which a plain char
// pointer would not decode. The space after the escape also ends it.
const juce::String DvAboutPanel::copyrightLine = juce::CharPointer_UTF8("\xc2\xa9 2026 Vastrel Audio");
const juce::String DvAboutPanel::creditLines = "Sound engine, editor and art by the Vastrel team.\n"
                                               "Questions and ideas: " TORVEX_SUPPORT_ADDRESS;

const std::array<juce::String, 3>& DvAboutPanel::linkAddresses()
{
    // Built on the first call and kept until the program ends, so callers may hold the returned
    // reference.
    static const std::array<juce::String, 3> addresses{TORVEX_WEBSITE_URL, TORVEX_MANUAL_URL,
                                                       TORVEX_SUPPORT_URL};
    return addresses;
}

juce::String DvAboutPanel::versionText()
{
    return "Version: 1.1.9   (" + juce::String("1116") + ")";
}

DvAboutPanel::DvAboutPanel(DravelAudioProcessorEditor* e) : editor(e)
{
    logo = editor->loadImage("vastrel_logo.png");
    closeButton = new VxClickButton(editor->loadImage("Browser/close_off.png"),
                                    editor->loadImage("Browser/close_on.png"), this, {});
    addAndMakeVisible(closeButton);
    for (int i = 0; i < 3; ++i)
    {
        const auto icon = editor->loadImage(linkIcons[i]);
        linkButtons[(size_t)i] = new VxClickButton(icon, icon, this, {});
        linkButtons[(size_t)i]->setTooltip(linkAddresses()[(size_t)i]);
        addAndMakeVisible(linkButtons[(size_t)i]);
    }
    // Last, because it calls resized, which uses the close button and all three link buttons
    // without a null check.
    setSize(300, 240);
}

DvAboutPanel::~DvAboutPanel()
{
    deleteAllChildren();
}

void DvAboutPanel::paint(juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    g.fillAll(juce::Colour(0xff393734));
    g.drawImage(logo, juce::Rectangle<float>(36.0f, 44.0f, 105.0f, 40.0f));

    g.setColour(juce::Colour(0xffaaa6a6));
    g.setFont(vx_fonts::bebasBold(22.0f));
    g.drawText("TORVEX", 25, 20, 90, 24, juce::Justification::centredLeft, true);
    g.drawHorizontalLine(41, 25.0f, (float)(w - 25));

    g.setFont(vx_fonts::bebasBold(15.0f));
    g.drawText("Version: 1.1.9   (" + buildNumber + ")", 90, 24, 118, 18, juce::Justification::centredLeft,
               true);
    g.setFont(vx_fonts::bebasRegular(11.0f));
    g.drawText(copyrightLine, 158, 72, 120, 18, juce::Justification::centredLeft, true);
    g.drawHorizontalLine(88, 25.0f, (float)(w - 25));

    g.setFont(vx_fonts::bebasRegular(14.0f));
    g.drawMultiLineText(creditLines, 25, 103, w - 50);

    // These two rules frame the icon row: the icons start at 168, five pixels below the first, and
    // end at 193, five above the second.
    g.drawHorizontalLine(163, 75.0f, (float)(w - 75));
    g.drawHorizontalLine(198, 75.0f, (float)(w - 75));

    if (showsVstNotice)
    {
        g.setFont(vx_fonts::robotoRegular(13.0f));
        // The notice is wider than the box's margins allow at this size: narrowed a little to fit.
        g.drawFittedText(vstNotice, 25, h - 15, w - 50, 14, juce::Justification::centredLeft, 1, 0.8f);
    }
}

void DvAboutPanel::resized()
{
    const int w = getWidth();
    closeButton->setBounds(w - 32, 3, 29, 28);
    // With the width of 300 the icons start at x 100, 138 and 175, which leaves gaps of 13 and 12
    // pixels around the middle one.
    linkButtons[0]->setBounds(w / 2 - 50, 168, 25, 25);
    linkButtons[1]->setBounds(w / 2 - 12, 168, 25, 25);
    linkButtons[2]->setBounds(w / 2 + 25, 168, 25, 25);
}

void DvAboutPanel::buttonClicked(juce::Button* b)
{
    if (b == closeButton)
    {
        // Only hidden, so the same panel can be shown again.
        setVisible(false);
        return;
    }
    for (size_t i = 0; i < linkButtons.size(); ++i)
        if (b == linkButtons[i])
            vx_links::open(linkAddresses()[i]);
}
