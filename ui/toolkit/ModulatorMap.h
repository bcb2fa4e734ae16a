#pragma once

#include "ui/toolkit/GenericDragPointMap.h"
#include "ui/toolkit/VxShownTimer.h"

class DravelAudioProcessorEditor;

// The curve editor of one drawn modulator (328 x 142) on the modulators page: a breakpoint curve over
// the engine's modulator, with grid lines and a centre line that dragged points snap to, a playhead
// ring on the curve where the newest playing note reads it, and "Random" in its menu.
//
// The grid lines, the centre line and the points share the base editor's one mapping from map pixels
// to the screen, so a point snapped to a line is drawn on it.
class ModulatorMap : public GenericDragPointMap
{
public:
    ModulatorMap(DravelAudioProcessorEditor* editor, int modulatorIndex, DragPointMapListener* modulator);
    ~ModulatorMap() override;

    // A random curve for this modulator (the editor window's service), shown at once.
    void randomise() override;
    // As the base, with snapping to the grid and the centre line when the modulator's SnapToGrid is
    // on, and the neighbour limits kept after snapping.
    void dragPointMoved(DragPoint* point, int x, int y) override;

    void paint(juce::Graphics&) override;
    void visibilityChanged() override;

    int getModulatorIndex() const { return modulatorIndex; }
    // The playhead, 0 to 1 along the curve.
    float getPlayhead() const { return playhead; }
    // Reads the newest playing note's position now (the timer does this).
    void updatePlayhead();
    // The timer's work: the playhead read, then the ring redrawn where it moved; the whole editor
    // redrawn when the grid or the modulator's curve changed; nothing while nothing moves.
    void refresh();
    // The area the playhead ring covers at playhead p (0 to 1) on the curve table.
    juce::Rectangle<int> ringArea(float p, const float* curve) const;

    // Where a snapped point goes: the grid column near x (grid lines at k W / g) and the centre row
    // near y; unchanged when nothing is near or snapping is off.
    juce::Point<int> snapped(juce::Point<int> position) const;
    // The screen column of map x and the screen row of map y, as points and curve are drawn.
    float displayX(int mapX) const;
    float displayY(int mapY) const;
    // The centre row in map pixels (the value 0).
    int centreRow() const;

    // The playhead's refresh: every 16 ms from construction, every 30 ms from the first change of the
    // editor's visibility (the page shows its first modulator); never while hidden.
    static constexpr int firstIntervalMs = 16, intervalMs = 30;
    bool isPlayheadRunning() const { return timer.isRunning(); }
    int getPlayheadInterval() const { return timer.getInterval(); }

    static constexpr int mapWidth = 328, mapHeight = 142, margin = 2;
    static constexpr juce::uint32 gridColour = 0xff5d5d5d;
    static constexpr juce::uint32 centreColour = 0xcc5d5d5d;
    static constexpr juce::uint32 playheadColour = 0xff3e3e3e;

protected:
    // The editor window's setting at the click.
    bool isLeftHanded() const override;

private:
    // The modulator's Grid (1 to 16) and SnapToGrid parameters.
    int gridDivisions() const;
    bool snapOn() const;
    float parameterUnits(int index) const;

    DravelAudioProcessorEditor* const editor;
    const int modulatorIndex;
    float playhead = 0.0f;
    // What the last refresh saw: the grid and the curve; and where the ring was drawn.
    int shownGrid = -1;
    float shownCurve[curveTableSize] = {};
    bool haveCurve = false;
    juce::Image background;
    VxShownTimer timer;

    JUCE_DECLARE_NON_COPYABLE(ModulatorMap)
};
