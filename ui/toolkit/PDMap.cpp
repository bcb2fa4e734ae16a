/*
 * Draws one operator's phase map and, under the custom type, lets it be edited as points. The
 * timer-driven refresh() compares the map, the depth and the type with the values it saw last and
 * repaints on a difference; paint() then fetches the map again into its own table. Edits travel
 * the other way, from the points through sendPointsToListener() to the instrument. The owning
 * panel supplies the type that decides on layout, menu and drawing.
 */
#include "ui/toolkit/PDMap.h"

#include "core/DravelAudioProcessor.h"
#include "ui/panels/DravelAudioProcessorEditor.h"
#include "ui/panels/PDPanel.h"
#include "ui/toolkit/MouseButtons.h"

#include <cstring>

PDMap::PDMap(PDPanel* o, DragPointMapListener* l, int width)
    : GenericDragPointMap(l, width, mapHeight, 0.0f, 1024.0f, false, true, true, 0, 0,
                          o->getEditor().isLeftHanded()),
      owner(o)
{
    // The operator's map has no loop: its owner reports none.
    setLoopEditable(false);
}

PDMap::~PDMap() = default;

bool PDMap::isLeftHanded() const
{
    return owner->getEditor().isLeftHanded();
}

Instrument& PDMap::instrument() const
{
    return owner->getProcessor().instrument;
}

void PDMap::setPointsVisible(bool visible)
{
    {
        const juce::ScopedLock sl(getLock());
        const int n = getNumDragPoints();
        for (int i = 0; i < n; ++i)
        {
            getDragPoint(i)->setVisible(visible);
            // The last point's handle stays hidden in either case: with four points, only handles
            // 0 to 2 can show.
            if (auto* handle = getHandle(i))
                handle->setVisible(visible && i < n - 1);
        }
    }
    // resized() skips the layout under a built-in type, so points that have just become visible
    // may still need placing.
    resized();
}

void PDMap::sendPointsToListener()
{
    std::vector<Point> normalised;
    std::vector<float> ratios;
    collectPoints(normalised, ratios);
    instrument().setPhaseMapPoints(owner->getOperatorIndex(), normalised, ratios);
}

void PDMap::reloadFromListener()
{
    GenericDragPointMap::reloadFromListener();
    setPointsVisible(owner->getType() == PDPanel::customType);
}

void PDMap::mouseDown(const juce::MouseEvent& e)
{
    // A context click never reaches the base class, so under a built-in type it does nothing.
    if (!mouse_buttons::isContextClick(isLeftHanded()))
    {
        GenericDragPointMap::mouseDown(e);
        return;
    }
    // "Reset" only where the drawn map shows: under a built-in type it would replace the drawn map
    // unseen. On a point too, since the map has no point menu of its own.
    if (owner->getType() == PDPanel::customType)
        showEditorMenu();
}

void PDMap::fetchMap(float* table)
{
    // Settling comes before the copy, so that the table includes a build that was still pending.
    owner->getProcessor().settleOperatorWhileStopped(owner->getOperatorIndex());
    if (auto* listener = getListener())
        listener->copyCurveTable(table);
}

float PDMap::depthNow() const
{
    const auto* op = instrument().getTemplateOperator(owner->getOperatorIndex());
    // Without a template operator the depth is 0, which makes mapping() return the plain diagonal.
    return op != nullptr ? juce::jlimit(0.0f, 1.0f, op->getPhaseMapDepth()) : 0.0f;
}

void PDMap::refresh()
{
    // The type can change without the list reporting it (automation, a paste, a reset).
    owner->followTypeParameter();
    float latest[curveTableSize];
    fetchMap(latest);
    const float depth = depthNow();
    const int type = owner->getType();
    // The depth is never negative, so the initial shownDepth of -1 makes the first refresh
    // repaint.
    if (type == shownType && depth == shownDepth && std::memcmp(latest, shownMap, sizeof(shownMap)) == 0)
        return;
    std::memcpy(shownMap, latest, sizeof(shownMap));
    shownDepth = depth;
    shownType = type;
    repaint();
}

void PDMap::resized()
{
    if (owner->getType() == PDPanel::customType)
        GenericDragPointMap::resized();
}

float PDMap::mapping(const float* table, float depth, float p) const
{
    const int i = juce::jlimit(0, curveTableSize - 1, (int)(p * (float)curveTableSize));
    // With depth 0.5, p 0.25 and a table entry at half of curveTableSize, this gives 0.5 x 0.5 +
    // 0.5 x 0.25 = 0.375.
    return table[i] / (float)curveTableSize * depth + (1.0f - depth) * p;
}

void PDMap::paint(juce::Graphics& g)
{
    const int type = owner->getType();
    if (type < 0 || type > PDPanel::customType)
        return;
    // Before the drawn curve, which reads the same map.
    fetchMap(mappingTable);
    if (type == PDPanel::customType)
        paintCurve(g);
    if (getListener() != nullptr)
        paintMapping(g, mappingTable);
}

void PDMap::paintMapping(juce::Graphics& g, const float* table)
{
    const float depth = depthNow();
    const bool custom = owner->getType() == PDPanel::customType;
    // Over the whole map for a built-in type; inside the points' area over a drawn one.
    const int inset = custom ? 5 : 0;
    const int innerW = getWidth() - 2 * inset, innerH = getHeight() - 2 * inset;
    if (innerW < 2 || innerH < 1)
        return;

    int lastY = 0;
    if (custom)
    {
        const auto pointsNow = getMapPoints();
        if (!pointsNow.empty())
            lastY = pointsNow.back().y;
    }
    juce::Path path;
    for (int i = 0; i < innerW; ++i)
    {
        float v = mapping(table, depth, (float)i / (float)innerW) * (float)innerH;
        // The samples stop short of p = 1 (at 84 columns the last is 83/84), so the last column
        // takes the end point's own height: v = innerH - lastY puts the line at y = inset + lastY.
        if (custom && i == innerW - 1)
            v = (float)(innerH - lastY);
        // A NaN or infinity must not enter the path; such a column drops to the bottom edge
        // instead.
        if (!std::isfinite(v))
            v = 0.0f;
        const juce::Point<float> at((float)(inset + i), (float)inset + (float)innerH - v);
        if (i == 0)
            path.startNewSubPath(at);
        else
            path.lineTo(at);
    }
    g.setColour(juce::Colour(mappingColour));
    g.strokePath(path, juce::PathStrokeType(2.0f));
}
