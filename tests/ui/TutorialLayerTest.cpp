/*
 * Runs guided tours in an open editor and checks what the tour layer shows, where its box and
 * button go, which control it points at and when it ends. A tour is text with one step per line,
 * written as target|text|placement. It is saved to a file, started through the utility panel or
 * handed to beginTour(), and moved on by clicking the text box. A step's target is looked up when
 * that step comes up, and the lookup may switch a page, tab, point or modulator, so the editor's
 * state just before a click matters. Other tests call the name lookup, the geometry and the parser
 * directly.
 */
#include "UtilityTestSupport.h"

#include "ui/panels/CtrlPtLfoComponent.h"
#include "ui/panels/DvParamDisplayComponent.h"
#include "ui/panels/GenComponent.h"
#include "ui/panels/ModComponent.h"
#include "ui/toolkit/ModulatorMap.h"
#include "ui/toolkit/VxButtons.h"
#include "ui/toolkit/VxSlider.h"
#include "ui/panels/DvSeqComponent.h"
#include "ui/panels/SynthComponent.h"
#include "ui/toolkit/DvLookAndFeel.h"

#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Adds tour helpers to the utility panel's fixture. knob() and layer() look their object up on
// each call. A control can be rebound and the editor reopened in the middle of a test, so call
// them again rather than keep an old pointer.
class TutorialLayerTest : public UtilityPanelTest
{
protected:
    // Opens the editor with this tour as the only one and starts it.
    OnboardingComp& startTour(const juce::String& text)
    {
        writeTour("Tour.onboarding", text);
        open();
        // With a single tour in the list its position is 0. An empty tour ends at once, so the
        // layer returned below may already be hidden.
        panel().startTutorial(0);
        settle();
        return layer();
    }
    // Calls the box's mouseUp() directly, without a press or the message loop. The checks that
    // follow rely on the next step being set up before this call returns.
    void clickBox() { layer().getTextBox()->mouseUp(mouseEventFor(*layer().getTextBox())); }
    // Gives the control bound to the parameter at this moment, or null when there is none, since
    // the cast of a null pointer is null.
    juce::Component* knob(const char* id)
    {
        return dynamic_cast<juce::Component*>(param(id).boundControl.get());
    }
};
} // namespace

