#include "EditorTestSupport.h"

#include "engine/morph/Snapshot.h"
#include "ui/panels/CtrlPtWtComponent.h"
#include "ui/panels/GenComponent.h"
#include "ui/panels/SnapshotComponent.h"
#include "ui/panels/SstPad.h"
#include "ui/panels/SynthComponent.h"
#include "ui/toolkit/MouseButtons.h"
#include "ui/toolkit/VxButtons.h"
#include "ui/toolkit/VxComboBox.h"
#include "ui/toolkit/VxSlider.h"

#include <cmath>
#include <set>

// The morph panel and its pad in an open editor: corners stored by their buttons, the motion
// controls, the learn lists of the XY point, the pad's clicks and drags with motion off and on, and
// the sound that follows the point.

namespace
{
const juce::ModifierKeys noButtons;
const juce::ModifierKeys leftButton{juce::ModifierKeys::leftButtonModifier};
const juce::ModifierKeys rightButton{juce::ModifierKeys::rightButtonModifier};
const juce::ModifierKeys ctrlClick{juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier};
} // namespace

class MorphPanelTest : public EditorWindowTest
{
protected:
    MorphPanelTest()
    {
        open();
        panel = editor->getSynthPage()->morphPanel;
        pad = panel->pad;
    }

    Snapshot& snapshot() { return processor.instrument.snapshot; }
    float units(int index) { return processor.getParameterUnits(index); }

    // A click on the pad at p with these buttons held (as the system reports them).
    void clickPad(juce::Point<float> p, juce::ModifierKeys held = leftButton, int clicks = 1)
    {
        const mouse_buttons::ScopedOverride buttons(held);
        pad->mouseDown(mouseEventAt(*pad, p, held, p, clicks));
    }
    void motionOn()
    {
        const mouse_buttons::ScopedOverride buttons(noButtons);
        if (!panel->motionButton->getToggleState())
            click(panel->motionButton);
        ASSERT_TRUE(snapshot().isMotionEnabled());
    }
    void storeCorner(int i, juce::ModifierKeys held = noButtons)
    {
        const mouse_buttons::ScopedOverride buttons(held);
        click(panel->cornerButtons[(size_t)i]);
    }
    // The centre of path point i on the pad.
    juce::Point<int> centreOfPathPoint(int i)
    {
        const auto p = snapshot().getMotionPoint(i);
        return pad->centreOf({p.x, p.y}).toInt();
    }
    bool isPathColour(juce::Colour c) { return c.getRed() > 200 && c.getGreen() < 170 && c.getAlpha() > 200; }

    SnapshotComponent* panel = nullptr;
    SstPad* pad = nullptr;
};

TEST_F(MorphPanelTest, ThePanelAndItsPadWhereTheyAre)
{
    EXPECT_EQ(panel->getBounds(), juce::Rectangle<int>(407, 293, 361, 163));
    EXPECT_EQ(pad->getBounds(), juce::Rectangle<int>(100, 25, 161, 114));
    EXPECT_FALSE(pad->isOpaque());
    const juce::Rectangle<int> corners[] = {
        {78, 3, 20, 20}, {264, 3, 20, 20}, {78, 142, 20, 20}, {264, 142, 20, 20}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(panel->cornerButtons[(size_t)i]->getBounds(), corners[i]);
        EXPECT_EQ(panel->cornerButtons[(size_t)i]->getButtonText(), juce::String(i + 1));
    }
    EXPECT_EQ(panel->motionButton->getBounds(), juce::Rectangle<int>(289, 10, 62, 20));
    EXPECT_EQ(panel->speedKnob->getBounds(), juce::Rectangle<int>(25, 73, 31, 31));
    EXPECT_EQ(panel->learnYBox->getBounds(), juce::Rectangle<int>(302, 133, 43, 20));
    EXPECT_EQ(panel->syncRateBox->getItemText(4), "1 / 2T");
    EXPECT_EQ(panel->syncRateBox->getItemId(4), 12);
    EXPECT_EQ(panel->curveBox->getNumItems(), 10);
    EXPECT_TRUE(panel->isTimerRunning());
    EXPECT_EQ(panel->getTimerInterval(), 16);

    // The main point sits in the middle, 17 pixels; nothing stored yet.
    auto* main = pad->getMainPoint();
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(main->getBounds(), juce::Rectangle<int>(72, 48, 17, 17));
    EXPECT_EQ(panel->cornerButtons[0]->getNormalImage(),
              editor->loadImage("Morph/snapshot_selector_off.png"));
    EXPECT_TRUE(panel->cornerButtons[0]->getNormalImage().isValid());
}

