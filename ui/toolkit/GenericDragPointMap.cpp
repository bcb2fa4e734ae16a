/*
 * Edits a curve as a row of draggable points, with a small rotary slider on each segment for its
 * bend. A rebuild turns the listener's points from the unit square into whole pixels of the map.
 * Mouse edits change those pixels, and the complete list then goes back to the listener with the
 * ratios and loop indices. Component bounds are derived from the pixels by the layout step, so
 * that step has to follow a change of position. The drawn line comes from a table the listener
 * fills, not from the points. The lock is re-entrant, so methods that hold it can call each other.
 */
#include "ui/toolkit/GenericDragPointMap.h"

#include "ui/toolkit/DvLookAndFeel.h"
#include "ui/toolkit/MouseButtons.h"
#include "ui/toolkit/VxMenuRunner.h"

#include <algorithm>
#include <cmath>

namespace
{
// Limits a value to 0 to 1 with comparisons alone, so plus infinity gives 1 and minus infinity
// gives 0.
float unitOrZero(float v)
{
    return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; // NaN gives 0
}

// A ratio that is missing, infinite, NaN, zero or negative becomes 1, the ratio of a straight
// segment. A ratio list shorter than the point list is therefore accepted.
float usableRatio(const std::vector<float>& ratios, size_t i)
{
    const float r = i < ratios.size() ? ratios[i] : 1.0f;
    return std::isfinite(r) && r > 0.0f ? r : 1.0f;
}
} // namespace

//==============================================================================
GenericDragPointMap::GenericDragPointMap(DragPointMapListener* l, int width, int height, float vMin,
                                         float vMax, bool linked, bool firstYIsFixed, bool lastYIsFixed,
                                         int marginX, int marginY, bool leftHand)
    : valueMin(vMin), valueMax(vMax), endsLinked(linked), firstYFixed(firstYIsFixed),
      lastYFixed(lastYIsFixed), mx(marginX), my(marginY), listener(l), leftHanded(leftHand)
{
    // A range without width would divide by zero everywhere a value becomes a height.
    if (!(valueMax > valueMin))
        valueMax = valueMin + 1.0f;
    const juce::ScopedLock sl(lock);
    // The size has to be set before the points are read, because rebuildPoints multiplies unit
    // coordinates by the current width and height. At size zero every point would land on pixel 0.
    setSize(width, height);
    GenericDragPointMap::reloadFromListener();
    GenericDragPointMap::resized();
}

GenericDragPointMap::~GenericDragPointMap()
{
    // The points go first, while the pointers in the list are still valid. If deleteAllChildren
    // ran before, it would delete the same components and deleteAllPoints would then touch freed
    // memory.
    const juce::ScopedLock sl(lock);
    deleteAllPoints();
    deleteAllChildren();
}

//==============================================================================
// Points and handles.

GenericDragPointMap::DragPoint* GenericDragPointMap::createPoint(int x, int y)
{
    // Adding a child does not hand over ownership in JUCE. The caller must put the point into the
    // list, from where deleteAllPoints or removeDragPoint deletes it. x and y are map pixels, not
    // the component's position on screen.
    auto* point = new DragPoint(x, y, *this);
    addAndMakeVisible(point);
    return point;
}

// A handle belongs to the point on the left of its segment and holds the bend from there to the
// next point. The last point has no segment, so callers give it an invisible handle.
GenericDragPointMap::CurvePoint* GenericDragPointMap::createHandle(DragPoint* point, int hx, int hy,
                                                                   float ratio, bool visible)
{
    auto* handle = new CurvePoint(hx, hy, *this);
    // No notification here: the map is already a listener of the new slider, and a change message
    // would send a half-built list to the listener.
    handle->setValue(ratio, juce::dontSendNotification);
    point->handle = handle;
    if (visible)
        addAndMakeVisible(handle);
    else
        addChildComponent(handle);
    return handle;
}

void GenericDragPointMap::deleteAllPoints()
{
    for (auto* point : points)
    {
        // The handle has to go before its point, because the point holds the pointer to it.
        if (point->handle != nullptr)
        {
            removeChildComponent(point->handle);
            delete point->handle;
        }
        removeChildComponent(point);
        delete point;
    }
    points.clear();
}

// Puts the handle's map position at the middle of its segment: halfway in x, and on the bent curve
// in y. Between points at x 10 and 30, hx becomes 20. An index without a complete segment is
// ignored, so callers may pass i - 1 or the last index unchecked. The component itself moves only
// at the next resized().
void GenericDragPointMap::recentreHandle(int segment)
{
    if (segment < 0 || segment + 1 >= (int)points.size())
        return;
    auto* a = points[(size_t)segment];
    auto* b = points[(size_t)segment + 1];
    if (a->handle == nullptr)
        return;
    a->handle->hx = (int)((float)(a->x + b->x) * 0.5f);
    a->handle->hy = (int)getSegmentCurveY(segment, 0.5f);
}

