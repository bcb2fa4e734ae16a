/*
 * Turns mouse input on a square pad into positions between 0 and 1, and draws the result. While
 * the motion is off, a press or drag goes through setXY to the host parameters of the main point;
 * while it is on, the same gestures add, move and remove points of a motion path. The snapshot
 * holds the positions and the handle components only mirror them, the handle at index i standing
 * for path point i, so adding or removing a point must change both lists in step. After an edit,
 * resized() lays the handles out again from the snapshot.
 */
#include "ui/panels/SstPad.h"

#include "core/DravelAudioProcessor.h"
#include "engine/morph/Snapshot.h"
#include "ui/panels/DravelAudioProcessorEditor.h"
#include "ui/panels/SnapshotComponent.h"
#include "ui/toolkit/MouseButtons.h"
#include "ui/toolkit/VxMenuRunner.h"

namespace
{
// These indices must stay equal to motionParameter, mainPointXParameter and mainPointYParameter in
// SnapshotComponent.
constexpr int morphSwitch = 484;
constexpr int mainPointX = 490, mainPointY = 491;

juce::Point<float> toPoint(CurvePoint p)
{
    return {p.x, p.y};
}
} // namespace

//==============================================================================
SstDragPoint::SstDragPoint(SstPad& p, bool main) : pad(p), isMainPoint(main)
{
    if (isMainPoint)
        image = pad.panel.editor->loadImage("control_point.png");
    // The pad also receives the mouse events that begin on this handle, with eventComponent naming
    // the handle. That is how a double-click on a point reaches SstPad::mouseDoubleClick, and why
    // the pad's own handlers first check where an event began.
    addMouseListener(&pad, false);
}

SstDragPoint::~SstDragPoint()
{
    removeMouseListener(&pad);
}

void SstDragPoint::mouseEnter(const juce::MouseEvent&)
{
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
    repaint();
}

void SstDragPoint::mouseExit(const juce::MouseEvent&)
{
    setMouseCursor(juce::MouseCursor::NormalCursor);
    repaint();
}

void SstDragPoint::mouseDrag(const juce::MouseEvent& e)
{
    const auto n = pad.toNormalised(e.getEventRelativeTo(&pad).position);
    // With the motion on, the main point has index -1 here, so dragging it moves no path point
    // from this method.
    if (pad.isMotionEnabled())
    {
        const int index = pad.indexOfMotionPoint(this);
        if (!pad.isMenuButtonHeld() && index >= 0)
            pad.snapshot.moveMotionPoint(index, {n.x, n.y});
    }
    else if (isMainPoint)
        pad.setXY(n);
    pad.repaint();
    pad.resized();
}

void SstDragPoint::paint(juce::Graphics& g)
{
    if (isMainPoint)
    {
        if (image.isValid())
            g.drawImage(image, 0, 0, getWidth(), getHeight(), 0, 0, image.getWidth(), image.getHeight());
        return;
    }
    // The one pixel left free on each side keeps the outline, which is centred on the edge of the
    // ellipse, inside the component's bounds.
    const auto dot = juce::Rectangle<float>(1.0f, 1.0f, (float)getWidth() - 2.0f, (float)getWidth() - 2.0f);
    g.setColour(juce::Colour(motionFill));
    g.fillEllipse(dot);
    g.setColour(juce::Colour(motionOutline));
    g.drawEllipse(dot, 1.0f);
}

//==============================================================================
SstPad::SstPad(SnapshotComponent& p) : panel(p), snapshot(*p.snapshot)
{
    mainPoint = new SstDragPoint(*this, true);
    addAndMakeVisible(mainPoint);
    mainPoint->setVisible(!snapshot.isMotionEnabled());
    // Needs mainPoint to exist already, because it ends in showMotionPoints() and resized(), which
    // both use it.
    rebuildMotionPoints();
    setOpaque(false);
}

SstPad::~SstPad()
{
    clearMotionPointComponents();
    removeChildComponent(mainPoint);
    delete mainPoint;
}

bool SstPad::isMotionEnabled() const
{
    return snapshot.isMotionEnabled();
}

bool SstPad::isMenuButtonHeld() const
{
    // The same buttons that open the menu: a press with them never draws.
    return mouse_buttons::isContextClick(panel.editor->isLeftHanded());
}

SstDragPoint* SstPad::getMotionPointComponent(int i) const
{
    return i >= 0 && i < (int)motionPoints.size() ? motionPoints[(size_t)i] : nullptr;
}

