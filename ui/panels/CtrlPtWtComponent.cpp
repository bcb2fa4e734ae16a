/*
 * Draws an operator's wave as a curve and lets the user drag its control points over it. The
 * screen's basePositions hold where each movable point is shown, and resized turns them into
 * handle bounds. A drag updates basePositions and writes the handle's two parameters; a parameter
 * change from elsewhere comes back through handleParameterRefresh into the same positions. The
 * curve travels separately: refresh copies the engine's display table and repaints only what
 * moved. Handles and basePositions share the index k and must stay in step.
 */
#include "ui/panels/CtrlPtWtComponent.h"

#include "core/DravelAudioProcessor.h"
#include "engine/operator/CtrlPtWavetable.h"
#include "ui/panels/DravelAudioProcessorEditor.h"
#include "ui/panels/GenComponent.h"
#include "ui/toolkit/CurveDamage.h"
#include "ui/toolkit/DvLookAndFeel.h"
#include "ui/toolkit/GenericDragPointMap.h"
#include "ui/toolkit/MouseButtons.h"
#include "ui/toolkit/VxMenuRunner.h"

#include <algorithm>
#include <cstdlib>

namespace
{
// Offsets in an operator's block of 67 parameters.
constexpr int pointXOffset = 33, pointYOffset = 37;
// The X and Y offsets each start a run of four. Point 2 of operator 1 has its X at 67 + 33 + 2 =
// 102 and its Y at 67 + 37 + 2 = 106.
constexpr int waveTypeOffset = 41, destWaveTypeOffset = 42, waveTypeMixOffset = 43;
constexpr int operatorBlock = 67;

// The nominal screen size, for positions placed before the screen has its bounds.
constexpr int nominalWidth = 269, nominalHeight = 97;

constexpr juce::uint32 handleOutline = 0xff464646;

float parameterUnits(DravelAudioProcessor& p, int index)
{
    auto* parameter = p.getDvParameter(index);
    return parameter != nullptr ? (float)parameter->value : 0.0f;
}
} // namespace

//==============================================================================
CtrlPtComponent::CtrlPtComponent(float s, int k, CtrlPtWtComponent* o, int x, int y, DravelAudioProcessor& p,
                                 int xParameter, int yParameter)
    : HostParamControl(&p, xParameter, yParameter), owner(o), size(s), pointIndex(k)
{
    // This position is provisional: the screen's constructor ends with resized(), which places the
    // handle again with rounding instead of truncation.
    setBounds(x, y, (int)size, (int)size);
}

CtrlPtComponent::~CtrlPtComponent() = default;

DravelAudioProcessor& CtrlPtComponent::getProcessor() const
{
    // The cast holds because the constructor accepts only a DravelAudioProcessor and passes that
    // on to the base.
    return *static_cast<DravelAudioProcessor*>(processor);
}

// The point number has no effect; the handle's own two parameter indices decide what is written.
void CtrlPtComponent::setPoint(int point, float x, float y)
{
    juce::ignoreUnused(point);
    auto& p = getProcessor();
    p.setParameterFromEditor(getParameterIndex(), x);
    p.setParameterFromEditor(getSecondParameterIndex(), y);
}

void CtrlPtComponent::setHighlighted(bool on)
{
    if (highlighted == on)
        return;
    highlighted = on;
    repaint();
}

// Brings the shown position in line with the parameters. Only the display is clamped and nothing
// is written back: with neighbours at 0.2 and 0.5, a stored X of 0.7 is shown at 0.5.
void CtrlPtComponent::handleParameterRefresh()
{
    auto& p = getProcessor();
    const float x = parameterUnits(p, getParameterIndex());
    const float y = parameterUnits(p, getSecondParameterIndex());
    // The neighbours' own parameters, not their handles: after a state load every handle refreshes
    // in turn, and a neighbour's handle may still show the old point.
    float lo = 0.0f, hi = 1.0f;
    const int first = owner->getOperatorIndex() * operatorBlock + pointXOffset;
    if (pointIndex > 0)
        lo = parameterUnits(p, first + pointIndex - 1);
    if (pointIndex < owner->getNumHandles() - 1)
        hi = parameterUnits(p, first + pointIndex + 1);
    // Neighbours can be out of order for a moment while parameters change one by one, and jlimit
    // needs its lower bound first.
    if (lo > hi)
        std::swap(lo, hi);
    owner->basePositions[(size_t)pointIndex] = {juce::jlimit(lo, hi, x), juce::jlimit(-1.0f, 1.0f, y)};
    owner->resized();
}

