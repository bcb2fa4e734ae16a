/*
 * Drives the curve editor with simulated clicks, scripted menu choices and direct calls, then
 * compares the pixel points it shows with the normalised points, ratios and loop indices its owner
 * receives. CurveOwner supplies the first curve and records what is sent back, and the fixture
 * replaces the menu runner with a scripted one. A menu's answer takes effect only once pending
 * messages are dispatched, so tests script the choice, click, dispatch and then check.
 */
#include "UiTestSupport.h"
#include "support/ScriptedRunners.h"
#include "ui/toolkit/GenericDragPointMap.h"
#include "ui/toolkit/MouseButtons.h"

namespace
{
using Point = GenericDragPointMap::Point;

// A curve owner as the engine's are: it keeps what the editor sends and hands out copies.
struct CurveOwner : GenericDragPointMap::DragPointMapListener
{
    // The middle y of 0.99 does not fall on a whole pixel of a 142 pixel high map, so a round trip
    // through the editor visibly changes it.
    std::vector<Point> points{{0.0f, 0.5f}, {0.5f, 0.99f}, {1.0f, 0.5f}};
    std::vector<float> ratios{1.0f, 1.0f, 1.0f};
    int loopStart = -1, loopEnd = -1;
    float table[GenericDragPointMap::curveTableSize] = {};
    int sends = 0;

    std::vector<Point> getDragPoints() override { return points; }
    // Hands out a pointer to the live list, unlike getDragPoints, which returns a copy.
    const std::vector<float>* getCurveRatios() override { return &ratios; }
    void clearLoop() override { loopStart = loopEnd = -1; }
    int getLoopStart() override { return loopStart; }
    int getLoopEnd() override { return loopEnd; }
    // Both indices must be set and in order: a start of 2 with an end of -1 is not on, nor is a
    // loop that starts and ends at the same point.
    bool isLoopOn() override { return loopStart >= 0 && loopStart < loopEnd; }
    const float* getCurveTable() override { return table; }
    void setDragPoints(const std::vector<Point>& p, const std::vector<float>& r, int s, int e) override
    {
        points = p;
        ratios = r;
        loopStart = s;
        loopEnd = e;
        // Counts the writes, so a test can tell an edit that was refused from one that sent the
        // same curve again.
        ++sends;
    }
};

// The modulator editor's shape: 328 x 142, values -1..1, margins 2.
struct ModulatorShaped : GenericDragPointMap
{
    // The base keeps working with the owner it is given, so each test declares the owner before
    // the map and thereby destroys it after the map.
    ModulatorShaped(CurveOwner& owner, bool leftHanded = false)
        : GenericDragPointMap(&owner, 328, 142, -1.0f, 1.0f, true, false, false, 2, 2, leftHanded)
    {
    }
    using GenericDragPointMap::resetPoints;
    using GenericDragPointMap::setRandomEnabled;
};

// Lets a braced list be compared inside EXPECT_EQ: the call's parentheses hide the commas from the
// macro, which would otherwise split the list into several arguments.
std::vector<juce::Point<int>> pixels(std::initializer_list<juce::Point<int>> list)
{
    return list;
}

const juce::ModifierKeys leftButton{juce::ModifierKeys::leftButtonModifier};
const juce::ModifierKeys rightButton{juce::ModifierKeys::rightButtonModifier};

class DragPointMapTest : public ::testing::Test
{
protected:
    // A click on an empty place of the editor at map pixel (x, y), with these buttons held.
    void clickEditor(GenericDragPointMap& map, int x, int y, juce::ModifierKeys buttons = leftButton)
    {
        // The override and the event carry the same buttons, so the click is consistent whichever
        // of the two the editor reads. The override ends with this function.
        const mouse_buttons::ScopedOverride held(buttons);
        map.mouseDown(mouseEventAt(map, {(float)x, (float)y}, buttons));
    }
    void clickPoint(GenericDragPointMap& map, int index, juce::ModifierKeys buttons)
    {
        auto* point = map.getDragPoint(index);
        // A failed ASSERT leaves only this helper, not the calling test; it is here to prevent the
        // null dereference below.
        ASSERT_NE(point, nullptr);
        const mouse_buttons::ScopedOverride held(buttons);
        point->mouseDown(mouseEventAt(*point, {5.0f, 5.0f}, buttons));
    }
    void doubleClickPoint(GenericDragPointMap& map, int index)
    {
        auto* point = map.getDragPoint(index);
        ASSERT_NE(point, nullptr);
        // The event names the point as its component but is handed to the map, which has to find
        // out from the event which point was hit. An event that names the map itself removes
        // nothing.
        map.mouseDoubleClick(mouseEventAt(*point, {5.0f, 5.0f}, leftButton, {5.0f, 5.0f}, 2));
    }
    // Five points at x 0, 82, 164, 246, 328 with the loop from..to.
    void fivePoints(CurveOwner& owner, GenericDragPointMap& map, int from, int to)
    {
        map.rebuildPoints({{0.0f, 0.5f}, {0.25f, 0.5f}, {0.5f, 0.5f}, {0.75f, 0.5f}, {1.0f, 0.5f}},
                          {1, 1, 1, 1, 1}, from, to);
        // Cleared after the rebuild, so that sends counts only the edits a test makes afterwards.
        owner.sends = 0;
    }

