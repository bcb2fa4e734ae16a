/*
 * Draws the editor's scroll bars, combo boxes, popup menus, tooltips and button texts, and defines
 * the variants that particular controls and operators use. Each look is one shared instance made
 * on first use, so a colour changed on it affects every control that uses it; forOperator and
 * syncForOperator pick one by operator number. The variants mostly set colours in their
 * constructors and override font methods. The shared drawing code looks both up when it paints, so
 * a variant need not repeat it.
 */
#include "ui/toolkit/DvLookAndFeel.h"

#include "ui/toolkit/VxComboBox.h"
#include "ui/toolkit/VxFonts.h"

// One instance per class for the life of the library; the function-local static makes concurrent
// first calls build one instance.
#define TORVEX_LOOK_AND_FEEL_INSTANCE(Class)                                                                 \
    Class* Class::getInstance()                                                                              \
    {                                                                                                        \
        static Class instance;                                                                               \
        return &instance;                                                                                    \
    }

namespace
{
using juce::uint32;

// Colours are written 0xAARRGGBB: the leading ff makes this one opaque, while 0x19000000 in
// drawScrollbar is black at about a tenth.
constexpr uint32 darkText = 0xff423c36;

// popup serves twice: as the menu background and, in the DvLookAndFeelOP classes, as the text
// colour of buttons that are off.
struct OperatorColours
{
    uint32 popup, highlight;
};
// The operators' identifying colours as popup background, and their highlights.
constexpr OperatorColours operatorColours[4] = {
    {0xffffc880, 0xffd3835c}, {0xff97f4ff, 0xff72a6c4}, {0xffffdb76, 0xffb89a5c}, {0xffbbe782, 0xff85a165}};
} // namespace

//==============================================================================
TORVEX_LOOK_AND_FEEL_INSTANCE(DvLookAndFeel)

DvLookAndFeel::DvLookAndFeel()
{
    // Defaults for controls tied to no operator. The operator looks run this constructor first and
    // then replace the popup colours, so what they leave out, such as the menu text colour, stays
    // as set here.
    setColour(juce::PopupMenu::backgroundColourId, juce::Colour(0xffd39b99));
    setColour(juce::PopupMenu::highlightedBackgroundColourId, juce::Colour(0xffae7975));
    setColour(juce::PopupMenu::textColourId, juce::Colour(darkText));
    setColour(juce::ComboBox::textColourId, juce::Colour(0xff3a2f2d));
    setButtonTextColours(darkText, 0xffaaa6a6);
}

void DvLookAndFeel::setButtonTextColours(uint32 on, uint32 off)
{
    setColour(juce::TextButton::textColourOnId, juce::Colour(on));
    setColour(juce::TextButton::textColourOffId, juce::Colour(off));
}

void DvLookAndFeel::setPopupColours(uint32 background, uint32 highlight)
{
    setColour(juce::PopupMenu::backgroundColourId, juce::Colour(background));
    setColour(juce::PopupMenu::highlightedBackgroundColourId, juce::Colour(highlight));
}

// op counts from 0 while the class names count from 1. A number outside 0 to 3 gets the neutral
// base look, so the result is never null. It points to a shared instance that the caller must not
// delete.
DvLookAndFeel* DvLookAndFeel::forOperator(int op)
{
    switch (op)
    {
    case 0:
        return DvLookAndFeelOP1::getInstance();
    case 1:
        return DvLookAndFeelOP2::getInstance();
    case 2:
        return DvLookAndFeelOP3::getInstance();
    case 3:
        return DvLookAndFeelOP4::getInstance();
    default:
        return getInstance();
    }
}

// Maps numbers as forOperator does. The sync looks share the operator's popup colours but keep the
// base look's button text colours.
DvLookAndFeel* DvLookAndFeel::syncForOperator(int op)
{
    switch (op)
    {
    case 0:
        return DvSyncLookAndFeelOP1::getInstance();
    case 1:
        return DvSyncLookAndFeelOP2::getInstance();
    case 2:
        return DvSyncLookAndFeelOP3::getInstance();
    case 3:
        return DvSyncLookAndFeelOP4::getInstance();
    default:
        return getInstance();
    }
}

