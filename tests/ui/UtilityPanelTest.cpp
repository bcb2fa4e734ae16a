/*
 * Works the utility panel in an open editor and checks its effect on the parameters, the engine's
 * controller map, the stored settings and the tour layer. A test prepares its parameters, settings
 * or tour files, calls open(), uses the controls and then reads the result at its destination as
 * well as on the control. Choices are made with sendNotificationSync, so listeners run within the
 * call, and settle() follows where a refresh or an alert's answer still has to arrive.
 * alerts.press() sets the answer before the action that raises the alert. Closing and reopening
 * the editor shows what outlasts it.
 */
#include "UtilityTestSupport.h"

#include "engine/sequencer/DvSeqMap.h"
#include "engine/sequencer/DvSequencer.h"
#include "ui/panels/CtrlPtLfoComponent.h"
#include "ui/panels/CtrlPtWtComponent.h"
#include "ui/panels/DvSeqComponent.h"
#include "ui/panels/DvSeqMapComponent.h"
#include "ui/panels/DvUtilityPanel.h"
#include "ui/panels/GenComponent.h"
#include "ui/panels/ModComponent.h"
#include "ui/panels/OnboardingComp.h"
#include "ui/panels/PDPanel.h"
#include "ui/panels/RecordComponent.h"
#include "ui/panels/SnapshotComponent.h"
#include "ui/panels/SstPad.h"
#include "ui/panels/SynthComponent.h"
#include "ui/panels/TutorialFiles.h"
#include "ui/toolkit/DvLookAndFeel.h"
#include "ui/toolkit/ModulatorMap.h"
#include "ui/toolkit/PDMap.h"
#include "ui/toolkit/VxButtons.h"
#include "ui/toolkit/VxComboBox.h"
#include "ui/toolkit/VxSlider.h"

TEST_F(UtilityPanelTest, TheLayoutAndTheStartingStateOfEveryControl)
{
    // Set before open(), so the checks below show that a new panel takes its values from the
    // parameters.
    setUnits("Utility OS Rate", 2.0f);
    setUnits("Utility Master Tune", 442.0f);
    open();
    auto& p = panel();
    EXPECT_EQ(p.getWidth(), 350);
    EXPECT_EQ(p.getHeight(), 280);

    const struct
    {
        const char* what;
        juce::Component* child;
        juce::Rectangle<int> bounds;
    } layout[] = {
        {"close", p.closeButton, {318, 3, 29, 28}},
        {"quality", p.qualitySelector, {90, 39, 62, 20}},
        {"master tune", p.masterTuneKnob, {263, 29, 39, 39}},
        {"recorder", p.recorder, {33, 90, 284, 130}},
        {"tutorial", p.tutorialSelector, {90, 223, 62, 20}},
        {"left handed", p.leftHandedSwitch, {263, 222, 43, 20}},
        {"sustain pedal", p.sustainSelector, {263, 248, 43, 20}},
    };
    for (const auto& l : layout)
    {
        EXPECT_EQ(l.child->getBounds(), l.bounds) << l.what;
        EXPECT_TRUE(l.child->isVisible()) << l.what;
    }

    EXPECT_EQ(p.qualitySelector->getNumItems(), 3);
    // Positions in the list count from 0 and ids from 1, so the item at position 2 has id 3. The
    // id equals the parameter's value in units.
    EXPECT_EQ(p.qualitySelector->getItemText(2), "HIGH (4x)");
    EXPECT_EQ(p.qualitySelector->getSelectedId(), 2);
    EXPECT_DOUBLE_EQ(p.masterTuneKnob->getValue(), 442.0);
    EXPECT_EQ(p.masterTuneKnob->getDestinationId(), -1);
    EXPECT_EQ(p.tutorialSelector->getText(), "SELECT");
    EXPECT_EQ(p.sustainSelector->getNumItems(), 120);
    // The id is the controller number: the 120 entries run from CC 1 to CC 120, and there is none
    // for CC 0.
    EXPECT_EQ(p.sustainSelector->getItemText(119), "CC 120");
    EXPECT_EQ(p.sustainSelector->getSelectedId(), 64) << "a fresh engine's pedal";
    EXPECT_FALSE(p.leftHandedSwitch->getToggleState());
    EXPECT_EQ(p.leftHandedSwitch->getButtonText(), "NO");
    EXPECT_EQ(p.leftHandedSwitch->getTooltip(), DvUtilityPanel::leftHandedTooltip);
    // Compares addresses, so the switch has to use the shared instance and not an equal look of
    // its own.
    EXPECT_EQ(&p.leftHandedSwitch->getLookAndFeel(),
              static_cast<juce::LookAndFeel*>(DvModulatorLookAndFeel::getInstance()));
    for (juce::Component* c : std::initializer_list<juce::Component*>{p.closeButton, p.leftHandedSwitch})
        EXPECT_TRUE(dynamic_cast<juce::Button*>(c) != nullptr);
    EXPECT_TRUE(editor->loadImage("Browser/close_off.png").isValid());
    EXPECT_TRUE(editor->loadImage("Browser/close_on.png").isValid());

    // Closing only hides the panel; p is still used on the next line.
    click(p.closeButton);
    EXPECT_FALSE(p.isVisible());
}

