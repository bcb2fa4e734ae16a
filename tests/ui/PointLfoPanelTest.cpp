/*
 * Tests the panel for the LFOs that move an operator's wave points: four selectors choose a point,
 * and one set of knobs, sync lists and sync switches is rebound to it. Edits must write the shown
 * point's parameters, and turning a knob or picking a rate also switches the operator's LFOs on.
 * The fixture places its own panel on an operator panel of the opened editor. Parameters are
 * mostly addressed by name, and settle() runs before the effects of clicks, menus and host changes
 * are checked.
 */
#include <gtest/gtest.h>

#include "EditorTestSupport.h"
#include "ui/panels/CtrlPtLfoComponent.h"
#include "ui/panels/GenComponent.h"
#include "ui/panels/SynthComponent.h"
#include "ui/toolkit/MouseButtons.h"

namespace
{
class PointLfoPanels : public EditorWindowTest
{
protected:
    PointLfoPanels() { menus.answerAtOnce = true; }
    // The panel was built on an operator panel of the inherited editor, so it is destroyed before
    // the base class's destructor runs.
    ~PointLfoPanels() override { own.reset(); }

    // Opens the editor if needed and creates the panel on the first call. Later calls return that
    // same panel whatever operator they name, so a test of another operator must pass it the first
    // time.
    CtrlPtLfoComponent& panel(int op = 0)
    {
        if (editor == nullptr)
            open();
        if (own == nullptr)
        {
            auto* operatorPanel = editor->getSynthPage()->operatorPanels[(size_t)op];
            own = std::make_unique<CtrlPtLfoComponent>(operatorPanel);
            operatorPanel->addAndMakeVisible(*own);
            own->setBounds(177, 106, 210, 114);
        }
        return *own;
    }

    // The fixture owns the panel: addAndMakeVisible makes it a child for display but does not hand
    // over ownership.
    std::unique_ptr<CtrlPtLfoComponent> own;
};

// The operator is counted from 0 and the point from 1, so (2, 3, "X Range") gives "Osc3 Point3 X
// Range".
juce::String pointParameter(int op, int point, const char* what)
{
    return "Osc" + juce::String(op + 1) + " Point" + juce::String(point) + " " + what;
}
} // namespace

TEST_F(PointLfoPanels, TheSyncListsWriteTheRateIdsAndSwitchTheLfosOn)
{
    auto& p = panel();
    ASSERT_EQ(units("Osc1 Points LFO Switch"), 0.0f);
    // In the paired arrays index 0 belongs to X and index 1 to Y.
    auto* xList = p.syncRateLists[0];
    ASSERT_EQ(xList->getNumItems(), 12);
    EXPECT_EQ(xList->getItemText(0), "4  /  1");
    EXPECT_EQ(xList->getItemText(11), "1  /  32");

    const struct
    {
        const char* text;
        float id;
    } choices[] = {{"1  /  4T", 12.0f}, {"1  /  8T", 7.0f}, {"1  /  2T", 11.0f}, {"4  /  1", 1.0f}};
    for (const auto& c : choices)
    {
        menus.chooseText(c.text);
        xList->showPopup();
        settle();
        EXPECT_EQ(units(pointParameter(0, 1, "X SyncValue")), c.id) << c.text;
        EXPECT_EQ(xList->getText(), c.text);
    }
    EXPECT_EQ(units("Osc1 Points LFO Switch"), 1.0f);
    EXPECT_TRUE(p.lfoSwitch->getToggleState());
}

