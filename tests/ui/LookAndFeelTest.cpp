/*
 * Pins down a family of look-and-feel classes: one shared instance per class, the colours, fonts
 * and text areas they give, and how combo boxes and scroll bars are drawn with them. A table pairs
 * each class name with a getter, so the colour and font tests are rows of expected values looked
 * up by name. The instances are shared by all tests, so colours and states are set on the
 * components and not on the looks. A component that was given a look gives it back by setting
 * nullptr before it is destroyed.
 */
#include <gtest/gtest.h>

#include "ui/toolkit/DvLookAndFeel.h"
#include "ui/toolkit/VxComboBox.h"
#include "ui/toolkit/VxMenuRunner.h"

#include <set>

namespace
{
using Getter = DvLookAndFeel* (*)();

// Each getInstance belongs to its own class. Wrapping it in a function that returns the base
// pointer gives all of them the one signature that the table can store.
template <typename T> DvLookAndFeel* get()
{
    return T::getInstance();
}

// A new class of the family needs a row here, and the expected count of 20 in the first test has
// to grow with it.
const std::pair<const char*, Getter> family[] = {
    {"DvLookAndFeel", get<DvLookAndFeel>},
    {"DvPresetSavePanelLookAndFeel", get<DvPresetSavePanelLookAndFeel>},
    {"DvModulatorLookAndFeel", get<DvModulatorLookAndFeel>},
    {"DvSeqTabButtonLookAndFeel", get<DvSeqTabButtonLookAndFeel>},
    {"DvSeq2DawButtonLookAndFeel", get<DvSeq2DawButtonLookAndFeel>},
    {"DvLookAndFeelOP1", get<DvLookAndFeelOP1>},
    {"DvLookAndFeelOP2", get<DvLookAndFeelOP2>},
    {"DvLookAndFeelOP3", get<DvLookAndFeelOP3>},
    {"DvLookAndFeelOP4", get<DvLookAndFeelOP4>},
    {"DvCtrlPtLfoButtonLookAndFeel", get<DvCtrlPtLfoButtonLookAndFeel>},
    {"DvSyncLookAndFeelOP1", get<DvSyncLookAndFeelOP1>},
    {"DvSyncLookAndFeelOP2", get<DvSyncLookAndFeelOP2>},
    {"DvSyncLookAndFeelOP3", get<DvSyncLookAndFeelOP3>},
    {"DvSyncLookAndFeelOP4", get<DvSyncLookAndFeelOP4>},
    {"DvModulatorButtonLookAndFeel", get<DvModulatorButtonLookAndFeel>},
    {"DvDelaySyncLookAndFeel", get<DvDelaySyncLookAndFeel>},
    {"DvSnapshotButtonLookAndFeel", get<DvSnapshotButtonLookAndFeel>},
    {"DvPitchBendComboBoxLookAndFeel", get<DvPitchBendComboBoxLookAndFeel>},
    {"DvSeqSaveLoadButtonLookAndFeel", get<DvSeqSaveLoadButtonLookAndFeel>},
    {"DvTitleButtonLookAndFeel", get<DvTitleButtonLookAndFeel>},
};

// Compares text through juce::String, since comparing two char pointers would compare addresses.
// An unknown name gives nullptr, and the table tests use the result unchecked, so the names in
// their rows must match the family table exactly.
DvLookAndFeel* byName(const char* name)
{
    for (const auto& [n, getter] : family)
        if (juce::String(n) == name)
            return getter();
    return nullptr;
}

// Stands for one editor window: a few children that take looks from the family.
struct EditorLike : juce::Component
{
    EditorLike()
    {
        for (auto& b : buttons)
            addAndMakeVisible(b);
        buttons[0].setLookAndFeel(DvLookAndFeel::getInstance());
        buttons[1].setLookAndFeel(DvLookAndFeelOP2::getInstance());
        buttons[2].setLookAndFeel(DvTitleButtonLookAndFeel::getInstance());
    }
    // The body runs before the buttons are destroyed, so none of them still refers to a shared
    // look when it goes.
    ~EditorLike() override
    {
        for (auto& b : buttons)
            b.setLookAndFeel(nullptr);
    }
    juce::TextButton buttons[3];
};
} // namespace