TEST_F(MorphPanelTest, AutomationOfTheXYParametersMovesThePoint)
{
    processor.setParameter(490, 0.25f);
    processor.setParameter(491, 1.0f);
    settle();
    EXPECT_EQ(pad->getMainPoint()->getBounds(), juce::Rectangle<int>(36, 97, 17, 17));
}

TEST_F(MorphPanelTest, WhileTheMotionPlaysTheMainPointShowsWhereItIs)
{
    motionOn();
    clickPad({20.0f, 20.0f});
    clickPad({140.0f, 95.0f});
    panel->timerCallback();
    EXPECT_FALSE(pad->getMainPoint()->isVisible()) << "motion on, not playing";

    // HOLD plays the motion without notes.
    processor.prepareToPlay(44100.0, 512);
    click(panel->holdButton);
    ASSERT_TRUE(snapshot().isRunning());
    juce::AudioBuffer<float> buffer(2, 512);
    juce::MidiBuffer midi;
    for (int block = 0; block < 20; ++block)
        processor.processBlock(buffer, midi);
    panel->timerCallback();
    auto* main = pad->getMainPoint();
    EXPECT_TRUE(main->isVisible());
    const auto at = snapshot().getMainPoint();
    EXPECT_EQ(main->getX(), (int)(144.0f * at.x));
    EXPECT_EQ(main->getY(), (int)(97.0f * at.y));
}

TEST_F(MorphPanelTest, ACornerButtonStoresTheSoundAndTakesThePointThere)
{
    storeCorner(2);
    EXPECT_TRUE(snapshot().isCornerStored(2));
    EXPECT_EQ(units(490), 0.0f);
    EXPECT_EQ(units(491), 1.0f);
    EXPECT_EQ(pad->getMainPoint()->getBounds(), juce::Rectangle<int>(0, 97, 17, 17));
    EXPECT_EQ(panel->cornerButtons[2]->getNormalImage(), editor->loadImage("Morph/snapshot_selector_on.png"));
    EXPECT_EQ(panel->cornerButtons[2]->getPressedImage(),
              editor->loadImage("Morph/snapshot_selector_off.png"));

    // A context click stores nothing.
    for (auto held : {rightButton, ctrlClick})
    {
        storeCorner(1, held);
        EXPECT_FALSE(snapshot().isCornerStored(1));
    }
    // The buttons held at the press decide: when the release clicks, the system holds none any more.
    auto* button = panel->cornerButtons[1];
    for (auto held : {rightButton, ctrlClick, leftButton})
    {
        {
            const mouse_buttons::ScopedOverride pressed(held);
            button->mouseDown(mouseEventAt(*button, {5.0f, 5.0f}, held, {5.0f, 5.0f}));
        }
        const mouse_buttons::ScopedOverride released(noButtons);
        button->mouseUp(mouseEventAt(*button, {5.0f, 5.0f}, held, {5.0f, 5.0f}));
        snapshot::dispatchPendingMessages();
        EXPECT_EQ(snapshot().isCornerStored(1), held == leftButton);
    }
    EXPECT_EQ(units(490), 1.0f);
    EXPECT_EQ(units(491), 0.0f);

    // With motion on a store leaves the point where it is.
    motionOn();
    storeCorner(3);
    EXPECT_TRUE(snapshot().isCornerStored(3));
    EXPECT_EQ(units(490), 1.0f);
    EXPECT_EQ(units(491), 0.0f);
}

