// Reference sheets of the editor's look: the look-and-feel family on real JUCE widgets, and the art
// style's button pairs, plates and screens. They show later panels what the parts look like together.

#include "StyleSheets.h"

#include "ArtStyle.h"
#include "ui/toolkit/DvLookAndFeel.h"
#include "ui/toolkit/VxComboBox.h"

namespace snapshot
{
namespace
{
// A button whose picture is a face of the art style, with the look-and-feel's text over it.
class PairButton : public juce::TextButton
{
public:
    // The toggle state is set once, without notification, to choose which of the two faces is
    // drawn. The look-and-feel is only pointed to, not owned.
    PairButton(const juce::String& text, const art::ButtonLook& look, bool on, juce::LookAndFeel* lf)
        : juce::TextButton(text), face(look)
    {
        setToggleState(on, juce::dontSendNotification);
        setLookAndFeel(lf);
    }
    // A component should let go of its look-and-feel before either is destroyed, so every widget
    // here that is given one clears it.
    ~PairButton() override { setLookAndFeel(nullptr); }
    void paintButton(juce::Graphics& g, bool over, bool down) override
    {
        // The face depends on the toggle state alone; hover and press reach only the text drawing.
        art::drawButtonFace(g, getLocalBounds().toFloat(), getToggleState(), face);
        getLookAndFeel().drawButtonText(g, *this, over, down);
    }

private:
    art::ButtonLook face;
};

// The title: no background, its text over a light header.
class TitleButton : public juce::TextButton
{
public:
    // Takes its look from a shared instance, which the destructor lets go of again.
    TitleButton() : juce::TextButton("TORVEX") { setLookAndFeel(DvTitleButtonLookAndFeel::getInstance()); }
    ~TitleButton() override { setLookAndFeel(nullptr); }
    void paintButton(juce::Graphics& g, bool over, bool down) override
    {
        // Nothing is painted behind the text, so the header plate painted by the parent sheet
        // shows through.
        getLookAndFeel().drawButtonText(g, *this, over, down);
    }
};

// One child widget for each kind of look, laid out at fixed positions. The context menu and the
// tooltip have no widgets: paint calls the look-and-feel's drawing methods for them directly, so
// no popup window has to be opened.
class LookAndFeelSheet : public juce::Component
{
public:
    LookAndFeelSheet()
    {
        // Ties a caption to the look-and-feel that draws its text and the art style's look that
        // draws its face.
        struct Row
        {
            const char* text;
            juce::LookAndFeel* lf;
            art::ButtonLook look;
        };
        const Row rows[] = {
            {"SYNTH", DvLookAndFeel::getInstance(), art::ButtonLook::standard()},
            {"OP3", DvLookAndFeelOP3::getInstance(), art::ButtonLook::forOperator(2)},
            {"SAVE AS", DvSeqSaveLoadButtonLookAndFeel::getInstance(), art::ButtonLook::light()},
            {"X SPEED", DvCtrlPtLfoButtonLookAndFeel::getInstance(), art::ButtonLook::light()},
            {"Mod1", DvModulatorButtonLookAndFeel::getInstance(),
             art::ButtonLook::inverted(art::colour(art::palette::accentDeep).darker(0.4f))},
        };
        // Adds the off button and then the on button of each row, so row r holds buttons 2r and 2r
        // + 1. The layout in resized depends on this order.
        for (const auto& row : rows)
            for (const bool on : {false, true})
                buttons.add(new PairButton(row.text, row.look, on, row.lf));
        // Toggled on as well as disabled, so it shows how the lit face looks under disabled text.
        disabled = std::make_unique<PairButton>("DISABLED", art::ButtonLook::standard(), true,
                                                DvLookAndFeel::getInstance());
        disabled->setEnabled(false);
        title = std::make_unique<TitleButton>();
        for (auto* b : buttons)
            addAndMakeVisible(b);
        addAndMakeVisible(*disabled);
        addAndMakeVisible(*title);

        // The boxes' picture is drawn here with the standard button face in its on state, at the
        // 80 by 20 pixels the boxes are given in resized.
        juce::Image dropdown(juce::Image::ARGB, 80, 20, true);
        {
            // The inner block ends the drawing context before the image is handed to the boxes.
            juce::Graphics g(dropdown);
            art::drawButtonFace(g, dropdown.getBounds().toFloat(), true, art::ButtonLook::standard());
        }
        // The casts give both list elements one type; two different pointer types would not form
        // an initializer list.
        for (auto* lf : {(juce::LookAndFeel*)DvLookAndFeel::getInstance(),
                         (juce::LookAndFeel*)DvDelaySyncLookAndFeel::getInstance()})
        {
            auto* box = boxes.add(new VxComboBox(dropdown, nullptr));
            box->addItem("1/16 Beats", 1);
            // An item is selected so that the closed box has text to draw, again without
            // notification.
            box->setSelectedId(1, juce::dontSendNotification);
            box->setLookAndFeel(lf);
            addAndMakeVisible(box);
        }
        scrollBar.setLookAndFeel(DvLookAndFeel::getInstance());
        scrollBar.setColour(juce::ScrollBar::thumbColourId, art::colour(art::palette::accent));
        scrollBar.setRangeLimits(0.0, 100.0);
        // The second argument is a size, not an end: the thumb covers 20 to 50 of the 0 to 100
        // range.
        scrollBar.setCurrentRange(20.0, 30.0);
        addAndMakeVisible(scrollBar);
    }
    // Only the scroll bar and the boxes need clearing here; the buttons do it in their own
    // destructors.
    ~LookAndFeelSheet() override
    {
        scrollBar.setLookAndFeel(nullptr);
        for (auto* box : boxes)
            box->setLookAndFeel(nullptr);
    }