TEST(LookAndFeelFamily, OneInstancePerClassSharedByEveryEditor)
{
    // A class without a getInstance of its own would inherit its base's and return a pointer that
    // is already in the set, leaving fewer than 20.
    std::set<DvLookAndFeel*> distinct;
    for (const auto& [name, getter] : family)
    {
        DvLookAndFeel* first = getter();
        // Stops the test on null, because the colour lookups further down depend on working
        // instances.
        ASSERT_NE(first, nullptr) << name;
        EXPECT_EQ(getter(), first) << name;
        distinct.insert(first);
    }
    EXPECT_EQ(distinct.size(), 20u);

    auto one = std::make_unique<EditorLike>();
    auto two = std::make_unique<EditorLike>();
    // getLookAndFeel returns a reference, so the addresses are compared: both editors must use the
    // same object, not equal ones.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(&one->buttons[i].getLookAndFeel(), &two->buttons[i].getLookAndFeel());

    // Closing one editor leaves the other's look as it was.
    const auto before = two->buttons[1].findColour(juce::TextButton::textColourOffId);
    one.reset();
    // Would fail if closing an editor deleted or replaced the look it shares with the others.
    EXPECT_EQ(&two->buttons[1].getLookAndFeel(), DvLookAndFeelOP2::getInstance());
    EXPECT_EQ(two->buttons[1].findColour(juce::TextButton::textColourOffId), before);

    // Operators are counted from 0 here while the class names count from 1, so 2 gives OP3 and 3
    // gives OP4.
    EXPECT_EQ(DvLookAndFeel::forOperator(2), DvLookAndFeelOP3::getInstance());
    EXPECT_EQ(DvLookAndFeel::syncForOperator(3), DvSyncLookAndFeelOP4::getInstance());
}