// Follows one tour through its three kinds of step: below a target, to the right of a target, and
// in the middle without one.
TEST_F(TutorialLayerTest, AThreeStepTourShowsEachStepBesideItsTargetAndEndsOnTheLastClick)
{
    // The target Center names no control, so the third step has a null target.
    auto& l = startTour("ParamDisplay|Hello|Bottom\nFX Filter1 Cutoff|The cutoff|Right\nCenter|Done|Center");
    ASSERT_TRUE(l.isVisible());
    EXPECT_EQ(l.getBounds(), editor->getLocalBounds());
    EXPECT_EQ(l.getSteps().size(), 3);

    EXPECT_EQ(l.getShownText(), "1/3.\nHello\n\nClick here to continue.");
    EXPECT_EQ(l.getTextBox()->getText(), l.getShownText());
    EXPECT_EQ(l.getTarget(), static_cast<juce::Component*>(editor->getParamDisplay()));
    // The box is centred on the display and 25 pixels below it: x = 409 + 178 - 134 = 453 and y =
    // 134 + 30 + 25 = 189, before it grows by 3.
    EXPECT_EQ(l.getPlacement(), OnboardingComp::bottom);
    // Under the display (409, 134, 357, 30): 268 x 136 grown by 3 on every side.
    EXPECT_EQ(l.getTextBox()->getBounds(), juce::Rectangle<int>(450, 186, 274, 142));
    // The button hangs at the lower right corner of the grown box: the right edges meet at 644 +
    // 80 = 450 + 274 = 724, and its top is the box's bottom, 186 + 142 = 328.
    EXPECT_EQ(l.getAbortButton()->getBounds(), juce::Rectangle<int>(644, 328, 80, 18));
    EXPECT_EQ(l.getAbortButton()->getButtonText(), "Abort Tutorial");
    EXPECT_TRUE(l.getTextBox()->isReadOnly());
    EXPECT_EQ(l.getTextBox()->getName(), "Tip");

    clickBox();
    EXPECT_EQ(l.getShownText(), "2/3.\nThe cutoff\n\nClick here to continue.");
    // Stops here when no control is bound, because the lines below dereference the pointer.
    ASSERT_NE(knob("FX Filter1 Cutoff"), nullptr);
    EXPECT_EQ(l.getTarget(), knob("FX Filter1 Cutoff"));
    // The expected box is worked out from the knob's own area, so the check holds wherever the
    // knob sits: 25 pixels to its right, tops level, then grown by 3.
    const auto t = l.targetArea(*knob("FX Filter1 Cutoff"));
    EXPECT_EQ(l.getTextBox()->getBounds(),
              juce::Rectangle<int>(t.getRight() + 25, t.getY(), 268, 136).expanded(3));

    clickBox();
    EXPECT_EQ(l.getShownText(), "3/3.\nDone\n\nClick here to end.");
    EXPECT_EQ(l.getTarget(), nullptr);
    // In the middle, x is (1175 - 268) / 2 = 453 rounded down, and the box's lower edge lies at
    // half the height, so y = 365 - 136 = 229. Growing by 3 gives (450, 226).
    EXPECT_EQ(l.getTextBox()->getBounds(), juce::Rectangle<int>(450, 226, 274, 142))
        << "the middle of the window";

    clickBox();
    EXPECT_FALSE(l.isVisible());
    // A hidden layer must not keep its pulse timer going.
    EXPECT_FALSE(l.isTimerRunning());
}

// A first step in the middle becomes an intro page with the step count added under its text. The
// closing Center step of the previous test shows that a later one gets no such line.
TEST_F(TutorialLayerTest, AnIntroPageCountsTheStepsAndTheLayerLetsClicksThrough)
{
    auto& l = startTour("Center|Welcome|Center\nParamDisplay|Here|Bottom\nCenter|Bye|Center");
    EXPECT_EQ(l.getShownText(), "1/3.\nWelcome\nThis tutorial has 3 steps.\n\nClick here to continue.");
    EXPECT_EQ(l.getTarget(), nullptr);

    // Only the box and the button take clicks; the editor below works as usual.
    bool interceptsSelf = true, interceptsChildren = false;
    // The flags start as the opposite of what is expected, so the two checks cannot pass on values
    // the call left alone.
    l.getInterceptsMouseClicks(interceptsSelf, interceptsChildren);
    EXPECT_FALSE(interceptsSelf);
    EXPECT_TRUE(interceptsChildren);
    // The knob's rectangle is converted to the editor's coordinates, because getComponentAt()
    // expects a point in that space.
    const auto cutoff =
        editor->getLocalArea(knob("FX Filter1 Cutoff"), knob("FX Filter1 Cutoff")->getLocalBounds());
    EXPECT_EQ(editor->getComponentAt(cutoff.getCentre()), knob("FX Filter1 Cutoff"));
    EXPECT_EQ(editor->getComponentAt(l.getTextBox()->getBounds().getCentre()), l.getTextBox());
}

