/*
 * Drives the four operator panels of the synth page as a user and a host would, then checks the
 * controls, the stored parameters, the recorded host traffic and the rendered audio. Each operator
 * owns a block of 67 consecutive parameters, so an index is 67 times the zero-based operator plus
 * an offset. Edits enter through clicks, list choices, setParameterFromEditor (values in units) or
 * setParameter and setValue (normalised values), and settle() is run before results that arrive
 * later are read. Phase maps exist twice, as precise points in the engine and as whole pixels in
 * the editor, and several tests compare the two. Where an editor is opened inside a loop, close()
 * ends each pass.
 */
#include "EditorTestSupport.h"
#include "ui/panels/EnvelopePanel.h"
#include "ui/panels/GenComponent.h"
#include "ui/panels/PDPanel.h"
#include "ui/panels/SynthComponent.h"
#include "ui/panels/TuningPanel.h"
#include "ui/panels/WavePanel.h"
#include "ui/toolkit/MouseButtons.h"
#include "ui/toolkit/PDMap.h"

#include <array>
#include <cmath>

namespace
{
using Point = GenericDragPointMap::Point;

const juce::ModifierKeys leftButton{juce::ModifierKeys::leftButtonModifier};
const juce::ModifierKeys rightButton{juce::ModifierKeys::rightButtonModifier};

// The fixture builds on members inherited from EditorWindowTest: the editor, the processor, the
// recording host and the scripted menus. Operators are counted from zero here, so panel(2) is the
// third operator.
class OperatorPanels : public EditorWindowTest
{
protected:
    // This dereferences the editor, so a test must have called open() first.
    GenComponent& panel(int op) { return *editor->getSynthPage()->operatorPanels[(size_t)op]; }
    DvParameter& at(int index) { return *processor.getDvParameter(index); }
    // This reads the value in the parameter's own units, such as 40 for a pan. getValue() and
    // setValue() on the same object work with the normalised value instead, so the two must not be
    // mixed in one comparison.
    float units(int index) { return at(index).value; }

    // The user picks an item of a list (the change arrives as the list's notification).
    static void choose(juce::ComboBox& list, int id) { list.setSelectedId(id, juce::sendNotificationSync); }

    void clickMap(PDMap& map, int x, int y, juce::ModifierKeys buttons)
    {
        // The buttons are given both in the event and through the override, which lasts until the
        // function returns and so covers the whole mouseDown call.
        const mouse_buttons::ScopedOverride held(buttons);
        map.mouseDown(mouseEventAt(map, {(float)x, (float)y}, buttons));
    }
    // The menu answer has to be set before the click that opens the menu. settle() afterwards lets
    // the chosen reset take effect before the caller looks at the map.
    void contextClickAndReset(PDMap& map)
    {
        menus.choose(GenericDragPointMap::resetItem);
        clickMap(map, 30, 30, rightButton);
        settle();
    }
    std::vector<Point> enginePoints(int op)
    {
        // The points come from the engine's template operator, in the range 0 to 1, not from the
        // pixels of the map. They are returned as a copy, so a caller can keep them and compare
        // after a later edit.
        return processor.instrument.getTemplateOperator(op)->getDragPoints();
    }
};
} // namespace

TEST_F(OperatorPanels, TheWaveTabIsLitAtOpenAndEachTabShowsItsOwnPanel)
{
    auto& e = open();
    for (int op = 0; op < 4; ++op)
    {
        auto& p = panel(op);
        EXPECT_EQ(p.getBounds().getWidth(), GenComponent::panelWidth);
        EXPECT_EQ(p.getBounds().getHeight(), GenComponent::panelHeight);
        EXPECT_EQ(p.getShownTab(), GenComponent::waveTab) << op;
        for (int t = 0; t < 4; ++t)
            EXPECT_EQ(p.tabButtons[(size_t)t]->getToggleState(), t == GenComponent::waveTab) << op;
        EXPECT_EQ(p.tabButtons[0]->getButtonText(), "TUNE");
        EXPECT_EQ(p.tabButtons[3]->getButtonText(), "AMP");
    }

    auto& p = panel(2);
    // The order must match the tab indices, because the loops below use one number for both the
    // button and its panel.
    const juce::Component* shown[4] = {p.tuningPanel, p.wavePanel, p.pdPanel, p.envelopePanel};
    // Each tab, then the lit tab clicked again: it stays lit and its panel stays.
    for (int t : {0, 2, 3, 1, 1})
    {
        click(p.tabButtons[(size_t)t]);
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_EQ(shown[k]->isVisible(), k == t) << "tab " << t << ", panel " << k;
            EXPECT_EQ(p.tabButtons[(size_t)k]->getToggleState(), k == t) << "tab " << t;
        }
    }
    juce::ignoreUnused(e);
}