TEST_F(UtilityPanelTest, QualityAndTuneWriteTheirParametersAndFollowTheHost)
{
    open();
    auto& p = panel();
    p.qualitySelector->setSelectedId(3, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(param("Utility OS Rate").getUnits(), 3.0f) << "HIGH (4x)";

    // setValue() takes a normalised value, so normalise() converts the 1 first. The selector is
    // read after settle(), when the refresh has reached it.
    param("Utility OS Rate").setValue(param("Utility OS Rate").normalise(1.0f));
    processor.refreshParameterControl(indexOf("Utility OS Rate"));
    settle();
    EXPECT_EQ(p.qualitySelector->getSelectedId(), 1) << "host automation moves the selector";

    p.masterTuneKnob->setValue(436.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(param("Utility Master Tune").getUnits(), 436.0f);
}

// controllerMap is indexed by controller number and holds a parameter index, or -1 for none.
// Moving the pedal to CC 1 also has to clear its old entry at 64, or two controllers would drive
// it.
TEST_F(UtilityPanelTest, TheSustainPedalMovesToTheChosenControllerAndNoneIsShownAsUnset)
{
    open();
    auto& p = panel();
    p.sustainSelector->setSelectedId(1, juce::sendNotificationSync);
    EXPECT_EQ(sustainControllers(), std::vector<int>{1});
    EXPECT_EQ((int)engine().controllerMap[64], -1);
    close();

    // A state in which no controller drives the pedal: "Unset", and the map stays as it is.
    engine().assignSustainPedalController(-1);
    open();
    // Without a controller no item is selected, so the id is 0 and the list shows a text instead.
    // Opening the panel must not assign a controller by itself, which the check of the map would
    // reveal.
    EXPECT_EQ(panel().sustainSelector->getText(), "Unset");
    EXPECT_EQ(panel().sustainSelector->getSelectedId(), 0);
    EXPECT_TRUE(sustainControllers().empty());

    // The refresh after a state load shows what the engine holds now.
    engine().assignSustainPedalController(12);
    // The assignment above went straight to the engine and past the panel, so the open selector
    // has to be refreshed to show it.
    editor->refreshAllControls();
    EXPECT_EQ(panel().sustainSelector->getSelectedId(), 12);
}

// A map entry holds one parameter, so giving CC 7 to the pedal takes it away from the cutoff. That
// is why the user is asked first, and why a refusal has to leave both the map and the selector as
// they were.
TEST_F(UtilityPanelTest, AControllerLearntToAnotherParameterMovesOnlyWhenTheUserAgrees)
{
    const int cutoff = indexOf("FX Filter1 Cutoff");
    engine().controllerMap[7] = cutoff;
    open();
    auto& p = panel();

    alerts.press(1); // Cancel
    p.sustainSelector->setSelectedId(7, juce::sendNotificationSync);
    settle();
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_TRUE(alerts.shown[0].message.contains("CC 7")) << alerts.shown[0].message;
    EXPECT_TRUE(alerts.shown[0].message.contains("FX Filter1 Cutoff")) << alerts.shown[0].message;
    EXPECT_EQ((int)engine().controllerMap[7], cutoff);
    EXPECT_EQ(sustainControllers(), std::vector<int>{64});
    // Choosing 7 had already moved the selector, so after Cancel it has to be set back to 64.
    EXPECT_EQ(p.sustainSelector->getSelectedId(), 64) << "the selector shows the pedal that stays";

    alerts.press(0); // Use as Sustain Pedal
    p.sustainSelector->setSelectedId(7, juce::sendNotificationSync);
    settle();
    EXPECT_EQ(sustainControllers(), std::vector<int>{7});
    EXPECT_EQ(p.sustainSelector->getSelectedId(), 7);

    // A free controller moves without a question.
    p.sustainSelector->setSelectedId(2, juce::sendNotificationSync);
    // Still two alerts, one for each choice of CC 7. No settle() comes before the next check, so a
    // move without a question has to be complete when the call returns.
    EXPECT_EQ(alerts.shown.size(), 2u);
    EXPECT_EQ(sustainControllers(), std::vector<int>{2});
}

// The first click switches on and the second off, so both directions are checked for the stored
// text, the label, the editor's state and the message.
TEST_F(UtilityPanelTest, LeftHandedIsWrittenTakesEffectAtOnceAndTheMessageSaysSo)
{
    open();
    auto& p = panel();
    for (const char* expected : {"Yes", "No"})
    {
        click(p.leftHandedSwitch);
        const bool on = juce::String(expected) == "Yes";
        EXPECT_EQ(SettingsStore::getValue(programSettings(), "LeftHand").toString(), expected);
        EXPECT_EQ(p.leftHandedSwitch->getButtonText(), juce::String(expected).toUpperCase());
        EXPECT_EQ(editor->isLeftHanded(), on);
        // back() must not be called on an empty list, so the test stops here if the click raised
        // no alert.
        ASSERT_FALSE(alerts.shown.empty());
        const auto& alert = alerts.shown.back();
        EXPECT_EQ(alert.title, "Vastrel");
        EXPECT_FALSE(alert.message.contains("next start")) << "it has already taken effect";
        EXPECT_TRUE(alert.message.contains(on ? "is on" : "is off")) << alert.message;
    }
    EXPECT_EQ(alerts.shown.size(), 2u);

    // The next editor starts from the stored choice.
    click(p.leftHandedSwitch);
    // The third click left the setting on. A new editor shows that it is read back from the
    // settings and not just remembered by the old one.
    close();
    open();
    EXPECT_TRUE(panel().leftHandedSwitch->getToggleState());
    EXPECT_EQ(panel().leftHandedSwitch->getButtonText(), "YES");
    EXPECT_TRUE(editor->isLeftHanded());
}

// Switched on in an open editor, LEFT HANDED swaps the buttons of every control of that editor at
// once: the left button (as the system reports it) opens the menu, the right one edits.
TEST_F(UtilityPanelTest, LeftHandedSwapsTheButtonsOfEveryControlOfTheOpenEditorAtOnce)
{
    open();
    // The controls are looked up before the switch is clicked, so the rows below work on controls
    // that already existed when the setting changed.
    auto* synth = editor->getSynthPage();
    auto& op1 = *synth->operatorPanels[0];
    auto* knob = dynamic_cast<VxSlider*>(param("FX Filter1 Cutoff").boundControl.get());
    ASSERT_NE(knob, nullptr);
    auto& curve = *synth->modulatorsPage->modulatorMaps[0];
    auto* pd = op1.pdPanel;
    pd->getTypeList()->setSelectedId(3, juce::sendNotificationSync); // "Customize": an editable map
    auto& phaseMap = *pd->getMap();
    auto* pad = synth->morphPanel->pad;
    auto& grid = *editor->getSequencerPage()->seqMap;
    auto& pattern = processor.instrument.sequencers[0]->getMap();
    auto& handle = *op1.waveScreen->getHandle(2);
    auto* motion = synth->morphPanel->motionButton;

    click(panel().leftHandedSwitch);
    ASSERT_TRUE(editor->isLeftHanded());

    // A press with these buttons held, at p on c, as the system and the event report it.
    const auto press = [](juce::Component& c, juce::Point<float> p, juce::ModifierKeys buttons)
    {
        // The override lasts until mouseDown() returns, so code that asks which buttons are held
        // now gets the same answer as code that reads the event.
        const mouse_buttons::ScopedOverride held(buttons);
        c.mouseDown(mouseEventAt(c, p, buttons, p));
    };
    // Joins the values into one string, each followed by a space, so the states of all rows can be
    // compared as the same type.
    const auto text = [](auto... values) { return ((juce::String(values) + " ") + ...); };
    // The order of the rows counts: the pad is tried with motion off before the next row switches
    // motion on and leaves it on.
    const struct
    {
        const char* control;
        std::function<void(juce::ModifierKeys)> pressWith;
        std::function<juce::String()> state; // what an edit changes
        bool rightEdits;                     // false: nothing to edit here, the right button does nothing
    } rows[] = {
        {"knob",
         [&](juce::ModifierKeys b)
         {
             // The knob needs a press, a drag of 40 pixels and a release under one override, so
             // this row does not use press().
             const mouse_buttons::ScopedOverride held(b);
             knob->mouseDown(mouseEventAt(*knob, {10.0f, 100.0f}, b, {10.0f, 100.0f}));
             knob->mouseDrag(mouseEventAt(*knob, {10.0f, 140.0f}, b, {10.0f, 100.0f}));
             knob->mouseUp(mouseEventAt(*knob, {10.0f, 140.0f}, {}, {10.0f, 100.0f}));
         },
         [&] { return text(param("FX Filter1 Cutoff").getValue()); }, true},
        {"modulator curve editor",
         [&](juce::ModifierKeys b) {
             press(curve, {100.0f, 120.0f}, b);
         },
         [&] { return text(curve.getNumDragPoints()); }, true},
        {"phase map",
         [&](juce::ModifierKeys b) {
             press(phaseMap, {20.0f, 70.0f}, b);
         },
         [&] { return text(phaseMap.getNumDragPoints()); }, true},
        {"pad, motion off",
         [&](juce::ModifierKeys b) {
             press(*pad, {30.0f, 30.0f}, b);
         },
         [&] { return text(units("Morph Main Point X"), units("Morph Main Point Y")); }, true},
        {"pad, motion on",
         [&](juce::ModifierKeys b)
         {
             // This runs once for each button. An unconditional click would switch motion off
             // again for the second press, which would then be tried in the wrong mode.
             if (!motion->getToggleState())
                 click(motion);
             press(*pad, {60.0f, 60.0f}, b);
         },
         [&] { return text(processor.instrument.snapshot.getNumMotionPoints()); }, true},
        {"note step grid",
         [&](juce::ModifierKeys b) {
             // A step is 36 pixels wide, so x = 3.5 * 36 = 126 is the middle of step 3, counted
             // from 0. The state below reads the same step.
             press(grid, {3.5f * 36.0f, 100.0f}, b);
         },
         [&] { return text((int)pattern.onOff[3], pattern.length[3]); }, true},
        {"point handle",
         [&](juce::ModifierKeys b)
         {
             // The pointer enters before the press and the button is released afterwards, so the
             // second press does not start inside an unfinished gesture.
             handle.mouseEnter(mouseEventAt(handle, {5.0f, 5.0f}));
             press(handle, {5.0f, 5.0f}, b);
             handle.mouseUp(mouseEventAt(handle, {5.0f, 5.0f}));
         },
         [&] { return text((int)handle.isHighlighted()); }, true},
        {"wave screen",
         [&](juce::ModifierKeys b) {
             press(*op1.waveScreen, {130.0f, 2.0f}, b);
         },
         [] { return juce::String(); }, false},
        {"point LFO panel",
         [&](juce::ModifierKeys b) {
             press(*op1.pointLfoPanel, {60.0f, 2.0f}, b);
         },
         [] { return juce::String(); }, false},
    };

    const juce::ModifierKeys left{juce::ModifierKeys::leftButtonModifier};
    const juce::ModifierKeys right{juce::ModifierKeys::rightButtonModifier};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.control);
        const auto before = row.state();
        const size_t menusBefore = menus.shown.size();
        row.pressWith(right);
        // Runs the messages the press has queued, so a menu that opens with a delay is counted
        // against this press and not the next one.
        snapshot::dispatchPendingMessages();
        EXPECT_EQ(menus.shown.size(), menusBefore) << "the right button opens no menu";
        if (row.rightEdits)
            EXPECT_NE(row.state(), before) << "the right button edits";
        else
            EXPECT_EQ(row.state(), before);

        // The right press may have changed the state, so the left one is compared with this new
        // value and not with the first.
        const auto edited = row.state();
        row.pressWith(left);
        snapshot::dispatchPendingMessages();
        EXPECT_EQ(menus.shown.size(), menusBefore + 1) << "the left button opens the menu";
        EXPECT_EQ(row.state(), edited) << "and edits nothing";
    }

    // Where the menu button means "not this" it follows too: a corner button ignores the left button
    // and stores with the right one; a drag along the step grid's header with the left button
    // switches steps off.
    auto& snapshot = processor.instrument.snapshot;
    auto* corner = synth->morphPanel->cornerButtons[3];
    // The left button comes first. Once the right one has stored the corner, it would be found
    // stored whatever the left button did.
    for (const auto& [buttons, stores] : {std::pair{left, false}, std::pair{right, true}})
    {
        const mouse_buttons::ScopedOverride held(buttons);
        click(corner);
        EXPECT_EQ(snapshot.isCornerStored(3), stores);
    }
    // Switched on beforehand, so that a step being cleared can be seen.
    for (int s = 4; s <= 6; ++s)
        pattern.onOff[(size_t)s] = true;
    // From the middle of step 4, x = 162, to the middle of step 6, x = 234, with y = 10 in the
    // header. A single drag event covers the distance, so step 5 has to be cleared although no
    // event lands on it.
    const juce::Point<float> from{4.5f * 36.0f, 10.0f}, to{6.5f * 36.0f, 10.0f};
    grid.mouseDown(mouseEventAt(grid, from, left, from));
    grid.mouseDrag(mouseEventAt(grid, to, left, from));
    EXPECT_FALSE(pattern.onOff[5]);
    EXPECT_FALSE(pattern.onOff[6]);
    EXPECT_TRUE(pattern.onOff[4]) << "the step where the drag starts stays";
}

