#include "ui/toolkit/ModulatorMap.h"

#include "core/DravelAudioProcessor.h"
#include "ui/panels/DravelAudioProcessorEditor.h"

#include <cstring>

namespace
{
// The modulator's parameters: ten from 327 + 10 m.
constexpr int firstModulatorParameter = 327, parametersPerModulator = 10;
constexpr int gridOffset = 3, snapOffset = 8;
// How near a dragged point must come to a grid line or the centre line to snap to it.
constexpr float gridReach = 4.0f, centreReach = 3.0f;
} // namespace

ModulatorMap::ModulatorMap(DravelAudioProcessorEditor* e, int m, DragPointMapListener* modulator)
    : GenericDragPointMap(modulator, mapWidth, mapHeight, -1.0f, 1.0f, true, false, false, margin, margin,
                          e->isLeftHanded()),
      editor(e), modulatorIndex(m), timer(*this, firstIntervalMs, [this] { refresh(); })
{
    setRandomEnabled(true);
    background = editor->loadImage("Mod/modulation_screen.png");
    // What moved while the editor was hidden shows as soon as it is shown again.
    timer.onShownChanged = [this](bool shown)
    {
        if (shown)
            refresh();
    };
    setOpaque(true);
}

void ModulatorMap::visibilityChanged()
{
    // From the first change of its own visibility (the page's first choice of the modulator it shows)
    // the editor refreshes at the slower rate.
    timer.setInterval(intervalMs);
}

ModulatorMap::~ModulatorMap() = default;

bool ModulatorMap::isLeftHanded() const
{
    return editor->isLeftHanded();
}

float ModulatorMap::parameterUnits(int index) const
{
    auto* p = editor->pluginProcessor->getDvParameter(index);
    return p != nullptr ? (float)p->value : 0.0f;
}

int ModulatorMap::gridDivisions() const
{
    return (int)parameterUnits(firstModulatorParameter + parametersPerModulator * modulatorIndex +
                               gridOffset);
}

bool ModulatorMap::snapOn() const
{
    return (int)parameterUnits(firstModulatorParameter + parametersPerModulator * modulatorIndex +
                               snapOffset) == 1;
}

void ModulatorMap::randomise()
{
    editor->randomizeModulators(modulatorIndex);
}

//==============================================================================
int ModulatorMap::centreRow() const
{
    return (int)((float)(getHeight() - 2 * getMarginY()) * 0.5f + (float)getMarginY());
}

juce::Point<int> ModulatorMap::snapped(juce::Point<int> position) const
{
    if (!snapOn())
        return position;
    const int g = gridDivisions();
    const float w = (float)getWidth();
    for (int k = 1; k < g; ++k)
    {
        const float line = (float)k * w / (float)g;
        if ((float)position.x > line - gridReach && (float)position.x < line + gridReach)
        {
            position.x = (int)line;
            break;
        }
    }
    const float centre = (float)(getHeight() - 2 * getMarginY()) * 0.5f + (float)getMarginY();
    if ((float)position.y > centre - centreReach && (float)position.y < centre + centreReach)
        position.y = (int)centre;
    return position;
}

void ModulatorMap::dragPointMoved(DragPoint* point, int x, int y)
{
    const juce::ScopedLock sl(getLock());
    auto position = limitedPosition(point, x, y);
    // Snapping may reach past a neighbour: the limits apply again to the snapped position.
    if (snapOn())
    {
        const auto target = snapped(position);
        position = limitedPosition(point, target.x, target.y);
    }
    applyMovedPoint(point, position);
}

//==============================================================================
float ModulatorMap::displayX(int mapX) const
{
    // A point's 11-pixel box starts at trunc(x kx + margin); its centre pixel is 5 further.
    return (float)((int)((float)mapX * pointScaleX() + (float)getMarginX()) + 5);
}

float ModulatorMap::displayY(int mapY) const
{
    return (float)((int)((float)mapY * pointScaleY() + (float)getMarginY()) + 5);
}

