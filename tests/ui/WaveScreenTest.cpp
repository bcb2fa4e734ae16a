/*
 * Checks that an operator's wave screen, its four point handles, the host parameters and the
 * engine's control points stay in step. The fixture opens the editor and builds one screen of its
 * own on the first call of screen(). Tests then change parameters, play mouse events on a handle
 * or call the screen directly, and read the result back from the parameters, the handles, the
 * engine or drawn pixels. After a change from the host's side they call settle() before they read
 * the handles.
 */
#include <gtest/gtest.h>

#include "EditorTestSupport.h"
#include "RepaintRecorder.h"
#include "engine/operator/CtrlPtWavetable.h"
#include "ui/panels/CtrlPtWtComponent.h"
#include "ui/panels/GenComponent.h"
#include "ui/panels/SynthComponent.h"
#include "ui/toolkit/MouseButtons.h"

#include <algorithm>
#include <future>
#include <thread>

namespace
{
// Operators count from 0 here but from 1 in the parameter names, while points count from 1 in
// both: pointId(0, 3, "Y") gives "Osc1 Point3 Y". Code that counts handles from 0 must therefore
// pass k + 1.
juce::String pointId(int op, int point, const char* axis)
{
    return "Osc" + juce::String(op + 1) + " Point" + juce::String(point) + " " + axis;
}

class WaveScreens : public EditorWindowTest
{
protected:
    WaveScreens()
    {
        menus.answerAtOnce = true;
        open();
    }
    // The screen has to go while its parent panel and the operator it was built from still exist;
    // the base fixture is torn down after this.
    ~WaveScreens() override { own.reset(); }

    // The operator matters only on the call that creates the screen; later calls return the same
    // one whatever they pass. The fixture owns it, and the operator panel is merely its parent.
    CtrlPtWtComponent& screen(int op = 0)
    {
        if (own == nullptr)
        {
            auto* panel = editor->getSynthPage()->operatorPanels[(size_t)op];
            own = std::make_unique<CtrlPtWtComponent>(processor.instrument.getTemplateOperator(op), panel);
            panel->addAndMakeVisible(*own);
            // Tests below rely on this size for their pixel positions, such as the corner at (265,
            // 93).
            own->setBounds(119, 6, 269, 97);
        }
        return *own;
    }

    // Mouse over handle k, then a drag to each screen position in turn, then the release.
    void drag(int k, std::initializer_list<juce::Point<float>> to)
    {
        auto& s = screen();
        auto* h = s.getHandle(k);
        // Without this enter the handle would ignore the drag that follows.
        h->mouseEnter(mouseEventAt(*h, {5.0f, 5.0f}));
        h->mouseDown(mouseEventAt(*h, {5.0f, 5.0f}, juce::ModifierKeys::leftButtonModifier));
        // The drag events are made on the screen, not on the handle, so the positions are screen
        // coordinates and keep their meaning while the handle moves.
        for (auto p : to)
            h->mouseDrag(mouseEventAt(s, p, juce::ModifierKeys::leftButtonModifier));
        h->mouseUp(mouseEventAt(*h, {5.0f, 5.0f}));
    }

    const mouse_buttons::ScopedOverride leftButton{
        juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier)};
    std::unique_ptr<CtrlPtWtComponent> own;
};
} // namespace

TEST_F(WaveScreens, TheHandlesFadeWithTheMixTowardsAClassicShapeAndGoWhenNeitherSideUsesThePoints)
{
    // Types 1 to 4 are drawn through the points. When both sides are such types the handles stay
    // opaque; when one is, alpha is that side's share of the mix. A mix of 0.25 from type 2 to
    // type 6 leaves 0.75, and from 6 to 2 gives 0.25. A share of 0 leaves the handle visible but
    // fully transparent, which is not the same as hidden.
    const struct
    {
        float wave, dest, mix;
        bool visible;
        float alpha;
    } rows[] = {
        {1, 4, 0.6f, true, 1.0f}, {2, 6, 0.25f, true, 0.75f}, {6, 2, 0.25f, true, 0.25f},
        {3, 8, 1.0f, true, 0.0f}, {5, 8, 0.5f, false, 0.0f},  {7, 5, 0.0f, false, 0.0f},
    };
    for (const auto& r : rows)
    {
        set("Osc1 Wave Type", r.wave);
        set("Osc1 Dest Wave Type", r.dest);
        set("Osc1 Wave Type Mix", r.mix);
        screen().refreshPointHandles();
        for (int k = 0; k < 4; ++k)
        {
            auto* h = screen().getHandle(k);
            EXPECT_EQ(h->isVisible(), r.visible) << r.wave << " " << r.dest;
            if (r.visible)
            {
                // JUCE stores a component's alpha in eight bits, so 0.25 comes back as 64 / 255,
                // about 0.251. Half a step is the largest rounding error.
                EXPECT_NEAR(h->getAlpha(), r.alpha, 0.5f / 255.0f) << r.wave << " " << r.dest;
            }
        }
    }
}