// An unknown target neither ends nor stalls the tour: the step gives up its written placement,
// goes to the middle and still counts, and a later step with a real target points again.
TEST_F(TutorialLayerTest, TargetsThatCannotBeFoundShowTheTextInTheMiddleOfTheWindow)
{
    // The first step's target is missing: the box is still on screen (not at an unset position).
    auto& l = startTour(
        "Snapshot9|No corner nine|Bottom\nModButton0|No tab zero|Left\n"
        "Not A Parameter|Nothing|Top\nMaster Sustain Pedal|No control|Right\nParamDisplay|Back|Bottom");
    // Four different misses: a corner number and a tab number out of range, an unknown parameter
    // name, and a parameter that has no control.
    for (int step = 0; step < 4; ++step)
    {
        EXPECT_EQ(l.getTarget(), nullptr) << step;
        EXPECT_EQ(l.getPlacement(), OnboardingComp::center) << step;
        EXPECT_TRUE(l.getTextBox()->isVisible());
        EXPECT_EQ(l.getTextBox()->getBounds(), juce::Rectangle<int>(450, 226, 274, 142)) << step;
        EXPECT_TRUE(l.getShownText().endsWith("Click here to continue.")) << l.getShownText();
        clickBox();
    }
    EXPECT_EQ(l.getTarget(), static_cast<juce::Component*>(editor->getParamDisplay()));

    // Some of these names end before their number and one is empty, so the lookup has to cope with
    // a missing digit as well as a wrong one.
    for (const char* name :
         {"Snapshot9", "Snapshot0", "ModButton0", "ModButton9", "Snapshot", "ModButton", "X", ""})
        EXPECT_EQ(l.findTargetByName(name), nullptr) << name;
}

// The steps ask for sides near the window's edges. Above the display the box would start at y =
// 134 - 25 - 136 = -27, so the layer has to move it in, and the button hanging below the box has
// to fit as well.
TEST_F(TutorialLayerTest, TheBoxAndItsButtonStayInsideTheWindow)
{
    auto& l = startTour("FX Filter1 Cutoff|Left of a knob at the left edge|Left\n"
                        "ParamDisplay|Above the display near the top|Top\n"
                        "FX Filter2 Cutoff|Below a knob near the bottom|Bottom");
    const auto window = editor->getLocalBounds();
    for (int step = 0; step < 3; ++step)
    {
        // Without a target the box would go to the middle, where the checks below pass without
        // proving anything.
        ASSERT_NE(l.getTarget(), nullptr) << step;
        EXPECT_TRUE(window.contains(l.getTextBox()->getBounds()))
            << step << " " << l.getTextBox()->getBounds().toString();
        EXPECT_TRUE(window.contains(l.getAbortButton()->getBounds())) << step;
        clickBox();
    }
}

// A line is a step when it has exactly three fields. The blank lines, the line with one field and
// the line with four are dropped, and the two steps that remain are numbered without gaps.
TEST_F(TutorialLayerTest, ATrailingLineBreakOrAStrayLineNeverStallsTheTour)
{
    auto& l = startTour(
        "ParamDisplay|One|Bottom\r\n\r\nnot a step\nParamDisplay|a|b|c\n   \nParamDisplay|Two|Bottom\n");
    EXPECT_EQ(l.getSteps().size(), 2);
    EXPECT_EQ(l.getShownText(), "1/2.\nOne\n\nClick here to continue.");
    clickBox();
    EXPECT_EQ(l.getShownText(), "2/2.\nTwo\n\nClick here to continue.")
        << "a step beside a control asks to continue, the last one too";
    // If the final line break counted as a step, this click would lead to an empty box instead of
    // ending the tour.
    clickBox();
    EXPECT_FALSE(l.isVisible()) << "the last real step ends the tour";
}

