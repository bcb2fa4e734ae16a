#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class Snapshot;
class SnapshotComponent;
class SstPad;

// One point on the morph pad: the main point (a picture, 17 pixels) or a point of the motion path
// (a small light dot, 10 pixels). The pad listens to its mouse events too.
class SstDragPoint : public juce::Component
{
public:
    SstDragPoint(SstPad& pad, bool isMainPoint);
    ~SstDragPoint() override;

    void mouseEnter(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;
    void mouseDrag(const juce::MouseEvent&) override;
    void paint(juce::Graphics&) override;

    SstPad& pad;
    const bool isMainPoint;

    static constexpr juce::uint32 motionFill = 0xfff5f5f5;
    static constexpr juce::uint32 motionOutline = 0xff464646;

private:
    juce::Image image;

    JUCE_DECLARE_NON_COPYABLE(SstDragPoint)
};

// The morph panel's XY pad (161 x 114). With motion off a click or drag places the main point, the
// blend of the four stored corners (x between the left and right corners, y between top and bottom),
// and writes "Morph Main Point X" and "Y". With motion on the pad edits the motion path instead: a
// click adds a point, a drag moves the newest one (or the point dragged), a double-click on a point
// removes it; the path is drawn, and while the motion plays the main point shows where it is.
//
// The path lives in the engine's snapshot; the point components are only views of it.
class SstPad : public juce::Component
{
public:
    explicit SstPad(SnapshotComponent& panel);
    ~SstPad() override;

    // Clamps each coordinate to 0..1, writes both main point parameters and updates the wave
    // screens. The caller lays the pad out again.
    void setXY(juce::Point<float> xy);
    void showMotionPoints(bool motionOn);
    // One point component per path point of the snapshot, visible as "Morph Switch" says.
    void rebuildMotionPoints();
    void addMotionPointComponent();
    void clearMotionPointComponents();
    void removeMotionPointComponent(int index);

    // A pad position to a normalised point: clamped half a main point from the edges.
    juce::Point<float> toNormalised(juce::Point<float> padPosition) const;
    juce::Point<float> clampToPad(juce::Point<float> padPosition) const;
    // Where a normalised point's centre lies on the pad.
    juce::Point<float> centreOf(juce::Point<float> normalised) const;

    bool isMotionEnabled() const;
    // A press or drag that belongs to the menu (the context button or Ctrl), read from the system.
    bool isMenuButtonHeld() const;

    void mouseDown(const juce::MouseEvent&) override;
    void mouseDrag(const juce::MouseEvent&) override;
    void mouseDoubleClick(const juce::MouseEvent&) override;
    void paint(juce::Graphics&) override;
    void resized() override;

    SstDragPoint* getMainPoint() const { return mainPoint; }
    int getNumMotionPointComponents() const { return (int)motionPoints.size(); }
    SstDragPoint* getMotionPointComponent(int i) const;
    int indexOfMotionPoint(const juce::Component* c) const;

    enum MenuItem
    {
        resetPathItem = 1,
        resetAllItem = 2
    };

    static constexpr float mainPointSize = 17.0f;
    static constexpr float motionPointSize = 10.0f;
    static constexpr juce::uint32 pathColour = 0xfff44545;

    SnapshotComponent& panel;
    Snapshot& snapshot;

private:
    void showMenu(bool withPathReset);

    SstDragPoint* mainPoint = nullptr;
    std::vector<SstDragPoint*> motionPoints;

    JUCE_DECLARE_NON_COPYABLE(SstPad)
};