// Pins the pixel layout on a plain display and at 1.5. The expected rectangles are literal, so
// moving a control on purpose means changing the numbers here as well.
TEST_F(OperatorPanels, LayoutFollowsTheOperatorAndTheDisplayScale)
{
    for (const float scale : {1.0f, 1.5f})
    {
        SCOPED_TRACE(scale);
        // The override has to be in place before open(), so that the editor is laid out at this
        // scale. It is destroyed at the end of the pass, after close().
        const display_scale::ScopedOverride displayed(scale);
        open();
        const bool twice = scale >= 1.5f;
        for (int op = 0; op < 4; ++op)
        {
            auto& p = panel(op);
            // The second and fourth operators set TUNE and WAVE a pixel lower on a plain display.
            const int tabTop = !twice && op % 2 == 1 ? 5 : 4;
            EXPECT_EQ(p.tabButtons[0]->getBounds(), juce::Rectangle<int>(4, tabTop, 53, 24)) << op;
            EXPECT_EQ(p.tabButtons[1]->getBounds(), juce::Rectangle<int>(58, tabTop, 53, 24)) << op;
            EXPECT_EQ(p.tabButtons[2]->getBounds(), juce::Rectangle<int>(4, 29, 53, 24)) << op;
            EXPECT_EQ(p.wavePanel->getBounds(),
                      twice ? juce::Rectangle<int>(3, 55, 108, 170) : juce::Rectangle<int>(4, 56, 107, 169));
            // The two side knobs have the same place in both scales and for every operator, unlike
            // the wave panel and the map.
            EXPECT_EQ(p.panKnob->getBounds(), juce::Rectangle<int>(125, 125, 39, 39));
            EXPECT_EQ(p.filterMixKnob->getBounds(), juce::Rectangle<int>(125, 177, 39, 39));

            auto* pd = p.pdPanel;
            EXPECT_EQ(pd->getMap()->getBounds(),
                      twice ? juce::Rectangle<int>(5, 6, 97, 92) : juce::Rectangle<int>(6, 6, 94, 92));
            // Operators 1 and 3 have the depth knob one pixel further right, and here the display
            // scale makes no difference.
            EXPECT_EQ(pd->getDepthKnob()->getX(), op % 2 == 1 ? 34 : 33) << op;
            EXPECT_EQ(pd->getDepthKnob()->getY(), 127);

            // TUNE and AMP zig-zag their five knobs the same way; only cents, continuous and harmonic
            // are modulation destinations.
            const juce::Point<int> zigZag[5] = {{11, 18}, {56, 44}, {11, 71}, {56, 97}, {11, 123}};
            // A destination of -1 marks a knob that cannot be modulated. The others lie in groups
            // of four, one per operator: operator 2 has 26, 30 and 34.
            const int tuneDestinations[5] = {-1, -1, 24 + op, 28 + op, 32 + op};
            for (int k = 0; k < 5; ++k)
            {
                const auto* tune = p.tuningPanel->getKnobs()[(size_t)k];
                const auto* amp = p.envelopePanel->getKnobs()[(size_t)k];
                EXPECT_EQ(tune->getBounds(), juce::Rectangle<int>(39, 39).withPosition(zigZag[k]));
                EXPECT_EQ(amp->getBounds(), tune->getBounds());
                // For operator 2 the block starts at 134, so the TUNE knobs are bound to 191 to
                // 195 and the AMP knobs to 186 to 190.
                EXPECT_EQ(tune->getParameterIndex(), 67 * op + 57 + k);
                EXPECT_EQ(amp->getParameterIndex(), 67 * op + 52 + k);
                EXPECT_EQ(tune->getDestinationId(), tuneDestinations[k]);
                EXPECT_EQ(amp->getDestinationId(), -1);
            }
        }
        close();
    }
}