// Empty, missing, relative, oversized and special files all end the same way: the layer is hidden.
TEST_F(TutorialLayerTest, AMissingOrEmptyTourEndsAtOnce)
{
    for (const char* text : {"", "\n\n"})
    {
        // startTour() opens an editor in each round, so close() has to come before the next call,
        // and l must not be used after it.
        auto& l = startTour(text);
        EXPECT_FALSE(l.isVisible());
        EXPECT_FALSE(l.isTourRunning());
        close();
    }
    open();
    // Shown by hand first: a layer that was already hidden would pass the check below even if the
    // load did nothing. The later loads are prepared in the same way.
    layer().setVisible(true);
    layer().loadTutorialFile(tutorial_files::userFolder().getChildFile("Gone.onboarding").getFullPathName());
    EXPECT_FALSE(layer().isVisible());
    layer().setVisible(true);
    layer().loadTutorialFile("relative\\path.onboarding");
    EXPECT_FALSE(layer().isVisible());

    // Far larger than any tour: not read.
    juce::String huge;
    // Each line has 53 characters, so 30000 of them make 1,590,000 bytes. The lines are
    // well-formed steps, which leaves the size as the reason to refuse the file.
    for (int i = 0; i < 30000; ++i)
        huge << "ParamDisplay|A step of a tour that never ends|Bottom\n";
    const auto file = writeTour("Huge.onboarding", huge);
    // Guards the premise: with a limit above this file's size, the checks below would no longer be
    // about the limit.
    ASSERT_GT(file.getSize(), OnboardingComp::maxTourBytes);
    layer().setVisible(true);
    layer().loadTutorialFile(file.getFullPathName());
    EXPECT_FALSE(layer().isVisible());
    EXPECT_TRUE(layer().getSteps().isEmpty());

    // No regular file: a FIFO would block the editor, a device would be read without end.
    const auto fifo = tutorial_files::userFolder().getChildFile("Fifo.onboarding");
    const auto zero = tutorial_files::userFolder().getChildFile("Zero.onboarding");
    // Both calls return 0 on success. Nobody writes to the FIFO, so a plain open for reading would
    // wait and the test would hang rather than fail.
    ASSERT_EQ(::mkfifo(fifo.getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/zero", zero.getFullPathName().toRawUTF8()), 0);
    for (const auto& special : {fifo, zero})
    {
        layer().setVisible(true);
        layer().loadTutorialFile(special.getFullPathName());
        EXPECT_FALSE(layer().isVisible()) << special.getFileName();
        EXPECT_TRUE(layer().getSteps().isEmpty());
        // Removes the FIFO or the link itself, not the device the link points to.
        special.deleteFile();
    }
}

TEST_F(TutorialLayerTest, TheUsersSoundIsAskedForAndComesBackWhenTheTourEndsIsAbortedOrTheEditorCloses)
{
    writeTour("Tour.onboarding", "ParamDisplay|One|Bottom\nParamDisplay|Two|Bottom");
    const float cutoff = 0.25f;
    // True while the cutoff still holds the user's 0.25. The tolerance allows for rounding when
    // the value is kept and put back.
    const auto changed = [&] { return std::abs(param("FX Filter1 Cutoff").getValue() - cutoff) < 1e-6f; };
    param("FX Filter1 Cutoff").setValue(cutoff);
    // If the default were also 0.25, the starting sound could not be told from the user's and the
    // checks would prove nothing.
    ASSERT_NE(param("FX Filter1 Cutoff").getDefaultValue(), cutoff);
    open();

    // Cancel: nothing starts, nothing changes.
    alerts.press(1);
    panel().startTutorial(0);
    // The answer, button 1 for Cancel, was set before the alert came up. settle() lets the alert
    // and its answer run through before the checks.
    settle();
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].buttons, juce::StringArray({"Start Tutorial", "Cancel"}));
    EXPECT_FALSE(layer().isVisible());
    EXPECT_TRUE(changed());

    // The lambdas call layer() when they run, which the last row needs: after close() and open()
    // it has to be the new editor's layer. triggerClick() works through a posted message, so the
    // abort row settles before the checks.
    const struct
    {
        const char* how;
        std::function<void()> end;
    } endings[] = {
        {"to the end", [&] { clickBox(), clickBox(); }},
        {"aborted", [&] { layer().getAbortButton()->triggerClick(), settle(); }},
        {"the editor closed", [&] { close(), open(); }},
    };
    for (const auto& e : endings)
    {
        // Every ending brings the changed sound back, so each round has to agree to the question
        // again with button 0.
        alerts.press(0);
        panel().startTutorial(0);
        settle();
        ASSERT_TRUE(layer().isVisible()) << e.how;
        EXPECT_FALSE(changed()) << "the tour plays on the starting sound";
        e.end();
        EXPECT_FALSE(layer().isVisible()) << e.how;
        EXPECT_TRUE(changed()) << e.how;
    }
}