TEST_F(MorphPanelTest, SyncDisablesTheSpeedKnob)
{
    ASSERT_EQ(units(489), 1.0f);
    EXPECT_FALSE(panel->speedKnob->isEnabled());
    EXPECT_EQ(panel->speedKnob->getTooltip(), "Disabled if Motion is tempo synced.");
    click(panel->syncButton);
    EXPECT_EQ(units(489), 0.0f);
    EXPECT_TRUE(panel->speedKnob->isEnabled());
    EXPECT_EQ(panel->speedKnob->getTooltip(), "");
    panel->speedKnob->setValue(2.5, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(units(488), 2.5f);
}

TEST_F(MorphPanelTest, LearnListsShowTheControllerAndWriteNothing)
{
    auto& map = processor.instrument.controllerMap;
    map[20] = 490;
    map[1] = 491;
    host.changes.clear();
    processor.refreshAfterStateLoad();
    settle();
    EXPECT_EQ(panel->learnXBox->getSelectedId(), 11);
    EXPECT_EQ(panel->learnXBox->getText(), "CC 20");
    EXPECT_EQ(panel->learnYBox->getSelectedId(), 22);
    EXPECT_EQ(panel->learnYBox->getText(), "CC 1");
    EXPECT_EQ(panel->learnYBox->getNumItems(), 22);

    map[20] = -1;
    panel->updateLearnSelector(0, -2);
    EXPECT_EQ(panel->learnXBox->getSelectedId(), 1);
    EXPECT_EQ(panel->learnXBox->getText(), "UNSET");
    settle();
    for (const auto& change : host.changes)
        EXPECT_TRUE(change.first != 492 && change.first != 493) << "showing a controller marks no change";
    EXPECT_EQ(units(492), 1.0f);
    EXPECT_EQ(map[1], 491) << "the mapping stays";

    // The engine's notification of a learnt controller.
    processor.notifyEditor(2, 25);
    settle();
    EXPECT_EQ(panel->learnXBox->getText(), "CC 25");
    EXPECT_EQ(panel->learnXBox->getSelectedId(), 16);

    // The user's choice is written.
    panel->learnXBox->setSelectedId(5, juce::sendNotificationSync);
    EXPECT_EQ(units(492), 5.0f);
    EXPECT_EQ(map[14], 490);
}

TEST_F(MorphPanelTest, ClicksAndDragsPlaceTheMainPointWithMotionOff)
{
    clickPad({0.0f, 0.0f});
    EXPECT_EQ(units(490), 0.0f);
    EXPECT_EQ(units(491), 0.0f);
    EXPECT_EQ(pad->getMainPoint()->getBounds(), juce::Rectangle<int>(0, 0, 17, 17));

    clickPad({5.0f, 57.0f});
    EXPECT_EQ(units(490), 0.0f) << "5 pixels from the edge clamps to 8.5";
    EXPECT_NEAR(units(491), (57.0f - 8.5f) / 97.0f, 1e-5f);

    // Dragging the main point by its middle moves it without a jump.
    auto* main = pad->getMainPoint();
    const auto before = main->getBounds();
    const juce::Point<float> grab{8.5f, 8.5f};
    main->mouseDrag(mouseEventAt(*main, grab, leftButton, grab));
    EXPECT_EQ(main->getBounds(), before);
    main->mouseDrag(mouseEventAt(*main, grab + juce::Point<float>(14.4f, 0.0f), leftButton, grab));
    EXPECT_NEAR(units(490), 14.4f / 144.0f, 1e-3f);

    // Nothing draws while motion is off.
    snapshot().addMotionPoint({0.2f, 0.2f});
    snapshot().addMotionPoint({0.8f, 0.8f});
    EXPECT_FALSE(isPathColour(paintedAt(*pad, 80, 57)));
}

TEST_F(MorphPanelTest, WithMotionOnClicksDrawThePath)
{
    motionOn();
    EXPECT_FALSE(pad->getMainPoint()->isVisible());
    clickPad({20.0f, 20.0f});
    clickPad({140.0f, 20.0f});
    clickPad({140.0f, 95.0f});
    ASSERT_EQ(snapshot().getNumMotionPoints(), 3);
    ASSERT_EQ(pad->getNumMotionPointComponents(), 3);
    EXPECT_EQ(pad->getMotionPointComponent(1)->getBounds().getCentre(), centreOfPathPoint(1));
    EXPECT_EQ(pad->getMotionPointComponent(1)->getWidth(), 10);

    // Two segments; CIRCULAR1 closes the path with a third.
    const auto a = centreOfPathPoint(0), b = centreOfPathPoint(1), c = centreOfPathPoint(2);
    const auto middle = [](juce::Point<int> p, juce::Point<int> q) { return (p + q) / 2; };
    EXPECT_TRUE(isPathColour(paintedAt(*pad, middle(a, b).x, middle(a, b).y)));
    EXPECT_TRUE(isPathColour(paintedAt(*pad, middle(b, c).x, middle(b, c).y)));
    panel->directionBox->setSelectedId(1, juce::sendNotificationSync);
    EXPECT_FALSE(isPathColour(paintedAt(*pad, middle(c, a).x, middle(c, a).y)));
    panel->directionBox->setSelectedId(4, juce::sendNotificationSync);
    EXPECT_EQ(snapshot().getDirection(), Snapshot::circularForward);
    EXPECT_TRUE(isPathColour(paintedAt(*pad, middle(c, a).x, middle(c, a).y)));

    // A drag moves the newest point; a drag on an older point moves that one.
    {
        const mouse_buttons::ScopedOverride buttons(leftButton);
        pad->mouseDrag(mouseEventAt(*pad, {100.0f, 100.0f}, leftButton, {140.0f, 95.0f}));
    }
    EXPECT_NEAR(snapshot().getMotionPoint(2).x, (100.0f - 8.5f) / 144.0f, 1e-5f);
    {
        const mouse_buttons::ScopedOverride buttons(leftButton);
        auto* first = pad->getMotionPointComponent(0);
        const float x0 = snapshot().getMotionPoint(0).x;
        first->mouseDrag(mouseEventAt(*first, {15.0f, 5.0f}, leftButton, {5.0f, 5.0f}));
        EXPECT_NEAR(snapshot().getMotionPoint(0).x, x0 + 10.0f / 144.0f, 0.01f) << "the dragged point moves";
        const mouse_buttons::ScopedOverride right(rightButton);
        pad->mouseDrag(mouseEventAt(*pad, {60.0f, 60.0f}, rightButton, {60.0f, 60.0f}));
    }
    EXPECT_NEAR(snapshot().getMotionPoint(2).x, (100.0f - 8.5f) / 144.0f, 1e-5f)
        << "no drag with the menu button";

    // A double-click on the middle point removes it: the first joins the third.
    auto* second = pad->getMotionPointComponent(1);
    pad->mouseDoubleClick(mouseEventAt(*second, {5.0f, 5.0f}, leftButton, {5.0f, 5.0f}, 2));
    EXPECT_EQ(snapshot().getNumMotionPoints(), 2);
    EXPECT_EQ(pad->getNumMotionPointComponents(), 2);

    // A double-click on the empty pad adds one point, not two.
    clickPad({80.0f, 60.0f}, leftButton, 1);
    clickPad({80.0f, 60.0f}, leftButton, 2);
    pad->mouseDoubleClick(mouseEventAt(*pad, {80.0f, 60.0f}, leftButton, {80.0f, 60.0f}, 2));
    EXPECT_EQ(snapshot().getNumMotionPoints(), 3);
    EXPECT_EQ(pad->getNumMotionPointComponents(), 3);

    // MOTION off hides the path and shows the main point; the path stays stored.
    click(panel->motionButton);
    EXPECT_TRUE(pad->getMainPoint()->isVisible());
    EXPECT_FALSE(pad->getMotionPointComponent(0)->isVisible());
    EXPECT_EQ(snapshot().getNumMotionPoints(), 3);
}

TEST_F(MorphPanelTest, ThePadMenusResetThePathOrEverything)
{
    storeCorner(0);
    storeCorner(3);
    motionOn();
    clickPad({30.0f, 30.0f});
    clickPad({120.0f, 80.0f});

    // Left-handed: the right button adds a point, the left one opens the menu.
    editor->leftHanded = true;
    clickPad({60.0f, 60.0f}, rightButton);
    EXPECT_EQ(snapshot().getNumMotionPoints(), 3);
    menus.choose(SstPad::resetPathItem);
    clickPad({60.0f, 60.0f}, leftButton);
    snapshot::dispatchPendingMessages();
    ASSERT_EQ(menus.shown.size(), 1u);
    ASSERT_EQ(menus.shown[0].lines.size(), 2u);
    EXPECT_EQ(menus.shown[0].lines[0].text, "Reset");
    EXPECT_EQ(menus.shown[0].lines[1].text, "Reset All Snapshots");
    EXPECT_EQ(snapshot().getNumMotionPoints(), 0);
    EXPECT_EQ(pad->getNumMotionPointComponents(), 0);
    editor->leftHanded = false;

    clickPad({30.0f, 30.0f});
    menus.choose(SstPad::resetAllItem);
    clickPad({60.0f, 60.0f}, ctrlClick);
    snapshot::dispatchPendingMessages();
    EXPECT_FALSE(snapshot().hasStoredSnapshots());
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FALSE(snapshot().isCornerStored(i));
        EXPECT_EQ(panel->cornerButtons[(size_t)i]->getNormalImage(),
                  editor->loadImage("Morph/snapshot_selector_off.png"));
    }
    EXPECT_EQ(snapshot().getNumMotionPoints(), 0);
    EXPECT_EQ(pad->getNumMotionPointComponents(), 0);
    EXPECT_EQ(units(484), 0.0f);
    EXPECT_FALSE(panel->motionButton->getToggleState());
    EXPECT_TRUE(pad->getMainPoint()->isVisible());

    // MOTION on again shows no path points; with motion off the menu offers only the full reset.
    motionOn();
    EXPECT_EQ(pad->getNumMotionPointComponents(), 0);
    click(panel->motionButton);
    clickPad({60.0f, 60.0f}, rightButton);
    snapshot::dispatchPendingMessages();
    ASSERT_EQ(menus.shown.size(), 3u);
    EXPECT_EQ(menus.shown[2].lines.size(), 1u);
    EXPECT_EQ(menus.shown[2].lines[0].itemId, SstPad::resetAllItem);
}