// Type 8 is noise. With noise as the first shape the mix knob is forced to 0, with noise as the
// second shape alone it is forced to 1, and in both cases the stored mix must survive so that it
// returns once noise is deselected.
TEST_F(OperatorPanels, NoiseDisablesWhatItCannotUseAndTheRefreshWritesNothing)
{
    open();
    auto& p = panel(1);
    auto* wave = p.wavePanel;
    const int base = 67;
    // w, d: interpolation enabled, mix enabled, the mix the knob shows (the stored 0.4 where it mixes).
    const struct
    {
        int w, d;
        bool interpolates, mixes;
        // The row {5, 8} shows 1.0 because noise is the second shape, while {8, 8} shows 0.0
        // because noise in the first shape takes precedence. Rows that mix alternate with rows
        // that do not, so a knob left over from the previous row would be noticed.
        double shown;
    } table[] = {
        {8, 5, false, false, 0.0}, {5, 8, true, false, 1.0},  {8, 8, false, false, 0.0},
        {3, 6, true, true, 0.4},   {8, 1, false, false, 0.0}, {2, 7, true, true, 0.4},
    };
    // The mix is stored once, ahead of the loop. Each row then checks that it is still 0.4, so a
    // write by an earlier row would also show up later.
    processor.setParameterFromEditor(base + 43, 0.4f);
    for (const auto& row : table)
    {
        SCOPED_TRACE(juce::String(row.w) + " / " + juce::String(row.d));
        processor.setParameterFromEditor(base + 41, (float)row.w);
        processor.setParameterFromEditor(base + 42, (float)row.d);
        // The record is cleared after the two type changes, so whatever it holds afterwards was
        // caused by the refresh.
        host.changes.clear();
        p.refreshFromParameters();
        settle();
        EXPECT_EQ(wave->getInterpolationList()->isEnabled(), row.interpolates);
        EXPECT_EQ(wave->getCycleKnob()->isEnabled(), row.interpolates);
        EXPECT_EQ(wave->getAmountKnob()->isEnabled(), row.interpolates);
        EXPECT_EQ(wave->getMixKnob()->isEnabled(), row.mixes);
        EXPECT_NEAR(wave->getMixKnob()->getValue(), row.shown, 1e-9);
        // The stored mix and the host stay untouched: opening the editor never changes the sound.
        EXPECT_FLOAT_EQ(units(base + 43), 0.4f);
        EXPECT_TRUE(host.changes.empty());
    }

    // A wave type the host sets reaches the panel through the engine's refresh notification.
    processor.setParameterFromEditor(base + 41, 3.0f);
    processor.setParameterFromEditor(base + 42, 3.0f);
    p.refreshFromParameters();
    ASSERT_TRUE(wave->getMixKnob()->isEnabled());
    // setParameter takes a normalised value, hence the conversion of type 8. The refresh is
    // deliberately not called here: the panel has to follow by itself during settle().
    processor.setParameter(base + 41, at(base + 41).normalise(8.0f));
    settle();
    EXPECT_FALSE(wave->getMixKnob()->isEnabled());
    EXPECT_FALSE(wave->getInterpolationList()->isEnabled());
    EXPECT_EQ(wave->getWaveTypeList()->getText(), "NOI");

    // A value the host sends for the mix while noise plays leaves the knob on the noise.
    processor.setParameterFromEditor(base + 41, 5.0f);
    processor.setParameterFromEditor(base + 42, 8.0f);
    p.refreshFromParameters();
    processor.setParameter(base + 43, 0.25f);
    settle();
    EXPECT_DOUBLE_EQ(wave->getMixKnob()->getValue(), 1.0);
    // With the noise gone from the second shape the knob shows 0.25, which proves that the host's
    // value was stored although the knob did not show it.
    processor.setParameterFromEditor(base + 42, 6.0f);
    p.refreshFromParameters();
    settle();
    EXPECT_NEAR(wave->getMixKnob()->getValue(), 0.25, 1e-6);
}

// The reset covers offsets 0 to 63 and keeps 64 to 66. For operator 3 the block starts at 201, so
// 201 to 264 are reset and 265 to 267 keep their values and their macro.
TEST_F(OperatorPanels, ResetSetsTheOperatorsFirstSixtyFourParametersToDefaultsAndFreesThemFromMacrosAndMorph)
{
    open();
    for (int op : {0, 3})
    {
        SCOPED_TRACE(op);
        const int first = 67 * op;
        for (int i = first; i < first + 67; ++i)
            at(i).setValue(0.37f);
        // The pan is in macro 1 and in the morph; the mix (kept by the reset) in macro 2.
        auto& macro1 = dynamic_cast<DvMacroParameter&>(at(DvMacroParameter::firstMacroIndex));
        auto& macro2 = dynamic_cast<DvMacroParameter&>(at(DvMacroParameter::firstMacroIndex + 1));
        // A macro link is held on both sides: the parameter stores the macro's zero-based index,
        // with -1 for none, and the macro lists the parameter as a target. The setup writes both
        // sides by hand, and the reset has to clear both.
        at(first + 62).macroIndex = 0;
        macro1.addTarget(&at(first + 62));
        at(first + 64).macroIndex = 1;
        macro2.addTarget(&at(first + 64));
        // Morph membership is doubled in the same way, as an entry in the snapshot and a flag on
        // the parameter.
        processor.instrument.snapshot.addMorphParameter(first + 62);
        at(first + 62).inXYMorph = true;
        // The links were written straight into the objects, so the controls are refreshed before
        // the pan knob is asked for its state. The assertion that follows makes sure the later
        // return to plain is a real change.
        editor->refreshAllControls();
        ASSERT_EQ(panel(op).panKnob->getEditState(), VxSlider::macroAssigned);
        // Both records are emptied after the setup, so that what they hold later comes from the
        // reset alone.
        host.changes.clear();
        host.sequence.clear();

        panel(op).resetAllInOperator();
        settle();

        for (int i = first; i < first + 64; ++i)
        {
            EXPECT_FLOAT_EQ(at(i).getValue(), at(i).getDefaultValue()) << i;
            EXPECT_EQ(at(i).macroIndex, -1) << i;
        }
        // The last three parameters still hold the 0.37 given to the whole block at the start.
        for (int i = first + 64; i < first + 67; ++i)
            EXPECT_FLOAT_EQ(at(i).getValue(), 0.37f) << "kept " << i;
        EXPECT_EQ(at(first + 64).macroIndex, 1);

        auto targets = macro1.getTargets();
        EXPECT_EQ(std::count(targets.begin(), targets.end(), &at(first + 62)), 0);
        // A count of exactly 1 shows that the kept link was neither removed nor added a second
        // time.
        targets = macro2.getTargets();
        EXPECT_EQ(std::count(targets.begin(), targets.end(), &at(first + 64)), 1);
        const auto morphed = processor.instrument.snapshot.getMorphParameters();
        EXPECT_TRUE(std::none_of(morphed.begin(), morphed.end(),
                                 [&](const auto& r) { return r.parameterIndex == first + 62; }));
        EXPECT_FALSE(at(first + 62).inXYMorph);
        EXPECT_EQ(panel(op).panKnob->getEditState(), VxSlider::plain);

        // The host heard of every reset parameter, each in a gesture of its own.
        std::vector<int> heard;
        for (const auto& [index, value] : host.changes)
            heard.push_back(index);
        for (int i = first; i < first + 64; ++i)
        {
            // Parameters that are not automatable are left out of this demand, and out of the
            // expected sequence below as well.
            if (at(i).automatable)
            {
                EXPECT_NE(std::find(heard.begin(), heard.end(), i), heard.end()) << i;
            }
        }
        EXPECT_TRUE(std::none_of(heard.begin(), heard.end(), [&](int i) { return i >= first + 64; }));
        std::string framed;
        for (int i = first; i < first + 64; ++i)
            if (at(i).automatable)
                framed += "bce";
        // Each automatable parameter contributes one begin, change and end. Two of them give
        // "bcebce", so overlapping gestures such as "bbccee" fail, and so does a parameter
        // reported twice.
        EXPECT_EQ(host.sequence, framed);
    }
}