// The page buttons have to follow the page, or they would show another page than the one in front.
// No settle() comes after startTutorial(), so the switch has to happen within the call.
TEST_F(TutorialLayerTest, ATargetOnTheHiddenPageBringsItsPageToTheFront)
{
    writeTour("Tour.onboarding", "FX Reverb Mix|The reverb|Left");
    open();
    click(editor->getSequencerButton());
    ASSERT_TRUE(editor->getSequencerPage()->isVisible());
    panel().startTutorial(0);
    EXPECT_TRUE(editor->getSynthPage()->isVisible());
    EXPECT_FALSE(editor->getSequencerPage()->isVisible());
    EXPECT_TRUE(editor->getSynthButton()->getToggleState());
    EXPECT_EQ(layer().getTarget(), knob("FX Reverb Mix"));
}

// The parameter's name decides which operator panel, tab or point comes up. Numbers in names count
// from 1 and those in the table from 0: "Osc2 Point3 X Speed" is op 1 and point 2.
TEST_F(TutorialLayerTest, OperatorTargetsBringTheirTabOrPointLfoPointToTheFront)
{
    // Each step's target is bound or shown only once the right tab or point is up; the other tab
    // or point is shown first so every step has to switch.
    const struct
    {
        const char* field;
        int op, tab, point; // tab -1: any; point -1: unchanged
    } cases[] = {
        {"Osc2 Point3 X Speed", 1, -1, 2},
        {"Osc2 Point1 Y Range", 1, -1, 0},
        {"Osc4 Pitch Semi", 3, GenComponent::tuneTab, -1},
        {"Osc3 Wave Type Mix", 2, GenComponent::waveTab, -1},
        {"Osc1 Interp Osc Cycle", 0, GenComponent::waveTab, -1},
        {"Osc3 PD Depth", 2, GenComponent::pdTab, -1},
        {"Osc1 AmpEnv Release", 0, GenComponent::ampTab, -1},
        // No row of the operator table: the tab holding the control still comes up.
        {"Osc2 Random Phase", 1, GenComponent::waveTab, -1},
    };
    juce::String tour;
    for (const auto& c : cases)
        tour << c.field << "|" << c.field << "|Right\n";
    tour << "Center|End|Center";
    open();
    auto& synth = *editor->getSynthPage();
    // Before each step: every panel on a tab and point the step does not want.
    const auto sendAway = [&synth](int tab)
    {
        for (auto* op : synth.operatorPanels)
        {
            // The amp tab serves as the wrong tab unless the next step wants it; then the tune tab
            // does. Point 3 is always wrong, because the table asks for points 0 and 2.
            op->showTab(tab == GenComponent::ampTab ? GenComponent::tuneTab : GenComponent::ampTab);
            op->pointLfoPanel->selectPoint(3);
        }
    };
    // Has to come before beginTour(), which looks up the first target at once. Later steps are
    // prepared just before the click that leads to them.
    sendAway(cases[0].tab);
    layer().beginTour(writeTour("Tour.onboarding", tour));

    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE(c.field);
        auto& op = *synth.operatorPanels[(size_t)c.op];
        if (c.tab >= 0)
        {
            EXPECT_EQ(op.getShownTab(), c.tab);
        }
        if (c.point >= 0)
        {
            EXPECT_EQ(op.pointLfoPanel->getSelectedPoint(), c.point);
        }
        // Looked up after the switch, because which control is bound can depend on the tab or
        // point now showing.
        ASSERT_NE(knob(c.field), nullptr);
        EXPECT_EQ(layer().getTarget(), knob(c.field));
        // A step whose target is missing is moved to the middle, so another placement confirms
        // that the target was found.
        EXPECT_NE(layer().getPlacement(), OnboardingComp::center);
        if (i + 1 < std::size(cases))
            sendAway(cases[i + 1].tab);
        clickBox();
    }
}