// Paints a rounded slot in two passes, base colour and edge shade, and leaves the thumb to the V3
// look. The thumb has to come last, or the slot would cover it.
void DvLookAndFeel::drawScrollbar(juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width,
                                  int height, bool isVertical, int thumbStart, int thumbSize,
                                  bool isMouseOver, bool isMouseDown)
{
    const auto fx = (float)x, fy = (float)y, fw = (float)width, fh = (float)height;
    // Just under half the slot's thickness, so the ends are almost semicircles: a vertical bar 16
    // wide has a slot 12 wide and a corner of 5.64.
    const float corner = 0.47f * (isVertical ? fw - 4.0f : fh - 4.0f);
    juce::Path slot;
    slot.addRoundedRectangle(fx + 2.0f, fy + 2.0f, fw - 4.0f, fh - 4.0f, corner);

    const juce::Colour thumb = bar.findColour(juce::ScrollBar::thumbColourId, false);
    juce::Colour trackStart, trackEnd;
    // A track colour set on the bar or on this look fills the slot evenly, as both gradient ends
    // get it. Otherwise the slot is the thumb colour darkened with black, by about 27% at the
    // start and 10% at the end.
    if (bar.isColourSpecified(juce::ScrollBar::trackColourId) ||
        isColourSpecified(juce::ScrollBar::trackColourId))
        trackStart = trackEnd = bar.findColour(juce::ScrollBar::trackColourId);
    else
    {
        trackStart = thumb.overlaidWith(juce::Colour(0x44000000));
        trackEnd = thumb.overlaidWith(juce::Colour(0x19000000));
    }

    // The gradient runs across the bar, not along it, and reaches its end colour at 70% of the
    // thickness; beyond that the end colour continues.
    if (isVertical)
        g.setGradientFill(juce::ColourGradient(trackStart, fx, 0.0f, trackEnd, fx + 0.7f * fw, 0.0f, false));
    else
        g.setGradientFill(juce::ColourGradient(trackStart, 0.0f, fy, trackEnd, 0.0f, fy + 0.7f * fh, false));
    g.fillPath(slot);

    // The second pass leaves the first 60% of the thickness as it is and darkens towards the far
    // edge.
    const juce::Colour clear = juce::Colours::transparentBlack, shade(0x19000000);
    if (isVertical)
        g.setGradientFill(juce::ColourGradient(clear, fx + 0.6f * fw, 0.0f, shade, fx + fw, 0.0f, false));
    else
        g.setGradientFill(juce::ColourGradient(clear, 0.0f, fy + 0.6f * fh, shade, 0.0f, fy + fh, false));
    g.fillPath(slot);

    juce::LookAndFeel_V3::drawScrollbar(g, bar, x, y, width, height, isVertical, thumbStart, thumbSize,
                                        isMouseOver, isMouseDown);
}

juce::Font DvLookAndFeel::getTextButtonFont(juce::TextButton&, int buttonHeight)
{
    return vx_fonts::robotoRegular(buttonHeight < 31 ? 13.0f : 18.0f);
}

// Stretches the whole image over the box, whatever the image's own size. A box of another class,
// or one without a valid image, gets no background here.
void DvLookAndFeel::drawComboBox(juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                 juce::ComboBox& box)
{
    // The box is its image: no outline, arrow or button.
    if (auto* imageBox = dynamic_cast<VxComboBox*>(&box))
    {
        const juce::Image& image = imageBox->getBackgroundImage();
        if (image.isValid())
            g.drawImage(image, 0, 0, width, height, 0, 0, image.getWidth(), image.getHeight());
    }
}

juce::Font DvLookAndFeel::getComboBoxFont(juce::ComboBox&)
{
    return vx_fonts::robotoRegular(13.0f);
}

void DvLookAndFeel::positionComboBoxText(juce::ComboBox& box, juce::Label& label)
{
    // A box of 30 by 14 gets a label at (1, 2) of 28 by 11, which leaves one pixel free at the
    // right and bottom. The font comes from getComboBoxFont so that an override of it reaches the
    // label too.
    label.setBounds(1, 2, box.getWidth() - 2, box.getHeight() - 3);
    label.setFont(getComboBoxFont(box));
}