// Height in map pixels of a segment's curve at t, where 0 is its left point and 1 its right point.
// Pixels count downwards and curve values upwards, hence the flip on the way in and out. With h =
// 200 and points at y 50 and 150, from is 0.75 and to is 0.25; a curveValue of 0.5 then gives
// pixel 100.
float GenericDragPointMap::getSegmentCurveY(int segment, float t)
{
    const juce::ScopedLock sl(lock);
    const float h = (float)getHeight();
    if (segment < 0 || segment + 1 >= (int)points.size() || h <= 0.0f)
        return 0.0f;
    const auto* a = points[(size_t)segment];
    const auto* b = points[(size_t)segment + 1];
    const float ratio = a->handle != nullptr ? (float)a->handle->getValue() : 1.0f;
    const float from = 1.0f - (float)a->y / h;
    const float to = 1.0f - (float)b->y / h;
    return (1.0f - curveValue(t, ratio, from, to)) * h;
}

//==============================================================================
// Reading and writing the listener's curve.

void GenericDragPointMap::reloadFromListener()
{
    // Without a listener the present points stay as they are.
    if (listener == nullptr)
        return;
    const std::vector<Point> read = listener->getDragPoints();
    const int end = listener->getLoopEnd();
    const int start = listener->getLoopStart();
    std::vector<float> ratios;
    // A null ratio pointer leaves the list empty, which usableRatio reads as straight segments
    // throughout.
    if (const auto* r = listener->getCurveRatios())
        ratios = *r;
    rebuildPoints(read, ratios, start, end);
}

// Replaces all points, so pointers to earlier points and handles are dead afterwards. Nothing is
// sent to the listener, which keeps a reload from writing the pixel-rounded curve back to its
// source.
void GenericDragPointMap::rebuildPoints(std::vector<Point> input, const std::vector<float>& curveRatios,
                                        int newLoopStart, int newLoopEnd)
{
    const juce::ScopedLock sl(lock);
    deleteAllPoints();

    // Owners and stored states may hand over anything: every point inside the unit square, the list
    // ordered by x with each ratio staying with its point.
    struct Entry
    {
        Point point;
        float ratio;
    };
    std::vector<Entry> entries;
    entries.reserve(input.size());
    for (size_t i = 0; i < input.size(); ++i)
        entries.push_back({{unitOrZero(input[i].x), unitOrZero(input[i].y)}, usableRatio(curveRatios, i)});
    // Remembered before sorting, because the loop indices refer to the order in which the points
    // came in. Points that share an x still count as sorted.
    const bool wasSorted = std::is_sorted(
        entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.point.x < b.point.x; });
    // The stable sort keeps points with equal x in their given order, so a vertical step keeps its
    // direction.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.point.x < b.point.x; });

    // A curve needs at least one segment. With no point or a single one, the default three-point
    // shape is shown instead, without a loop and without telling the listener.
    if (entries.size() < 2)
    {
        resetPoints(false);
        return;
    }

    // In a map of 200 by 100, the point (0.25, 0.75) becomes pixel (50, 25): y is flipped, and
    // fractions of a pixel are cut off.
    const float w = (float)getWidth(), h = (float)getHeight();
    for (const auto& e : entries)
        points.push_back(createPoint((int)(w * e.point.x), (int)((1.0f - e.point.y) * h)));
    // A second pass, since a handle's place depends on the next point as well. The handle is
    // created before its position is known because getSegmentCurveY reads the ratio from it.
    for (size_t i = 0; i < points.size(); ++i)
    {
        if (i + 1 < points.size())
        {
            auto* handle = createHandle(points[i], 0, 0, entries[i].ratio, true);
            handle->hx = (int)((float)(points[i]->x + points[i + 1]->x) * 0.5f);
            handle->hy = (int)getSegmentCurveY((int)i, 0.5f);
        }
        else
        {
            // The last point gets a hidden handle with ratio 1, so collectPoints returns as many
            // ratios as points.
            createHandle(points[i], 0, 0, 1.0f, false);
        }
    }

    // A loop names points by index: after a reorder, or outside the list, it names none.
    const int n = (int)points.size();
    const bool validStart = wasSorted && newLoopStart >= 0 && newLoopStart < n;
    // A valid start is kept even if the end is not. With five points, start 3 and end 2 give
    // loopStart 3 and loopEnd -1; an invalid start drops both.
    loopStart = validStart ? newLoopStart : -1;
    loopEnd = validStart && newLoopEnd > newLoopStart && newLoopEnd < n ? newLoopEnd : -1;

    resized();
    repaint();
}

// The reverse of the conversion in rebuildPoints. Whole pixels limit the precision: x = 0.333 in a
// map 200 wide was stored as pixel 66 and comes back as 0.33. An extent of zero gives 0 instead of
// a division by zero.
void GenericDragPointMap::collectPoints(std::vector<Point>& normalised, std::vector<float>& ratios)
{
    const juce::ScopedLock sl(lock);
    const float w = (float)getWidth(), h = (float)getHeight();
    normalised.clear();
    ratios.clear();
    normalised.reserve(points.size());
    ratios.reserve(points.size());
    for (const auto* p : points)
    {
        normalised.push_back({w > 0.0f ? (float)p->x / w : 0.0f, h > 0.0f ? 1.0f - (float)p->y / h : 0.0f});
        if (p->handle != nullptr)
            ratios.push_back((float)p->handle->getValue());
    }
}