// In "Osc2 Point3 X Speed" the 4th character is 2 and the 11th is 3. "Osc2 Point" has ten
// characters and ends just before the point number, while "Osc2 Points LFO" is long enough but has
// an s in that place.
TEST_F(TutorialLayerTest, ShortOrOddOperatorFieldsSwitchNothing)
{
    open();
    auto& synth = *editor->getSynthPage();
    for (auto* op : synth.operatorPanels)
        op->showTab(GenComponent::tuneTab);
    // The operator is the 4th character, the point the 11th: fields shorter than that, with other
    // characters there, or numbers outside 1 to 4 switch nothing and find no target.
    for (const char* field : {"Osc", "Osc2", "Osc2 Point", "Osc2 Point9 X Speed", "Osc5 PD Depth",
                              "OscX AmpEnv Attack", "Osc0 Point1 X Speed", "Osc2 Points LFO", "xOsc"})
    {
        layer().beginTour(writeTour("Tour.onboarding", juce::String(field) + "|Odd|Left\nCenter|End|Center"));
        // An odd field still makes a step. Without this check, the null target below could also
        // come from a tour that never started.
        ASSERT_TRUE(layer().isTourRunning());
        EXPECT_EQ(layer().getTarget(), nullptr) << field;
        EXPECT_EQ(layer().getPlacement(), OnboardingComp::center) << field;
        for (auto* op : synth.operatorPanels)
        {
            EXPECT_EQ(op->getShownTab(), GenComponent::tuneTab) << field;
            EXPECT_EQ(op->pointLfoPanel->getSelectedPoint(), 0) << field;
        }
        layer().endTour();
    }
}

// findTargetByName() does more than look up: for some names it also brings a modulator to the
// front. Names count modulators from 1, while the page's arrays and currentModulator count from 0.
TEST_F(TutorialLayerTest, ModulatorTargetsAreTheTabsAndTheFirstCurveEditor)
{
    open();
    auto& mods = *editor->getSynthPage()->modulatorsPage;
    for (int n = 1; n <= 8; ++n)
        EXPECT_EQ(layer().findTargetByName("ModButton" + juce::String(n)),
                  static_cast<juce::Component*>(mods.modulatorTabs[(size_t)(n - 1)]))
            << n;

    // The first modulator's curve editor is hidden while another modulator shows: it comes up.
    mods.showModulator(4);
    EXPECT_EQ(layer().findTargetByName("ModulatorMap"), static_cast<juce::Component*>(mods.modulatorMaps[0]));
    EXPECT_EQ(mods.currentModulator, 0);
    EXPECT_TRUE(mods.modulatorTabs[0]->getToggleState());

    // The page's controls serve one modulator at a time: naming another's brings it up.
    auto* grid = layer().findTargetByName("Mod Modulator 6 Grid");
    EXPECT_EQ(mods.currentModulator, 5);
    ASSERT_NE(grid, nullptr);
    // The same knob serves whichever modulator is in front, so the pointer alone does not show
    // that the right one came up; currentModulator does.
    EXPECT_EQ(grid, static_cast<juce::Component*>(mods.gridKnob));
    // 9 and 0 are out of range, one name stops before its number, and 12 must not be taken for
    // modulator 1 by its first digit. A refused name leaves modulator 6 in front.
    for (const char* odd :
         {"Mod Modulator 9 Grid", "Mod Modulator 0 Grid", "Mod Modulator ", "Mod Modulator 12 Grid"})
    {
        EXPECT_EQ(layer().findTargetByName(odd), nullptr) << odd;
        EXPECT_EQ(mods.currentModulator, 5) << odd;
    }

    // The curve editor's frame is 2 pixels wider than other targets'.
    layer().beginTour(writeTour("Tour.onboarding", "ModulatorMap|Curve|Left\nCenter|End|Center"));
    EXPECT_EQ(layer().getTarget(), static_cast<juce::Component*>(mods.modulatorMaps[0]));
    EXPECT_EQ(layer().getPlacement(), OnboardingComp::left);
}

