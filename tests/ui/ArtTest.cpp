/*
 * Compares the drawn picture catalogue with the image files installed for 1x and 2x, with the
 * names in the list below, and with the colours the look-and-feels use for text over the pictures.
 * A text check renders a picture, takes one pixel where the text goes and demands a minimum
 * contrast() against the text colour. Only the first and last tests load files through
 * VxImageFolder; the others render straight from the drawing code with art::render, so they pass
 * or fail whatever is installed. Each test that needs an ArtSet builds its own, and the Picture
 * pointers from find() are used only while that set lives.
 */
#include <gtest/gtest.h>

#include "ArtSet.h"
#include "ArtStyle.h"
#include "ui/panels/DvParamDisplayComponent.h"
#include "ui/toolkit/DvLookAndFeel.h"
#include "ui/toolkit/VxSlider.h"
#include "ui/toolkit/VxImageFolder.h"

namespace
{
// Image names the editor's code loads; each part of the editor adds the names it loads.
const char* const namesTheEditorLoads[] = {
    "Knobs/Top/knob_top_small_clean.png",
    "Knobs/Top/knob_top_small_with_track.png",
    "Knobs/Top/knob_top_small_mod.png",
    "Knobs/Mid/knob_mid_small_clean.png",
    "Knobs/Mid/knob_mid_small_with_track.png",
    "Knobs/Mid/knob_mid_small_mod.png",
    "Knobs/Bottom/knob_bottom_small_clean.png",
    "Knobs/Bottom/knob_bottom_small_with_track.png",
    "Knobs/Bottom/knob_bottom_small_mod.png",
    "Knobs/Bottom/knob_bottom_big_clean.png",
    "Knobs/Bottom/knob_bottom_big_with_track.png",
    "Knobs/Bottom/knob_bottom_big_mod.png",
    "Knobs/knob_wave_small_with_track.png",
    "Knobs/knob_wave_small_mod.png",
    "Knobs/knob_clean_tiny.png",
    "Mod/button_on.png",
    "Mod/button_off.png",
    "Mod/mod_button_on.png",
    "Mod/mod_button_off.png",
    "Mod/macro_button_on.png",
    "Mod/dynamic_button_on.png",
    "Master/legato_button_on.png",
    "Master/legato_button_off.png",
    "Master/poly_size_dropdown.png",
    "Master/mono_poly_dropdown.png",
    "Master/pitchbend_dropdown.png",
    "Seq/dropdown.png",
    "Seq/button_grag_midi.png",
    "button_SYNTH_on.png",
    "button_SYNTH_off.png",
    "button_SEQUENCER_on.png",
    "button_SEQUENCER_off.png",
    "button_UTILITY_on.png",
    "button_UTILITY_off.png",
    "button_preset_on.png",
    "button_preset_off.png",
    "button_save_on.png",
    "button_save_off.png",
    "button_save_as_on.png",
    "button_save_as_off.png",
    "button_load_on.png",
    "button_load_off.png",
    "preset_prev_button_on.png",
    "preset_prev_button_off.png",
    "preset_next_button_on.png",
    "preset_next_button_off.png",
    "background_with_labels.png",
    "Seq/background_with_labels.png",
    "vastrel_logo.png",
    "OP/OP_screen.png",
    "OP/OP1_controls_background_with_labels.png",
    "OP/OP1_bypass_on.png",
    "OP/OP1_bypass_off.png",
    "OP/OP1_point_selector.png",
    "OP/OP1_sync_dropdown.png",
    "OP/OP1_btn_on.png",
    "OP/OP1_btn_off.png",
    "OP/OP2_controls_background_with_labels.png",
    "OP/OP2_bypass_on.png",
    "OP/OP2_bypass_off.png",
    "OP/OP2_point_selector.png",
    "OP/OP2_sync_dropdown.png",
    "OP/OP2_btn_on.png",
    "OP/OP2_btn_off.png",
    "OP/OP3_controls_background_with_labels.png",
    "OP/OP3_bypass_on.png",
    "OP/OP3_bypass_off.png",
    "OP/OP3_point_selector.png",
    "OP/OP3_sync_dropdown.png",
    "OP/OP3_btn_on.png",
    "OP/OP3_btn_off.png",
    "OP/OP4_controls_background_with_labels.png",
    "OP/OP4_bypass_on.png",
    "OP/OP4_bypass_off.png",
    "OP/OP4_point_selector.png",
    "OP/OP4_sync_dropdown.png",
    "OP/OP4_btn_on.png",
    "OP/OP4_btn_off.png",
    "Mod/modulation_background_with_labels.png",
    "Mod/modulation_screen.png",
    "Mod/keyswitch_btn_on.png",
    "Mod/keyswitch_btn_off.png",
    "btn_solo_on.png",
    "btn_solo_off.png",
    "FX/DIST_switch_on.png",
    "FX/DIST_switch_off.png",
    "FX/CHORUS_switch_on.png",
    "FX/CHORUS_switch_off.png",
    "FX/PHASER_switch_on.png",
    "FX/PHASER_switch_off.png",
    "FX/DELAY_switch_on.png",
    "FX/DELAY_switch_off.png",
    "FX/EQ_switch_on.png",
    "FX/EQ_switch_off.png",
    "FX/REVERB_switch_on.png",
    "FX/REVERB_switch_off.png",
    "FX/dist_cab_on.png",
    "FX/dist_cab_off.png",
    "FX/delay_syncL_btn_on.png",
    "FX/delay_syncL_btn_off.png",
    "FX/filter_parallel_on.png",
    "FX/filter_parallel_off.png",
    "FX/filter_series_on.png",
    "FX/filter_series_off.png",
    "FX/filter1_background.png",
    "FX/filter2_background.png",
    "FX/filter_dropdown.png",
    "FM/FM_matrix_background.png",
    "FM/knob_matrix_op1-1_clean.png",
    "FM/knob_matrix_op1-1_mod_enabled.png",
    "FM/knob_matrix_op1-2_clean.png",
    "FM/knob_matrix_op1-2_mod_enabled.png",
    "FM/knob_matrix_op1-3_clean.png",
    "FM/knob_matrix_op1-3_mod_enabled.png",
    "FM/knob_matrix_op1-4_clean.png",
    "FM/knob_matrix_op1-4_mod_enabled.png",
    "FM/knob_matrix_op2-1_clean.png",
    "FM/knob_matrix_op2-1_mod_enabled.png",
    "FM/knob_matrix_op2-2_clean.png",
    "FM/knob_matrix_op2-2_mod_enabled.png",
    "FM/knob_matrix_op2-3_clean.png",
    "FM/knob_matrix_op2-3_mod_enabled.png",
    "FM/knob_matrix_op2-4_clean.png",
    "FM/knob_matrix_op2-4_mod_enabled.png",
    "FM/knob_matrix_op3-1_clean.png",
    "FM/knob_matrix_op3-1_mod_enabled.png",
    "FM/knob_matrix_op3-2_clean.png",
    "FM/knob_matrix_op3-2_mod_enabled.png",
    "FM/knob_matrix_op3-3_clean.png",
    "FM/knob_matrix_op3-3_mod_enabled.png",
    "FM/knob_matrix_op3-4_clean.png",
    "FM/knob_matrix_op3-4_mod_enabled.png",
    "FM/knob_matrix_op4-1_clean.png",
    "FM/knob_matrix_op4-1_mod_enabled.png",
    "FM/knob_matrix_op4-2_clean.png",
    "FM/knob_matrix_op4-2_mod_enabled.png",
    "FM/knob_matrix_op4-3_clean.png",
    "FM/knob_matrix_op4-3_mod_enabled.png",
    "FM/knob_matrix_op4-4_clean.png",
    "FM/knob_matrix_op4-4_mod_enabled.png",
    "FM/knob_osc_mix_op1_clean.png",
    "FM/knob_osc_mix_op2_clean.png",
    "FM/knob_osc_mix_op3_clean.png",
    "FM/knob_osc_mix_op4_clean.png",
};

// WCAG contrast ratio of two opaque colours.
double contrast(juce::Colour a, juce::Colour b)
{
    // Turns an 8-bit sRGB channel into linear light between 0 and 1, because luminance may only be
    // summed from linear values.
    auto channel = [](juce::uint8 v)
    {
        const double c = v / 255.0;
        // Very dark values lie on the straight part of the sRGB curve: 10 / 255 = 0.0392 is still
        // divided by 12.92, while 11 / 255 = 0.0431 already takes the power.
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    // The weights add up to 1, so black gives 0 and white gives 1. Alpha is not read: a
    // translucent colour counts as if it were opaque.
    auto luminance = [&](juce::Colour c)
    { return 0.2126 * channel(c.getRed()) + 0.7152 * channel(c.getGreen()) + 0.0722 * channel(c.getBlue()); };
    const double la = luminance(a), lb = luminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter. The 0.05
    // keeps the divisor above zero for black: white on black gives 1.05 / 0.05 = 21, and two equal
    // colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
// Text of this colour drawn over a picture at a place (1x; the middle when zero) stays readable.
struct TextOnPicture
{
    // The name the picture has in the ArtSet, with its folder and its ".png".
    juce::String path;
    juce::Colour text;
    // Counted in 1x pixels from the top left of the picture. As zero stands for the middle, the
    // corner pixel itself cannot be asked for.
    juce::Point<int> at;
};

// A missing picture ends this helper at once, so the cases after it go unchecked, but the calling
// test carries on: ASSERT_NE only returns from the function it stands in. That is also why the
// helper must return void.
void expectTextReadable(const art::ArtSet& set, std::initializer_list<TextOnPicture> cases)
{
    for (const auto& c : cases)
    {
        const art::Picture* picture = set.find(c.path);
        ASSERT_NE(picture, nullptr) << c.path;
        // Integer division rounds the middle down: a picture of 119 by 32 gives 59, 16, which is
        // read below at 118, 32.
        const juce::Point<int> at =
            c.at.isOrigin() ? juce::Point<int>(picture->width / 2, picture->height / 2) : c.at;
        // The picture is rendered at 2x, so the 1x place is doubled. The place must lie inside the
        // picture: JUCE returns transparent black for a pixel outside, and contrast() would take
        // that for black.
        const juce::Colour under = art::render(*picture, 2).getPixelAt(2 * at.x, 2 * at.y);
        // 4.5 is the WCAG AA minimum for text of normal size.
        EXPECT_GE(contrast(under, c.text), 4.5) << c.path << " at " << at.toString();
    }
}
} // namespace

// Goes both ways: what is drawn must be installed in both sizes, and what the editor loads must be
// drawn.
TEST(Art, EveryPictureIsInstalledAtOneAndTwoTimesItsSize)
{
    const art::ArtSet set = art::buildCatalogue();
    const VxImageFolder single = VxImageFolder::forScale(1.0f), twice = VxImageFolder::forScale(2.0f);
    // With an empty catalogue the loop below would check nothing and the sizes would seem to be
    // right.
    ASSERT_FALSE(set.pictures().empty());
    for (const auto& picture : set.pictures())
    {
        const juce::Image one = single.load(picture.path);
        const juce::Image two = twice.load(picture.path);
        // The sizes of a null image mean nothing, so the first file that does not load ends the
        // whole test, including the check of the editor's names at the end.
        ASSERT_TRUE(one.isValid()) << picture.path;
        ASSERT_TRUE(two.isValid()) << picture.path;
        EXPECT_EQ(one.getWidth(), picture.width) << picture.path;
        EXPECT_EQ(one.getHeight(), picture.height) << picture.path;
        // The 2x file is measured against the 1x file, which was just compared with the catalogue.
        // A 43 by 20 picture therefore needs a file of 86 by 40.
        EXPECT_EQ(two.getWidth(), 2 * one.getWidth()) << picture.path;
        EXPECT_EQ(two.getHeight(), 2 * one.getHeight()) << picture.path;
        if (picture.path.startsWith("Knobs/"))
        {
            // Frames are stacked from top to bottom and one frame's height is the whole height
            // divided by 256. A remainder would make each frame start a little further off: 256
            // frames of 50 pixels need exactly 12800.
            EXPECT_EQ(one.getHeight() % 256, 0) << picture.path << " is no 256-frame filmstrip";
        }
    }
    // EXPECT rather than ASSERT, so one run reports each name that has no drawing.
    for (const char* name : namesTheEditorLoads)
        EXPECT_NE(set.find(name), nullptr) << name << " is loaded by the editor but not drawn";
}

// Guards the direction of the strip: the first frame has to be the minimum and the last one the
// maximum.
TEST(Art, FilmstripFramesRunFromMinimumToMaximum)
{
    const art::ArtSet set = art::buildCatalogue();
    const art::Picture* strip = set.find("Knobs/Bottom/knob_bottom_big_with_track.png");
    ASSERT_NE(strip, nullptr);
    const juce::Image image = art::render(*strip, 1);
    // At 1x the frame height is in the same pixels as the ring's coordinates below, so these can
    // be added to a frame's top without scaling.
    const int frame = image.getHeight() / 256;
    // The value track fills the ring up to the value: at the lower right of the ring (120 degrees
    // clockwise from the top, radius 22 around the knob's centre at 26, 28) it is lit only near the
    // maximum. Frame 0 shows no track there, frame 255 does.
    auto litAt = [&](int f) { return image.getPixelAt(45, f * frame + 39).getBrightness() > 0.5f; };
    // The sampled pixel comes from the angle: x = 26 + 22 * sin 120 = 45 and y = 28 - 22 * cos 120
    // = 39, both rounded. Frame f starts at row f * frame, so this reads row 39 and the next line
    // reads row 255 * frame + 39. If the knob's centre or radius changes, both numbers must be
    // worked out again.
    EXPECT_FALSE(litAt(0));
    EXPECT_TRUE(litAt(255));
}

// Draws each button face alone, outside the catalogue, so a look is tested together with the text
// colours of the look-and-feel that goes with it.
TEST(Art, PairsKeepTheirSizeAndTheLookAndFeelsTextStaysReadableOnThem)
{
    // Each pair convention with the look-and-feel whose text is drawn over it.
    const struct
    {
        // Only labels the failure messages; rows with the same look share a label.
        const char* convention;
        art::ButtonLook look;
        juce::LookAndFeel* lookAndFeel;
    } cases[] = {
        {"standard", art::ButtonLook::standard(), DvLookAndFeel::getInstance()},
        {"operator 1", art::ButtonLook::forOperator(0), DvLookAndFeelOP1::getInstance()},
        {"operator 4", art::ButtonLook::forOperator(3), DvLookAndFeelOP4::getInstance()},
        {"light", art::ButtonLook::light(), DvSeqSaveLoadButtonLookAndFeel::getInstance()},
        {"light", art::ButtonLook::light(), DvCtrlPtLfoButtonLookAndFeel::getInstance()},
        {"light", art::ButtonLook::light(), DvSnapshotButtonLookAndFeel::getInstance()},
        {"inverted", art::ButtonLook::inverted(art::colour(art::palette::accentDeep).darker(0.4f)),
         DvModulatorButtonLookAndFeel::getInstance()},
    };
    for (const auto& c : cases)
    {
        // A new set for each row lets them all use the same picture name. The pointers found below
        // point to this row's pictures and must not be kept for the next one.
        art::ArtSet set;
        // One call adds two pictures, drawing the face once with on true and once with on false.
        // The look is copied into the lambda, so the stored drawing does not depend on the loop
        // variable.
        set.addPair("Test/button", 119, 32,
                    [look = c.look](juce::Graphics& g, juce::Rectangle<float> b, bool on)
                    { art::drawButtonFace(g, b, on, look); });
        // addPair() takes the name without its ending; the two pictures are found under that name
        // plus "_on.png" and "_off.png".
        const auto* on = set.find("Test/button_on.png");
        const auto* off = set.find("Test/button_off.png");
        ASSERT_NE(on, nullptr);
        ASSERT_NE(off, nullptr);
        // A state button takes its size from its on picture, so an off picture of another size
        // would not fit the same place.
        EXPECT_EQ(on->width, off->width);
        EXPECT_EQ(on->height, off->height);

        // Where the text goes: the middle of the face, at 2x.
        const juce::Colour onFace = art::render(*on, 2).getPixelAt(119, 32);
        // At 2x the face is 238 by 64 pixels, so its middle has the same numbers as the 1x size,
        // 119 and 32. Change them together with the size given to addPair().
        const juce::Colour offFace = art::render(*off, 2).getPixelAt(119, 32);
        const juce::Colour onText = c.lookAndFeel->findColour(juce::TextButton::textColourOnId);
        const juce::Colour offText = c.lookAndFeel->findColour(juce::TextButton::textColourOffId);
        EXPECT_GE(contrast(onFace, onText), 4.5) << c.convention << " on";
        EXPECT_GE(contrast(offFace, offText), 4.5) << c.convention << " off";
        // Compares the middle pixel only: a look whose states differ just at the border would fail
        // here.
        EXPECT_NE(onFace, offFace) << c.convention;
    }
    // Text on the panel is held to 7.0, the stricter WCAG AAA level; the title on the header needs
    // the usual 4.5.
    EXPECT_GE(contrast(art::colour(art::palette::panel), art::colour(art::palette::text)), 7.0);
    EXPECT_GE(contrast(art::colour(art::palette::header), art::colour(art::palette::textTitle)), 4.5);
}

// Covers pictures whose text is not a plain button's: entries of lists, names on modulation
// sources and the labels on knob caps.
TEST(Art, ListFieldsSourcesAndKnobCapsKeepTheTextDrawnOverThemReadable)
{
    const art::ArtSet set = art::buildCatalogue();
    const juce::Colour listText = DvLookAndFeel::getInstance()->findColour(juce::ComboBox::textColourId);
    const juce::Colour darkText =
        DvModulatorLookAndFeel::getInstance()->findColour(juce::TextButton::textColourOnId);
    const juce::Colour knobLabel(VxSlider::labelColour);
    const struct
    {
        const char* path;
        juce::Colour text;
        // The knob rows ask for 3.0, the limit WCAG sets for large text, and the other rows for
        // 4.5.
        double minimum; // the knobs' labels are bold
    } cases[] = {
        {"Master/poly_size_dropdown.png", listText, 4.5},
        {"Master/mono_poly_dropdown.png", listText, 4.5},
        {"Master/pitchbend_dropdown.png", listText, 4.5},
        {"Seq/dropdown.png", listText, 4.5},
        {"Mod/macro_button_on.png", darkText, 4.5},
        {"Mod/dynamic_button_on.png", darkText, 4.5},
        {"Knobs/Bottom/knob_bottom_small_with_track.png", knobLabel, 3.0},
        {"Knobs/Bottom/knob_bottom_big_with_track.png", knobLabel, 3.0},
        {"Knobs/knob_wave_small_with_track.png", knobLabel, 3.0},
    };
    for (const auto& c : cases)
    {
        const art::Picture* picture = set.find(c.path);
        ASSERT_NE(picture, nullptr) << c.path;
        // Where the text goes: the middle of the field, or of a knob's first frame (its cap).
        const bool knob = juce::String(c.path).startsWith("Knobs/");
        // A knob's picture is a strip of 256 frames, so half its height would land far down in the
        // strip. The width stands in for the height of one frame, which keeps the sample in the
        // first.
        const int height = knob ? picture->width : picture->height;
        // Half of a size at 1x is the size itself at 2x, hence no division. The 4 moves down to a
        // cap that sits 2 pixels below the middle at 1x: for a knob 52 wide with its centre at 26,
        // 28 this reads 52, 52 + 4 = 56, twice the centre.
        const juce::Colour under =
            art::render(*picture, 2).getPixelAt(picture->width, height + (knob ? 4 : 0));
        EXPECT_GE(contrast(under, c.text), c.minimum) << c.path;
    }
}

// Checks the tabs, the preset bar and the texts drawn straight on the window backgrounds, then
// that pressing a button shows.
TEST(Art, TheWindowsTextStaysReadableOnItsPictures)
{
    const art::ArtSet set = art::buildCatalogue();
    auto* tabs = DvLookAndFeel::getInstance();
    auto* presetBar = DvSeqSaveLoadButtonLookAndFeel::getInstance();
    const juce::Colour tabOn = tabs->findColour(juce::TextButton::textColourOnId);
    const juce::Colour tabOff = tabs->findColour(juce::TextButton::textColourOffId);
    const juce::Colour barText = presetBar->findColour(juce::TextButton::textColourOffId);
    const juce::Colour title =
        DvTitleButtonLookAndFeel::getInstance()->findColour(juce::TextButton::textColourOffId);
    // Empty braces mean the middle of the picture. The backgrounds carry text in several places,
    // so their rows name the place in 1x pixels.
    expectTextReadable(
        set,
        {
            {"button_SYNTH_on.png", tabOn, {}},
            {"button_SYNTH_off.png", tabOff, {}},
            {"button_SEQUENCER_on.png", tabOn, {}},
            {"button_SEQUENCER_off.png", tabOff, {}},
            // Click buttons are never on: their text keeps the off colour, pressed or not.
            {"button_UTILITY_off.png", tabOff, {}},
            {"button_UTILITY_on.png", tabOff, {}},
            {"button_preset_on.png", barText, {}},
            {"button_preset_off.png", barText, {}},
            {"button_save_on.png", barText, {}},
            {"button_save_off.png", barText, {}},
            {"button_save_as_on.png", barText, {}},
            {"button_load_off.png", barText, {}},
            {"background_with_labels.png", juce::Colour(DvParamDisplayComponent::textColour), {587, 149}},
            {"background_with_labels.png", title, {589, 37}},
            {"Seq/background_with_labels.png", juce::Colour(DvParamDisplayComponent::textColour), {587, 149}},
            {"Seq/background_with_labels.png", title, {589, 37}},
        });
    // The pressed faces differ from the normal ones.
    for (const char* stem : {"button_UTILITY", "button_preset", "button_load", "preset_prev_button"})
    {
        // A stem listed here must have both its "_on" and its "_off" picture in the catalogue.
        const auto on = art::render(*set.find(juce::String(stem) + "_on.png"), 1);
        const auto off = art::render(*set.find(juce::String(stem) + "_off.png"), 1);
        // One differing pixel is enough, wherever it is, so the flag also stops both loops.
        bool differs = false;
        for (int y = 0; y < on.getHeight() && !differs; ++y)
            for (int x = 0; x < on.getWidth() && !differs; ++x)
                differs = on.getPixelAt(x, y) != off.getPixelAt(x, y);
        EXPECT_TRUE(differs) << stem;
    }
}

TEST(Art, ThePointLfoAndModulatorPicturesKeepTheTextDrawnOverThemReadable)
{
    const art::ArtSet set = art::buildCatalogue();
    const juce::Colour listText =
        DvSyncLookAndFeelOP1::getInstance()->findColour(juce::ComboBox::textColourId);
    // The off colour is used for the on pictures as well, so both faces of these switches have to
    // carry the same text.
    const juce::Colour switchText =
        DvModulatorLookAndFeel::getInstance()->findColour(juce::TextButton::textColourOffId);
    const juce::Colour selectorText =
        DvCtrlPtLfoButtonLookAndFeel::getInstance()->findColour(juce::TextButton::textColourOffId);
    // The two selector rows on a controls background give places on the panel itself: 99, 15 is
    // read at 198, 30 of the 2x picture.
    expectTextReadable(set, {
                                {"OP/OP1_sync_dropdown.png", listText, {}},
                                {"OP/OP4_sync_dropdown.png", listText, {}},
                                {"OP/OP2_btn_on.png", switchText, {}},
                                {"OP/OP2_btn_off.png", switchText, {}},
                                {"OP/OP3_point_selector.png", selectorText, {}},
                                // A selector that is off shows the panel under it.
                                {"OP/OP3_controls_background_with_labels.png", selectorText, {99, 15}},
                                {"OP/OP1_controls_background_with_labels.png", selectorText, {197, 15}},
                                {"Mod/keyswitch_btn_on.png", switchText, {}},
                                {"Mod/keyswitch_btn_off.png", switchText, {}},
                            });
}

TEST(Art, MissingNamesGiveNullImages)
{
    const VxImageFolder folder = VxImageFolder::forScale(1.0f);
    // The folder part is one that real pictures use, so only the file name is wrong.
    EXPECT_FALSE(folder.load("Knobs/Top/knob_top_small_dirty.png").isValid());
    // This names a folder that holds pictures and not a picture: it too has to give a null image.
    EXPECT_FALSE(folder.load("Knobs").isValid());
}