TEST_F(MorphPanelTest, TheWaveScreensFollowThePointOnlyOnceACornerIsStored)
{
    auto& panels = editor->getSynthPage()->operatorPanels;
    const auto screen = [&](int op) { return panels[(size_t)op]->waveScreen; };
    // The point the engine plays for control point k of operator op (its LFOs aside).
    const auto enginePoint = [&](int op, int k)
    {
        CurvePoint read[4];
        processor.instrument.templateSynth.getOperator(op)->getBaseMovablePoints(read, 4);
        return juce::Point<float>(read[k].x, read[k].y);
    };
    // Every handle of the screens of the operators in the morph sits on the blended point, on the
    // screen as well as in the screen's own record; the others sit on the operator's own points.
    const auto expectHandlesOnTheBlend = [&](const char* when)
    {
        SCOPED_TRACE(when);
        const auto blended = snapshot().getBlendedPoints();
        for (int op = 0; op < 4; ++op)
            for (int k = 0; k < 4; ++k)
            {
                SCOPED_TRACE("operator " + std::to_string(op) + " handle " + std::to_string(k));
                const auto b = blended[(size_t)op][(size_t)k];
                const auto expected =
                    snapshot().isOperatorInMorph(op) ? juce::Point<float>(b.x, b.y) : enginePoint(op, k);
                const auto base = screen(op)->getBasePosition(k);
                EXPECT_NEAR(base.x, expected.x, 1e-6f);
                EXPECT_NEAR(base.y, expected.y, 1e-6f);
                EXPECT_NEAR(enginePoint(op, k).x, expected.x, 1e-6f);
                EXPECT_NEAR(enginePoint(op, k).y, expected.y, 1e-6f);
                const auto centre = screen(op)->getHandle(k)->getBounds().toFloat().getCentre();
                const auto onScreen = screen(op)->pointToScreen(expected);
                EXPECT_NEAR(centre.x, onScreen.x, 0.51f);
                EXPECT_NEAR(centre.y, onScreen.y, 0.51f);
            }
    };

    // No corner stored: moving the point moves no handle.
    settle();
    const auto untouched = screen(0)->getBasePosition(0);
    clickPad({30.0f, 30.0f});
    settle();
    EXPECT_EQ(screen(0)->getBasePosition(0), untouched);

    // Operator 4 leaves the morph; a corner with the first point of operator 1 at 0.05 and the
    // third point of operator 2 at 0.5 high, another with 0.20 and -0.5.
    snapshot().setOperatorInMorph(3, false);
    processor.setParameterFromEditor(indexOf("Osc1 Point1 X"), 0.05f);
    processor.setParameterFromEditor(indexOf("Osc2 Point3 Y"), 0.5f);
    storeCorner(0);
    processor.setParameterFromEditor(indexOf("Osc1 Point1 X"), 0.20f);
    processor.setParameterFromEditor(indexOf("Osc2 Point3 Y"), -0.5f);
    storeCorner(1);
    // Operator 4's own point moves after the corners were stored (automation).
    processor.setParameter(indexOf("Osc4 Point2 Y"), 0.9f);
    settle();

    clickPad({8.5f, 8.5f}); // corner 1's place
    settle();
    EXPECT_FLOAT_EQ(screen(0)->getBasePosition(0).x, 0.05f);
    EXPECT_FLOAT_EQ(screen(1)->getBasePosition(2).y, 0.5f);
    expectHandlesOnTheBlend("at the first corner");

    clickPad({80.5f, 8.5f}); // half way to corner 2
    settle();
    EXPECT_NEAR(screen(0)->getBasePosition(0).x, 0.125f, 1e-5f);
    EXPECT_NEAR(screen(1)->getBasePosition(2).y, 0.0f, 1e-5f);
    expectHandlesOnTheBlend("between the corners");

    // A playing motion between the two corners: the handles follow it as it goes.
    motionOn();
    clickPad({8.5f, 8.5f});
    clickPad({152.5f, 8.5f});
    processor.prepareToPlay(44100.0, 512);
    click(panel->holdButton);
    ASSERT_TRUE(snapshot().isMotionRunning());
    juce::AudioBuffer<float> buffer(2, 512);
    juce::MidiBuffer midi;
    std::set<float> seen;
    for (int round = 0; round < 4; ++round)
    {
        for (int block = 0; block < 7; ++block)
            processor.processBlock(buffer, midi);
        panel->timerCallback();
        snapshot::dispatchPendingMessages();
        expectHandlesOnTheBlend("while the motion plays");
        seen.insert(screen(0)->getBasePosition(0).x);
    }
    EXPECT_GT(seen.size(), 1u) << "the motion moved the blend";
    processor.releaseResources();
}

