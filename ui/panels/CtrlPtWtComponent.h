#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/toolkit/HostParamControl.h"
#include "ui/toolkit/VxShownTimer.h"

#include <array>
#include <memory>
#include <vector>

class CtrlPtWavetable;
class CtrlPtWtComponent;
class DravelAudioProcessor;
class GenComponent;

// One control point's handle on the wave screen (11 x 11): bound to the point's X and Y parameters,
// so automation, a state load or a paste moves it. A drag writes both parameters; the handle's menu
// learns or unlearns a MIDI controller for either.
class CtrlPtComponent : public juce::Component, public HostParamControl
{
public:
    CtrlPtComponent(float size, int pointIndex, CtrlPtWtComponent* owner, int x, int y,
                    DravelAudioProcessor& processor, int xParameter, int yParameter);
    ~CtrlPtComponent() override;

    // Writes control point pointIndex (1 to 4) through its two parameters: x 0 to 1, y -1 to 1.
    void setPoint(int pointIndex, float x, float y);

    int getPointIndex() const { return pointIndex; }
    float getSize() const { return size; }
    bool isPressed() const { return pressed; }
    bool isHighlighted() const { return highlighted; }
    bool isHovered() const { return hover; }
    void setHighlighted(bool on);

    // The handle's menu: learn or unlearn a controller for the point's X and Y.
    enum MenuItem
    {
        learnX = 1,
        learnY = 2
    };
    juce::PopupMenu buildMenu() const;
    void handleMenuChoice(int itemId);

    void paint(juce::Graphics&) override;
    void mouseMove(const juce::MouseEvent&) override;
    void mouseEnter(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;
    void mouseDown(const juce::MouseEvent&) override;
    void mouseDrag(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;

protected:
    // Shows the point's parameters (between the neighbouring points).
    void handleParameterRefresh() override;

private:
    DravelAudioProcessor& getProcessor() const;
    void setHover(bool on);

    CtrlPtWtComponent* const owner;
    const float size;
    const int pointIndex;
    bool pressed = false;
    bool highlighted = false;
    bool hover = false;

    JUCE_DECLARE_NON_COPYABLE(CtrlPtComponent)
};

// The wave screen at the top of an operator panel: the wavetable the engine's template operator built
// last, redrawn about 33 times a second in the operator's colour while the screen is shown, and the
// four handles of the operator's control points. The handles fade out as the wave type mix moves
// towards a classic shape and disappear when neither wave type draws through the points.
//
// Every position on the screen uses one mapping: the curve and the handles' centres lie in the screen
// less a margin of 5 pixels at the left and top and 4 at the right and bottom; a point (X, Y), X 0 to
// 1 and Y -1 to 1, sits at (5 + X (W - 9), 5 + (1 - Y) (H - 8) / 2).
class CtrlPtWtComponent : public juce::Component, public juce::ChangeBroadcaster, public juce::AsyncUpdater
{
public:
    // A null operator draws the screen picture only.
    CtrlPtWtComponent(CtrlPtWavetable* op, GenComponent* owner);
    ~CtrlPtWtComponent() override;

    // Visibility and transparency of the handles from the two wave types and their mix.
    void refreshPointHandles();
    // The POINT button: random x values (kept in their order) and random y values.
    void randomizePointsX();
    void randomizePointsY();
    // The handles' x values in ascending order, written at once: the engine stores each as given.
    void placePointsX(std::vector<float> xs);
    // One coordinate of control point k + 1 through its parameter; the handle follows.
    void setPointX(float x, int k);
    void setPointY(float y, int k);
    // Handle k highlighted, every other one not (k outside 0 to 3: none).
    void highlightPoint(int k);
    // Handle k's point from a point (X 0 to 1, Y -1 to 1), as the morph sets it; the handle moves at
    // the next layout (the screen's update or timer).
    void setBasePosition(juce::Point<float> point, int k);
    juce::Point<float> getBasePosition(int k) const;

    juce::Colour getCurveColour() const { return curveColour; }
    juce::Colour getFillColour() const { return rimColour; }

    int getNumHandles() const { return (int)handles.size(); }
    CtrlPtComponent* getHandle(int k) const;
    // The handle that a press has marked, or -1.
    int getPressedHandle() const;
    GenComponent* getOwner() const { return owner; }
    int getOperatorIndex() const;
    DravelAudioProcessor& getProcessor() const;
    bool isLeftHanded() const;

    // The one mapping between screen pixels and point values (see the class comment).
    juce::Point<float> pointToScreen(juce::Point<float> point) const;
    juce::Point<float> screenToPoint(juce::Point<float> position) const;
    static constexpr int marginLeft = 5, marginTop = 5, marginRight = 4, marginBottom = 4;

    // The refresh period while the screen is shown.
    static constexpr int refreshIntervalMs = 30;
    bool isRefreshRunning() const { return refreshTimer.isRunning(); }

    // The screen's menu.
    enum MenuItem
    {
        removeFromMorph = 1,
        addToMorph = 2,
        resetOperator = 3
    };
    juce::PopupMenu buildMenu() const;
    void handleMenuChoice(int itemId);

    // The operator colours, and the rim a highlighted handle is drawn with.
    static juce::Colour curveColourFor(int op);

    void paint(juce::Graphics&) override;
    void resized() override;
    void mouseDown(const juce::MouseEvent&) override;
    // The morph's new points: lay out, and redraw what moved.
    void handleAsyncUpdate() override;

    // What the refresh timer does: the handles laid out, and the table the engine built last fetched
    // and redrawn where it differs from the one shown (nothing when it is the same). While nothing
    // renders the engine's pending build is done first, so the screen shows the points' wave.
    void refresh();
    // The table the screen draws (what the last refresh or paint fetched).
    const std::array<float, 1024>& getShownTable() const { return shownTable; }

    static constexpr float handleSize = 11.0f;

private:
    friend class CtrlPtComponent;
    // Handle k's x range: between its neighbours' points.
    juce::Range<float> xLimits(int k) const;
    // The wave type (item id) of offset 41 or 42 and the mix of offset 43.
    float operatorValue(int offset) const;

    CtrlPtWavetable* const op;
    GenComponent* const owner;
    std::vector<CtrlPtComponent*> handles;
    // Each handle's point: X 0 to 1, Y -1 to 1.
    std::vector<juce::Point<float>> basePositions;
    juce::Colour curveColour, rimColour;
    juce::Image screenImage;

    // The table the engine built last into out; false while a build holds it.
    bool fetchTable(float* out);
    // Each column's curve point (its y) as paint draws the table.
    void columnPoints(const std::array<float, 1024>& table, std::vector<float>& ys) const;

    // The table the screen draws: what the last refresh fetched.
    std::array<float, 1024> shownTable{};
    bool haveTable = false;
    std::vector<float> shownColumns, newColumns;

    VxShownTimer refreshTimer;

    JUCE_DECLARE_NON_COPYABLE(CtrlPtWtComponent)
};