void DvLookAndFeel::drawPopupMenuBackground(juce::Graphics& g, int width, int height)
{
    juce::LookAndFeel_V3::drawPopupMenuBackground(g, width, height);
    g.setColour(juce::Colour(popupOutlineColour));
    g.drawRect(juce::Rectangle<float>(0.0f, 0.0f, (float)width, (float)height), 1.0f);
}

void DvLookAndFeel::drawPopupMenuSectionHeader(juce::Graphics& g, const juce::Rectangle<int>& area,
                                               const juce::String& sectionName)
{
    // The title stands on the middle line of its row, with the lower half left empty. The width
    // gives up 26 pixels: 4 on the left and 22 on the right.
    g.setFont(getPopupMenuFont());
    g.setColour(findColour(juce::PopupMenu::headerTextColourId));
    g.drawFittedText(sectionName, area.getX() + 4, area.getY(), area.getWidth() - 26,
                     (int)((float)area.getHeight() * 0.5f), juce::Justification::bottomLeft, 1, 0.0f);
}

juce::Font DvLookAndFeel::getPopupMenuFont()
{
    return vx_fonts::robotoRegular(18.0f);
}

void DvLookAndFeel::drawTooltip(juce::Graphics& g, const juce::String& text, int width, int height)
{
    // As JUCE's own tooltip, but the text in the editor's font.
    const juce::Font font = vx_fonts::robotoRegular(13.0f);
    g.setFont(font);
    g.fillAll(findColour(juce::TooltipWindow::backgroundColourId));
    g.setColour(findColour(juce::TooltipWindow::outlineColourId));
    g.drawRect(0, 0, width, height, 1);

    juce::AttributedString s;
    s.setJustification(juce::Justification::centred);
    s.append(text, font, findColour(juce::TooltipWindow::textColourId));
    juce::TextLayout layout;
    // Lines wrap at 400 whatever the window's width, and are balanced so that the last one is not
    // a short leftover.
    layout.createLayoutWithBalancedLineLengths(s, 400.0f);
    layout.draw(g, juce::Rectangle<float>((float)width, (float)height));
}

juce::Colour DvLookAndFeel::buttonTextColour(juce::TextButton& button)
{
    // The button is asked first, so a colour set on a single button wins over the one from its
    // look.
    const auto id =
        button.getToggleState() ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId;
    return button.findColour(id).withMultipliedAlpha(button.isEnabled() ? 1.0f : 0.5f);
}

// The text area of a button, kept clear of its rounded corners; a side joined to another button
// needs less room. For 43 by 20 with font height 13 and no neighbours, shownHeight is 8,
// cornerSize 10 and inset 3, so both sides start at 7. pointLfo then gives (7, 5, 29, 10) and the
// other variant (8, 4, 28, 11). A connected side would take 4 instead of 7.
juce::Rectangle<int> DvLookAndFeel::insetButtonTextArea(InsetVariant variant, int w, int h, float fontHeight,
                                                        bool connectedOnLeft, bool connectedOnRight)
{
    const int shownHeight = juce::roundToInt(fontHeight * 0.6f);
    const int cornerSize = juce::jmin(w, h) / 2;
    const int inset = juce::jmin(3, juce::roundToInt((float)h * 0.3f));
    const int right = juce::jmin(shownHeight, 2 + cornerSize / (connectedOnRight ? 4 : 2));
    int left = juce::jmin(shownHeight, 2 + cornerSize / (connectedOnLeft ? 4 : 2));
    int top, textHeight;
    if (variant == InsetVariant::pointLfo)
    {
        top = inset + 2;
        textHeight = h - 2 * top;
    }
    else
    {
        top = inset + 1;
        left += 1;
        // The cast cuts off the fraction: 12 - 0.2 becomes 11.
        textHeight = (int)((float)(h - 2 * top) - 0.2f); // one pixel short of the full height
    }
    return {left, top, w - left - right, textHeight};
}