    // Declared before the seam that refers to it, so the runner is destroyed after the seam has
    // been undone.
    ScriptedMenuRunner menus;
    Seam<VxMenuRunner>::Scoped menuSeam{menus};
};
} // namespace

TEST(CurveShape, TheEditorAndTheEngineShareOneSegmentFunction)
{
    // The same ratio bows a rising and a falling segment to the same side.
    const struct
    {
        // Halfway along a segment, ratio 4 gives 1 - 0.5^4 = 0.9375 and its reciprocal 0.25 gives
        // the mirrored 0.5^4 = 0.0625. Ratio 1 is the straight line.
        float ratio, expected;
    } cases[] = {{4.0f, 0.9375f}, {0.25f, 0.0625f}, {1.0f, 0.5f}};
    for (const auto& c : cases)
    {
        EXPECT_NEAR(GenericDragPointMap::curveValue(0.5f, c.ratio, 0.0f, 1.0f), c.expected, 1e-6f) << c.ratio;
        EXPECT_NEAR(GenericDragPointMap::curveValue(0.5f, c.ratio, 1.0f, 0.0f), c.expected, 1e-6f) << c.ratio;
    }
}

TEST_F(DragPointMapTest, ARebuildQuantisesToPixelsAndASendHandsBackOneRatioPerPoint)
{
    CurveOwner owner;
    owner.ratios = {2.0f, 0.5f, 3.0f}; // the last ratio belongs to no segment
    ModulatorShaped map(owner);
    // Pixel y runs downwards from the top value: (1 - 0.5) * 142 = 71, and (1 - 0.99) * 142 =
    // 1.42, which is cut to 1. The middle x is 0.5 * 328 = 164.
    EXPECT_EQ(map.getMapPoints(), pixels({{0, 71}, {164, 1}, {328, 71}}));
    EXPECT_EQ(owner.sends, 0) << "building reads, it does not write";

    map.sendPointsToListener();
    ASSERT_EQ(owner.points.size(), 3u);
    EXPECT_FLOAT_EQ(owner.points[0].x, 0.0f);
    EXPECT_FLOAT_EQ(owner.points[0].y, 0.5f);
    EXPECT_FLOAT_EQ(owner.points[1].x, 0.5f);
    // The owner gets the value of the pixel, 1 - 1/142 = 0.9929578, and not the 0.99 it handed
    // over.
    EXPECT_NEAR(owner.points[1].y, 0.9929578f, 1e-6f);
    EXPECT_FLOAT_EQ(owner.points[2].x, 1.0f);
    EXPECT_FLOAT_EQ(owner.points[2].y, 0.5f);
    // The last ratio comes back as 1 instead of 3, because no segment starts at the last point.
    EXPECT_EQ(owner.ratios, (std::vector<float>{2.0f, 0.5f, 1.0f}));

    // The last point's handle belongs to no segment: hidden. The others sit on their segments.
    EXPECT_TRUE(map.getHandle(0)->isVisible());
    EXPECT_TRUE(map.getHandle(1)->isVisible());
    EXPECT_FALSE(map.getHandle(2)->isVisible());
    // Halfway between the columns 0 and 164 of the segment's two ends.
    EXPECT_EQ(map.getHandle(0)->hx, 82);
    EXPECT_EQ(map.getHandle(0)->hy, (int)map.getSegmentCurveY(0, 0.5f));
}