// Returns the index shared with the snapshot's path, or -1 for the pad itself, the main point or a
// handle no longer listed.
int SstPad::indexOfMotionPoint(const juce::Component* c) const
{
    for (size_t i = 0; i < motionPoints.size(); ++i)
        if (motionPoints[i] == c)
            return (int)i;
    return -1;
}

//==============================================================================
juce::Point<float> SstPad::clampToPad(juce::Point<float> p) const
{
    // The centre of the main handle stays half its size away from each edge. The inner jmax keeps
    // the upper limit from falling below the lower one when the pad is smaller than the handle, as
    // before its first layout.
    const float half = mainPointSize / 2.0f;
    const float w = (float)getWidth(), h = (float)getHeight();
    return {juce::jlimit(half, juce::jmax(half, w - half), p.x),
            juce::jlimit(half, juce::jmax(half, h - half), p.y)};
}

juce::Point<float> SstPad::toNormalised(juce::Point<float> padPosition) const
{
    // The inverse of centreOf for positions within the clamped range: a centre at half the
    // handle's size gives 0, one at the pad's width less that half gives 1. Without room to move,
    // the result is 0 instead of a division by zero.
    const auto p = clampToPad(padPosition);
    const float half = mainPointSize / 2.0f;
    const float w = (float)getWidth() - mainPointSize, h = (float)getHeight() - mainPointSize;
    return {w > 0.0f ? (p.x - half) / w : 0.0f, h > 0.0f ? (p.y - half) / h : 0.0f};
}

juce::Point<float> SstPad::centreOf(juce::Point<float> n) const
{
    return {((float)getWidth() - mainPointSize) * n.x + mainPointSize / 2.0f,
            ((float)getHeight() - mainPointSize) * n.y + mainPointSize / 2.0f};
}

// Does not place the handle; callers follow it with resized().
void SstPad::setXY(juce::Point<float> xy)
{
    auto* processor = panel.editor->pluginProcessor;
    processor->setParameterFromEditor(mainPointX, juce::jlimit(0.0f, 1.0f, xy.x));
    processor->setParameterFromEditor(mainPointY, juce::jlimit(0.0f, 1.0f, xy.y));
    panel.updateOperatorPointDisplays();
}

//==============================================================================
void SstPad::showMotionPoints(bool motionOn)
{
    // Either the main point or the path's handles show. SnapshotComponent's timer makes the main
    // point visible again while the motion runs.
    mainPoint->setVisible(!motionOn);
    for (auto* point : motionPoints)
        point->setVisible(motionOn);
    repaint();
}

void SstPad::addMotionPointComponent()
{
    auto* point = new SstDragPoint(*this, false);
    addAndMakeVisible(point);
    motionPoints.push_back(point);
    showMotionPoints((int)panel.editor->pluginProcessor->getParameterUnits(morphSwitch) == 1);
}

// Deletes the handles only. The path in the snapshot stays, so a caller that means to empty it
// must clear that as well.
void SstPad::clearMotionPointComponents()
{
    for (auto* point : motionPoints)
    {
        removeChildComponent(point);
        delete point;
    }
    motionPoints.clear();
}

void SstPad::removeMotionPointComponent(int index)
{
    auto* point = getMotionPointComponent(index);
    if (point == nullptr)
        return;
    // Later handles move down by one: removing index 1 of four turns 2 and 3 into 1 and 2. The
    // snapshot's point at the same index has to go too, or the handles would show the wrong
    // points.
    motionPoints.erase(motionPoints.begin() + index);
    removeChildComponent(point);
    delete point;
}

void SstPad::rebuildMotionPoints()
{
    clearMotionPointComponents();
    const int count = (int)snapshot.getMotionPath().size();
    for (int i = 0; i < count; ++i)
        addMotionPointComponent();
    const bool motionOn = (int)panel.editor->pluginProcessor->getParameterUnits(morphSwitch) == 1;
    // Adding a handle already sets the visibility, but with an empty path the loop adds none and
    // the main point would keep its old state.
    showMotionPoints(motionOn);
    resized();
    repaint();
}

//==============================================================================
void SstPad::showMenu(bool withPathReset)
{
    juce::PopupMenu menu;
    if (withPathReset)
        menu.addItem(resetPathItem, "Reset");
    menu.addItem(resetAllItem, "Reset All Snapshots");
    vx_menus::showContextMenu(std::move(menu), *this,
                              [this](int result)
                              {
                                  if (result == resetPathItem)
                                  {
                                      snapshot.clearMotionPoints();
                                      clearMotionPointComponents();
                                      repaint();
                                  }
                                  else if (result == resetAllItem)
                                      panel.resetAllSnapshots();
                              });
}

