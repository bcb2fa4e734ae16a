#pragma once

#include "ui/toolkit/GenericDragPointMap.h"
#include "ui/toolkit/VxShownTimer.h"

class PDPanel;
class Instrument;

// The phase-distortion map of one operator, inside its PD panel (94 or 97 x 92). For the built-in
// types ("1/4 Cosine", "Sine") it only shows the operator's effective phase mapping; for "Customize"
// it is a breakpoint editor over the operator's drawn map (values 0 to 1024, the ends fixed, no loop),
// with the effective mapping drawn over it. Edits reach the operator in every voice at once.
class PDMap : public GenericDragPointMap
{
public:
    // listener: the template operator's drawn map; width: chosen by the panel for the display scale.
    PDMap(PDPanel* owner, DragPointMapListener* listener, int width);
    ~PDMap() override;

    // The points and their handles show (and can be edited) only for "Customize".
    void setPointsVisible(bool visible);

    // Hands the points to the operator of the template voice and of every voice.
    void sendPointsToListener() override;
    // Rebuilt points show only while the drawn map does.
    void reloadFromListener() override;

    void mouseDown(const juce::MouseEvent&) override;
    void paint(juce::Graphics&) override;
    void resized() override;

    // The effective mapping, drawn over the curve.
    static constexpr juce::uint32 mappingColour = 0xffc6babb;
    static constexpr int mapHeight = 92;
    static constexpr int refreshMs = 30;
    // Whether the drawing follows the engine now (only while the map is shown, tab and page included).
    bool isRefreshRunning() const { return refreshTimer.isRunning(); }

    // The refresh timer's work: the type followed, and the map repainted when what it draws (the
    // operator's phase map, its depth, the type) changed since the last refresh; nothing otherwise.
    // While nothing renders the engine's pending map build is done first.
    void refresh();

protected:
    // The editor window's setting at the click.
    bool isLeftHanded() const override;
    // Reset gives the diagonal: the identity map.
    float resetPointValue(int index) const override { return (float)index * 0.5f; }

private:
    // The operator's phase map into table, settled first while nothing renders.
    void fetchMap(float* table);
    Instrument& instrument() const;
    // The operator's phase-distortion depth, 0 to 1.
    float depthNow() const;
    // Depth x table + (1 - depth) x p at the phase fraction p, as a fraction.
    float mapping(const float* table, float depth, float p) const;
    void paintMapping(juce::Graphics&, const float* table);

    PDPanel* const owner;
    float mappingTable[curveTableSize] = {};
    // What the last refresh saw.
    float shownMap[curveTableSize] = {};
    float shownDepth = -1.0f;
    int shownType = -1;
    VxShownTimer refreshTimer{*this, refreshMs, [this] { refresh(); }};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PDMap)
};