TEST_F(WaveScreens, AScreenPositionAndThePointDrawnThereAreOneMapping)
{
    auto& s = screen();
    ASSERT_EQ(s.getNumHandles(), 4);
    // The curve's corners: X 0 at 5, X 1 at W - 4; Y 1 at 5, Y -1 at H - 4.
    EXPECT_EQ(s.pointToScreen({0.0f, 1.0f}), juce::Point<float>(5.0f, 5.0f));
    // With the screen at 269 by 97, W - 4 is 265 and H - 4 is 93.
    EXPECT_EQ(s.pointToScreen({1.0f, -1.0f}), juce::Point<float>(265.0f, 93.0f));
    for (auto p : {juce::Point<float>(0.3f, 0.25f), juce::Point<float>(0.9f, -0.75f)})
    {
        const auto back = s.screenToPoint(s.pointToScreen(p));
        EXPECT_NEAR(back.x, p.x, 1e-6f);
        EXPECT_NEAR(back.y, p.y, 1e-6f);
    }
    // Each handle's centre lies on its point.
    for (int k = 0; k < 4; ++k)
    {
        const auto centre = s.getHandle(k)->getBounds().toFloat().getCentre();
        const auto point = s.pointToScreen(s.getBasePosition(k));
        // Component bounds are whole pixels, so the centre can miss the exact point by up to half
        // a pixel.
        EXPECT_NEAR(centre.x, point.x, 0.5f);
        EXPECT_NEAR(centre.y, point.y, 0.5f);
    }
}

TEST_F(WaveScreens, ADragWritesThePointHeldBetweenItsNeighboursAndInsideTheScreen)
{
    auto& s = screen();
    // Point 2 to the middle of the screen.
    drag(1, {s.pointToScreen({0.3f, 0.5f})});
    EXPECT_NEAR(units(pointId(0, 2, "X")), 0.3f, 1e-5f);
    EXPECT_NEAR(units(pointId(0, 2, "Y")), 0.5f, 1e-5f);

    // Beyond the right neighbour: it stops at the neighbour's x. Above the screen: Y 1; below: -1.
    const float third = units(pointId(0, 3, "X"));
    drag(1, {{250.0f, -40.0f}});
    // Compared without the looser tolerance used above: the point takes the neighbour's own value,
    // not one converted back from a pixel.
    EXPECT_FLOAT_EQ(units(pointId(0, 2, "X")), third);
    EXPECT_FLOAT_EQ(units(pointId(0, 2, "Y")), 1.0f);
    drag(1, {{2.0f, 300.0f}});
    EXPECT_FLOAT_EQ(units(pointId(0, 2, "X")), units(pointId(0, 1, "X")));
    EXPECT_FLOAT_EQ(units(pointId(0, 2, "Y")), -1.0f);

    // Neighbours a few pixels apart: the handle between them never jumps past either.
    set(pointId(0, 1, "X"), 0.40f);
    set(pointId(0, 2, "X"), 0.41f);
    set(pointId(0, 3, "X"), 0.42f);
    settle();
    // On an even scale from 5 to 265, the neighbours at 0.40 and 0.42 lie at about 109 and 114.2.
    // The list therefore covers positions far outside on both sides, just past the right neighbour
    // (115) and between the two (112 and 113).
    for (float x : {0.0f, 100.0f, 112.0f, 113.0f, 115.0f, 260.0f})
    {
        drag(1, {{x, 40.0f}});
        EXPECT_GE(units(pointId(0, 2, "X")), 0.40f) << x;
        EXPECT_LE(units(pointId(0, 2, "X")), 0.42f) << x;
    }
    // The drag writes the engine's point too: what the screen shows is what plays.
    const auto points = processor.instrument.getTemplateOperator(0)->getControlPoints();
    // Point 2 is at index 2 because this list has an entry ahead of the first movable point.
    // getBaseMovablePoints and the morph corners, used further down, start with point 1 at index
    // 0.
    EXPECT_NEAR(points[2].y, units(pointId(0, 2, "Y")), 1e-6f);
}