void SstPad::mouseDown(const juce::MouseEvent& e)
{
    if (indexOfMotionPoint(e.eventComponent) >= 0)
        return;
    const auto n = toNormalised(e.getEventRelativeTo(this).position);
    const bool menuClick = isMenuButtonHeld();

    if (!isMotionEnabled())
    {
        if (menuClick)
            showMenu(false);
        else
            setXY(n);
    }
    else if (menuClick)
        showMenu(true);
    else if (e.getNumberOfClicks() == 1)
    {
        // The second press of a double-click adds nothing: one point per double-click.
        const int before = snapshot.getNumMotionPoints();
        snapshot.addMotionPoint({n.x, n.y});
        // A handle is added only if the snapshot's count grew, so a point it did not take leaves
        // no handle without a path point.
        if (snapshot.getNumMotionPoints() > before)
            addMotionPointComponent();
    }

    resized();
    if (isMotionEnabled())
        repaint();
}

void SstPad::mouseDrag(const juce::MouseEvent& e)
{
    if (indexOfMotionPoint(e.eventComponent) >= 0)
        return;
    const auto n = toNormalised(e.getEventRelativeTo(this).position);
    if (!isMotionEnabled())
    {
        setXY(n);
        resized();
        return;
    }
    if (isMenuButtonHeld())
        return;
    // The drag moves the last path point, so a point just added by the press follows the mouse
    // until release. With an empty path it moves the main point instead.
    const int count = snapshot.getNumMotionPoints();
    if (count > 0)
        snapshot.moveMotionPoint(count - 1, {n.x, n.y});
    else
        setXY(n);
    repaint();
    resized();
}

void SstPad::mouseDoubleClick(const juce::MouseEvent& e)
{
    const int index = indexOfMotionPoint(e.eventComponent);
    if (index < 0 || !isMotionEnabled())
        return;
    // The index was looked up before either list changed and serves both. The handle deleted next
    // is the event's own component, so e.eventComponent must not be used afterwards.
    snapshot.removeMotionPoint(index);
    removeMotionPointComponent(index);
    resized();
    panel.repaint();
}

//==============================================================================
void SstPad::resized()
{
    const float w = (float)getWidth() - mainPointSize, h = (float)getHeight() - mainPointSize;
    const auto main = snapshot.getMainPoint();
    mainPoint->setBounds((int)(w * main.x), (int)(h * main.y), (int)mainPointSize, (int)mainPointSize);

    const auto path = snapshot.getMotionPath();
    // Centres the smaller dot where the main handle's centre would be for the same position, which
    // is also where centreOf puts the path's line.
    const float inset = (mainPointSize - motionPointSize) / 2.0f;
    for (size_t i = 0; i < motionPoints.size(); ++i)
    {
        // Handles beyond the end of the path take a default point rather than reading past it.
        const CurvePoint p = i < path.size() ? path[i] : CurvePoint{};
        motionPoints[i]->setBounds((int)(w * p.x + inset), (int)(h * p.y + inset), (int)motionPointSize,
                                   (int)motionPointSize);
    }
}

void SstPad::paint(juce::Graphics& g)
{
    if (!isMotionEnabled())
        return;
    const auto path = snapshot.getMotionPath();
    if (path.size() < 2)
        return;

    const int direction = snapshot.getDirection();
    // With two points, a closing line would only retrace the single segment.
    const bool closed = (direction == Snapshot::circularForward || direction == Snapshot::circularBackward) &&
                        path.size() > 2;
    juce::Path lines[3];
    for (int k = 0; k < 3; ++k)
    {
        // Copy 0 lies on the path, copies 1 and 2 one pixel above and below. For a horizontal line
        // at y = 50, the 2-pixel strokes of the outer copies cover 48 to 50 and 50 to 52; the
        // brighter middle one, drawn last, covers 49 to 51 and leaves a darker pixel on either
        // side.
        const float dy = k == 0 ? 0.0f : (k == 1 ? -1.0f : 1.0f);
        for (size_t i = 0; i < path.size(); ++i)
        {
            const auto c = centreOf(toPoint(path[i])).translated(0.0f, dy);
            if (i == 0)
                lines[k].startNewSubPath(c);
            else
                lines[k].lineTo(c);
        }
        if (closed)
            lines[k].lineTo(centreOf(toPoint(path[0])).translated(0.0f, dy));
    }
    const juce::PathStrokeType stroke(2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    g.setColour(juce::Colour(pathColour).brighter(0.2f));
    g.strokePath(lines[1], stroke);
    g.strokePath(lines[2], stroke);
    g.setColour(juce::Colour(pathColour).brighter(0.4f));
    g.strokePath(lines[0], stroke);
}