// The pulse climbs from 0 to 8 and falls back by one per tick, so a cycle takes 16 ticks. The test
// calls timerCallback() itself instead of waiting for real time to pass.
TEST_F(TutorialLayerTest, TheOutlinePulsesWhileTheLayerShows)
{
    auto& l = startTour("ParamDisplay|Pulse|Bottom");
    EXPECT_TRUE(l.isTimerRunning());
    EXPECT_EQ(l.getTimerInterval(), OnboardingComp::pulseMs);
    // The real timer may have ticked while the tour started: the pulse rests at 0 (rising next) only
    // at its start or after a full fall, so the cycle is checked from there.
    for (int i = 0; i < 16 && l.getPulse() != 0; ++i)
        l.timerCallback();
    // The loop above allows a full cycle of ticks, so it must have met 0 whatever value it began
    // with.
    ASSERT_EQ(l.getPulse(), 0);
    std::vector<int> seen;
    // 18 ticks are 8 up, 8 down and 2 into the next cycle, which shows the turn at both ends.
    for (int i = 0; i < 18; ++i)
    {
        l.timerCallback();
        seen.push_back(l.getPulse());
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2}));

    // The frame is drawn around the display in the outline colour.
    while (l.getPulse() != 8)
        l.timerCallback();
    // The outline lies 3 pixels outside the target area. The pulse is at its peak of 8 here, where
    // the pixel is expected to match frameColour exactly.
    const auto frame = l.targetArea(*editor->getParamDisplay()).expanded(3);
    const auto image = editor->createComponentSnapshot(editor->getLocalBounds(), true, 1.0f);
    EXPECT_EQ(image.getPixelAt(frame.getCentreX(), frame.getY()), juce::Colour(OnboardingComp::frameColour));

    l.getAbortButton()->triggerClick();
    settle();
    EXPECT_FALSE(l.isTimerRunning());
}

// The box is 268 x 136 and keeps 25 pixels from the target: on the left x = 500 - 25 - 268 = 207,
// above it y = 300 - 25 - 136 = 139. Left and right boxes share the target's top, while top and
// bottom ones are centred on it, x = 520 - 134 = 386.
TEST_F(TutorialLayerTest, BoxAndArrowGeometryForEveryPlacement)
{
    const juce::Rectangle<int> t(500, 300, 40, 20), layerArea(0, 0, 1175, 730);
    const struct
    {
        int placement;
        juce::Rectangle<int> box;
        juce::Line<float> arrow;
    } cases[] = {
        {OnboardingComp::left, {207, 300, 268, 136}, {475.0f, 310.0f, 500.0f, 310.0f}},
        {OnboardingComp::right, {565, 300, 268, 136}, {565.0f, 310.0f, 540.0f, 310.0f}},
        {OnboardingComp::top, {386, 139, 268, 136}, {520.0f, 275.0f, 520.0f, 300.0f}},
        {OnboardingComp::bottom, {386, 345, 268, 136}, {520.0f, 345.0f, 520.0f, 320.0f}},
        {OnboardingComp::center, {453, 229, 268, 136}, {}},
    };
    for (const auto& c : cases)
    {
        const auto box = OnboardingComp::textBoxBounds(t, c.placement, layerArea);
        EXPECT_EQ(box, c.box) << c.placement;
        // The arrow runs from the box to the facing edge of the target, level with the target's
        // centre: for left, from 207 + 268 = 475 to 500 at y = 310. A box in the middle has
        // nothing to point at, so its line has no length.
        const auto arrow = OnboardingComp::arrowLine(t, box, c.placement);
        EXPECT_EQ(arrow.getStart(), c.arrow.getStart()) << c.placement;
        EXPECT_EQ(arrow.getEnd(), c.arrow.getEnd()) << c.placement;
    }
    // An unknown placement gives an empty rectangle, not a default position.
    EXPECT_TRUE(OnboardingComp::textBoxBounds(t, 7, layerArea).isEmpty());

    const struct
    {
        const char* name;
        int placement;
    } names[] = {{"Left", 0}, {"Right", 1}, {"Top", 2}, {"Bottom", 3}, {"Center", 4}, {"center", 0}, {"", 0}};
    // Names must match in case: "center" is not recognised and, like the empty name, falls back to
    // 0, which is left.
    for (const auto& n : names)
        EXPECT_EQ(OnboardingComp::placementFromName(n.name), n.placement) << n.name;
}