// Sends the complete curve, not just the change. The editing methods call this with the lock held,
// so the listener runs inside it and must not wait for another thread that needs the same lock.
void GenericDragPointMap::sendPointsToListener()
{
    if (listener == nullptr)
        return;
    std::vector<Point> normalised;
    std::vector<float> ratios;
    collectPoints(normalised, ratios);
    listener->setDragPoints(normalised, ratios, loopStart, loopEnd);
}

//==============================================================================
// Queries and loop points.

int GenericDragPointMap::indexOfDragPoint(const DragPoint* point)
{
    const juce::ScopedLock sl(lock);
    const auto it = std::find(points.begin(), points.end(), point);
    return it == points.end() ? -1 : (int)(it - points.begin());
}

int GenericDragPointMap::getNumDragPoints()
{
    const juce::ScopedLock sl(lock);
    return (int)points.size();
}

std::vector<juce::Point<int>> GenericDragPointMap::getMapPoints()
{
    const juce::ScopedLock sl(lock);
    std::vector<juce::Point<int>> result;
    for (const auto* p : points)
        result.push_back({p->x, p->y});
    return result;
}

// The pointer stays good only until the next rebuild, reset or removal of that point. An index
// outside the list gives null, and getHandle passes that null on.
GenericDragPointMap::DragPoint* GenericDragPointMap::getDragPoint(int index)
{
    const juce::ScopedLock sl(lock);
    return index >= 0 && index < (int)points.size() ? points[(size_t)index] : nullptr;
}

GenericDragPointMap::CurvePoint* GenericDragPointMap::getHandle(int index)
{
    auto* point = getDragPoint(index);
    return point != nullptr ? point->handle : nullptr;
}

bool GenericDragPointMap::isLoopPoint(const DragPoint* point)
{
    const int i = indexOfDragPoint(point);
    // The test for i >= 0 matters: an unknown point has index -1, which would otherwise equal an
    // unset loop start or end.
    return i >= 0 && (i == loopStart || i == loopEnd);
}

void GenericDragPointMap::repaintPoints()
{
    for (auto* p : points)
        p->repaint();
}

// Any index outside the list clears the start. Unlike setLoopEnd this sends nothing, so the
// listener learns of the new start with the next send. Callers that clear a loop therefore clear
// the start first, and the send in setLoopEnd carries both as -1.
void GenericDragPointMap::setLoopStart(int index)
{
    const juce::ScopedLock sl(lock);
    loopStart = index >= 0 && index < (int)points.size() ? index : -1;
    repaintPoints();
}

void GenericDragPointMap::setLoopEnd(int index)
{
    const juce::ScopedLock sl(lock);
    loopEnd = index >= 0 && index < (int)points.size() ? index : -1;
    repaintPoints();
    sendPointsToListener();
    repaint();
}

// Changes only what is shown and offered: the loop indices stay, so the same loop reappears when
// editing is turned on again.
void GenericDragPointMap::setLoopEditable(bool editable)
{
    if (loopEditable == editable)
        return;
    loopEditable = editable;
    repaint();
    const juce::ScopedLock sl(lock);
    repaintPoints();
}

// The handles remain in place and still take the mouse, but stop painting themselves. paintCurve
// draws their dots instead, at the middle of each segment as it is now, so the dots follow a point
// being dragged.
void GenericDragPointMap::hideCurvePoints()
{
    const juce::ScopedLock sl(lock);
    for (size_t i = 0; i + 1 < points.size(); ++i)
        if (points[i]->handle != nullptr)
            points[i]->handle->selfDrawn = false;
}

void GenericDragPointMap::showCurvePoints()
{
    const juce::ScopedLock sl(lock);
    for (size_t i = 0; i + 1 < points.size(); ++i)
        if (points[i]->handle != nullptr)
            points[i]->handle->selfDrawn = true;
    resized();
}

// Leaves the flag set. The next ordinary click on the map sees it, closes the menu and adds no
// point.
void GenericDragPointMap::beginMenu()
{
    if (menuActive)
        juce::PopupMenu::dismissAllActiveMenus();
    menuActive = true;
}

//==============================================================================
// Editing.

int GenericDragPointMap::freeColumnNear(int x)
{
    if (points.size() < 2)
        return -1;
    const int first = points.front()->x, last = points.back()->x;
    // A new point needs a neighbour on each side (for its segment and the one before it).
    if (x <= first || x >= last)
        return -1;
    auto isFree = [&](int c)
    {
        return c > first && c < last &&
               std::none_of(points.begin(), points.end(), [c](const DragPoint* p) { return p->x == c; });
    };
    // A point needs a column of its own between the ends: one already taken moves the new point to
    // the nearest free column beside it.
    for (int d = 0; d <= last - first; ++d)
    {
        if (isFree(x - d))
            return x - d;
        if (isFree(x + d))
            return x + d;
    }
    return -1;
}