    void resized() override
    {
        // Even indices go to the left column and odd ones to the right, two to a row. Button 5,
        // the lit SAVE AS, lands in column 1 of row 2, at x 140 and y 70.
        for (int i = 0; i < buttons.size(); ++i)
            buttons[i]->setBounds(10 + (i % 2) * 130, 10 + (i / 2) * 30, 119, 22);
        // The fifth row of pairs ends at y 152, so this button starts just below it.
        disabled->setBounds(10, 160, 119, 22);
        title->setBounds(140, 152, 142, 50);
        // Both boxes exist by now because the constructor adds them, and the sheet gets its size
        // only after it is built.
        boxes[0]->setBounds(10, 215, 80, 20);
        boxes[1]->setBounds(100, 215, 80, 20);
        scrollBar.setBounds(268, 10, 14, 130);
    }

    void paint(juce::Graphics& g) override
    {
        // A parent paints before its children, so this plate lies under the title's text. It
        // follows the title's bounds, so moving the button in resized moves the plate too.
        g.setColour(art::colour(art::palette::header));
        g.fillRoundedRectangle(title->getBounds().toFloat(), art::radius::panel);

        // A context menu as the family draws it: 15-pixel rows.
        auto* lf = DvLookAndFeel::getInstance();
        // The items start 24 pixels down and are 15 high, so the fourth ends at 84, two pixels
        // above the menu's bottom edge.
        const juce::Rectangle<int> menu(300, 10, 150, 86);
        {
            // The look-and-feel draws from the origin, so the origin is moved to the menu's corner
            // and the clip keeps the drawing inside it. Leaving the block undoes both, so the
            // tooltip's origin below is again counted from the sheet's corner.
            juce::Graphics::ScopedSaveState state(g);
            g.setOrigin(menu.getPosition());
            g.reduceClipRegion(0, 0, menu.getWidth(), menu.getHeight());
            lf->drawPopupMenuBackground(g, menu.getWidth(), menu.getHeight());
            lf->drawPopupMenuSectionHeader(g, {0, 2, menu.getWidth(), 40}, "Modulation");
            const char* items[] = {"Enable Mod", "Enable Seq Mod", "MIDI Learn", "To Default Value"};
            // The flags are, in order, separator, active, highlighted, ticked and submenu: all
            // four items are active, the second is highlighted and the third ticked.
            for (int i = 0; i < 4; ++i)
                lf->drawPopupMenuItem(g, {0, 24 + i * 15, menu.getWidth(), 15}, false, true, i == 1, i == 2,
                                      false, items[i], {}, nullptr, nullptr);
        }
        // Moved and clipped in the same way; the clip has the same 150 by 24 size that drawTooltip
        // is told.
        juce::Graphics::ScopedSaveState state(g);
        g.setOrigin(300, 120);
        g.reduceClipRegion(0, 0, 150, 24);
        lf->drawTooltip(g, "Disabled if polyphonic.", 150, 24);
    }

private:
    juce::OwnedArray<PairButton> buttons;
    std::unique_ptr<PairButton> disabled;
    std::unique_ptr<TitleButton> title;
    juce::OwnedArray<VxComboBox> boxes;
    // True makes the bar vertical, which suits its tall bounds of 14 by 130.
    juce::ScrollBar scrollBar{true};
};

// Paints the art style's parts straight onto one plate, with no child components. Positions are
// offsets from the inset bounds: headings and knobs on the left, the screen and the operator
// colours on the right.
class ArtStyleSheet : public juce::Component
{
public:
    void paint(juce::Graphics& g) override
    {
        // The 8 pixel margin leaves some of the background visible around the plate.
        const auto bounds = getLocalBounds().toFloat().reduced(8.0f);
        art::drawLabelledBackground(g, bounds, {},
                                    {{"FILTER",
                                      {bounds.getX() + 10, bounds.getY() + 6, 120, 20},
                                      juce::Justification::centredLeft,
                                      18.0f,
                                      true},
                                     {"CUTOFF",
                                      {bounds.getX() + 10, bounds.getBottom() - 22, 60, 14},
                                      juce::Justification::centred,
                                      10.0f},
                                     {"RESO",
                                      {bounds.getX() + 80, bounds.getBottom() - 22, 60, 14},
                                      juce::Justification::centred,
                                      10.0f}});
        art::drawScreen(g, {bounds.getX() + 150, bounds.getY() + 10, 140, 70});
        // Bars of 24 pixels at a step of 32 span x 160 to 280, which centres the four under the
        // screen's 150 to 290. They start 10 pixels below its bottom edge.
        for (int op = 0; op < 4; ++op)
        {
            g.setColour(art::colour(art::palette::operatorColour[op]));
            g.fillRoundedRectangle(bounds.getX() + 160 + op * 32, bounds.getY() + 90, 24, 8, 2.0f);
        }
        art::KnobLook knob = art::KnobLook::forWidth(52);
        // Switched on for the first knob only; the second keeps what forWidth gives it, so the two
        // can be compared.
        knob.valueTrack = true;
        art::drawKnob(g, {bounds.getX() + 10, bounds.getY() + 30, 52, 52}, 0.62f, knob);
        art::drawKnob(g, {bounds.getX() + 80, bounds.getY() + 30, 52, 52}, 0.3f, art::KnobLook::forWidth(52));
    }
};
} // namespace

// Neither sheet needs the processor or the images, but the unused context keeps the signature that
// Build expects.
std::unique_ptr<juce::Component> lookAndFeelSheet(Context&)
{
    return std::make_unique<LookAndFeelSheet>();
}

std::unique_ptr<juce::Component> artStyleSheet(Context&)
{
    return std::make_unique<ArtStyleSheet>();
}
} // namespace snapshot