// Hover is more than a look: mouseDown and mouseDrag do nothing while it is off.
void CtrlPtComponent::setHover(bool on)
{
    hover = on;
    setMouseCursor(on ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

void CtrlPtComponent::mouseMove(const juce::MouseEvent&)
{
    // mouseUp clears hover even if the pointer is still over the handle. A move sets it again, so
    // the handle can be grabbed a second time without leaving it first.
    setHover(true);
}

void CtrlPtComponent::mouseEnter(const juce::MouseEvent&)
{
    setHover(true);
}

void CtrlPtComponent::mouseExit(const juce::MouseEvent&)
{
    setHover(false);
}

void CtrlPtComponent::mouseDown(const juce::MouseEvent&)
{
    // A context click returns before pressed is set, so opening the menu neither highlights the
    // point nor notifies the operator panel.
    if (mouse_buttons::isContextClick(owner->isLeftHanded()))
    {
        vx_menus::showContextMenu(buildMenu(), *this, [this](int result) { handleMenuChoice(result); });
        return;
    }
    if (!hover)
        return;
    pressed = true;
    highlighted = true;
    owner->highlightPoint(pointIndex);
    // At once: the operator panel reads which handle is pressed before the release clears it.
    owner->sendSynchronousChangeMessage();
}

void CtrlPtComponent::mouseDrag(const juce::MouseEvent& e)
{
    if (!hover)
        return;
    // Where the mouse is on the screen is where the point goes, by the screen's one mapping, held
    // between the neighbouring points and inside the screen.
    const auto position = e.getEventRelativeTo(owner).position;
    const auto point = owner->screenToPoint(position);
    // With neighbours at 0.25 and 0.6, a mouse position of 0.8 gives 0.6. Points can meet but not
    // pass each other.
    const float x = owner->xLimits(pointIndex).clipValue(point.x);
    const float y = juce::jlimit(-1.0f, 1.0f, point.y);
    // The limits and the layout both read basePositions, so the new position is stored before
    // resized() moves the handle and the parameters are written.
    owner->basePositions[(size_t)pointIndex] = {x, y};
    owner->resized();
    setPoint(pointIndex + 1, x, y);
}

void CtrlPtComponent::mouseUp(const juce::MouseEvent&)
{
    setHover(false);
    // The highlight is left alone, so the last point pressed stays lit after the release.
    pressed = false;
}

juce::PopupMenu CtrlPtComponent::buildMenu() const
{
    auto& instrument = getProcessor().instrument;
    juce::PopupMenu menu;
    // A negative result means that no controller is assigned; X and Y are looked up separately
    // because each can have its own.
    const int xController = instrument.findControllerOfParameter(getParameterIndex());
    const int yController = instrument.findControllerOfParameter(getSecondParameterIndex());
    menu.addItem(learnX, xController < 0 ? juce::String("Midi Learn for Point's X")
                                         : "Midi Unlearn for Point's X: " + juce::String(xController));
    menu.addItem(learnY, yController < 0 ? juce::String("Midi Learn for Point's Y")
                                         : "Midi Unlearn for Point's Y: " + juce::String(yController));
    return menu;
}

void CtrlPtComponent::handleMenuChoice(int itemId)
{
    if (itemId != learnX && itemId != learnY)
        return;
    auto& instrument = getProcessor().instrument;
    const int index = itemId == learnX ? getParameterIndex() : getSecondParameterIndex();
    // Looked up again rather than kept from buildMenu, so the choice acts on the assignment as it
    // is now, even if it changed while the menu was open.
    const int controller = instrument.findControllerOfParameter(index);
    if (controller < 0)
        instrument.setCcLearnTarget(index);
    else
        instrument.controllerMap[controller] = -1;
}

void CtrlPtComponent::paint(juce::Graphics& g)
{
    const float s = size;
    if (highlighted)
    {
        GenericDragPointMap::DragPoint::paintLit(g, (int)s, owner->getCurveColour(), owner->getFillColour());
        return;
    }
    g.setColour(juce::Colours::white);
    // The circle is inset by one pixel so that its outline stays inside the component's bounds and
    // is not clipped.
    g.fillEllipse(1.0f, 1.0f, s - 2.0f, s - 2.0f);
    g.setColour(juce::Colour(handleOutline));
    g.drawEllipse(1.0f, 1.0f, s - 2.0f, s - 2.0f, 1.0f);
}

//==============================================================================
juce::Colour CtrlPtWtComponent::curveColourFor(int op)
{
    // The index is clamped, so a number outside 0 to 3 takes the first or last colour instead of
    // reading past the array.
    static constexpr juce::uint32 colours[4] = {0xfffd9b00, 0xff00c3fe, 0xfff2be00, 0xff8fcd43};
    return juce::Colour(colours[juce::jlimit(0, 3, op)]);
}

CtrlPtWtComponent::CtrlPtWtComponent(CtrlPtWavetable* o, GenComponent* panel)
    : op(o), owner(panel), refreshTimer(*this, refreshIntervalMs, [this] { refresh(); })
{
    // What changed while the screen was hidden shows as soon as it is shown again.
    refreshTimer.onShownChanged = [this](bool shown)
    {
        if (shown)
            refresh();
    };
    const int opIndex = getOperatorIndex();
    auto& processor = getProcessor();

    // The fixed first and last points are not movable.
    const auto points = op != nullptr ? op->getControlPoints() : CurvePointList();
    // The list includes both fixed ends, so six points make four handles. Without an operator the
    // list is empty, and the maximum keeps the count at 0 instead of -2.
    const int count = juce::jmax(0, (int)points.size() - 2);
    // The size is set before any handle is made because pointToScreen works from the current width
    // and height.
    setSize(nominalWidth, nominalHeight);
    for (int k = 0; k < count; ++k)
    {
        // The + 1 skips the fixed first point, so handle 0 stands for the second point of the
        // curve.
        const juce::Point<float> point{points[(size_t)k + 1].x, points[(size_t)k + 1].y};
        // Each position is added together with its handle, since resized() reads basePositions[k]
        // for every handle without a range check.
        basePositions.push_back(point);
        const auto centre = pointToScreen(point);
        auto* handle = new CtrlPtComponent(handleSize, k, this, (int)(centre.x - handleSize / 2),
                                           (int)(centre.y - handleSize / 2), processor,
                                           operatorBlock * opIndex + pointXOffset + k,
                                           operatorBlock * opIndex + pointYOffset + k);
        handles.push_back(handle);
        addAndMakeVisible(handle);
    }

    screenImage = owner->editor.loadImage("OP/OP_screen.png");
    curveColour = curveColourFor(opIndex);
    rimColour = curveColour.darker(0.12f);
    refreshPointHandles();
    setOpaque(true);
    resized();
}

CtrlPtWtComponent::~CtrlPtWtComponent()
{
    // Drops a queued refresh first, because refresh() calls resized(), which goes through the
    // handles deleted on the next line.
    cancelPendingUpdate();
    deleteAllChildren();
}

int CtrlPtWtComponent::getOperatorIndex() const
{
    return owner->operatorIndex;
}

DravelAudioProcessor& CtrlPtWtComponent::getProcessor() const
{
    return *owner->editor.pluginProcessor;
}

bool CtrlPtWtComponent::isLeftHanded() const
{
    return owner->editor.isLeftHanded();
}

CtrlPtComponent* CtrlPtWtComponent::getHandle(int k) const
{
    // An index out of range gives null, which setPointX and setPointY rely on to ignore it.
    return k >= 0 && k < (int)handles.size() ? handles[(size_t)k] : nullptr;
}

int CtrlPtWtComponent::getPressedHandle() const
{
    // Returns the lowest pressed index, or -1 when no handle is held.
    for (int k = 0; k < (int)handles.size(); ++k)
        if (handles[(size_t)k]->isPressed())
            return k;
    return -1;
}

float CtrlPtWtComponent::operatorValue(int offset) const
{
    return parameterUnits(getProcessor(), operatorBlock * getOperatorIndex() + offset);
}

//==============================================================================
juce::Point<float> CtrlPtWtComponent::pointToScreen(juce::Point<float> point) const
{
    // X runs from 0 at the left margin to 1 at the right. Y is upside down on screen: 1 lies on
    // the top margin, 0 in the middle and -1 at the bottom. The minimum of 1 keeps the size
    // positive on a screen smaller than its margins.
    const float w = (float)juce::jmax(1, getWidth() - marginLeft - marginRight);
    const float h = (float)juce::jmax(1, getHeight() - marginTop - marginBottom);
    return {(float)marginLeft + point.x * w, (float)marginTop + (1.0f - point.y) * h * 0.5f};
}

juce::Point<float> CtrlPtWtComponent::screenToPoint(juce::Point<float> position) const
{
    const float w = (float)juce::jmax(1, getWidth() - marginLeft - marginRight);
    const float h = (float)juce::jmax(1, getHeight() - marginTop - marginBottom);
    // The exact inverse of pointToScreen; the two must change together, or a dragged handle would
    // not stay under the mouse. A quarter of the way down gives 1 - 2 * 0.25 = 0.5. Positions in
    // the margins fall outside the range, so callers clamp the result.
    return {(position.x - (float)marginLeft) / w, 1.0f - 2.0f * (position.y - (float)marginTop) / h};
}

juce::Range<float> CtrlPtWtComponent::xLimits(int k) const
{
    // The first point is limited by 0 on the left and the last by 1 on the right.
    const float lo = k > 0 ? basePositions[(size_t)k - 1].x : 0.0f;
    const float hi = k + 1 < (int)basePositions.size() ? basePositions[(size_t)k + 1].x : 1.0f;
    // Sorted because a juce::Range whose end lies before its start collapses to an empty one,
    // which would pin the point to a single place.
    return {juce::jmin(lo, hi), juce::jmax(lo, hi)};
}

void CtrlPtWtComponent::resized()
{
    // Only places the handles from basePositions and writes no parameter, so it can be called
    // after any change of position or size.
    for (size_t k = 0; k < handles.size(); ++k)
    {
        const auto centre = pointToScreen(basePositions[k]);
        const float half = handleSize / 2.0f;
        handles[k]->setBounds(juce::roundToInt(centre.x - half), juce::roundToInt(centre.y - half),
                              (int)handleSize, (int)handleSize);
    }
}

void CtrlPtWtComponent::handleAsyncUpdate()
{
    refresh();
}

// The target must have room for the 1024 values of the display table. On false the caller must not
// use what is in it.
bool CtrlPtWtComponent::fetchTable(float* out)
{
    if (op == nullptr)
        return false;
    getProcessor().settleOperatorWhileStopped(getOperatorIndex());
    // Never waits: while the engine builds the table, the screen keeps what it shows.
    return op->copyDisplayTable(out);
}

void CtrlPtWtComponent::columnPoints(const std::array<float, 1024>& table, std::vector<float>& ys) const
{
    const int columns = juce::jmax(0, getWidth() - marginLeft - marginRight);
    ys.resize((size_t)columns);
    const float yScale = (float)(getHeight() - marginTop - marginBottom) * 0.5f;
    // Each column takes a single table value without averaging. With 256 columns the step is 4, so
    // column 10 reads entry 40.
    const float step = (float)table.size() / (float)juce::jmax(1, columns);
    for (int i = 0; i < columns; ++i)
    {
        const int index = juce::jmin((int)table.size() - 1, (int)((float)i * step));
        // The same vertical mapping as pointToScreen, so that curve and handles line up. With 80
        // drawable pixels yScale is 40, and a value of 0.5 lands 20 pixels below the top margin.
        ys[(size_t)i] = (1.0f - table[(size_t)index]) * yScale + (float)marginTop;
    }
}

void CtrlPtWtComponent::refresh()
{
    // Done before the table is fetched, so the handles follow their positions even when no table
    // can be copied.
    resized();
    std::array<float, 1024> latest;
    if (!fetchTable(latest.data()))
        return;
    // The first table has nothing to be compared with, so the whole screen is painted.
    if (!haveTable)
    {
        shownTable = latest;
        haveTable = true;
        repaint();
        return;
    }
    // An unchanged table ends here, so a steady wave costs no repaint.
    if (latest == shownTable)
        return;
    // The old columns are worked out again at the present width, before shownTable is overwritten,
    // so both sets have the same length and can be compared column by column.
    columnPoints(shownTable, shownColumns);
    columnPoints(latest, newColumns);
    shownTable = latest;
    const auto moved = curve_damage::between(shownColumns.data(), newColumns.data(), (int)newColumns.size(),
                                             (float)marginLeft);
    if (!moved.isEmpty())
        repaint(moved.getIntersection(getLocalBounds()));
}

void CtrlPtWtComponent::setBasePosition(juce::Point<float> point, int k)
{
    // Only stores the position: the handle does not move until resized() runs, and no parameter is
    // written. An index out of range is ignored.
    if (k < 0 || k >= (int)basePositions.size())
        return;
    basePositions[(size_t)k] = point;
}

juce::Point<float> CtrlPtWtComponent::getBasePosition(int k) const
{
    return k >= 0 && k < (int)basePositions.size() ? basePositions[(size_t)k] : juce::Point<float>();
}

//==============================================================================
void CtrlPtWtComponent::refreshPointHandles()
{
    // Item ids 1 to 4 are the shapes drawn through the points.
    const bool firstUsesPoints = (int)operatorValue(waveTypeOffset) - 1 < 4;
    const bool secondUsesPoints = (int)operatorValue(destWaveTypeOffset) - 1 < 4;
    const float mix = operatorValue(waveTypeMixOffset);

    bool visible = true;
    float alpha = 1.0f;
    // When just one of the two waves uses the points, the handles fade with its share of the mix:
    // at a mix of 0.25 they have alpha 0.75 for the first wave or 0.25 for the second. When both
    // use them they stay solid at any mix.
    if (firstUsesPoints && !secondUsesPoints)
        alpha = 1.0f - mix;
    else if (!firstUsesPoints && secondUsesPoints)
        alpha = mix;
    else if (!firstUsesPoints && !secondUsesPoints)
        visible = false;

    for (auto* handle : handles)
    {
        handle->setVisible(visible);
        handle->setAlpha(alpha);
    }
}

// Does not hold x between the neighbours; the caller has to supply positions in order, as
// placePointsX does by sorting.
void CtrlPtWtComponent::setPointX(float x, int k)
{
    auto* handle = getHandle(k);
    if (handle == nullptr)
        return;
    getProcessor().setParameterFromEditor(handle->getParameterIndex(), x);
    basePositions[(size_t)k].x = x;
    resized();
}

void CtrlPtWtComponent::setPointY(float y, int k)
{
    auto* handle = getHandle(k);
    if (handle == nullptr)
        return;
    getProcessor().setParameterFromEditor(handle->getSecondParameterIndex(), y);
    basePositions[(size_t)k].y = y;
    resized();
}

void CtrlPtWtComponent::randomizePointsY()
{
    // Stretches a random number from 0 to 1 over -1 to 1, so 0.75 becomes 0.5. Y values need no
    // ordering, so each is set on its own.
    for (int k = 0; k < getNumHandles(); ++k)
        setPointY((float)std::rand() / (float)RAND_MAX * 2.0f - 1.0f, k);
    resized();
}

void CtrlPtWtComponent::randomizePointsX()
{
    std::vector<float> xs;
    for (int k = 0; k < getNumHandles(); ++k)
        xs.push_back((float)std::rand() / (float)RAND_MAX);
    placePointsX(std::move(xs));
}

void CtrlPtWtComponent::placePointsX(std::vector<float> xs)
{
    // Sorting keeps the points in order whatever was drawn: 0.8, 0.1, 0.5, 0.3 places the handles
    // at 0.1, 0.3, 0.5 and 0.8.
    std::sort(xs.begin(), xs.end());
    auto& engine = getProcessor().instrument;
    // In order and at once: the engine's neighbour rule would otherwise hold each point against the
    // old position of the next one.
    engine.bulkPointUpdate = true;
    // Surplus positions are dropped; if there are too few, the remaining handles stay where they
    // are.
    for (int k = 0; k < juce::jmin(getNumHandles(), (int)xs.size()); ++k)
        setPointX(xs[(size_t)k], k);
    // Cleared right after the loop, so that the neighbour rule applies again to single-point
    // edits.
    engine.bulkPointUpdate = false;
    resized();
}

void CtrlPtWtComponent::highlightPoint(int k)
{
    // Lights exactly one handle and clears the rest; an index that matches none, such as -1,
    // clears them all.
    for (int i = 0; i < getNumHandles(); ++i)
        handles[(size_t)i]->setHighlighted(i == k);
}

//==============================================================================
void CtrlPtWtComponent::paint(juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    // The component is opaque, so the fill has to cover everything even when the screen image is
    // missing.
    g.fillAll(juce::Colour(0xff121110));
    if (screenImage.isValid())
        g.drawImage(screenImage, 0, 0, w, h, 0, 0, screenImage.getWidth(), screenImage.getHeight());

    // A screen too narrow for a column of the table draws nothing more.
    const int columns = w - marginLeft - marginRight;
    // With no columns shownColumns would be empty, and reading its first element below would be
    // out of bounds.
    if (op == nullptr || columns < 1)
        return;
    // The refresh keeps the table up to date; before the first one the screen fetches it itself.
    if (!haveTable && fetchTable(shownTable.data()))
        haveTable = true;
    if (!haveTable)
        return;

    // Worked out again at each paint, because the width may have changed since the last refresh.
    columnPoints(shownTable, shownColumns);
    juce::Path curve;
    // A path stores three numbers per element, a marker and two coordinates: one start and one
    // line per column need 3 * columns + 3.
    curve.preallocateSpace(3 * columns + 3);
    curve.startNewSubPath((float)marginLeft, shownColumns[0]);
    for (int i = 0; i < columns; ++i)
        curve.lineTo((float)(i + marginLeft), shownColumns[(size_t)i]);
    g.setColour(curveColour);
    g.strokePath(curve,
                 juce::PathStrokeType(2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

//==============================================================================
juce::PopupMenu CtrlPtWtComponent::buildMenu() const
{
    juce::PopupMenu menu;
    const int opIndex = getOperatorIndex();
    // Only the action that would change the current state is offered, so the choice can set it
    // outright instead of toggling.
    if (getProcessor().instrument.snapshot.isOperatorInMorph(opIndex))
        menu.addItem(removeFromMorph, "Remove Control Points From MorphPad");
    else
        menu.addItem(addToMorph, "Add Control Points to MorphPad");
    menu.addItem(resetOperator, "Reset All in OP" + juce::String(opIndex + 1));
    return menu;
}

void CtrlPtWtComponent::handleMenuChoice(int itemId)
{
    auto& snapshot = getProcessor().instrument.snapshot;
    switch (itemId)
    {
    case removeFromMorph:
        snapshot.setOperatorInMorph(getOperatorIndex(), false);
        break;
    case addToMorph:
        snapshot.setOperatorInMorph(getOperatorIndex(), true);
        break;
    case resetOperator:
        owner->resetAllInOperator();
        break;
    default:
        break;
    }
}

void CtrlPtWtComponent::mouseDown(const juce::MouseEvent&)
{
    // A click on a visible handle goes to that handle and opens its own menu; this one is for the
    // rest of the screen.
    if (mouse_buttons::isContextClick(isLeftHanded()))
        vx_menus::showContextMenu(buildMenu(), *this, [this](int result) { handleMenuChoice(result); });
}