void GenericDragPointMap::addPointAt(int requestedX, int y)
{
    const juce::ScopedLock sl(lock);
    const int x = freeColumnNear(requestedX);
    if (x < 0)
        return;
    y = juce::jlimit(0, getHeight(), y);

    auto* point = createPoint(x, y);
    // The column is unique and strictly between the ends, so i is at least 1 and a right-hand
    // neighbour exists after the insertion. The lines below rely on both.
    const auto at = std::upper_bound(points.begin(), points.end(), point, DragPoint::compareByX);
    const int i = (int)(at - points.begin());
    points.insert(at, point);

    // The new segment to the right starts straight; the one to the left keeps its bend.
    const auto* next = points[(size_t)i + 1];
    createHandle(point, (int)((float)(x + next->x) * 0.5f + 0.5f), (int)((float)(y + next->y) * 0.5f + 0.5f),
                 1.0f, true);
    // The left segment now ends at the new point, so its handle has to move although its ratio is
    // unchanged.
    recentreHandle(i - 1);

    if (endsLinked)
        points.back()->y = points.front()->y;

    // The loop stays on the same points as the indices shift. With a loop from 1 to 3, a point
    // inserted at 2 gives 1 to 4. With a loop from 2 to 4, one inserted at 2 lies before the old
    // start and gives 3 to 5.
    if (loopStart >= 0 && i <= loopStart)
    {
        ++loopStart;
        if (loopEnd >= 0)
            ++loopEnd;
    }
    else if (loopEnd >= 0 && i <= loopEnd)
    {
        ++loopEnd;
    }

    resized();
    repaint();
    sendPointsToListener();
}

// Works out where a point may go without moving it. With neighbours at 40 and 60 the range is 41
// to 59, so a drag to 75 stops at 59 and points cannot swap places. This keeps the list ordered by
// x.
juce::Point<int> GenericDragPointMap::limitedPosition(DragPoint* point, int x, int y)
{
    const int i = indexOfDragPoint(point);
    const int n = (int)points.size();
    if (i < 0)
        return {x, y};
    const int w = getWidth(), h = getHeight();

    // Between the neighbours, one pixel clear of each where there is room; where there is none
    // (neighbours that share a column), the point stays where it is between them.
    const int left = i > 0 ? points[(size_t)i - 1]->x : 0;
    const int right = i < n - 1 ? points[(size_t)i + 1]->x : w;
    int lo = i > 0 ? left + 1 : 0;
    int hi = i < n - 1 ? right - 1 : w;
    // For neighbours that are both at 40, lo is 41 and hi is 39; both then become 40. jlimit needs
    // its limits in ascending order, hence jmin and jmax.
    if (lo > hi)
        lo = hi = juce::jlimit(juce::jmin(left, right), juce::jmax(left, right), point->x);
    int newX = x < lo ? lo : juce::jmin(x, hi);
    int newY = juce::jlimit(0, h, y);

    // The fixed ends come after the general limits so that they win: a fixed x goes to the map's
    // edge, while a fixed y keeps its present height.
    if (i == 0)
    {
        if (firstXFixed)
            newX = 0;
        if (firstYFixed)
            newY = point->y;
    }
    if (i == n - 1)
    {
        if (lastXFixed)
            newX = w;
        if (lastYFixed)
            newY = point->y;
    }
    return {newX, newY};
}

// Takes the position as final; limits are the caller's job, as in dragPointMoved. With linked
// ends, moving either end gives the other the same height.
void GenericDragPointMap::applyMovedPoint(DragPoint* point, juce::Point<int> position)
{
    const int i = indexOfDragPoint(point);
    const int n = (int)points.size();
    if (i < 0)
        return;
    const bool first = i == 0, last = i == n - 1;
    if (endsLinked && first)
        points.back()->y = position.y;
    if (endsLinked && last)
        points.front()->y = position.y;
    point->x = position.x;
    point->y = position.y;

    // Only segments that touch a moved point need a new handle position. With five points and
    // linked ends, dragging point 0 also moves the height of point 4, so segments 0 and 3 are both
    // recentred.
    if (last)
    {
        if (endsLinked)
            recentreHandle(0);
        recentreHandle(i - 1);
    }
    else
    {
        recentreHandle(i);
        if (i > 0)
            recentreHandle(i - 1);
        else if (endsLinked)
            recentreHandle(n - 2);
    }

    resized();
    repaint();
    sendPointsToListener();
}

void GenericDragPointMap::dragPointMoved(DragPoint* point, int x, int y)
{
    const juce::ScopedLock sl(lock);
    applyMovedPoint(point, limitedPosition(point, x, y));
}