// A drag is accepted or refused as a whole. In the last row y would be fine at 225 + 455 = 680,
// but x is one pixel too far, and the panel keeps both of its old coordinates.
TEST_F(UtilityPanelTest, DraggingKeepsFiftyPixelsOfThePanelInsideTheEditor)
{
    open();
    auto& p = panel();
    p.setVisible(true);
    // The centre of the editor: (1175 - 350) / 2 = 412 rounded down and (730 - 280) / 2 = 225. The
    // distances in the table count from here.
    ASSERT_EQ(p.getPosition(), juce::Point<int>(412, 225));

    dragPanel({500, 300}, {400, 250}); // 100 left, 50 up
    EXPECT_EQ(p.getPosition(), juce::Point<int>(312, 175));

    // From the centre, by (dx, dy): the panel (350 x 280) moves only while 50 pixels of it stay inside.
    const struct
    {
        int dx, dy;
        bool moves;
    } moves[] = {
        {713, 0, true},   {714, 0, false},  // right edge: x + 50 <= 1175
        {-712, 0, true},  {-713, 0, false}, // left edge: x + 350 - 50 >= 0
        {0, -455, true},  {0, -456, false}, // top edge: y + 280 - 50 >= 0
        {0, 455, true},   {0, 456, false},  // bottom edge: y + 50 <= 730
        {713, 455, true}, {714, 455, false},
    };
    // The rows pair the last distance allowed with the first one refused. To the right 412 + 713 +
    // 50 = 1175 just fits and 714 gives 1176; to the left 412 - 712 + 300 = 0 fits and 713 gives
    // -1. Downwards 225 + 455 + 50 = 730 is exactly the height.
    for (const auto& m : moves)
    {
        // Each row starts from the centre again, or the distances would add up.
        p.setTopLeftPosition(412, 225);
        dragPanel({500, 300}, {500 + m.dx, 300 + m.dy});
        const auto expected = m.moves ? juce::Point<int>(412 + m.dx, 225 + m.dy) : juce::Point<int>(412, 225);
        EXPECT_EQ(p.getPosition(), expected) << m.dx << ", " << m.dy;
    }
    EXPECT_EQ(p.getWidth(), 350);
}