void ModulatorMap::updatePlayhead()
{
    // Without a playing note the ring stays where the last one left it.
    if (const MacroControl* slot =
            editor->pluginProcessor->instrument.getLastPlayingMacroControl(modulatorIndex))
        playhead = juce::jlimit(0.0f, 1023.0f, (float)slot->curvePosition) / 1024.0f;
}

juce::Rectangle<int> ModulatorMap::ringArea(float p, const float* curve) const
{
    const int w = getWidth(), h = getHeight();
    const int ox = getMarginX() + 5, oy = getMarginY() + 5;
    const int innerW = w - 2 * ox;
    if (curve == nullptr || innerW < 2)
        return {};
    const int i = juce::jlimit(0, curveTableSize - 1, (int)(p * (float)curveTableSize));
    const float x = (float)i / (1023.0f / (float)(innerW - 1)) + (float)ox;
    const float y =
        ((float)h - (curve[i] - valueMin) / (valueMax - valueMin) * (float)h) * pointScaleY() + (float)oy;
    // The 5-pixel ring, its 1-pixel line and a pixel of antialiasing.
    return juce::Rectangle<float>(x - 2.5f, y - 2.5f, 5.0f, 5.0f)
        .expanded(2.0f)
        .getSmallestIntegerContainer();
}

void ModulatorMap::refresh()
{
    const float before = playhead;
    updatePlayhead();
    auto* listener = getListener();
    float curve[curveTableSize];
    if (listener != nullptr)
        listener->copyCurveTable(curve);
    const int grid = gridDivisions();
    if (!haveCurve || grid != shownGrid ||
        (listener != nullptr && std::memcmp(curve, shownCurve, sizeof(shownCurve)) != 0))
    {
        shownGrid = grid;
        if (listener != nullptr)
            std::memcpy(shownCurve, curve, sizeof(shownCurve));
        haveCurve = true;
        repaint();
        return;
    }
    if (listener == nullptr)
        return;
    const auto from = ringArea(before, curve), to = ringArea(playhead, curve);
    if (from == to)
        return;
    repaint(from);
    repaint(to);
}

void ModulatorMap::paint(juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    g.fillAll(juce::Colour(0xff121110));
    if (background.isValid())
        g.drawImage(background, 0, 0, w, h, 0, 0, background.getWidth(), background.getHeight());

    const juce::ScopedLock sl(getLock());
    const int mx = getMarginX(), my = getMarginY();
    const int grid = gridDivisions();
    g.setColour(juce::Colour(gridColour));
    for (int k = 1; k < grid; ++k)
    {
        const int line = (int)((float)k * (float)w / (float)grid);
        g.fillRect(displayX(line), 5.0f, 1.0f, (float)(h - 9));
    }
    if (w - 6 > 3)
    {
        g.setColour(juce::Colour(centreColour));
        g.fillRect(3.0f, displayY(centreRow()), (float)(w - 9), 1.0f);
    }

    paintCurve(g);

    // The playhead: a ring on the curve where the newest note reads it.
    const int ox = mx + 5, oy = my + 5;
    const int innerW = w - 2 * ox;
    auto* listener = getListener();
    if (listener == nullptr || innerW < 2)
        return;
    const float* curve = listener->getCurveTable();
    if (curve == nullptr)
        return;
    const int i = juce::jlimit(0, curveTableSize - 1, (int)(playhead * (float)curveTableSize));
    const float v = curve[i];
    const float x = (float)i / (1023.0f / (float)(innerW - 1)) + (float)ox;
    const float y =
        ((float)h - (v - valueMin) / (valueMax - valueMin) * (float)h) * pointScaleY() + (float)oy;
    g.setColour(juce::Colour(playheadColour));
    g.drawEllipse(x - 2.5f, y - 2.5f, 5.0f, 5.0f, 1.0f);
}