// Deletes the point, so the caller must not use it afterwards. The request is ignored for the
// first and last point, for an unknown one, and when the list is already at its minimum.
void GenericDragPointMap::removeDragPoint(DragPoint* point)
{
    const juce::ScopedLock sl(lock);
    if ((int)points.size() <= minimumPointCount)
        return;
    const int i = indexOfDragPoint(point);
    if (i <= 0 || i >= (int)points.size() - 1)
        return;

    // A loop that starts or ends at this point goes with it.
    const bool loopPoint = i == loopStart || i == loopEnd;
    // The point leaves the list before it is deleted, so no repaint or send below can meet a dead
    // pointer.
    points.erase(points.begin() + i);
    if (point->handle != nullptr)
    {
        removeChildComponent(point->handle);
        delete point->handle;
    }
    removeChildComponent(point);
    delete point;

    if (loopPoint)
    {
        setLoopStart(-1);
        setLoopEnd(-1);
    }
    else if (loopStart < i && i < loopEnd)
    {
        --loopEnd;
    }
    else if (loopStart >= 0 && i < loopStart)
    {
        --loopStart;
        if (loopEnd >= 0)
            --loopEnd;
    }

    // The segment on the left now reaches to the removed point's right neighbour and keeps its own
    // ratio.
    recentreHandle(i - 1);
    resized();
    repaint();
    sendPointsToListener();
}

// The height of value 0 as a share of the range: -1 to 1 gives 0.5, -2 to 6 gives 0.25. The
// constructor makes sure the divisor is positive.
float GenericDragPointMap::resetPointValue(int) const
{
    return (0.0f - valueMin) / (valueMax - valueMin);
}

// Builds the default shape: three points at the left edge, middle and right edge, joined by
// straight segments, with no loop. In a map of 200 by 100 with values from -1 to 1 they lie at (0,
// 50), (100, 50) and (200, 50). rebuildPoints passes false, since it is reading from the listener
// at that time.
void GenericDragPointMap::resetPoints(bool send)
{
    const juce::ScopedLock sl(lock);
    deleteAllPoints();
    loopStart = loopEnd = -1;
    const float w = (float)getWidth(), h = (float)getHeight();
    for (int i = 0; i < 3; ++i)
        points.push_back(createPoint((int)((float)i * 0.5f * w), (int)(h - resetPointValue(i) * h)));
    for (size_t k = 0; k < 2; ++k)
    {
        const auto *a = points[k], *b = points[k + 1];
        createHandle(points[k], (int)((float)(a->x + b->x) * 0.5f + 0.5f),
                     (int)((float)(a->y + b->y) * 0.5f + 0.5f), 1.0f, true);
    }
    createHandle(points[2], 0, 0, 1.0f, false);
    resized();
    repaint();
    if (send)
        sendPointsToListener();
}

//==============================================================================
// Mouse.

void GenericDragPointMap::mouseDown(const juce::MouseEvent& e)
{
    if (!isEnabled())
        return;
    // A point's own mouse-down arrives here too (the editor listens to its points): the point
    // handles it.
    if (e.eventComponent != this)
        return;
    if (mouse_buttons::isContextClick(isLeftHanded()))
    {
        showEditorMenu();
        return;
    }
    if (menuActive)
    {
        juce::PopupMenu::dismissAllActiveMenus();
        menuActive = false;
        return;
    }
    const auto at = e.getEventRelativeTo(this).getPosition();
    // A click in column 0 is moved to column 1, because freeColumnNear refuses a column at or
    // before the first point.
    addPointAt(at.x > 0 ? at.x : 1, at.y);
}

void GenericDragPointMap::mouseDoubleClick(const juce::MouseEvent& e)
{
    const juce::ScopedLock sl(lock);
    // Double-clicks on the map itself arrive here too; for those the cast gives null and nothing
    // is removed. The end points are turned away in removeDragPoint.
    auto* point = dynamic_cast<DragPoint*>(e.eventComponent);
    if (point != nullptr && indexOfDragPoint(point) >= 0 && points.size() > 2)
        removeDragPoint(point);
}

void GenericDragPointMap::showEditorMenu()
{
    juce::PopupMenu menu;
    menu.addItem(resetItem, "Reset");
    if (randomEnabled)
        menu.addItem(randomItem, "Random");
    // The flag outlives the menu unless "Reset" is chosen: after "Random" or a menu closed without a
    // choice, the next click on an empty place only takes it down and adds no point.
    menuActive = true;
    vx_menus::showContextMenu(
        menu, *this,
        [this](int result)
        {
            if (result == resetItem)
            {
                menuActive = false;
                resetPoints(true);
            }
            else if (result == randomItem)
                randomise();
        },
        DvLookAndFeel::getInstance());
}