void DvLookAndFeel::drawInsetButtonText(juce::Graphics& g, juce::TextButton& button, InsetVariant variant)
{
    // Asked through the overridable method, so each look's own font also decides the side margins.
    // The text may take two lines.
    const juce::Font font = getTextButtonFont(button, button.getHeight());
    g.setFont(font);
    g.setColour(buttonTextColour(button));
    const auto area = insetButtonTextArea(variant, button.getWidth(), button.getHeight(), font.getHeight(),
                                          button.isConnectedOnLeft(), button.isConnectedOnRight());
    g.drawFittedText(button.getButtonText(), area, juce::Justification::centred, 2, 0.0f);
}

//==============================================================================
TORVEX_LOOK_AND_FEEL_INSTANCE(DvPresetSavePanelLookAndFeel)

DvPresetSavePanelLookAndFeel::DvPresetSavePanelLookAndFeel()
{
    // On and off share one colour, so toggling a button leaves its text unchanged.
    setButtonTextColours(darkText, darkText);
    setColour(juce::TextButton::buttonColourId, juce::Colour(0xffb9b6b6)); // 0xffaaa6a6 brightened by 0.23
    setColour(juce::TextEditor::focusedOutlineColourId, juce::Colour(0xff957b5f));
    setColour(juce::TextEditor::backgroundColourId, juce::Colour(0xffaaa6a6));
}

juce::Font DvPresetSavePanelLookAndFeel::getTextButtonFont(juce::TextButton&, int buttonHeight)
{
    return vx_fonts::robotoRegular(buttonHeight < 14 ? 11.0f : 15.0f);
}

TORVEX_LOOK_AND_FEEL_INSTANCE(DvModulatorLookAndFeel)

DvModulatorLookAndFeel::DvModulatorLookAndFeel()
{
    setButtonTextColours(darkText, darkText);
}

TORVEX_LOOK_AND_FEEL_INSTANCE(DvSeqTabButtonLookAndFeel)

juce::Font DvSeqTabButtonLookAndFeel::getTextButtonFont(juce::TextButton&, int)
{
    return vx_fonts::robotoRegular(15.0f);
}

TORVEX_LOOK_AND_FEEL_INSTANCE(DvSeq2DawButtonLookAndFeel)

DvSeq2DawButtonLookAndFeel::DvSeq2DawButtonLookAndFeel()
{
    setButtonTextColours(darkText, darkText);
}

juce::Font DvSeq2DawButtonLookAndFeel::getTextButtonFont(juce::TextButton&, int)
{
    return vx_fonts::robotoRegular(14.0f);
}

// Defines getInstance and the constructor of one operator look. op is the index into
// operatorColours, one less than the number in the class name, and has to agree with the case in
// forOperator. Text is dark on a button that is on and in the operator's colour on one that is
// off.
#define TORVEX_OPERATOR_LOOK_AND_FEEL(Class, op)                                                             \
    TORVEX_LOOK_AND_FEEL_INSTANCE(Class)                                                                     \
    Class::Class()                                                                                           \
    {                                                                                                        \
        setPopupColours(operatorColours[op].popup, operatorColours[op].highlight);                           \
        setButtonTextColours(darkText, operatorColours[op].popup);                                           \
    }

TORVEX_OPERATOR_LOOK_AND_FEEL(DvLookAndFeelOP1, 0)
TORVEX_OPERATOR_LOOK_AND_FEEL(DvLookAndFeelOP2, 1)
TORVEX_OPERATOR_LOOK_AND_FEEL(DvLookAndFeelOP3, 2)
TORVEX_OPERATOR_LOOK_AND_FEEL(DvLookAndFeelOP4, 3)

#define TORVEX_SYNC_LOOK_AND_FEEL(Class, op)                                                                 \
    TORVEX_LOOK_AND_FEEL_INSTANCE(Class)                                                                     \
    Class::Class()                                                                                           \
    {                                                                                                        \
        setPopupColours(operatorColours[op].popup, operatorColours[op].highlight);                           \
    }

TORVEX_SYNC_LOOK_AND_FEEL(DvSyncLookAndFeelOP1, 0)
TORVEX_SYNC_LOOK_AND_FEEL(DvSyncLookAndFeelOP2, 1)
TORVEX_SYNC_LOOK_AND_FEEL(DvSyncLookAndFeelOP3, 2)
TORVEX_SYNC_LOOK_AND_FEEL(DvSyncLookAndFeelOP4, 3)