TEST_F(WaveScreens, AHandleDragsOnlyAfterTheMouseHasMovedOverItSinceTheLastRelease)
{
    auto& s = screen();
    auto* h = s.getHandle(0);
    const float before = units(pointId(0, 1, "Y"));
    // No enter has reached the handle yet, so this drag must change nothing.
    h->mouseDrag(mouseEventAt(s, {20.0f, 10.0f}));
    EXPECT_FLOAT_EQ(units(pointId(0, 1, "Y")), before);

    drag(0, {{20.0f, 10.0f}});
    const float after = units(pointId(0, 1, "Y"));
    EXPECT_NE(after, before);
    // The release clears the hover, so the next drag is ignored until a new enter arrives, even
    // though the handle was dragged a moment ago.
    EXPECT_FALSE(h->isHovered());
    h->mouseDrag(mouseEventAt(s, {20.0f, 80.0f}));
    EXPECT_FLOAT_EQ(units(pointId(0, 1, "Y")), after);
    EXPECT_TRUE(host.sequence.find('b') == std::string::npos); // no gestures around the drag
}

TEST_F(WaveScreens, APressHighlightsItsHandleAloneAndTellsTheOperatorPanel)
{
    auto& s = screen();
    struct Counter : juce::ChangeListener
    {
        void changeListenerCallback(juce::ChangeBroadcaster*) override { ++count; }
        int count = 0;
    } counter;
    s.addChangeListener(&counter);
    // Starts at a value that is neither a handle index nor the -1 for no press, so a listener that
    // is never called shows up as a failure.
    int pressedWhenTold = -2;
    struct Reader : juce::ChangeListener
    {
        Reader(CtrlPtWtComponent& sc, int& o) : screen(sc), out(o) {}
        // The pressed handle has to be read inside the callback, since it is back to -1 once the
        // button is released.
        void changeListenerCallback(juce::ChangeBroadcaster*) override { out = screen.getPressedHandle(); }
        CtrlPtWtComponent& screen;
        int& out;
    } reader(s, pressedWhenTold);
    s.addChangeListener(&reader);

    auto* third = s.getHandle(2);
    third->mouseEnter(mouseEventAt(*third, {5.0f, 5.0f}));
    third->mouseDown(mouseEventAt(*third, {5.0f, 5.0f}));
    third->mouseUp(mouseEventAt(*third, {5.0f, 5.0f}));
    // No message loop runs between the press and this check, so the notification must be delivered
    // synchronously. Press and release together give one call, not two.
    EXPECT_EQ(counter.count, 1);
    EXPECT_EQ(pressedWhenTold, 2);
    EXPECT_EQ(s.getPressedHandle(), -1);
    // The highlight outlives the release and stays until another point is highlighted.
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(s.getHandle(k)->isHighlighted(), k == 2);
    s.highlightPoint(0);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(s.getHandle(k)->isHighlighted(), k == 0);
    // The listeners are locals and die at the end of this body, while the screen lives on until
    // the fixture's destructor.
    s.removeChangeListener(&counter);
    s.removeChangeListener(&reader);
}