// Offers the one loop action that fits the present state. With five points and no loop, points 0
// to 2 can become the start, which leaves room for an end before the last point. After start 1,
// points 2 and 3 can become the end. Once both are set, any point but the last offers removal.
void GenericDragPointMap::handlePointMouseDown(DragPoint* point, const juce::MouseEvent&)
{
    beginMenu();
    const juce::ScopedLock sl(lock);
    if (!loopEditable)
        return;
    const int i = indexOfDragPoint(point);
    const int n = (int)points.size();
    if (i == -1 || i == n - 1)
        return;

    juce::PopupMenu menu;
    if (loopStart == -1 && loopEnd == -1 && i != n - 2)
        menu.addItem(setLoopStartItem, "Set Loop Start Point");
    else if (loopStart >= 0 && loopEnd == -1 && i > loopStart)
        menu.addItem(setLoopEndItem, "Set Loop End Point");
    else if (loopStart >= 0 && loopEnd >= 0)
        menu.addItem(removeLoopItem, "Remove Loop");
    if (menu.getNumItems() == 0)
        return;

    // The list may be rebuilt while the menu is open. The safe pointer then turns null, and the
    // index is looked up afresh instead of being carried over from before the menu.
    juce::Component::SafePointer<DragPoint> watched(point);
    vx_menus::showContextMenu(
        menu, *this,
        [this, watched](int result)
        {
            const juce::ScopedLock lk(lock);
            const int index = indexOfDragPoint(watched.getComponent());
            if (index < 0 || result == 0)
                return; // the points were rebuilt meanwhile, or nothing was chosen
            // A loop item carried out takes the flag down; a menu closed without a choice leaves it.
            menuActive = false;
            if (result == setLoopStartItem)
                setLoopStart(index);
            else if (result == setLoopEndItem)
                setLoopEnd(index);
            else if (result == removeLoopItem)
            {
                setLoopStart(-1);
                setLoopEnd(-1);
            }
        },
        DvLookAndFeel::getInstance());
}

// Each step of a bend goes to the listener at once, so the table read by the next paint can show
// it. The handle component is not moved yet; that waits for the end of the drag.
void GenericDragPointMap::sliderValueChanged(juce::Slider*)
{
    sendPointsToListener();
    repaint();
}

void GenericDragPointMap::sliderDragEnded(juce::Slider* slider)
{
    handleCurvePointDragEnded(dynamic_cast<CurvePoint*>(slider));
}

void GenericDragPointMap::handleCurvePointDragEnded(CurvePoint* handle)
{
    const juce::ScopedLock sl(lock);
    int k = 0;
    for (size_t i = 0; i < points.size(); ++i)
        if (points[i]->handle == handle)
            k = (int)i;
    // The bend has changed the curve's height at the middle of the segment, so the handle is
    // brought back onto it once the mouse has let go.
    recentreHandle(k);
    sendPointsToListener();
    resized();
    repaint();
}

//==============================================================================
// Layout and drawing.

namespace
{
// The share of an extent left to a component of this size once both margins are taken off.
float insideScale(int extent, int margin, int size)
{
    // For extent 200, margin 5 and size 10 this gives 180 / 200 = 0.9. Map position 200 then
    // starts at 0.9 * 200 + 5 = 185 and the component ends at 195, exactly at the margin. An
    // extent of zero gives 0.
    return extent > 0 ? (float)(extent - 2 * margin - size) / (float)extent : 0.0f;
}
} // namespace

float GenericDragPointMap::pointScaleX() const
{
    return insideScale(getWidth(), mx, pointSize);
}
float GenericDragPointMap::pointScaleY() const
{
    return insideScale(getHeight(), my, pointSize);
}
// Handles differ in size from points, so they need their own scale to fill the same margins.
float GenericDragPointMap::handleScaleX() const
{
    return insideScale(getWidth(), mx, handleSize);
}
float GenericDragPointMap::handleScaleY() const
{
    return insideScale(getHeight(), my, handleSize);
}

// Translates map pixels into component bounds and leaves the map pixels alone, so repeated calls
// do not add up. The last point's handle is skipped, as it has no segment to sit on.
void GenericDragPointMap::resized()
{
    const juce::ScopedLock sl(lock);
    const float kx11 = pointScaleX(), ky11 = pointScaleY();
    const float kx9 = handleScaleX(), ky9 = handleScaleY();
    for (size_t i = 0; i < points.size(); ++i)
    {
        auto* p = points[i];
        p->setBounds((int)((float)p->x * kx11 + (float)mx), (int)((float)p->y * ky11 + (float)my), pointSize,
                     pointSize);
        if (p->handle != nullptr && i + 1 < points.size())
            p->handle->setBounds((int)((float)p->handle->hx * kx9 + (float)mx),
                                 (int)((float)p->handle->hy * ky9 + (float)my), handleSize, handleSize);
    }
}

void GenericDragPointMap::paint(juce::Graphics& g)
{
    paintCurve(g);
}