TEST(LookAndFeelFamily, ColourTable)
{
    using juce::PopupMenu;
    using juce::TextButton;
    const int popup = PopupMenu::backgroundColourId, highlight = PopupMenu::highlightedBackgroundColourId;
    const int on = TextButton::textColourOnId, off = TextButton::textColourOffId;
    // Values are alpha, red, green, blue, all opaque. The four sync looks repeat the popup colours
    // of the operator looks with the same number: OP2 and sync OP2 both highlight with 0xff72a6c4.
    // Their button text is a separate matter, as the last sync row shows. A change to an
    // operator's popup colour therefore touches rows in both groups.
    const struct
    {
        const char* look;
        int id;
        juce::uint32 argb;
    } table[] = {
        {"DvLookAndFeel", popup, 0xffd39b99},
        {"DvLookAndFeel", highlight, 0xffae7975},
        {"DvLookAndFeel", PopupMenu::textColourId, 0xff423c36},
        {"DvLookAndFeel", juce::ComboBox::textColourId, 0xff3a2f2d},
        {"DvLookAndFeel", on, 0xff423c36},
        {"DvLookAndFeel", off, 0xffaaa6a6},
        {"DvPresetSavePanelLookAndFeel", on, 0xff423c36},
        {"DvPresetSavePanelLookAndFeel", off, 0xff423c36},
        {"DvPresetSavePanelLookAndFeel", TextButton::buttonColourId, 0xffb9b6b6},
        {"DvPresetSavePanelLookAndFeel", juce::TextEditor::focusedOutlineColourId, 0xff957b5f},
        {"DvPresetSavePanelLookAndFeel", juce::TextEditor::backgroundColourId, 0xffaaa6a6},
        {"DvModulatorLookAndFeel", off, 0xff423c36},
        {"DvSeqTabButtonLookAndFeel", off, 0xffaaa6a6}, // inherited
        {"DvSeq2DawButtonLookAndFeel", off, 0xff423c36},
        {"DvLookAndFeelOP1", popup, 0xffffc880},
        {"DvLookAndFeelOP1", highlight, 0xffd3835c},
        {"DvLookAndFeelOP1", off, 0xffffc880},
        {"DvLookAndFeelOP2", popup, 0xff97f4ff},
        {"DvLookAndFeelOP2", highlight, 0xff72a6c4},
        {"DvLookAndFeelOP2", off, 0xff97f4ff},
        {"DvLookAndFeelOP3", popup, 0xffffdb76},
        {"DvLookAndFeelOP3", highlight, 0xffb89a5c},
        {"DvLookAndFeelOP3", on, 0xff423c36},
        {"DvLookAndFeelOP4", popup, 0xffbbe782},
        {"DvLookAndFeelOP4", highlight, 0xff85a165},
        {"DvLookAndFeelOP4", off, 0xffbbe782},
        {"DvCtrlPtLfoButtonLookAndFeel", on, 0xff44423f},
        {"DvCtrlPtLfoButtonLookAndFeel", off, 0xff44423f},
        {"DvSyncLookAndFeelOP1", popup, 0xffffc880},
        {"DvSyncLookAndFeelOP2", highlight, 0xff72a6c4},
        {"DvSyncLookAndFeelOP3", popup, 0xffffdb76},
        {"DvSyncLookAndFeelOP4", highlight, 0xff85a165},
        {"DvSyncLookAndFeelOP4", off, 0xffaaa6a6}, // the base's button text
        {"DvModulatorButtonLookAndFeel", on, 0xffe5fdff},
        {"DvModulatorButtonLookAndFeel", off, 0xff423c36},
        {"DvSnapshotButtonLookAndFeel", on, 0xff4b4b4b},
        {"DvSeqSaveLoadButtonLookAndFeel", off, 0xff423c36},
        {"DvTitleButtonLookAndFeel", on, 0xff4b4b4b},
        {"DvTitleButtonLookAndFeel", off, 0xff4b4b4b},
    };
    // The message carries the look and the colour id in hex, because the rows share one
    // expectation and a failure would not tell them apart.
    for (const auto& row : table)
        EXPECT_EQ(byName(row.look)->findColour(row.id).getARGB(), row.argb)
            << row.look << " colour 0x" << juce::String::toHexString(row.id);

    // Colours the family does not set keep JUCE's defaults.
    juce::LookAndFeel_V3 plain;
    // The expected value comes from a fresh JUCE look instead of a literal, so the check holds
    // whatever that default is.
    EXPECT_EQ(DvLookAndFeel::getInstance()->findColour(juce::Slider::rotarySliderOutlineColourId),
              plain.findColour(juce::Slider::rotarySliderOutlineColourId));
}

TEST(LookAndFeelFamily, FontsByFamilyStyleAndHeight)
{
    // These two serve only as arguments for the font calls. They are given no look, as the look
    // under test is called directly.
    juce::TextButton button;
    juce::ComboBox box;
    // Pairs of neighbouring heights mark where a font size switches: DvLookAndFeel gives 13 up to
    // a button height of 30 and 18 at 31, and DvPresetSavePanelLookAndFeel gives 11 at 13 and 15
    // at 14. Changing a comparison from "less or equal" to "less" would break one row of the pair.
    const struct
    {
        const char* look;
        int buttonHeight; // 0: the combo box font
        const char* family;
        const char* style;
        float height;
    } table[] = {
        {"DvLookAndFeel", 30, "Roboto", "Regular", 13.0f},
        {"DvLookAndFeel", 31, "Roboto", "Regular", 18.0f},
        {"DvPresetSavePanelLookAndFeel", 13, "Roboto", "Regular", 11.0f},
        {"DvPresetSavePanelLookAndFeel", 14, "Roboto", "Regular", 15.0f},
        {"DvSeqTabButtonLookAndFeel", 40, "Roboto", "Regular", 15.0f},
        {"DvSeq2DawButtonLookAndFeel", 10, "Roboto", "Regular", 14.0f},
        {"DvCtrlPtLfoButtonLookAndFeel", 40, "Roboto", "Regular", 13.0f},
        {"DvModulatorButtonLookAndFeel", 40, "Roboto", "Regular", 13.0f},
        {"DvSnapshotButtonLookAndFeel", 40, "Roboto", "Regular", 13.0f},
        {"DvSeqSaveLoadButtonLookAndFeel", 40, "Roboto", "Regular", 13.0f},
        {"DvTitleButtonLookAndFeel", 12, "Bebas Neue", "Bold", 50.0f},
        {"DvLookAndFeel", 0, "Roboto", "Regular", 13.0f},
        {"DvDelaySyncLookAndFeel", 0, "Roboto", "Regular", 12.0f},
        {"DvLookAndFeelOP1", 0, "Roboto", "Regular", 13.0f},
    };
    for (const auto& row : table)
    {
        auto* look = byName(row.look);
        const juce::Font f = row.buttonHeight > 0 ? look->getTextButtonFont(button, row.buttonHeight)
                                                  : look->getComboBoxFont(box);
        EXPECT_EQ(f.getTypefaceName(), row.family) << row.look;
        EXPECT_EQ(f.getTypefaceStyle(), row.style) << row.look;
        // Exact comparison of floats works here because the expected heights are whole numbers,
        // which a float holds exactly.
        EXPECT_EQ(f.getHeight(), row.height) << row.look << " at " << row.buttonHeight;
    }
    // The menu font is larger than the combo box font of the same look, 18 against 13, so the
    // popup's text does not match the closed box in size.
    const juce::Font menu = DvLookAndFeel::getInstance()->getPopupMenuFont();
    EXPECT_EQ(menu.getTypefaceName(), "Roboto");
    EXPECT_EQ(menu.getHeight(), 18.0f);
}