// Tours are listed by file name without folder or extension, in alphabetical order, so Deep Dive
// from the sub-folder comes second. The hidden folder and the .txt file are left out.
TEST_F(UtilityPanelTest, TheTutorialListFindsToursInSubFoldersAndTheFirstStartTourByName)
{
    writeTour("Basics.onboarding", "ParamDisplay|One|Bottom");
    writeTour("FirstStart.onboarding", "ParamDisplay|Welcome|Bottom");
    writeTour("More/Deep Dive.onboarding", "ParamDisplay|Deep|Bottom");
    writeTour(".hidden/Secret.onboarding", "ParamDisplay|Hidden|Bottom");
    writeTour("notes.txt", "ParamDisplay|Not a tour|Bottom");
    open();
    auto& p = panel();

    EXPECT_EQ(p.getTutorialNames(), juce::StringArray({"Basics", "Deep Dive", "FirstStart"}));
    EXPECT_EQ(p.findTutorial(), 2) << "the tour named FirstStart, not the first of the list";
    // Three tours and the SELECT entry above them. The item at position 2 is therefore the tour at
    // position 1, with the id firstTutorialItem + 1.
    EXPECT_EQ(p.tutorialSelector->getNumItems(), 4);
    EXPECT_EQ(p.tutorialSelector->getItemId(2), DvUtilityPanel::firstTutorialItem + 1);

    // Choosing a tour runs it and puts the list back on SELECT, so it can be chosen again at once.
    for (int round = 0; round < 2; ++round)
    {
        // The first round hid the panel, so it is shown again. The second round depends on the
        // return to SELECT: if the tour were still selected, choosing it would be no change and
        // the list would report nothing.
        p.setVisible(true);
        p.tutorialSelector->setSelectedId(DvUtilityPanel::firstTutorialItem + 1, juce::sendNotificationSync);
        EXPECT_EQ(p.tutorialSelector->getSelectedId(), 1);
        EXPECT_EQ(p.tutorialSelector->getText(), "SELECT");
        EXPECT_TRUE(layer().isVisible());
        EXPECT_FALSE(p.isVisible()) << "the panel makes way for the tour";
        EXPECT_TRUE(layer().getShownText().contains("Deep")) << "the tour in the sub-folder opens";
    }

    // Positions outside the list start nothing.
    layer().endTour();
    // The list has positions 0 to 2, so 3 is the first one past its end. -1 is what findTutorial()
    // gives when there is no first-start tour.
    for (int position : {-1, 3, 99})
    {
        p.startTutorial(position);
        EXPECT_FALSE(layer().isVisible()) << position;
    }
}