TEST_F(WaveScreens, TheHandleMenuLearnsAndUnlearnsEachAxisOnItsOwn)
{
    auto& s = screen();
    auto* h = s.getHandle(0);
    const int x = indexOf("Osc1 Point1 X"), y = indexOf("Osc1 Point1 Y");
    auto& instrument = processor.instrument;

    auto lines = rightClick(*h);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "Midi Learn for Point's X");
    EXPECT_EQ(lines[1].text, "Midi Learn for Point's Y");
    EXPECT_EQ(menus.shown.back().standardItemHeight, 15);
    rightClick(*h, CtrlPtComponent::learnY);
    EXPECT_EQ((int)instrument.controllerLearnTarget, y);

    // The map is indexed by controller number and holds a parameter index, or -1 for none.
    // Controller 7 now drives X, so the same menu entry that offered to learn X offers to unlearn
    // it and names 7.
    instrument.controllerMap[7] = x;
    instrument.controllerMap[21] = y;
    lines = rightClick(*h);
    EXPECT_EQ(lines[0].text, "Midi Unlearn for Point's X: 7");
    EXPECT_EQ(lines[1].text, "Midi Unlearn for Point's Y: 21");
    rightClick(*h, CtrlPtComponent::learnX);
    EXPECT_EQ((int)instrument.controllerMap[7], -1);
    EXPECT_EQ((int)instrument.controllerMap[21], y);
    EXPECT_FALSE(h->isHighlighted()); // a menu click is no press
}

TEST_F(WaveScreens, AutomationAndStateLoadsMoveTheHandles)
{
    auto& s = screen();
    processor.setParameter(indexOf("Osc1 Point2 Y"), 0.75f); // the host: 0.5 in units
    settle();
    EXPECT_FLOAT_EQ(s.getBasePosition(1).y, 0.5f);

    // The host moves every point to the right at once: each handle shows its own point, although the
    // handles refresh one after another and the next handle still shows its old point.
    const float xs[4] = {0.55f, 0.65f, 0.75f, 0.85f};
    // X runs from 0 to 1, so the host's normalised value equals the value in units. For Y, which
    // runs from -1 to 1, 0.75 above meant 0.75 * 2 - 1 = 0.5.
    for (int k = 0; k < 4; ++k)
        processor.setParameter(indexOf(pointId(0, k + 1, "X").toRawUTF8()), xs[k]);
    settle();
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(s.getBasePosition(k).x, xs[k], 1e-5f) << k;

    // A state load brings the default points back.
    processor.restoreStateFromXml(nullptr);
    settle();
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(s.getBasePosition(k).x, param(pointId(0, k + 1, "X").toRawUTF8()).defaultValue, 1e-5f)
            << k;
}

TEST_F(WaveScreens, PointKeepsTheXValuesInOrderAndStoresEqualOnesAsTheyAre)
{
    auto& s = screen();
    // Unsorted on purpose and with a duplicate: the values must come out ascending, and the two
    // 0.3s must not be nudged apart.
    s.placePointsX({0.8f, 0.3f, 0.3f, 0.1f});
    const float expected[4] = {0.1f, 0.3f, 0.3f, 0.8f};
    CurvePoint engine[4];
    ASSERT_EQ(processor.instrument.getTemplateOperator(0)->getBaseMovablePoints(engine, 4), 4);
    for (int k = 0; k < 4; ++k)
    {
        // Parameter, engine and handle are compared without a settle() in between, so all three
        // must be up to date when placePointsX returns.
        EXPECT_FLOAT_EQ(units(pointId(0, k + 1, "X")), expected[k]);
        EXPECT_FLOAT_EQ(engine[k].x, expected[k]);
        EXPECT_FLOAT_EQ(s.getBasePosition(k).x, expected[k]);
    }
    // The flag must be down again once the bulk change is over.
    EXPECT_FALSE((bool)processor.instrument.bulkPointUpdate);

    // Random results can only be checked for their rules: Y within -1 to 1, and X never falling
    // from one point to the next.
    s.randomizePointsX();
    s.randomizePointsY();
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_GE(units(pointId(0, k + 1, "Y")), -1.0f);
        EXPECT_LE(units(pointId(0, k + 1, "Y")), 1.0f);
        if (k > 0)
        {
            // Point names count from 1, so k names the left neighbour of the point at k + 1.
            EXPECT_LE(units(pointId(0, k, "X")), units(pointId(0, k + 1, "X")));
        }
    }
}