TEST_F(PointLfoPanels, TurningAKnobSwitchesTheLfosOnAndADepthIsNeverWrittenAsAValue)
{
    auto& p = panel();
    // A modulation depth edited on the X speed knob: no parameter written, but the LFOs go on.
    processor.instrument.assignMacroControl(1, 64, true, 0.5f, false, -1);
    // The assignment was made in the engine, so the knob has to look it up before a double click
    // can open its depth.
    p.xSpeedKnob->refreshModulationState();
    p.xSpeedKnob->mouseDoubleClick(mouseEventAt(*p.xSpeedKnob, {10.0f, 10.0f}));
    ASSERT_EQ(p.xSpeedKnob->getEditState(), VxSlider::modulationDepthEdit);
    EXPECT_EQ(units("Osc1 Points LFO Switch"), 0.0f) << "entering the depth edit writes nothing";
    p.xSpeedKnob->setValue(0.8, juce::sendNotificationSync);
    EXPECT_EQ(units("Osc1 Points LFO Switch"), 1.0f);
    EXPECT_TRUE(p.lfoSwitch->getToggleState());
    // The speed is still 0, so the 0.8 went to the depth alone even though it switched the LFOs
    // on.
    EXPECT_EQ(units(pointParameter(0, 1, "X Speed")), 0.0f);

    // A value: written, and the switch goes on.
    set("Osc1 Points LFO Switch", 0.0f);
    // The button is put back without a notification, so that this preparation is not taken for a
    // click.
    p.lfoSwitch->setToggleState(false, juce::dontSendNotification);
    p.yRangeKnob->setValue(0.25, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(units(pointParameter(0, 1, "Y Range")), 0.25f);
    EXPECT_EQ(units("Osc1 Points LFO Switch"), 1.0f);
    EXPECT_TRUE(p.lfoSwitch->getToggleState());
}

TEST_F(PointLfoPanels, SelectingAPointRebindsTheKnobsListsAndSyncSwitches)
{
    open();
    set(pointParameter(2, 3, "X Range"), 0.15f);
    set(pointParameter(2, 3, "Y SyncValue"), 9.0f);
    set(pointParameter(2, 3, "Y SyncSwitch"), 1.0f);
    // The values are set before the panel exists, so the third point's settings must be read when
    // it is selected.
    auto& p = panel(2);
    struct Counter : juce::ChangeListener
    {
        void changeListenerCallback(juce::ChangeBroadcaster*) override { ++count; }
        int count = 0;
    } counter;
    p.addChangeListener(&counter);

    // Index 2 is the third point, the one whose three parameters were set above.
    p.pointSelectors[2]->triggerClick();
    settle();
    EXPECT_EQ(p.getSelectedPoint(), 2);
    EXPECT_EQ(counter.count, 1);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(p.pointSelectors[(size_t)i]->getToggleState(), i == 2);

    const int block = 67 * 2;
    const struct
    {
        VxSlider* knob;
        int index, destination;
    } knobs[] = {{p.xSpeedKnob, block + 2, 64 + 8 + 2},
                 {p.xRangeKnob, block + 4 + 2, 96 + 8 + 2},
                 {p.ySpeedKnob, block + 8 + 2, 80 + 8 + 2},
                 {p.yRangeKnob, block + 12 + 2, 112 + 8 + 2}};
    // For operator 2 the block starts at 134, so the four knobs move to parameters 136, 140, 144
    // and 148. Each destination is a base plus 4 * operator + point, which makes the X speed 64 +
    // 8 + 2 = 74.
    for (const auto& k : knobs)
    {
        EXPECT_EQ(k.knob->getParameterIndex(), k.index);
        EXPECT_EQ(k.knob->getDestinationId(), k.destination);
    }
    EXPECT_NEAR(p.xRangeKnob->getValue(), 0.15, 1e-6);
    EXPECT_EQ(p.syncToggles[0]->getParameterIndex(), block + 17 + 2);
    EXPECT_EQ(p.syncToggles[1]->getParameterIndex(), block + 21 + 2);
    EXPECT_EQ(p.syncRateLists[1]->getParameterIndex(), block + 29 + 2);
    EXPECT_EQ(p.syncRateLists[1]->getSelectedId(), 9);
    EXPECT_TRUE(p.syncToggles[1]->getToggleState());
    // The third point has Y sync on, and a synced axis takes its rate from the list, so its speed
    // knob is disabled.
    EXPECT_FALSE(p.ySpeedKnob->isEnabled());

    // A click on the lit selector keeps it lit.
    p.pointSelectors[2]->triggerClick();
    settle();
    EXPECT_TRUE(p.pointSelectors[2]->getToggleState());
    // The counter is a local variable while the panel lives on in the fixture, so it must be
    // unregistered before it goes out of scope.
    p.removeChangeListener(&counter);
}

TEST_F(PointLfoPanels, SyncDisablesItsSpeedKnobOnlyAndTheSwitchesFollowTheShownPoint)
{
    auto& p = panel();
    p.syncToggles[0]->triggerClick();
    settle();
    EXPECT_EQ(units(pointParameter(0, 1, "X SyncSwitch")), 1.0f);
    EXPECT_FALSE(p.xSpeedKnob->isEnabled());
    EXPECT_TRUE(p.xRangeKnob->isEnabled());
    EXPECT_TRUE(p.ySpeedKnob->isEnabled());

    // Point 2 syncs nothing: its speed knob can be turned again.
    p.selectPoint(1);
    settle();
    EXPECT_TRUE(p.xSpeedKnob->isEnabled());
    EXPECT_FALSE(p.syncToggles[0]->getToggleState());

    // Automation of the shown point's switch shows at once; point 1's no longer concerns the panel.
    processor.setParameter(indexOf(pointParameter(0, 2, "X SyncSwitch").toRawUTF8()), 1.0f);
    settle();
    EXPECT_TRUE(p.syncToggles[0]->getToggleState());
    EXPECT_FALSE(p.xSpeedKnob->isEnabled());
    processor.setParameter(indexOf(pointParameter(0, 1, "X SyncSwitch").toRawUTF8()), 0.0f);
    settle();
    // Switching off point 1's sync must not clear the button, which now belongs to point 2.
    EXPECT_TRUE(p.syncToggles[0]->getToggleState());

    // A click writes the shown point's switch.
    p.syncToggles[0]->triggerClick();
    settle();
    EXPECT_EQ(units(pointParameter(0, 2, "X SyncSwitch")), 0.0f);
    EXPECT_TRUE(p.xSpeedKnob->isEnabled());
}

// The points can be moved if at least one of the two wave types has them. Types 5 and 8 do not, so
// the controls are disabled, while type 3 on the second side alone enables them again.
TEST_F(PointLfoPanels, WithoutAPointShapeOnEitherSideOnlyThePointSelectorsCanBeUsed)
{
    open();
    set("Osc1 Wave Type", 5.0f);
    set("Osc1 Dest Wave Type", 8.0f);
    auto& p = panel();
    for (juce::Component* c : std::initializer_list<juce::Component*>{
             p.xSpeedKnob, p.xRangeKnob, p.ySpeedKnob, p.yRangeKnob, p.syncRateLists[0], p.syncRateLists[1],
             p.syncToggles[0], p.syncToggles[1], p.lfoSwitch})
        EXPECT_FALSE(c->isEnabled());
    // The selectors stay usable, so a point can still be chosen while its LFO controls are
    // disabled.
    for (auto* s : p.pointSelectors)
        EXPECT_TRUE(s->isEnabled());

    set("Osc1 Dest Wave Type", 3.0f);
    p.updateEnablement();
    EXPECT_TRUE(p.xSpeedKnob->isEnabled());
    EXPECT_TRUE(p.lfoSwitch->isEnabled());
}

TEST_F(PointLfoPanels, OpeningThePanelOnlyShowsTheSwitches)
{
    open();
    set(pointParameter(0, 1, "X SyncSwitch"), 1.0f);
    set(pointParameter(0, 1, "Y SyncSwitch"), 1.0f);
    settle();
    // The records are emptied once the setup has settled and before the panel is created, so any
    // entry found later comes from opening it.
    host.changes.clear();
    host.sequence.clear();
    auto& p = panel();
    settle();
    EXPECT_TRUE(host.changes.empty());
    EXPECT_EQ(host.sequence, "");
    EXPECT_TRUE(p.syncToggles[0]->getToggleState());
    EXPECT_FALSE(p.xSpeedKnob->isEnabled());
    EXPECT_FALSE(p.ySpeedKnob->isEnabled());
}

TEST_F(PointLfoPanels, PasteIsOfferedOncePerCopy)
{
    auto& p = panel();
    auto lines = rightClick(p);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "Reset All in OP1");
    EXPECT_EQ(lines[1].text, "Copy OP Settings");
    EXPECT_EQ(menus.shown.back().standardItemHeight, 15);

    set(pointParameter(0, 1, "X Range"), 0.12f);
    // Copying adds the third menu line, and using it removes the line again, as the final count of
    // two shows.
    rightClick(p, CtrlPtLfoComponent::copyOperator);
    lines = rightClick(p);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2].text, "Paste OP Settings");

    set(pointParameter(0, 1, "X Range"), 0.0f);
    // The value was set back to 0 after the copy, so the 0.12 read below must come from the paste.
    rightClick(p, CtrlPtLfoComponent::pasteOperator);
    settle();
    EXPECT_NEAR(units(pointParameter(0, 1, "X Range")), 0.12f, 1e-6f);
    EXPECT_NEAR(p.xRangeKnob->getValue(), 0.12, 1e-6);
    EXPECT_EQ(rightClick(p).size(), 2u);
}

TEST_F(PointLfoPanels, TheLfoSwitchMovesForLargeDisplays)
{
    const juce::Rectangle<int> expected[2] = {{6, 7, 21, 14}, {4, 8, 21, 14}};
    const float scales[2] = {1.0f, 1.5f};
    for (int i = 0; i < 2; ++i)
    {
        const display_scale::ScopedOverride scale{scales[i]};
        auto& p = panel();
        // Both passes use the same panel, created at scale 1.0, so the layout has to be run again
        // for the second scale to take effect.
        p.resized();
        EXPECT_EQ(p.lfoSwitch->getBounds(), expected[i]) << scales[i];
    }
    const int xs[4] = {86, 119, 152, 184};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(panel().pointSelectors[(size_t)i]->getBounds(), juce::Rectangle<int>(xs[i], 2, 26, 26));
}