TEST(LookAndFeelFamily, ComboBoxTextPlacement)
{
    juce::ComboBox box;
    box.setSize(80, 20);
    juce::Label label;
    DvDelaySyncLookAndFeel::getInstance()->positionComboBoxText(box, label);
    // In the 80 by 20 box the label ends at x = 79 and y = 19, which leaves 1 pixel left, right
    // and below, and 2 above.
    EXPECT_EQ(label.getBounds(), juce::Rectangle<int>(1, 2, 78, 17));
    EXPECT_EQ(label.getFont().getHeight(), 12.0f);
    // Reuses the label, so this look has to replace both the bounds and the font left by the
    // previous one.
    DvPitchBendComboBoxLookAndFeel::getInstance()->positionComboBoxText(box, label);
    // Here the label starts 2 pixels in and reaches the right edge (2 + 78 = 80), with 1 pixel
    // free above and below.
    EXPECT_EQ(label.getBounds(), juce::Rectangle<int>(2, 1, 78, 18));
    EXPECT_EQ(label.getFont().getHeight(), 13.0f);
}

TEST(LookAndFeelFamily, InsetButtonTextAreas)
{
    using V = DvLookAndFeel::InsetVariant;
    // A 60 x 20 button with the 13 px font: text height 8 px after scaling, corner 10.
    const auto a = DvLookAndFeel::insetButtonTextArea(V::pointLfo, 60, 20, 13.0f, false, false);
    // Evenly inset: 7 + 46 = 53 leaves 7 pixels on the right as on the left, and 5 + 10 = 15
    // leaves 5 below as above.
    EXPECT_EQ(a, juce::Rectangle<int>(7, 5, 46, 10));
    const auto b = DvLookAndFeel::insetButtonTextArea(V::modulator, 60, 20, 13.0f, false, false);
    // Same right edge (8 + 45 = 53) and bottom edge (4 + 11 = 15) as the other variant, but the
    // area starts 1 pixel further right and 1 higher.
    EXPECT_EQ(b, juce::Rectangle<int>(8, 4, 45, 11));
    // Connected edges take less indent.
    const auto joined = DvLookAndFeel::insetButtonTextArea(V::pointLfo, 60, 20, 13.0f, true, true);
    // The indent falls from 7 to 4 on both sides, so the width grows by 6, from 46 to 52. The
    // vertical placement does not depend on the connected edges.
    EXPECT_EQ(joined, juce::Rectangle<int>(4, 5, 52, 10));
}