TEST_F(WaveScreens, TheScreenMenuAddsThePointsToTheMorphAndRemovingKeepsTheShapeInEveryCorner)
{
    auto& s = screen();
    auto& snapshot = processor.instrument.snapshot;
    snapshot.setOperatorInMorph(0, false);
    auto lines = rightClick(s);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "Add Control Points to MorphPad");
    EXPECT_EQ(lines[1].text, "Reset All in OP1");

    rightClick(s, CtrlPtWtComponent::addToMorph);
    EXPECT_TRUE(snapshot.isOperatorInMorph(0));
    lines = rightClick(s);
    EXPECT_EQ(lines[0].text, "Remove Control Points From MorphPad");

    set(pointId(0, 3, "Y"), 0.9f);
    // Point 3 was just raised to 0.9 while the operator was in the morph. Removing it must copy
    // the current points into all four corners; index [0][2] is the first operator's third point.
    rightClick(s, CtrlPtWtComponent::removeFromMorph);
    EXPECT_FALSE(snapshot.isOperatorInMorph(0));
    for (int corner = 0; corner < 4; ++corner)
        EXPECT_FLOAT_EQ(snapshot.getCornerPoints(corner)[0][2].y, 0.9f) << corner;
}

TEST_F(WaveScreens, TheCurveIsDrawnInTheOperatorsColourWithoutEverWaitingForTheEngine)
{
    const juce::uint32 curves[4] = {0xfffd9b00, 0xff00c3fe, 0xfff2be00, 0xff8fcd43};
    // Each rim is its curve colour with every channel divided by 1.12, which is what darker(0.12f)
    // does: 0xfd is 253, and 253 / 1.12 gives 225, or 0xe1.
    const juce::uint32 rims[4] = {0xffe18a00, 0xff00aee2, 0xffd8a900, 0xff7fb73b};
    for (int op = 0; op < 4; ++op)
    {
        EXPECT_EQ(CtrlPtWtComponent::curveColourFor(op).getARGB(), curves[op]);
        EXPECT_EQ(CtrlPtWtComponent::curveColourFor(op).darker(0.12f).getARGB(), rims[op]);
    }

    // A square wave (type 2) through the points: at the left the table is at its top or bottom.
    set("Osc1 Wave Type", 2.0f);
    auto& s = screen();
    s.refreshPointHandles();
    // Hidden so that no handle can cover the curve at the pixel read below.
    for (auto* h : {s.getHandle(0), s.getHandle(1), s.getHandle(2), s.getHandle(3)})
        h->setVisible(false);
    auto* op = processor.instrument.getTemplateOperator(0);
    float table[1024];
    ASSERT_TRUE(op->copyDisplayTable(table));
    const auto drawn = [&] { return s.createComponentSnapshot(s.getLocalBounds(), true, 1.0f); };
    // Pixel 10 lies 5 pixels into a curve 260 wide, and 5 / 260 * 1024 is about 19.7, hence table
    // entry 20. The square wave is flat there, so being one entry off does no harm.
    const int y = juce::roundToInt(s.pointToScreen({0.0f, table[20]}).y);
    EXPECT_EQ(drawn().getPixelAt(10, y).getARGB(), curves[0]);

    // The engine holds its lock for a whole block and its table lock while it builds: painting
    // waits for neither, and draws the copy it took last.
    std::promise<void> held, release;
    // The locks need a thread of their own: a JUCE critical section is re-entrant, so the test's
    // thread could take locks it held itself and would prove nothing.
    std::thread engine(
        [&]
        {
            const juce::ScopedLock engineLock(processor.instrument.engineLock);
            const juce::ScopedLock tableLock(op->tableLock);
            held.set_value();
            release.get_future().wait();
        });
    // Painting may start only once both locks are really held.
    held.get_future().wait();
    // The locks are released only after this returns, so a paint that waited for either would hang
    // the test instead of failing an expectation.
    const juce::Image whileBusy = drawn();
    release.set_value();
    engine.join();
    EXPECT_EQ(whileBusy.getPixelAt(10, y).getARGB(), curves[0]);

    // Screens too narrow for the table draw the picture only.
    for (int w : {9, 10, 1, 0})
    {
        // The margins take 5 pixels on the left and 4 on the right. Width 9 leaves the curve 0
        // pixels, width 10 leaves 1, and widths 1 and 0 make the span negative.
        s.setSize(w, 97);
        EXPECT_NO_FATAL_FAILURE(drawn()) << w;
    }
}