// The marker says the first-start tour has not run yet, and there is a tour that could be started.
// findTutorial() goes by the name FirstStart, though, so it gives -1 and the layer stays hidden.
TEST_F(UtilityPanelTest, WithoutAFirstStartTourTheFirstStartRunsNoOtherTour)
{
    writeTour("Basics.onboarding", "ParamDisplay|One|Bottom");
    SettingsStore::setValue(userSettings(), "FirstStart", "Never");
    open();
    EXPECT_EQ(panel().findTutorial(), -1);
    EXPECT_FALSE(layer().isVisible());
}

// Follows the marker from cleared to Never while the tour is first shown, and to Done afterwards.
// The last part repeats the installation over a tour file the user has changed.
TEST_F(UtilityPanelTest, TheFirstRunWritesTheMarkerInstallsTheShippedToursAndRunsTheFirstStartTourOnce)
{
    clearSettings(); // never run before
    ASSERT_TRUE(tutorial_files::shippedFolder().getChildFile("FirstStart.onboarding").existsAsFile())
        << "the build lays the tours out beside the binary";
    open();
    EXPECT_TRUE(tutorial_files::userFolder().getChildFile("FirstStart.onboarding").existsAsFile());
    EXPECT_EQ(SettingsStore::getValue(userSettings(), "FirstStart").toString(), "Never");
    EXPECT_TRUE(layer().isVisible()) << "the first start runs the first-start tour";
    EXPECT_TRUE(layer().getShownText().startsWith("1/"));
    EXPECT_TRUE(alerts.shown.empty()) << "the untouched default sound is replaced without a question";

    // Called by hand instead of waiting for the timer. The marker is read after both this call and
    // close().
    editor->timerCallback(); // shown for three seconds
    close();
    EXPECT_EQ(SettingsStore::getValue(userSettings(), "FirstStart").toString(), "Done");
    // With the marker at Done, a second editor must not start the tour again.
    open();
    EXPECT_FALSE(layer().isVisible()) << "once only";

    // A tour the user changed is kept when the tours are installed again.
    close();
    // Replaces the installed tour while the editor is closed. Clearing the settings makes the next
    // open() a first run again, which installs the tours and has to leave this file as it is.
    const auto own = writeTour("FirstStart.onboarding", "ParamDisplay|Mine|Bottom");
    clearSettings();
    open();
    EXPECT_EQ(own.loadFileAsString(), "ParamDisplay|Mine|Bottom");
}