TEST(LookAndFeelFamily, ButtonTextColourFollowsStateAndEnablement)
{
    juce::Component parent;
    juce::TextButton button;
    // The button has to be a child for the last step, where it is disabled through its parent and
    // not by its own flag.
    parent.addAndMakeVisible(button);
    button.setLookAndFeel(DvModulatorButtonLookAndFeel::getInstance());
    EXPECT_EQ(DvLookAndFeel::buttonTextColour(button).getARGB(), 0xff423c36u);
    // The toggle state alone picks between the look's "off" and "on" text colours, the same two
    // values as in the colour table.
    button.setToggleState(true, juce::dontSendNotification);
    EXPECT_EQ(DvLookAndFeel::buttonTextColour(button).getARGB(), 0xffe5fdffu);
    parent.setEnabled(false); // a disabled parent disables the text too
    EXPECT_EQ(DvLookAndFeel::buttonTextColour(button).getAlpha(), 0x80); // half of 0xff, as JUCE rounds it
    button.setLookAndFeel(nullptr);
}

TEST(LookAndFeelFamily, ComboBoxIsItsImageOnly)
{
    // The snapshot of a component that is not opaque starts out transparent, so an alpha of 0
    // means that nothing was painted at that pixel.
    auto render = [](VxComboBox& box)
    {
        box.setSize(60, 20);
        return box.createComponentSnapshot(box.getLocalBounds(), false);
    };
    // Without an image and without text nothing is drawn: no box, no arrow.
    VxComboBox bare(juce::Image(), nullptr);
    const juce::Image empty = render(bare);
    // Looks at all 60 x 20 pixels and stops at the first painted one, as going on could report up
    // to 1200 failures.
    for (int y = 0; y < empty.getHeight(); ++y)
        for (int x = 0; x < empty.getWidth(); ++x)
            ASSERT_EQ(empty.getPixelAt(x, y).getAlpha(), 0) << x << ", " << y;

    // Half the box's size in both directions. If it were drawn unscaled at the top left, (55, 15)
    // would stay empty, and if it were centred, both test pixels would lie outside it.
    juce::Image red(juce::Image::ARGB, 30, 10, true);
    red.clear(red.getBounds(), juce::Colours::red);
    VxComboBox withImage(red, nullptr);
    const juce::Image drawn = render(withImage);
    EXPECT_EQ(drawn.getPixelAt(4, 4), juce::Colours::red); // stretched over the whole box
    EXPECT_EQ(drawn.getPixelAt(55, 15), juce::Colours::red);
}

TEST(LookAndFeelFamily, ScrollBarWithItsOwnTrackColourHasAFlatTrack)
{
    juce::ScrollBar bar(true);
    bar.setLookAndFeel(DvLookAndFeel::getInstance());
    bar.setColour(juce::ScrollBar::thumbColourId, juce::Colours::white);
    // Set on the bar itself, which takes precedence over the shared look's colour and leaves that
    // look unchanged for other tests.
    bar.setColour(juce::ScrollBar::trackColourId, juce::Colour(0xff204060));
    bar.setBounds(0, 0, 20, 200);
    bar.setRangeLimits(0.0, 100.0);
    bar.setCurrentRange(90.0, 10.0); // thumb at the bottom
    // The bar is 20 wide, so the shading begins at x = 12: columns 4 and 10 are in the flat part
    // and 16 is in the shaded one. Row 40 of 200 is far above the thumb, which shows the last
    // tenth of the range, so the pixels read there belong to the track.
    const juce::Image image = bar.createComponentSnapshot(bar.getLocalBounds(), false);
    // Left of the shading (x < 0.6 width), the track is one colour across.
    EXPECT_EQ(image.getPixelAt(4, 40), image.getPixelAt(10, 40));
    EXPECT_EQ(image.getPixelAt(4, 40).getRed(), 0x20);
    // The shading darkens the right edge.
    EXPECT_LT(image.getPixelAt(16, 40).getBlue(), image.getPixelAt(10, 40).getBlue());
    bar.setLookAndFeel(nullptr);
}

TEST(LookAndFeelFamily, ContextMenusUseTheStandardItemHeight)
{
    juce::Component target;
    const auto options = vx_menus::contextOptions(target);
    // Differs from the 17 that the VxDynComboBox popup asks for, so the two heights have to be
    // changed separately.
    EXPECT_EQ(options.getStandardItemHeight(), 15);
    EXPECT_EQ(options.getTargetComponent(), &target);
}