TEST_F(MorphPanelTest, AStateLoadRebuildsThePathAndCorners)
{
    motionOn();
    clickPad({30.0f, 30.0f});
    storeCorner(1);
    processor.restoreStateFromXml(nullptr);
    settle();
    EXPECT_EQ(pad->getNumMotionPointComponents(), 0);
    EXPECT_FALSE(snapshot().isCornerStored(1));
    EXPECT_EQ(panel->cornerButtons[1]->getNormalImage(),
              editor->loadImage("Morph/snapshot_selector_off.png"));
    EXPECT_FALSE(panel->motionButton->getToggleState());
    EXPECT_TRUE(pad->getMainPoint()->isVisible());
}

namespace
{
// How bright a held note sounds: the energy of the signal's differences against its own, over the
// second half of a quarter second.
double brightnessOfNote(DravelAudioProcessor& p)
{
    juce::AudioBuffer<float> buffer(2, 512);
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 57, (juce::uint8)100), 0);
    double energy = 0.0, differences = 0.0;
    float previous = 0.0f;
    for (int block = 0; block < 24; ++block)
    {
        p.processBlock(buffer, midi);
        midi.clear();
        const float* x = buffer.getReadPointer(0);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            if (block >= 12)
            {
                energy += (double)x[i] * x[i];
                differences += (double)(x[i] - previous) * (x[i] - previous);
            }
            previous = x[i];
        }
    }
    midi.addEvent(juce::MidiMessage::allNotesOff(1), 0);
    p.processBlock(buffer, midi);
    return energy > 0.0 ? std::sqrt(differences / energy) : 0.0;
}
} // namespace