void GenericDragPointMap::paintCurve(juce::Graphics& g)
{
    const juce::ScopedLock sl(lock);
    const int w = getWidth(), h = getHeight();
    if (w <= 0 || h <= 0)
        return;
    const int ox = mx + 5, oy = my + 5;
    const int innerW = w - 2 * ox;
    const float ky11 = pointScaleY();
    // Turns a value in the listener's units into a drawing height. With a range of -1 to 1 and h =
    // 100, value 0 gives 50 before scaling and offset. A value that is not finite is drawn at the
    // bottom of the range, since it would spoil the whole path.
    auto displayY = [&](float v)
    {
        if (!std::isfinite(v))
            v = valueMin;
        return ((float)h - (v - valueMin) / (valueMax - valueMin) * (float)h) * ky11 + (float)oy;
    };

    // At least two columns are needed, because the step divides by innerW - 1.
    if (listener != nullptr && innerW >= 2)
    {
        listener->copyCurveTable(table);
        // Spreads table entries 0 to 1023 over the columns. For 180 columns the step is about
        // 5.715, so column 90 reads entry 514. The limit in tableAt guards against rounding past
        // the end.
        const float step = 1023.0f / (float)(innerW - 1);
        auto tableAt = [&](int column) { return table[juce::jlimit(0, 1023, (int)((float)column * step))]; };

        juce::Path curve, above, below;
        // Fills the three shared paths for a range of columns: the line itself and a thin edge one
        // pixel above and below. stroke draws whatever was built last, so each build has to come
        // before its stroke.
        auto build = [&](int from, int to)
        {
            curve.clear();
            above.clear();
            below.clear();
            const float y0 = displayY(tableAt(from));
            curve.startNewSubPath((float)(ox + from), y0);
            above.startNewSubPath((float)(ox + from), y0 - 1.0f);
            below.startNewSubPath((float)(ox + from), y0 + 1.0f);
            for (int i = from + 1; i <= to; ++i)
            {
                const float y = displayY(tableAt(i));
                curve.lineTo((float)(ox + i), y);
                above.lineTo((float)(ox + i), y - 1.0f);
                below.lineTo((float)(ox + i), y + 1.0f);
            }
        };
        auto stroke = [&](juce::uint32 main, juce::uint32 side)
        {
            g.setColour(juce::Colour(main));
            g.strokePath(curve, juce::PathStrokeType(2.0f));
            g.setColour(juce::Colour(side));
            g.strokePath(above, juce::PathStrokeType(1.0f));
            g.strokePath(below, juce::PathStrokeType(1.0f));
        };

        // The whole curve goes first, and the loop section is then painted over it in its own
        // colours.
        build(0, innerW - 1);
        stroke(curveColour, curveSideColour);

        const int n = (int)points.size();
        if (loopEditable && loopStart >= 0 && loopStart < loopEnd && loopEnd < n)
        {
            auto column = [&](int j)
            { return (int)((float)points[(size_t)j]->x / (float)w * (float)innerW); };
            // Keeps the loop's colour change from crowding a neighbouring point. With the previous
            // point in column 50 and the start in column 52, the start is less than four columns
            // away and moves to 55.
            int s = column(loopStart);
            if (loopStart >= 1 && s < column(loopStart - 1) + 4)
                s += 3;
            s = juce::jmin(s, innerW - 1);
            int e = column(loopEnd);
            if (e < column(loopEnd - 1) + 4)
                e += 3;
            e = juce::jmin(e, innerW - 1);
            // Near the last point the end moves back instead. With the last point in column 180,
            // an end in column 178 becomes 175. If these shifts leave no width between s and e,
            // the loop section is not drawn.
            if (e > column(n - 1) - 4)
                e -= 3;
            if (s >= 0 && s < e)
            {
                build(s, e);
                stroke(loopColour, loopSideColour);
            }
        }
    }

    const float kx9 = handleScaleX(), ky9 = handleScaleY();
    for (size_t i = 0; i + 1 < points.size(); ++i)
    {
        // Handles that paint themselves are skipped to avoid a double dot. The others are placed
        // from the points' present positions, not from hx and hy.
        const auto* handle = points[i]->handle;
        if (handle == nullptr || handle->selfDrawn)
            continue;
        const float mid = (float)(points[i]->x + points[i + 1]->x) * 0.5f;
        const float y = getSegmentCurveY((int)i, 0.5f);
        const juce::Rectangle<float> dot(mid * kx9 + (float)mx, y * ky9 + (float)my, 7.0f, 7.0f);
        g.setColour(juce::Colour(handleFill));
        g.fillEllipse(dot);
        g.setColour(juce::Colour(outlineColour));
        g.drawEllipse(dot, 1.0f);
    }
}

//==============================================================================
GenericDragPointMap::DragPoint::DragPoint(int px, int py, GenericDragPointMap& e) : x(px), y(py), editor(e)
{
    setSize(pointSize, pointSize);
    // The editor hears this point's mouse-downs and double-clicks too.
    addMouseListener(&editor, false);
}

GenericDragPointMap::DragPoint::~DragPoint()
{
    removeMouseListener(&editor);
}

// Draws the hovered look: a radial gradient from centre to rim, an outline and a small dot. For
// size 11 the gradient's centre is at 6, and the dot starts at 3.5 and is 4 wide, which puts its
// middle at 5.5.
void GenericDragPointMap::DragPoint::paintLit(juce::Graphics& g, int size, juce::Colour centre,
                                              juce::Colour rim)
{
    const float w = (float)size;
    const float c = (float)((size + 1) / 2);
    g.setGradientFill(juce::ColourGradient(centre, c, c, rim, 0.0f, c, true));
    g.fillEllipse(0.0f, 0.0f, w, w);
    g.setColour(juce::Colour(outlineColour));
    g.drawEllipse(0.0f, 0.0f, w, w, 1.0f);
    const float d = (w - 1.0f) / 2.0f - 1.5f;
    g.setColour(juce::Colour(hoverDot));
    g.fillEllipse(d, d, 4.0f, 4.0f);
}