TORVEX_LOOK_AND_FEEL_INSTANCE(DvCtrlPtLfoButtonLookAndFeel)

DvCtrlPtLfoButtonLookAndFeel::DvCtrlPtLfoButtonLookAndFeel()
{
    setButtonTextColours(0xff44423f, 0xff44423f);
}

juce::Font DvCtrlPtLfoButtonLookAndFeel::getTextButtonFont(juce::TextButton&, int)
{
    return vx_fonts::robotoRegular(13.0f);
}

void DvCtrlPtLfoButtonLookAndFeel::drawButtonText(juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    drawInsetButtonText(g, button, InsetVariant::pointLfo);
}

TORVEX_LOOK_AND_FEEL_INSTANCE(DvModulatorButtonLookAndFeel)

DvModulatorButtonLookAndFeel::DvModulatorButtonLookAndFeel()
{
    // Light text when on and dark when off, the reverse of the operator looks.
    setButtonTextColours(0xffe5fdff, darkText);
}

juce::Font DvModulatorButtonLookAndFeel::getTextButtonFont(juce::TextButton&, int)
{
    return vx_fonts::robotoRegular(13.0f);
}

void DvModulatorButtonLookAndFeel::drawButtonText(juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    drawInsetButtonText(g, button, InsetVariant::modulator);
}

TORVEX_LOOK_AND_FEEL_INSTANCE(DvDelaySyncLookAndFeel)

juce::Font DvDelaySyncLookAndFeel::getComboBoxFont(juce::ComboBox&)
{
    return vx_fonts::robotoRegular(12.0f);
}

TORVEX_LOOK_AND_FEEL_INSTANCE(DvSnapshotButtonLookAndFeel)

DvSnapshotButtonLookAndFeel::DvSnapshotButtonLookAndFeel()
{
    setButtonTextColours(0xff4b4b4b, 0xff4b4b4b);
}

juce::Font DvSnapshotButtonLookAndFeel::getTextButtonFont(juce::TextButton&, int)
{
    return vx_fonts::robotoRegular(13.0f);
}

TORVEX_LOOK_AND_FEEL_INSTANCE(DvPitchBendComboBoxLookAndFeel)

void DvPitchBendComboBoxLookAndFeel::positionComboBoxText(juce::ComboBox& box, juce::Label& label)
{
    // One pixel further right and higher than the base look's label, and reaching the box's right
    // edge. The font is set directly, so getComboBoxFont has no say here.
    label.setBounds(2, 1, box.getWidth() - 2, box.getHeight() - 2);
    label.setFont(vx_fonts::robotoRegular(13.0f));
}

TORVEX_LOOK_AND_FEEL_INSTANCE(DvSeqSaveLoadButtonLookAndFeel)

DvSeqSaveLoadButtonLookAndFeel::DvSeqSaveLoadButtonLookAndFeel()
{
    setButtonTextColours(darkText, darkText);
}

juce::Font DvSeqSaveLoadButtonLookAndFeel::getTextButtonFont(juce::TextButton&, int)
{
    return vx_fonts::robotoRegular(13.0f);
}

TORVEX_LOOK_AND_FEEL_INSTANCE(DvTitleButtonLookAndFeel)

DvTitleButtonLookAndFeel::DvTitleButtonLookAndFeel()
{
    setButtonTextColours(0xff4b4b4b, 0xff4b4b4b);
}

juce::Font DvTitleButtonLookAndFeel::getTextButtonFont(juce::TextButton&, int)
{
    return vx_fonts::bebasBold(50.0f);
}

void DvTitleButtonLookAndFeel::drawButtonText(juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    // The title gets the button's full bounds without insets, at a fixed font size. drawText keeps
    // to one line and does not squeeze the letters, so the button has to be large enough for its
    // text.
    g.setFont(getTextButtonFont(button, button.getHeight()));
    g.setColour(buttonTextColour(button));
    g.drawText(button.getButtonText(), button.getLocalBounds().toFloat(), juce::Justification::centred,
               false);
}
