#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "engine/CurveShape.h"

#include <vector>

// An editor of a curve made of breakpoints joined by bent segments (a modulator's shape, an
// operator's phase map). The curve belongs to an engine object, the listener: the editor reads its
// points, ratios and loop, draws the table the engine computed from them, and after every edit hands
// the whole point list back.
//
// Three coordinate spaces: the listener's normalised points (x and y in 0..1, y up); map pixels, the
// integers the editor keeps (x in 0..W, y in 0..H, y down, W and H the editor's size); and display
// pixels, where points (11 x 11), handles (9 x 9) and the curve are drawn, inside the margins.
//
// Mouse: a click on an empty place adds a point, a point drags between its neighbours, a double-click
// removes an inner point, a handle dragged up or down bends its segment. The context click (right
// button, left for a left-handed user, any with Ctrl) opens the editor's menu ("Reset", "Random") or,
// on a point while loop editing is allowed, the point's loop menu.
//
// Message thread only. The lock guards the point list and the components made from it; it is
// re-entrant, since edits call the layout and the index queries while holding it.
class GenericDragPointMap : public juce::Component, public CurveShape, private juce::Slider::Listener
{
public:
    class DragPoint;
    class CurvePoint;

    GenericDragPointMap(DragPointMapListener* listener, int width, int height, float valueMin, float valueMax,
                        bool endsLinked, bool firstYFixed, bool lastYFixed, int marginX, int marginY,
                        bool leftHanded);
    ~GenericDragPointMap() override;

    // "Random" of the editor's menu; the modulator editor asks for a random curve here.
    virtual void randomise() {}
    // Reads the listener's points, ratios and loop and rebuilds the editor from them.
    virtual void reloadFromListener();
    // Hands every point (normalised, in list order) and one ratio per point to the listener.
    virtual void sendPointsToListener();

    // Replaces every point and handle. Points are brought into 0..1 and ordered by x, a missing or
    // unusable ratio is 1, and a loop index outside the list is none. Fewer than two points give the
    // editor's reset shape. Nothing is sent; whether the loop can be edited stays the owner's choice.
    void rebuildPoints(std::vector<Point> points, const std::vector<float>& curveRatios, int loopStart,
                       int loopEnd);

    // The map-pixel y of segment i (from point i to point i + 1) at the fraction t, as the engine
    // computes its table.
    float getSegmentCurveY(int segment, float t);

    // Moves a point towards a requested map-pixel position, within its limits, and sends.
    virtual void dragPointMoved(DragPoint* point, int x, int y);
    // Removes an inner point while more than the minimum remain.
    void removeDragPoint(DragPoint* point);

    int indexOfDragPoint(const DragPoint* point);
    int getNumDragPoints();
    int getLoopStart() const { return loopStart; }
    int getLoopEnd() const { return loopEnd; }
    // Index -1 clears it; an index outside the list is none. Loop points are drawn marked.
    void setLoopStart(int index);
    // As setLoopStart; then the points go to the listener with the new loop.
    void setLoopEnd(int index);
    // Whether the points' menu sets loop points and the loop stretch is drawn: the owner's to decide.
    bool isLoopEditable() const { return loopEditable; }
    bool isLoopPoint(const DragPoint* point);
    void setLoopEditable(bool editable);
    bool areEndsLinked() const { return endsLinked; }
    void setEndsLinked(bool linked) { endsLinked = linked; }

    // While points are dragged the handles are drawn as dots that follow the live curve.
    void hideCurvePoints();
    void showCurvePoints();

    // A context click on a point (also when no menu opens then): a menu of this editor that is still
    // open closes, and the menu-active flag is set.
    void beginMenu();
    // Set from a context click until "Reset", a loop item or the next click on an empty place, which
    // then only closes what is open and adds no point ("Random" and a dismissed menu leave it set).
    bool isMenuActive() const { return menuActive; }

    // The points in map pixels, in list order (tests and subclasses).
    std::vector<juce::Point<int>> getMapPoints();
    DragPoint* getDragPoint(int index);
    CurvePoint* getHandle(int index);

    // Display factors of an 11-pixel point and a 9-pixel handle at the current size.
    float pointScaleX() const;
    float pointScaleY() const;
    float handleScaleX() const;
    float handleScaleY() const;

    // The editor's menu items.
    enum MenuItem
    {
        resetItem = 1,
        randomItem = 2
    };
    // A point's menu items.
    enum PointMenuItem
    {
        setLoopStartItem = 1,
        setLoopEndItem = 2,
        removeLoopItem = 3
    };

    static constexpr int pointSize = 11;
    static constexpr int handleSize = 9;
    static constexpr int minimumPointCount = 3;

    // Colours of the drawing.
    static constexpr juce::uint32 curveColour = 0xe1ff5a57;     // 0xffff5a57 at alpha 0.88
    static constexpr juce::uint32 curveSideColour = 0xe1e9524f; // the curve colour darker by 0.09
    static constexpr juce::uint32 loopColour = 0xfff5d364;
    static constexpr juce::uint32 loopSideColour = 0xffdabc59; // the loop colour darker by 0.12
    static constexpr juce::uint32 handleFill = 0xffc1d4ef;
    static constexpr juce::uint32 outlineColour = 0xff464646;