TEST_F(OperatorPanels, PanAndFilterMixWriteTheirParametersButNotADepth)
{
    open();
    auto& p = panel(2);
    p.panKnob->setValue(40.0, juce::sendNotificationSync);
    p.filterMixKnob->setValue(2.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(units(67 * 2 + 62), 40.0f);
    EXPECT_FLOAT_EQ(units(67 * 2 + 63), 2.0f);

    // A modulation on the pan, its depth being edited: the knob's value is the depth.
    processor.instrument.assignMacroControl(2, 132 + 2, true, 0.25f, false, -1);
    editor->refreshAllControls();
    // The double click moves the knob from its value to the modulation depth. The assertion is
    // needed because without that mode the next setValue would be an ordinary pan edit.
    p.panKnob->mouseDoubleClick(mouseEventAt(*p.panKnob, {10.0f, 10.0f}));
    ASSERT_EQ(p.panKnob->getEditState(), VxSlider::modulationDepthEdit);
    p.panKnob->setValue(0.8, juce::sendNotificationSync);
    // The pan is still the 40 written earlier, so the 0.8 was not taken for a pan value.
    EXPECT_FLOAT_EQ(units(67 * 2 + 62), 40.0f);
}

TEST_F(OperatorPanels, WaveListsShowShortNamesAndPopUpLongOnesWithTheGroupTitlesOutOfReach)
{
    open();
    auto* wave = panel(0).wavePanel;
    auto* list = wave->getWaveTypeList();
    // The answer is set before the list opens. Id 1 is LINEAR, which the closed list then shows as
    // LIN.
    menus.choose(1);
    list->showPopup();
    settle();
    ASSERT_EQ(menus.shown.size(), 1u);
    std::vector<juce::String> texts;
    for (const auto& line : menus.shown[0].lines)
    {
        texts.push_back(line.text);
        if (line.itemId == WavePanel::movableTitleId || line.itemId == WavePanel::nonMovableTitleId)
        {
            // A title may be either a header or a disabled line, since neither can be picked. What
            // fails is an enabled ordinary item.
            EXPECT_FALSE(line.enabled && !line.header) << line.text;
        }
    }
    EXPECT_EQ(texts,
              (std::vector<juce::String>{"Movable", "LINEAR", "SQUARE", "COSINE", "CUBIC", "Non-Movable",
                                         "TRAD.SINE", "TRAD.SAW", "TRAD.TRI", "NOISE"}));
    EXPECT_EQ(list->getText(), "LIN");
    EXPECT_FLOAT_EQ(units(41), 1.0f);

    // A group title cannot be chosen.
    menus.choose(WavePanel::nonMovableTitleId);
    list->showPopup();
    settle();
    // The fake menu counts the refused pick, and the parameter below still holds 1. Together they
    // show that the pick was tried and had no effect.
    EXPECT_EQ(menus.refusedChoices, 1);
    EXPECT_FLOAT_EQ(units(41), 1.0f);

    // The interpolation list writes its id; PHASE writes the random phase switch.
    choose(*wave->getInterpolationList(), 7);
    EXPECT_FLOAT_EQ(units(44), 7.0f);
    click(wave->getPhaseToggle());
    EXPECT_FLOAT_EQ(units(66), 1.0f);
}

// The four x values are at offsets 33 to 36 and the four y values at 37 to 40. For operator 3,
// whose block starts at 201, that is 234 to 237 and 238 to 241.
TEST_F(OperatorPanels, PointGivesFourNewPointsRisingFromLeftToRight)
{
    open();
    const int base = 67 * 3;
    std::vector<float> before;
    for (int i = base + 33; i <= base + 40; ++i)
        before.push_back(units(i));
    click(panel(3).wavePanel->getPointButton());
    // Starting below zero lets the first point lie at x = 0 and still pass the comparison.
    float lastX = -1.0f;
    int changed = 0;
    for (int k = 0; k < 4; ++k)
    {
        const float x = units(base + 33 + k);
        EXPECT_GE(x, lastX) << k;
        lastX = x;
        changed += x != before[(size_t)k];
        changed += units(base + 37 + k) != before[(size_t)k + 4];
    }
    // Eight values are compared. Seven changes are enough, so one new value may happen to equal
    // the old one.
    EXPECT_GE(changed, 7);
}

// Switching between types must be a pure change of view. The drawn map stays in the engine at full
// precision and is shown and editable under the custom type alone.
TEST_F(OperatorPanels, CustomizeShowsTheStoredMapAsItIsAndOtherTypesKeepIt)
{
    open();
    auto& p = panel(1);
    auto* pd = p.pdPanel;
    auto* map = pd->getMap();
    // A preset's precise points, which the pixel grid cannot hold.
    const std::vector<Point> precise{{0.0f, 0.0f}, {0.3141593f, 0.7182818f}, {1.0f, 1.0f}};
    // The third argument has one curve ratio per point, so both lists must grow together when a
    // point is added here.
    processor.instrument.setPhaseMapPoints(1, precise, {2.5f, 1.0f, 1.0f});
    // The points were set directly in the engine, so the map is told to read them again.
    map->reloadFromListener();
    EXPECT_EQ(pd->getType(), PDPanel::quarterCosineType);
    EXPECT_FALSE(map->isEnabled());
    EXPECT_FALSE(map->getDragPoint(1)->isVisible());

    choose(*pd->getTypeList(), 3);
    EXPECT_FLOAT_EQ(units(67 + 50), 3.0f);
    EXPECT_EQ(pd->getType(), PDPanel::customType);
    EXPECT_TRUE(map->isEnabled());
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(map->getDragPoint(i)->isVisible()) << i;
    EXPECT_TRUE(map->getHandle(0)->isVisible());
    // Three points enclose two segments, so the handle at index 2 has nothing to bend and stays
    // hidden.
    EXPECT_FALSE(map->getHandle(2)->isVisible());
    // The comparison is exact on purpose. On a map 94 pixels wide, 0.3141593 lies at about 29.5,
    // between two pixels, so sending the points back from the grid would change them.
    EXPECT_EQ(enginePoints(1), precise) << "choosing the type sends nothing";

    choose(*pd->getTypeList(), 2);
    EXPECT_EQ(pd->getType(), PDPanel::sineType);
    EXPECT_FALSE(map->isEnabled());
    EXPECT_FALSE(map->getDragPoint(1)->isVisible());
    EXPECT_EQ(enginePoints(1), precise);

    // A type the host sets shows without the list reporting it: the map follows on its timer.
    processor.setParameter(67 + 50, at(67 + 50).normalise(3.0f));
    settle();
    // The follow-up is called directly, so the test does not depend on when the timer fires.
    pd->followTypeParameter();
    EXPECT_EQ(pd->getType(), PDPanel::customType);
    EXPECT_EQ(pd->getTypeList()->getSelectedId(), 3);
}

TEST_F(OperatorPanels, ResetGivesTheIdentityMapAndIsOfferedOnlyWhereTheDrawnMapShows)
{
    for (const float scale : {1.0f, 1.5f})
    {
        SCOPED_TRACE(scale);
        const display_scale::ScopedOverride displayed(scale);
        open();
        auto* pd = panel(0).pdPanel;
        auto* map = pd->getMap();
        choose(*pd->getTypeList(), 2);
        // Four uneven points with four different ratios make a map that the reset must visibly
        // replace.
        processor.instrument.setPhaseMapPoints(0, {{0.0f, 0.0f}, {0.2f, 0.9f}, {0.6f, 0.1f}, {1.0f, 1.0f}},
                                               {3.0f, 0.5f, 2.0f, 1.0f});
        map->reloadFromListener();
        // This copy is the yardstick for the next two clicks, neither of which may reach the
        // engine.
        const auto stored = enginePoints(0);

        // Under a built-in type the drawn map is not shown: no menu, no reset, no added point.
        menus.shown.clear();
        clickMap(*map, 30, 30, rightButton);
        settle();
        EXPECT_TRUE(menus.shown.empty());
        clickMap(*map, 40, 40, leftButton);
        EXPECT_EQ(enginePoints(0), stored);
        EXPECT_EQ(map->getNumDragPoints(), 4);

        choose(*pd->getTypeList(), 3);
        contextClickAndReset(*map);
        // Exactly one menu is expected: the list was cleared earlier, and the right click under
        // the built-in type added none.
        ASSERT_EQ(menus.shown.size(), 1u);
        ASSERT_EQ(menus.shown[0].lines.size(), 1u) << "no loop and no random items";
        EXPECT_EQ(menus.shown[0].lines[0].text, "Reset");

        const int w = scale >= 1.5f ? 97 : 94;
        EXPECT_EQ(map->getWidth(), w);
        // The middle is rounded down to a whole pixel. At width 94 it is 47, which the engine
        // receives as 0.5, and at width 97 it is 48, which becomes 48 / 97 = 0.4948454.
        const int mid = w / 2;
        // Pixel y grows downwards, so the engine's (0, 0) is drawn at y = 92 and its (1, 1) at y =
        // 0.
        EXPECT_EQ(map->getMapPoints(), (std::vector<juce::Point<int>>{{0, 92}, {mid, 46}, {w, 0}}));
        const auto sent = enginePoints(0);
        ASSERT_EQ(sent.size(), 3u);
        EXPECT_EQ(sent[0], (Point{0.0f, 0.0f}));
        EXPECT_FLOAT_EQ(sent[1].x, scale >= 1.5f ? 0.4948454f : 0.5f);
        EXPECT_FLOAT_EQ(sent[1].y, 0.5f);
        EXPECT_EQ(sent[2], (Point{1.0f, 1.0f}));
        // The ratios are reset along with the points, one for each of the three points that
        // remain.
        EXPECT_EQ(*processor.instrument.getTemplateOperator(0)->getCurveRatios(),
                  (std::vector<float>{1, 1, 1}));
        EXPECT_TRUE(map->getHandle(0)->isVisible());
        EXPECT_TRUE(map->getHandle(1)->isVisible());
        EXPECT_FALSE(map->getHandle(2)->isVisible());

        // A plain click now adds a point; the end points never move.
        clickMap(*map, 20, 70, leftButton);
        EXPECT_EQ(map->getNumDragPoints(), 4);
        EXPECT_EQ(enginePoints(0).size(), 4u);
        map->dragPointMoved(map->getDragPoint(0), 30, 10);
        // The added point makes four, so index 3 is now the right end. Both ends are dragged well
        // away from their corners and must be found there unchanged.
        map->dragPointMoved(map->getDragPoint(3), 10, 50);
        EXPECT_EQ(map->getMapPoints().front(), juce::Point<int>(0, 92));
        EXPECT_EQ(map->getMapPoints().back(), juce::Point<int>(w, 0));
        close();
    }
}

namespace
{
// Half a second of a note, released at the end.
juce::AudioBuffer<float> renderNote(DravelAudioProcessor& p)
{
    // 22050 samples are half a second at the 44100 Hz that the caller has to set with
    // prepareToPlay.
    juce::AudioBuffer<float> out(2, 22050);
    for (int start = 0; start < out.getNumSamples(); start += 512)
    {
        juce::MidiBuffer midi;
        // 43 full blocks cover 22016 samples, so the last one has 34 and the note ends at its
        // offset 33. An event offset has to stay inside its own block.
        const int length = juce::jmin(512, out.getNumSamples() - start);
        if (start == 0)
            midi.addEvent(juce::MidiMessage::noteOn(1, 57, (juce::uint8)100), 0);
        if (start + length == out.getNumSamples())
            midi.addEvent(juce::MidiMessage::noteOff(1, 57), length - 1);
        // The block refers to the memory of the output buffer from the start position on, so
        // processBlock writes straight into the result without a copy.
        juce::AudioBuffer<float> block(out.getArrayOfWritePointers(), 2, start, length);
        p.processBlock(block, midi);
    }
    return out;
}

// Moves the engine forward without any notes and drops the output. At 44100 Hz, 20 blocks are
// about 0.23 seconds and 200 blocks about 2.3 seconds.
void renderSilence(DravelAudioProcessor& p, int blocks)
{
    juce::AudioBuffer<float> block(2, 512);
    for (int i = 0; i < blocks; ++i)
    {
        juce::MidiBuffer midi;
        p.processBlock(block, midi);
    }
}

// Gives the size of the difference relative to the first signal, as the root of the two energies'
// ratio, using the left channel. If the second signal is 0.9 times the first, the result is 0.1.
// The order of the arguments matters, a silent first signal gives 0, and the second buffer must be
// at least as long as the first.
double difference(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    double sum = 0.0, energy = 0.0;
    for (int i = 0; i < a.getNumSamples(); ++i)
    {
        const double d = (double)a.getSample(0, i) - (double)b.getSample(0, i);
        sum += d * d;
        energy += (double)a.getSample(0, i) * (double)a.getSample(0, i);
    }
    return energy > 0.0 ? std::sqrt(sum / energy) : 0.0;
}
} // namespace

TEST_F(OperatorPanels, DrawingAPhaseMapInTheEditorChangesTheSound)
{
    // Two instances with the same sound, fed the same notes at the same times; only the first one's
    // map is drawn in its editor.
    DravelAudioProcessor reference;
    // Both instances get the same rate, block size and depth, so that the map is the one thing
    // that can later set them apart.
    for (auto* p : {&processor, &reference})
    {
        p->prepareToPlay(44100.0, 512);
        p->setParameterFromEditor(51, 1.0f); // PD depth of operator 1: the map alone sets the phase
    }
    open();
    auto* pd = panel(0).pdPanel;
    choose(*pd->getTypeList(), 3);
    // The reference has no editor, so it receives through its parameter the type that the list has
    // just given the other instance.
    reference.setParameterFromEditor(50, 3.0f);
    // Both engines are always advanced by the same number of blocks. Rendering one further than
    // the other could shift its running state and spoil the comparison.
    renderSilence(processor, 20);
    renderSilence(reference, 20);
    const auto before = renderNote(processor);
    const auto referenceBefore = renderNote(reference);
    // A silent first signal would make difference() return 0, so the note is checked to be audible
    // before the two are compared.
    ASSERT_GT(before.getMagnitude(0, 0, before.getNumSamples()), 0.01f);
    EXPECT_LT(difference(before, referenceBefore), 1e-6) << "the same sound before the drawing";

    // The user bends the map: a point added high on the left, then dragged further up.
    auto* map = pd->getMap();
    clickMap(*map, 20, 20, leftButton);
    ASSERT_EQ(map->getNumDragPoints(), 4);
    // The new point at x = 20 lies left of the middle point, so it has index 1, between the left
    // end and the middle.
    map->dragPointMoved(map->getDragPoint(1), 15, 5);
    renderSilence(processor, 200); // the notes end and the map fades to the new one
    renderSilence(reference, 200);
    const auto after = renderNote(processor);
    const auto referenceAfter = renderNote(reference);
    EXPECT_GT(difference(referenceAfter, after), 0.1) << "the drawn map changes what plays";
}

TEST_F(OperatorPanels, TheTabsShowTheOperatorsParametersAfterAStateLoad)
{
    open();
    const int op = 2, base = 67 * op;
    // What a state reader does: values straight into the parameters (each control hears of its own
    // later), a drawn map into the operator, then the editor's refresh.
    const struct
    {
        int offset;
        float units;
    } values[] = {{57, -1.0f}, {58, 7.0f}, {61, 3.0f},  {52, 0.5f}, {55, -12.0f}, {41, 6.0f},   {42, 8.0f},
                  {43, 0.3f},  {44, 5.0f}, {49, 0.25f}, {50, 3.0f}, {51, 0.6f},   {62, -30.0f}, {66, 1.0f}};
    // The table is in units while setValue expects a normalised value, so each entry is converted
    // by its own parameter.
    for (const auto& v : values)
        at(base + v.offset).setValue(at(base + v.offset).normalise(v.units));
    const std::vector<Point> drawn{{0.0f, 0.0f}, {0.25f, 0.75f}, {0.5f, 0.25f}, {1.0f, 1.0f}};
    processor.instrument.setPhaseMapPoints(op, drawn, {1.0f, 1.0f, 1.0f, 1.0f});
    processor.refreshAfterStateLoad();
    settle();

    auto& p = panel(op);
    EXPECT_DOUBLE_EQ(p.tuningPanel->octaveKnob()->getValue(), -1.0);
    EXPECT_DOUBLE_EQ(p.tuningPanel->semitoneKnob()->getValue(), 7.0);
    EXPECT_DOUBLE_EQ(p.tuningPanel->harmonicKnob()->getValue(), 3.0);
    // The AMP knobs start at offset 52, so knob 0 shows the 0.5 stored there and knob 3 shows the
    // -12 stored at offset 55.
    EXPECT_NEAR(p.envelopePanel->getKnobs()[0]->getValue(), 0.5, 1e-3);
    EXPECT_NEAR(p.envelopePanel->getKnobs()[3]->getValue(), -12.0, 1e-3);
    EXPECT_EQ(p.wavePanel->getWaveTypeList()->getText(), "SAW");
    EXPECT_EQ(p.wavePanel->getDestWaveTypeList()->getText(), "NOI");
    EXPECT_EQ(p.wavePanel->getInterpolationList()->getSelectedId(), 5);
    EXPECT_NEAR(p.wavePanel->getAmountKnob()->getValue(), 0.25, 1e-6);
    // Noise as the second shape: the mix points at it, and the stored mix stays.
    EXPECT_FALSE(p.wavePanel->getMixKnob()->isEnabled());
    EXPECT_DOUBLE_EQ(p.wavePanel->getMixKnob()->getValue(), 1.0);
    EXPECT_NEAR(units(base + 43), 0.3f, 1e-6f);
    EXPECT_TRUE(p.wavePanel->getPhaseToggle()->getToggleState());
    EXPECT_EQ(p.pdPanel->getTypeList()->getText(), "Customize");
    EXPECT_EQ(p.pdPanel->getType(), PDPanel::customType);
    EXPECT_NEAR(p.pdPanel->getDepthKnob()->getValue(), 0.6, 1e-6);
    // On the 94 by 92 grid the point (0.25, 0.75) falls at x = 23.5, shown as 23, and at y = 92 *
    // 0.25 = 23. The point (0.5, 0.25) gives 47 and 69.
    EXPECT_EQ(p.pdPanel->getMap()->getMapPoints(),
              (std::vector<juce::Point<int>>{{0, 92}, {23, 23}, {47, 69}, {94, 0}}));
    EXPECT_TRUE(p.pdPanel->getMap()->getDragPoint(1)->isVisible());
    EXPECT_NEAR(p.panKnob->getValue(), -30.0, 1e-6);

    // The host saves its project, the user changes the sound, the host loads the project again: every
    // tab shows the saved operator, the drawn phase map included.
    juce::MemoryBlock saved;
    processor.getStateInformation(saved);
    // The operator is reset and its map straightened after saving, so the octave and the points
    // checked below can come back only from the saved block.
    p.resetAllInOperator();
    processor.instrument.setPhaseMapPoints(op, {{0.0f, 0.0f}, {0.5f, 0.5f}, {1.0f, 1.0f}},
                                           {1.0f, 1.0f, 1.0f});
    settle();
    // This confirms that the reset reached the knob. Otherwise the -1 after loading could simply
    // be the old display.
    ASSERT_DOUBLE_EQ(p.tuningPanel->octaveKnob()->getValue(), 0.0);
    processor.setStateInformation(saved.getData(), (int)saved.getSize());
    settle();
    EXPECT_DOUBLE_EQ(p.tuningPanel->octaveKnob()->getValue(), -1.0);
    EXPECT_NEAR(p.envelopePanel->getKnobs()[3]->getValue(), -12.0, 1e-3);
    EXPECT_EQ(p.wavePanel->getDestWaveTypeList()->getText(), "NOI");
    EXPECT_FALSE(p.wavePanel->getMixKnob()->isEnabled());
    EXPECT_NEAR(units(base + 43), 0.3f, 1e-6f);
    EXPECT_TRUE(p.wavePanel->getPhaseToggle()->getToggleState());
    EXPECT_EQ(p.pdPanel->getType(), PDPanel::customType);
    EXPECT_TRUE(p.pdPanel->getMap()->isEnabled());
    EXPECT_EQ(p.pdPanel->getMap()->getMapPoints(),
              (std::vector<juce::Point<int>>{{0, 92}, {23, 23}, {47, 69}, {94, 0}}));
    EXPECT_NEAR(p.panKnob->getValue(), -30.0, 1e-6);
}

TEST_F(OperatorPanels, BeforeAnyBlockIsRenderedTheMapShowsTheDrawnMap)
{
    // A drawn map at full depth, as a project leaves it; no block has been rendered.
    const std::vector<Point> drawn{{0.0f, 0.0f}, {0.25f, 0.8f}, {0.6f, 0.3f}, {1.0f, 1.0f}};
    const std::vector<float> ratios{2.0f, 0.5f, 1.0f, 1.0f};
    // A second instance does the rendering. The first must not process any block, because its
    // table is meant to be read in the state before playback.
    DravelAudioProcessor playing;
    playing.prepareToPlay(44100.0, 512);
    for (auto* p : {&processor, &playing})
    {
        p->setParameterFromEditor(67 + 50, 3.0f); // operator 2: "Customize"
        p->setParameterFromEditor(67 + 51, 1.0f);
        p->instrument.setPhaseMapPoints(1, drawn, ratios);
    }
    open();
    auto* map = panel(1).pdPanel->getMap();
    map->reloadFromListener();
    map->refresh();
    std::array<float, 1024> shown{}, played{};
    // The table is copied before anything is rendered on either instance.
    processor.instrument.getTemplateOperator(1)->copyCurveTable(shown.data());

    // What the voices of an instance with the same sound read once it plays (the map crossfaded in).
    renderSilence(playing, 4);
    playing.instrument.getTemplateOperator(1)->copyCurveTable(played.data());
    // All 1024 entries have to match exactly, so the display and the voices cannot use differently
    // computed curves.
    EXPECT_EQ(shown, played);
    // The drawn point (0.25, 0.8) falls at entry 0.25 * 1024 = 256, and entries are scaled to
    // 1023, so about 818.4 is expected.
    EXPECT_NEAR(shown[256], 0.8f * 1023.0f, 1.0f) << "the drawn point, not the built-in map";
}