void GenericDragPointMap::DragPoint::paint(juce::Graphics& g)
{
    const float w = (float)getWidth();
    if (hover)
    {
        paintLit(g, getWidth(), juce::Colour(hoverInner), juce::Colour(hoverOuter));
        return;
    }
    // Loop points are marked from the loop indices, so a rebuilt or shifted loop shows at once.
    g.setColour(juce::Colour(editor.isLoopEditable() && editor.isLoopPoint(this) ? loopFill : 0xffffffff));
    g.fillEllipse(1.0f, 1.0f, w - 2.0f, w - 2.0f);
    g.setColour(juce::Colour(outlineColour));
    g.drawEllipse(1.0f, 1.0f, w - 2.0f, w - 2.0f, 1.0f);
}

void GenericDragPointMap::DragPoint::mouseEnter(const juce::MouseEvent&)
{
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
    hover = true;
    repaint();
}

void GenericDragPointMap::DragPoint::mouseExit(const juce::MouseEvent&)
{
    setMouseCursor(juce::MouseCursor::NormalCursor);
    hover = false;
    repaint();
}

void GenericDragPointMap::DragPoint::mouseDown(const juce::MouseEvent& e)
{
    // Stored in the map's coordinates, because the point itself moves during a drag and its own
    // coordinates would move with it.
    const auto at = e.getEventRelativeTo(&editor).getPosition();
    mouseDownX = at.x;
    mouseDownY = at.y;
    if (mouse_buttons::isContextClick(editor.isLeftHanded()))
        editor.handlePointMouseDown(this, e);
}

void GenericDragPointMap::DragPoint::mouseDrag(const juce::MouseEvent& e)
{
    if (mouse_buttons::isContextClick(editor.isLeftHanded()))
        return;
    const auto at = e.getEventRelativeTo(&editor).position;
    const float kx11 = editor.pointScaleX(), ky11 = editor.pointScaleY();
    // Each position is worked out from the press, so rounding does not build up from event to
    // event. With mouseDownX 100 and a scale of 0.945, a pointer still at 100 gives 95 + 5 = 100,
    // and one at 120 gives 95 + 25 = 120.
    const int newX = mouseDownX - 5 + (int)(at.x - kx11 * (float)mouseDownX);
    const int newY = mouseDownY - 5 + (int)(at.y - ky11 * (float)mouseDownY);
    // The move reaches the listener, which may rebuild the points and so delete this one. After
    // the call even the editor reference may be read only if the point still exists.
    juce::Component::SafePointer<DragPoint> self(this);
    editor.dragPointMoved(this, newX, newY);
    if (self != nullptr)
        editor.hideCurvePoints();
}

void GenericDragPointMap::DragPoint::mouseUp(const juce::MouseEvent& e)
{
    const auto at = e.getEventRelativeTo(&editor).getPosition();
    mouseDownX = at.x;
    mouseDownY = at.y;
    editor.hideCurvePoints();
    repaint();
}

//==============================================================================
GenericDragPointMap::CurvePoint::CurvePoint(int x, int y, GenericDragPointMap& e) : hx(x), hy(y), editor(e)
{
    setSliderStyle(juce::Slider::RotaryVerticalDrag);
    setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
    addListener(&editor);
    setRange(minimumValue, maximumValue, interval);
    // Puts ratio 1 at the middle of the slider's travel, so one half bends the segment one way and
    // the other half the other way. It needs the range, so it has to follow setRange.
    setSkewFactorFromMidPoint(1.0);
    setValue(1.0, juce::dontSendNotification);
    setSize(handleSize, handleSize);
}

GenericDragPointMap::CurvePoint::~CurvePoint()
{
    removeListener(&editor);
}

void GenericDragPointMap::CurvePoint::paint(juce::Graphics& g)
{
    // An invisible handle can still be grabbed; the dot under the mouse is then the one drawn by
    // paintCurve.
    if (!selfDrawn)
        return;
    const float w = (float)getWidth();
    g.setColour(juce::Colour(handleFill));
    g.fillEllipse(1.0f, 1.0f, w - 2.0f, w - 2.0f);
    g.setColour(juce::Colour(outlineColour));
    g.drawEllipse(1.0f, 1.0f, w - 2.0f, w - 2.0f, 1.0f);
}

void GenericDragPointMap::CurvePoint::mouseEnter(const juce::MouseEvent& e)
{
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
    juce::Slider::mouseEnter(e);
}

void GenericDragPointMap::CurvePoint::mouseExit(const juce::MouseEvent& e)
{
    setMouseCursor(juce::MouseCursor::NormalCursor);
    juce::Slider::mouseExit(e);
}

// While the bend changes, the component stays where it was but the curve moves. Leaving the dot to
// paintCurve keeps it on the curve during the drag.
void GenericDragPointMap::CurvePoint::startedDragging()
{
    selfDrawn = false;
    repaint();
}

void GenericDragPointMap::CurvePoint::stoppedDragging()
{
    selfDrawn = true;
    repaint();
}