TEST_F(WaveScreens, TheScreenRefreshesOnlyWhileItIsShown)
{
    auto& s = screen();
    EXPECT_TRUE(s.isRefreshRunning());
    // Changing the page hides the screen through a parent, while setVisible below hides the screen
    // itself. Both must stop the refresh.
    click(editor->getSequencerButton());
    EXPECT_FALSE(s.isRefreshRunning());
    click(editor->getSynthButton());
    EXPECT_TRUE(s.isRefreshRunning());
    s.setVisible(false);
    EXPECT_FALSE(s.isRefreshRunning());
}

TEST_F(WaveScreens, BeforeAnyBlockIsRenderedTheScreenShowsTheWaveThePointsMake)
{
    // Points as a project leaves them, on every wave drawn through points; no block has been rendered.
    const std::pair<const char*, float> sound[] = {
        {"Osc1 Point1 X", 0.15f}, {"Osc1 Point2 Y", 0.8f}, {"Osc1 Point3 Y", -0.6f}, {"Osc1 Point4 X", 0.9f}};
    // A second instance does the playing, so the fixture's own processor never renders a block and
    // its screen has to work the wave out from the points.
    DravelAudioProcessor playing;
    playing.prepareToPlay(44100.0, 512);
    auto setBoth = [&](const char* id, float v)
    {
        set(id, v);
        auto* p = playing.getDvParameter(playing.getParameterIndexByName(id));
        // setValue takes the host's 0 to 1 range, so the value in units is normalised first.
        p->setValue(p->normalise(v));
    };
    for (const auto& [id, v] : sound)
        setBoth(id, v);
    auto& s = screen();
    for (float type : {1.0f, 2.0f, 3.0f, 4.0f})
    {
        setBoth("Osc1 Wave Type", type);
        s.refresh();
        // What the voices of an instance with the same sound read once it plays.
        juce::AudioBuffer<float> block(2, 512);
        juce::MidiBuffer midi;
        playing.processBlock(block, midi);
        std::array<float, 1024> played{};
        ASSERT_TRUE(playing.instrument.getTemplateOperator(0)->copyDisplayTable(played.data()));
        // All 1024 values must match exactly, so an approximation of the engine's table would not
        // pass.
        EXPECT_EQ(s.getShownTable(), played) << "wave type " << type;
        if (type == 1.0f)
        {
            // Guards against two tables that agree but both ignore the points: point 2 is at 0.8,
            // so the curve must rise above 0.7.
            EXPECT_GT(*std::max_element(played.begin(), played.end()), 0.7f) << "the high point shows";
        }
    }
}

TEST_F(WaveScreens, TheScreenRedrawsWhereItsWaveChangedAndNothingWhileNothingMoves)
{
    set("Osc1 Wave Type", 1.0f); // straight lines: a point shapes only the two segments it joins
    auto& s = screen();
    // The recorder becomes the screen's parent in place of the operator panel. With the screen at
    // its origin, recorded areas are in the screen's own coordinates.
    RepaintRecorder window(269, 97);
    window.addAndMakeVisible(s);
    s.setTopLeftPosition(0, 0);
    // Brings the picture up to date, so that clearing afterwards drops every repaint caused by the
    // setup.
    s.refresh();
    window.clear();
    for (int i = 0; i < 3; ++i)
        s.refresh();
    EXPECT_TRUE(window.areas.empty()) << "nothing moved";

    // Point 2 moves (automation): the curve changes between points 1 and 3 only, and the handle moves.
    const float left = s.pointToScreen(s.getBasePosition(0)).x,
                right = s.pointToScreen(s.getBasePosition(2)).x;
    processor.setParameter(indexOf("Osc1 Point2 Y"), 0.95f);
    settle();
    s.refresh();
    ASSERT_FALSE(window.areas.empty());
    const auto changed = window.unionOfAreas();
    EXPECT_GE(changed.getX(), (int)left - 10);
    EXPECT_LE(changed.getRight(), (int)right + 10);
    // A repaint of the whole screen would fail here.
    EXPECT_LT(changed.getWidth(), s.getWidth() / 2);
    window.clear();
    s.refresh();
    EXPECT_TRUE(window.areas.empty()) << "drawn once";
}