// End to end: two corners stored by their buttons, the point dragged from one to the other, and the
// note that sounds brighter there.
TEST_F(MorphPanelTest, DraggingThePointBetweenStoredCornersChangesTheSound)
{
    processor.prepareToPlay(44100.0, 512);
    param("Osc1 Wave Type").setValue(0.75f); // a saw
    auto& cutoff = param("FX Filter1 Cutoff");
    cutoff.setValue(0.45f);
    storeCorner(0);
    cutoff.setValue(0.9f);
    storeCorner(1);
    ASSERT_EQ(units(490), 1.0f);

    clickPad({8.5f, 8.5f});
    EXPECT_NEAR(cutoff.getValue(), 0.45f, 1e-4f);
    const double dark = brightnessOfNote(processor);
    {
        const mouse_buttons::ScopedOverride buttons(leftButton);
        pad->mouseDrag(mouseEventAt(*pad, {80.5f, 8.5f}, leftButton, {8.5f, 8.5f}));
        EXPECT_NEAR(cutoff.getValue(), 0.675f, 1e-3f);
        pad->mouseDrag(mouseEventAt(*pad, {152.5f, 8.5f}, leftButton, {8.5f, 8.5f}));
    }
    EXPECT_NEAR(cutoff.getValue(), 0.9f, 1e-4f);
    const double bright = brightnessOfNote(processor);
    EXPECT_GT(dark, 0.0);
    EXPECT_GT(bright, 1.5 * dark) << dark << " " << bright;
}