// Every tour we ship: it runs through all its steps to the end, and every step that points at a
// control finds it in the editor.
TEST_F(TutorialLayerTest, EveryShippedTourFindsEveryTargetAndRunsToItsEnd)
{
    const auto tours = tutorial_files::findTours(tutorial_files::shippedFolder());
    // An empty list would skip the loop and let the test pass without reading a single tour.
    ASSERT_FALSE(tours.isEmpty());
    EXPECT_TRUE(tutorial_files::shippedFolder().getChildFile("FirstStart.onboarding").existsAsFile());
    for (const auto& tour : tours)
    {
        SCOPED_TRACE(tour.getFileName().toStdString());
        const auto text = tour.loadFileAsString();
        EXPECT_FALSE(text.endsWithChar('\n')) << "no line break after the last line";
        const auto lines = juce::StringArray::fromLines(text);
        // This makes lines.size() the number of steps, which the numbering and the closing page
        // below are checked against.
        EXPECT_EQ(OnboardingComp::readSteps(text).size(), lines.size()) << "every line is a step";
        for (const auto& line : lines)
            EXPECT_EQ(juce::StringArray::fromTokens(line, "|", {}).size(), 3) << line;

        open();
        layer().beginTour(tour);
        for (int step = 0; step < lines.size(); ++step)
        {
            const auto fields = juce::StringArray::fromTokens(lines[step], "|", {});
            // A step written as Center has no target by design. With another placement, a null
            // target means that the tour names a control the editor does not have.
            const bool intro = fields[2].trim() == "Center";
            ASSERT_TRUE(layer().isVisible()) << step;
            if (!intro)
            {
                ASSERT_NE(layer().getTarget(), nullptr) << "step " << step + 1 << ": " << fields[0];
                EXPECT_EQ(layer().getPlacement(), OnboardingComp::placementFromName(fields[2].trim()));
                // The placement itself keeps the box in the window: nothing is pushed in.
                const auto box =
                    OnboardingComp::textBoxBounds(layer().targetArea(*layer().getTarget()),
                                                  layer().getPlacement(), layer().getLocalBounds());
                EXPECT_TRUE(juce::Rectangle<int>(0, 0, 1175, 730).contains(box.expanded(3)))
                    << "step " << step + 1 << ": " << fields[0] << " " << box.toString();
            }
            EXPECT_TRUE(editor->getLocalBounds().contains(layer().getTextBox()->getBounds())) << step;
            EXPECT_TRUE(layer().getShownText().startsWith(juce::String(step + 1) + "/" +
                                                          juce::String(lines.size()) + "."));
            // Only a closing page in the middle says the tour ends; every step beside a control,
            // the last one too, asks to continue.
            const bool closingPage = intro && step == lines.size() - 1;
            EXPECT_TRUE(layer().getShownText().endsWith(closingPage ? "\n\nClick here to end."
                                                                    : "\n\nClick here to continue."))
                << "step " << step + 1 << ": " << layer().getShownText();
            clickBox();
        }
        EXPECT_FALSE(layer().isVisible()) << "the tour has ended";
        EXPECT_FALSE(layer().isTourRunning());
        // The next tour gets a new editor, with no page, tab or modulator left over from this one.
        close();
    }
}