    // juce::Component
    void mouseDown(const juce::MouseEvent&) override;
    void mouseDoubleClick(const juce::MouseEvent&) override;
    void resized() override;
    void paint(juce::Graphics&) override;

protected:
    // The normalised value of reset point i (0, 1, 2 at x 0, W / 2, W): the height of the value 0.
    virtual float resetPointValue(int index) const;
    // "Reset": three points of the reset shape with straight segments, no loop; sent when asked.
    void resetPoints(bool send);

    // The position a drag asks for, after the horizontal limits between the neighbours, the vertical
    // limits 0..H and the rules of the end points (their x, a fixed y). Caller holds the lock.
    juce::Point<int> limitedPosition(DragPoint* point, int x, int y);
    // Stores a moved point (the other end follows when the ends are linked), re-centres the handles
    // next to it, lays out, repaints and sends. Caller holds the lock.
    void applyMovedPoint(DragPoint* point, juce::Point<int> position);

    // The context click: the editor's own menu.
    void showEditorMenu();
    // Draws the curve, the loop stretch and the dots of hidden handles (no background).
    void paintCurve(juce::Graphics&);
    void setRandomEnabled(bool enabled) { randomEnabled = enabled; }
    // Whether the left button opens the menus: the constructor's flag here; the editors inside the
    // editor window read the window's setting at each click instead.
    virtual bool isLeftHanded() const { return leftHanded; }
    juce::CriticalSection& getLock() { return lock; }
    DragPointMapListener* getListener() const { return listener; }
    int getMarginX() const { return mx; }
    int getMarginY() const { return my; }
    // The points and their ratios as the listener stores them.
    void collectPoints(std::vector<Point>& normalised, std::vector<float>& ratios);

    float valueMin, valueMax;

private:
    friend class DragPoint;
    friend class CurvePoint;

    void sliderValueChanged(juce::Slider*) override;
    void sliderDragEnded(juce::Slider*) override;

    void deleteAllPoints();
    DragPoint* createPoint(int x, int y);
    CurvePoint* createHandle(DragPoint* point, int hx, int hy, float ratio, bool visible);
    void recentreHandle(int segment);
    void addPointAt(int x, int y);
    // A free x between the first and the last point for a point asked for at x, or -1 when none.
    int freeColumnNear(int x);
    void repaintPoints();
    void handlePointMouseDown(DragPoint* point, const juce::MouseEvent&);
    void handleCurvePointDragEnded(CurvePoint* handle);

    bool endsLinked;
    bool firstXFixed = true, lastXFixed = true;
    bool firstYFixed, lastYFixed;
    int mx, my;
    bool menuActive = false;
    DragPointMapListener* listener;
    juce::CriticalSection lock;
    std::vector<DragPoint*> points;
    int loopStart = -1, loopEnd = -1;
    bool loopEditable = false;
    bool leftHanded;
    bool randomEnabled = false;
    float table[curveTableSize] = {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(GenericDragPointMap)
};

// One breakpoint, 11 x 11 pixels, a child of its editor, which hears its mouse-downs and
// double-clicks as a mouse listener.
class GenericDragPointMap::DragPoint : public juce::Component
{
public:
    DragPoint(int x, int y, GenericDragPointMap& editor);
    ~DragPoint() override;

    int x, y;                     // map pixels
    CurvePoint* handle = nullptr; // the handle of the segment that starts here
    bool hover = false;
    int mouseDownX = 0, mouseDownY = 0; // in the editor's coordinates

    static bool compareByX(const DragPoint* a, const DragPoint* b) { return a->x < b->x; }

    void paint(juce::Graphics&) override;
    void mouseEnter(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;
    void mouseDown(const juce::MouseEvent&) override;
    void mouseDrag(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;

    // A lit point of size x size pixels: a ball from centre to rim colour, an outline and a dark dot in
    // the middle. The wave screen's selected handle is drawn the same way.
    static void paintLit(juce::Graphics&, int size, juce::Colour centre, juce::Colour rim);

    static constexpr juce::uint32 hoverInner = 0xfffb4e50;
    static constexpr juce::uint32 hoverOuter = 0xffff6060;
    static constexpr juce::uint32 hoverDot = 0xff585554;
    static constexpr juce::uint32 loopFill = 0xffddb416;

private:
    GenericDragPointMap& editor;

    JUCE_DECLARE_NON_COPYABLE(DragPoint)
};

// The handle of one segment, 9 x 9 pixels: a vertical-drag slider whose value (0.01 to 60, 1 in the
// middle of its travel) is the segment's curve ratio. The handle of the last point belongs to no
// segment and is never shown.
class GenericDragPointMap::CurvePoint : public juce::Slider
{
public:
    CurvePoint(int hx, int hy, GenericDragPointMap& editor);
    ~CurvePoint() override;

    int hx, hy;            // map pixels, normally the segment's midpoint
    bool selfDrawn = true; // false: the editor draws a dot in its place

    void paint(juce::Graphics&) override;
    void mouseEnter(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;
    void startedDragging() override;
    void stoppedDragging() override;

    static constexpr double minimumValue = 0.01, maximumValue = 60.0, interval = 0.01;

private:
    GenericDragPointMap& editor;

    JUCE_DECLARE_NON_COPYABLE(CurvePoint)
};