TEST_F(DragPointMapTest, RebuildsTakeWhatOwnersAndStatesHandOverWithoutBreaking)
{
    CurveOwner owner;
    ModulatorShaped map(owner);
    map.setLoopEditable(true);

    // A short ratio list: the missing ratios are straight segments.
    map.rebuildPoints({{0.0f, 0.5f}, {0.25f, 1.0f}, {0.75f, 0.0f}, {1.0f, 0.5f}}, {3.0f}, 1, 2);
    EXPECT_EQ(map.getNumDragPoints(), 4);
    EXPECT_DOUBLE_EQ(map.getHandle(0)->getValue(), 3.0);
    EXPECT_DOUBLE_EQ(map.getHandle(1)->getValue(), 1.0);
    EXPECT_EQ(map.getLoopStart(), 1);
    EXPECT_EQ(map.getLoopEnd(), 2);
    EXPECT_TRUE(map.isLoopEditable()) << "whether the loop can be edited stays the owner's choice";

    // Unsorted points come in order of x, each ratio with its point; a loop naming them by their old
    // places names none. Values outside the square, and NaN, are brought inside it.
    map.rebuildPoints({{1.0f, 0.5f}, {0.0f, 0.5f}, {0.5f, 2.0f}, {std::nanf(""), -1.0f}},
                      {4.0f, 2.0f, 3.0f, 5.0f}, 0, 2);
    // The point without a valid x goes to column 0 and follows the one already there, which came
    // earlier in the list. Its y of -1 becomes 0 and so pixel 142, while the y of 2 becomes 1 and
    // so pixel 0. The ratios travel along: 2 belongs to the first point, 5 to the second.
    EXPECT_EQ(map.getMapPoints(), pixels({{0, 71}, {0, 142}, {164, 0}, {328, 71}}));
    EXPECT_DOUBLE_EQ(map.getHandle(0)->getValue(), 2.0);
    EXPECT_DOUBLE_EQ(map.getHandle(1)->getValue(), 5.0);
    EXPECT_EQ(map.getLoopStart(), -1);
    EXPECT_EQ(map.getLoopEnd(), -1);

    // A loop outside the list is no loop.
    map.rebuildPoints({{0.0f, 0.5f}, {0.5f, 0.5f}, {1.0f, 0.5f}}, {1, 1, 1}, 1, 7);
    // Each index is judged on its own: 1 names a point and stays, while 7 is past the last index 2
    // and becomes -1.
    EXPECT_EQ(map.getLoopStart(), 1);
    EXPECT_EQ(map.getLoopEnd(), -1);

    // Fewer than two points cannot be edited: the editor shows its reset shape and sends nothing.
    for (const auto& few : {std::vector<Point>{}, std::vector<Point>{{0.3f, 0.2f}}})
    {
        owner.sends = 0;
        map.rebuildPoints(few, {}, -1, -1);
        // The single point leaves no trace in the shape. The height is the value 0, the middle of
        // -1..1, so pixel 71.
        EXPECT_EQ(map.getMapPoints(), pixels({{0, 71}, {164, 71}, {328, 71}}));
        EXPECT_EQ(owner.sends, 0);
    }
    map.setLoopEditable(false);
    EXPECT_FALSE(map.isLoopEditable());
}

TEST_F(DragPointMapTest, ResetGivesThreePointsOnTheValueZeroWithStraightSegments)
{
    CurveOwner owner;
    // The owner starts with a loop, so the -1 indices checked at the end must come from the reset.
    owner.loopStart = 0;
    owner.loopEnd = 1;
    ModulatorShaped map(owner);
    // The choice has to be scripted before the click that opens the menu.
    menus.choose(GenericDragPointMap::resetItem);
    clickEditor(map, 100, 100, rightButton);
    EXPECT_TRUE(map.isMenuActive());
    // The answer is delivered here; until then the menu counts as active and the curve is
    // unchanged.
    snapshot::dispatchPendingMessages();

    ASSERT_EQ(menus.shown.size(), 1u);
    EXPECT_EQ(menus.shown[0].lines.size(), 1u) << "no \"Random\" unless the owner offers it";
    EXPECT_EQ(menus.shown[0].lines[0].text, "Reset");
    EXPECT_EQ(menus.shown[0].standardItemHeight, 15);
    EXPECT_FALSE(map.isMenuActive());

    EXPECT_EQ(map.getMapPoints(), pixels({{0, 71}, {164, 71}, {328, 71}}));
    ASSERT_EQ(owner.points.size(), 3u);
    EXPECT_EQ(owner.points[1].x, 0.5f);
    // The value 0 in the range -1..1 is 0.5 in the owner's normalised terms, and pixel 71 of 142
    // gives exactly that.
    for (const auto& p : owner.points)
        EXPECT_FLOAT_EQ(p.y, 0.5f);
    EXPECT_EQ(owner.ratios, (std::vector<float>{1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(owner.loopStart, -1);
    EXPECT_EQ(owner.loopEnd, -1);
    EXPECT_TRUE(map.getHandle(0)->isVisible());
    EXPECT_TRUE(map.getHandle(1)->isVisible());
    EXPECT_FALSE(map.getHandle(2)->isVisible());
}

TEST_F(DragPointMapTest, DoubleClicksRemoveInnerPointsWhileMoreThanThreeRemain)
{
    CurveOwner owner;
    ModulatorShaped map(owner);
    doubleClickPoint(map, 1);
    EXPECT_EQ(map.getNumDragPoints(), 3) << "three points stay";
    // A refused removal is not reported to the owner either.
    EXPECT_EQ(owner.sends, 0);

    map.rebuildPoints({{0.0f, 0.5f}, {0.25f, 0.9f}, {0.5f, 0.1f}, {1.0f, 0.5f}}, {3, 2, 1, 1}, -1, -1);
    // With four points the minimum of three is no obstacle, so these two refusals are due to the
    // points being the ends.
    doubleClickPoint(map, 0);
    doubleClickPoint(map, 3);
    EXPECT_EQ(map.getNumDragPoints(), 4) << "the ends are never removed";
    doubleClickPoint(map, 1);
    // The old third point moves up to index 1; its y is (1 - 0.1) * 142 = 127.8, cut to 127. The
    // ratio 2 of the removed point disappears with it, and the 3 before it now spans the joined
    // segment.
    EXPECT_EQ(map.getMapPoints(), pixels({{0, 71}, {164, 127}, {328, 71}}));
    EXPECT_EQ(owner.points.size(), 3u);
    EXPECT_EQ(owner.ratios, (std::vector<float>{3.0f, 1.0f, 1.0f}))
        << "the joined segment keeps the bend of its left part";

    // A double-click on the editor itself does nothing.
    map.rebuildPoints({{0.0f, 0.5f}, {0.25f, 0.9f}, {0.5f, 0.1f}, {1.0f, 0.5f}}, {}, -1, -1);
    map.mouseDoubleClick(mouseEventAt(map, {200.0f, 50.0f}, leftButton, {200.0f, 50.0f}, 2));
    EXPECT_EQ(map.getNumDragPoints(), 4);
}

TEST_F(DragPointMapTest, AClickAddsAPointInAColumnOfItsOwnBetweenTheEnds)
{
    CurveOwner owner;
    ModulatorShaped map(owner);
    clickEditor(map, 0, 30);
    EXPECT_EQ(map.getMapPoints()[1], juce::Point<int>(1, 30)) << "a click at x = 0 adds at x = 1";
    EXPECT_EQ(owner.points.size(), 4u);
    EXPECT_FLOAT_EQ(owner.ratios[1], 1.0f) << "the new segment starts straight";

    // A column that holds a point already: the nearest free one beside it.
    clickEditor(map, 164, 100);
    EXPECT_EQ(map.getNumDragPoints(), 5);
    const auto after = map.getMapPoints();
    EXPECT_TRUE(std::is_sorted(after.begin(), after.end(), [](auto a, auto b) { return a.x < b.x; }));
    // Columns 1 and 164 are taken, so the new point goes to 163, left of the clicked column. The
    // order is now 0, 1, 163, 164, 328, which makes it index 2.
    EXPECT_EQ(after[2], juce::Point<int>(163, 100));

    // Linked ends: adding copies the first point's y to the last.
    map.rebuildPoints({{0.0f, 0.25f}, {0.5f, 0.5f}, {1.0f, 0.75f}}, {}, -1, -1);
    clickEditor(map, 60, 60);
    EXPECT_EQ(map.getMapPoints().back().y, map.getMapPoints().front().y);

    // An owner whose last point lies left of the right edge: a click past it adds nothing (the new
    // point would have no segment to the right).
    map.rebuildPoints({{0.0f, 0.5f}, {0.25f, 0.5f}, {0.5f, 0.5f}}, {}, -1, -1);
    // The last point lies at 0.5 * 328 = 164, so the click at 300 is beyond it.
    owner.sends = 0;
    clickEditor(map, 300, 60);
    EXPECT_EQ(map.getNumDragPoints(), 3);
    EXPECT_EQ(owner.sends, 0);

    // Disabled: nothing.
    map.setEnabled(false);
    clickEditor(map, 100, 60);
    EXPECT_EQ(map.getNumDragPoints(), 3);
}

TEST_F(DragPointMapTest, DraggedPointsStayBetweenTheirNeighboursAndInsideTheMap)
{
    CurveOwner owner;
    ModulatorShaped map(owner);
    // Unlinked, so that the two ends can take different heights further down.
    map.setEndsLinked(false);
    map.rebuildPoints({{0.0f, 0.5f}, {0.25f, 0.5f}, {0.5f, 0.5f}, {1.0f, 0.5f}}, {}, -1, -1);
    auto* inner = map.getDragPoint(1);
    map.dragPointMoved(inner, 400, -20);
    // The right neighbour is in column 164, so the furthest x is 163; the y of -20 is held at 0.
    // The next move hits the other limits, one column right of the first point and the bottom row.
    EXPECT_EQ(map.getMapPoints()[1], juce::Point<int>(163, 0)) << "against its right neighbour, at the top";
    map.dragPointMoved(inner, -5, 500);
    EXPECT_EQ(map.getMapPoints()[1], juce::Point<int>(1, 142)) << "the bottom (the value -1) can be reached";
    EXPECT_FLOAT_EQ(owner.points[1].y, 0.0f);

    // The ends keep their x whatever the mouse asks for.
    map.dragPointMoved(map.getDragPoint(0), 50, 20);
    map.dragPointMoved(map.getDragPoint(3), 50, 30);
    EXPECT_EQ(map.getMapPoints().front(), juce::Point<int>(0, 20));
    EXPECT_EQ(map.getMapPoints().back(), juce::Point<int>(328, 30));

    // Linked ends move together.
    map.setEndsLinked(true);
    // Each end is dragged in turn, because the link has to work in both directions.
    map.dragPointMoved(map.getDragPoint(0), 0, 90);
    EXPECT_EQ(map.getMapPoints().back().y, 90);
    map.dragPointMoved(map.getDragPoint(3), 328, 10);
    EXPECT_EQ(map.getMapPoints().front().y, 10);

    // Neighbours in one column (a stored curve quantised to pixels): the point between them cannot
    // pass either of them, and the list stays in order.
    map.rebuildPoints({{0.0f, 0.5f}, {0.5f, 0.5f}, {0.501f, 0.2f}, {0.502f, 0.5f}, {1.0f, 0.5f}}, {}, -1, -1);
    // 164, 164.3 and 164.7 are all cut to 164, so the middle point has no free column on either
    // side. The limits left + 1 and right - 1 would then be 165 and 163, the wrong way round.
    ASSERT_EQ(map.getMapPoints()[1].x, map.getMapPoints()[3].x);
    // Asks for a column to the left, the shared one and one to the right.
    for (int x : {0, 164, 300})
    {
        map.dragPointMoved(map.getDragPoint(2), x, 50);
        const auto now = map.getMapPoints();
        EXPECT_TRUE(std::is_sorted(now.begin(), now.end(), [](auto a, auto b) { return a.x < b.x; })) << x;
    }
}

TEST_F(DragPointMapTest, LoopIndicesFollowAddedAndRemovedPoints)
{
    const struct
    {
        // The loop runs from point 1 (column 82) to point 3 (column 246). A click at 40 inserts
        // before both, giving 2 and 4; one at 120 shifts only the end; one at 280 shifts neither.
        // Removing point 2 pulls the end down to 2, and removing either loop point drops the whole
        // loop.
        const char* edit;
        int clickX; // add a point here, or
        int remove; // remove this point
        int start, end;
    } cases[] = {
        {"add between 0 and 1", 40, -1, 2, 4},  {"add between 1 and 2", 120, -1, 1, 4},
        {"add between 3 and 4", 280, -1, 1, 3}, {"remove point 2", -1, 2, 1, 2},
        {"remove point 1", -1, 1, -1, -1},      {"remove point 3", -1, 3, -1, -1},
    };
    for (const auto& c : cases)
    {
        // A fresh owner and map per row keep one edit from shifting the indices of the next.
        CurveOwner owner;
        ModulatorShaped map(owner);
        map.setLoopEditable(true);
        fivePoints(owner, map, 1, 3);
        if (c.clickX >= 0)
            clickEditor(map, c.clickX, 50);
        else
            map.removeDragPoint(map.getDragPoint(c.remove));
        EXPECT_EQ(map.getLoopStart(), c.start) << c.edit;
        EXPECT_EQ(map.getLoopEnd(), c.end) << c.edit;
        EXPECT_EQ(owner.loopStart, c.start) << c.edit;
        EXPECT_EQ(owner.loopEnd, c.end) << c.edit;
        // isLoopPoint answers for the point component, so it must agree with the indices after the
        // edit. With no loop both are -1, and no point may match.
        for (int i = 0; i < map.getNumDragPoints(); ++i)
            EXPECT_EQ(map.isLoopPoint(map.getDragPoint(i)), i == c.start || i == c.end) << c.edit;
    }

    // A start without an end moves with the points before it.
    CurveOwner owner;
    ModulatorShaped map(owner);
    fivePoints(owner, map, 2, -1);
    clickEditor(map, 40, 50);
    EXPECT_EQ(map.getLoopStart(), 3);
    // The -1 means no end and must not be shifted like an index, or the insertion would turn it
    // into 0.
    EXPECT_EQ(map.getLoopEnd(), -1);
}

// The item a point offers depends on the loop so far: with none it is the start, with only a start
// it is the end, and with both it is the removal. The steps below go through these states in that
// order.
TEST_F(DragPointMapTest, PointMenusSetAndRemoveTheLoopOnlyWhileTheOwnerAllowsIt)
{
    CurveOwner owner;
    ModulatorShaped map(owner);
    fivePoints(owner, map, -1, -1);

    clickPoint(map, 1, rightButton);
    EXPECT_TRUE(menus.shown.empty()) << "no loop menu while loop editing is off";

    map.setLoopEditable(true);
    clickPoint(map, 4, rightButton);
    // The points are numbered 0 to 4; a start at 3 would leave only the last point for the end,
    // and that one offers no menu.
    clickPoint(map, 3, rightButton);
    EXPECT_TRUE(menus.shown.empty()) << "none on the last point; no start on the last but one";

    menus.choose(GenericDragPointMap::setLoopStartItem);
    clickPoint(map, 1, rightButton);
    snapshot::dispatchPendingMessages();
    ASSERT_EQ(menus.shown.size(), 1u);
    EXPECT_EQ(menus.shown.back().lines[0].text, "Set Loop Start Point");
    EXPECT_EQ(map.getLoopStart(), 1);

    // Point 0 lies left of the start at 1, so the count of shown menus does not grow.
    clickPoint(map, 0, rightButton);
    EXPECT_EQ(menus.shown.size(), 1u) << "an end only right of the start";
    menus.choose(GenericDragPointMap::setLoopEndItem);
    clickPoint(map, 3, rightButton);
    snapshot::dispatchPendingMessages();
    EXPECT_EQ(menus.shown.back().lines[0].text, "Set Loop End Point");
    EXPECT_EQ(owner.loopStart, 1);
    EXPECT_EQ(owner.loopEnd, 3);
    EXPECT_TRUE(map.isLoopPoint(map.getDragPoint(3)));

    menus.choose(GenericDragPointMap::removeLoopItem);
    // Point 2 is neither start nor end, yet it offers the removal.
    clickPoint(map, 2, rightButton);
    snapshot::dispatchPendingMessages();
    EXPECT_EQ(menus.shown.back().lines[0].text, "Remove Loop");
    EXPECT_EQ(owner.loopStart, -1);
    EXPECT_EQ(owner.loopEnd, -1);
    EXPECT_FALSE(map.isLoopPoint(map.getDragPoint(1)));
    EXPECT_FALSE(map.isMenuActive());

    // A menu closed without a choice changes nothing.
    clickPoint(map, 1, rightButton);
    snapshot::dispatchPendingMessages();
    EXPECT_EQ(map.getLoopStart(), -1);
}

// After a menu the next click on an empty place only takes the menu down; the click after it adds a
// point. "Reset" and the loop items end that at once.
TEST_F(DragPointMapTest, AClickRightAfterAMenuOnlyClosesIt)
{
    const struct
    {
        const char* menu;
        bool pointMenu, loopEditable;
        // 0 stands for no choice. clickAddsNothing is also the expected isMenuActive() once the
        // answer has arrived, since that state is what makes the next click only close the menu.
        int choice;
        bool clickAddsNothing;
    } cases[] = {
        {"editor menu closed without a choice", false, false, 0, true},
        {"editor menu, Random", false, false, GenericDragPointMap::randomItem, true},
        {"editor menu, Reset", false, false, GenericDragPointMap::resetItem, false},
        {"point menu closed without a choice", true, true, 0, true},
        {"point menu, Set Loop Start Point", true, true, GenericDragPointMap::setLoopStartItem, false},
        {"point context click while no loop can be set (no menu)", true, false, 0, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.menu);
        CurveOwner owner;
        ModulatorShaped map(owner);
        // Without this the editor's menu holds just "Reset", and the Random row would choose an
        // item that is not there.
        map.setRandomEnabled(true);
        fivePoints(owner, map, -1, -1);
        map.setLoopEditable(c.loopEditable);
        menus.choose(c.choice);
        if (c.pointMenu)
            clickPoint(map, 1, rightButton);
        else
            clickEditor(map, 120, 100, rightButton);
        // This holds for the last row too, where no menu is shown: the context click itself sets
        // the state.
        EXPECT_TRUE(map.isMenuActive()) << "set as the menu opens";
        snapshot::dispatchPendingMessages();
        EXPECT_EQ(map.isMenuActive(), c.clickAddsNothing);

        // Counted after the menu's answer, because Reset has cut the five points to three by now.
        const int before = map.getNumDragPoints();
        clickEditor(map, 40, 50);
        if (c.clickAddsNothing)
        {
            EXPECT_EQ(map.getNumDragPoints(), before) << "the click only closes the menu";
            EXPECT_FALSE(map.isMenuActive());
            // The first click used up the closing state, so this one has to add the point.
            clickEditor(map, 120, 50);
        }
        EXPECT_EQ(map.getNumDragPoints(), before + 1) << "the next click adds a point";
    }
}

TEST_F(DragPointMapTest, TheMenuButtonFollowsTheLeftHandedSetting)
{
    CurveOwner owner;
    ModulatorShaped left(owner, true);
    clickEditor(left, 100, 50, rightButton);
    EXPECT_EQ(left.getNumDragPoints(), 4) << "for a left-handed user the right button edits";
    clickEditor(left, 200, 50, leftButton);
    EXPECT_EQ(menus.shown.size(), 1u);
    // Delivers the first menu's answer before the second map opens its own.
    snapshot::dispatchPendingMessages();

    ModulatorShaped right(owner, false);
    clickEditor(right, 100, 50, leftButton.withFlags(juce::ModifierKeys::ctrlModifier));
    // Both maps use the fixture's one runner, so the count continues from the left-handed map's
    // menu.
    EXPECT_EQ(menus.shown.size(), 2u) << "Ctrl with any button opens the menu";
    snapshot::dispatchPendingMessages();
}

TEST_F(DragPointMapTest, HandlesBendTheirSegmentAndComeBackOntoTheCurve)
{
    CurveOwner owner;
    ModulatorShaped map(owner);
    map.rebuildPoints({{0.0f, 0.0f}, {0.5f, 1.0f}, {1.0f, 0.0f}}, {}, -1, -1);
    auto* handle = map.getHandle(0);
    // Taken while the ratio is 1, as the height to compare the bent segment with.
    const int straightY = handle->hy;
    // The synchronous notification reaches the owner before this call returns, so the next line
    // can already check it.
    handle->setValue(8.0, juce::sendNotificationSync); // one step of a user's drag
    EXPECT_FLOAT_EQ(owner.ratios[0], 8.0f) << "every step reaches the owner";
    EXPECT_EQ(handle->hy, straightY) << "the handle stays under the mouse while it is dragged";
    handle->startedDragging();
    EXPECT_FALSE(handle->selfDrawn);
    handle->stoppedDragging();
    EXPECT_TRUE(handle->selfDrawn);
    // The point is moved to the place it already has, (164, 0), so the curve keeps its points and
    // only the handles change.
    map.dragPointMoved(map.getDragPoint(1), 164, 0); // re-centres the handles next to the point
    EXPECT_EQ(handle->hy, (int)map.getSegmentCurveY(0, 0.5f));
    // Pixel y grows downwards, so a smaller hy is higher up.
    EXPECT_LT(handle->hy, straightY) << "a ratio above 1 bows a rising segment upwards";
}

TEST_F(DragPointMapTest, DrawsAtAnySizeWithoutReadingOutsideTheTable)
{
    CurveOwner owner;
    // One NaN among the sine values checks that a bad table entry does not stop the drawing.
    for (int i = 0; i < GenericDragPointMap::curveTableSize; ++i)
        owner.table[i] = i == 7 ? std::nanf("") : std::sin((float)i * 0.01f);
    // The narrow widths crowd the points together: at width 1 those at 0, 0.3 and 0.6 all fall
    // into column 0.
    for (int width : {1, 5, 10, 11, 12, 94, 328})
    {
        GenericDragPointMap map(&owner, width, 40, -1.0f, 1.0f, false, true, true, 0, 0, false);
        map.setLoopEditable(true);
        map.rebuildPoints({{0.0f, 0.5f}, {0.3f, 0.2f}, {0.6f, 0.9f}, {1.0f, 0.5f}}, {}, 1, 2);
        map.hideCurvePoints();
        // The snapshot runs the painting code, here at double scale, so reaching the next line is
        // already a large part of the test.
        const auto image = map.createComponentSnapshot(map.getLocalBounds(), true, 2.0f);
        EXPECT_TRUE(image.isValid()) << width;
    }
}
