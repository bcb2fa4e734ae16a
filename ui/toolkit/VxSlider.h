#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/VxSharedTimer.h"
#include "ui/toolkit/HostParamControl.h"

class DravelAudioProcessor;
class DvParameter;
class VxControlHost;
struct MacroControl;

// The editor's rotary knob, bound to one parameter and drawn from a 256-frame filmstrip. A knob that
// is a modulation destination also shows what modulates its parameter: one source with a depth
// (range arc, a moving tick and the source's label) or one of the two macros with a depth around a
// centre. A double-click switches such a knob between editing its value and editing the depth; on a
// plain knob it resets the value.
//
// The knob never writes its parameter: the listener given to the constructor (the owning panel)
// hears the user's value changes and writes them. While a depth is edited the knob's value is that
// depth, and the listener hears nothing. The knob frames every drag with the parameter's change
// gesture, so the host records one gesture per drag.
class VxSlider : public juce::Slider,
                 public HostParamControl,
                 public juce::DragAndDropTarget,
                 private VxSharedTimer
{
public:
    enum EditState
    {
        plain = 0,
        modulationShown = 1,
        modulationDepthEdit = 2,
        macroAssigned = 3,
        macroDepthEdit = 4
    };

    // A modulation destination knob: destinationId is the engine's destination (0 to 151) of this
    // parameter, or -1 for none. depthImage is the filmstrip shown while a depth is edited.
    VxSlider(DravelAudioProcessor* processor, VxControlHost* editor, int parameterIndex, double interval,
             const juce::Image& knobImage, const juce::Image& depthImage, juce::Slider::Listener* listener,
             int destinationId);
    // A plain knob: no destination and no depth image.
    VxSlider(DravelAudioProcessor* processor, VxControlHost* editor, int parameterIndex, double interval,
             const juce::Image& knobImage, juce::Slider::Listener* listener);
    ~VxSlider() override;

    // Brings the knob in line with the engine: the modulation it holds for the destination, else the
    // parameter's macro, else nothing. Does nothing on a knob without a destination.
    void refreshModulationState();
    // Panels that reuse one knob for several destinations call this after rebinding its parameter.
    void setModulationDestination(int destinationId);
    // Panels that rebind a knob to a parameter of another range: the bound parameter's range with
    // this step.
    void setInterval(double step);
    // Sends the shown modulation to the engine again (enable) or switches it off there; for the
    // sequencer source a sequencerIndex other than -1 replaces the slot's own.
    void setModulationEnabled(bool enable, int sequencerIndex);
    // A new modulation depth (0 to 1) for the knob to show and to send with its next assignment.
    void setModulationDepth(double newDepth);
    // Shows source (0-7 modulators, 8 velocity, 9 a modulation sequencer) and assigns it to the
    // destination with the slot's depth.
    void showModulation(int source, int sequencerIndex);
    // Ends the shown modulation in the engine and on the knob.
    void removeModulation();
    // Ends a macro assignment and any shown modulation.
    void clearMacroAssignment();
    // "To Default Value": the parameter's default, or in a depth edit the depth 0.5.
    void resetToDefault();

    // Rebinds without refreshing (as every bound control); a drag's gesture ends on the old parameter.
    void setParameterIndex(int newIndex) override;

    // The hover text: the value, or the modulation's depth and range.
    juce::String getInfoText() override;

    EditState getEditState() const { return editState; }
    // Called when a depth edit turns the knob. The panel's listener does not hear those (a depth is
    // no parameter value), but a panel that reacts to any turn of the knob hooks in here.
    std::function<void()> onDepthTurned;
    bool isEditingDepth() const { return editState == modulationDepthEdit || editState == macroDepthEdit; }
    int getModulationSource() const { return modulationSource; }
    int getDestinationId() const { return destinationId; }
    const juce::Image& getKnobImage() const { return knobImage; }
    const juce::Image& getDepthImage() const { return depthImage; }
    double getDepth() const { return depth; }
    double getNormalisedPosition() const { return normalisedPosition; }
    double getShownModulationValue() const { return shownModulationValue; }
    double getMacroRelativePosition() const { return macroRelativePosition; }
    // The editor's left-handed setting, read when asked: a change in the utility panel holds at once.
    bool isLeftHanded() const;
    // The filmstrip frame the knob draws now, 0 to 255 (-1 without a filmstrip).
    int getFrameIndex();
    bool isGestureOpen() const { return gestureIndex != -1; }
    bool isDragging() const { return dragging; }
    // The 16 ms timer that moves the modulation tick while a modulation is shown.
    bool isModulationDisplayRunning() const { return isTimerRunning(); }
    int getModulationDisplayInterval() const { return getTimerInterval(); }

    // A modulation source is being dragged over the knob: outlined in the drop colour.
    void setDropHighlight(bool on);
    bool isDropHighlighted() const { return dropHighlight; }

    // Ring geometry of a knob of this size on a display of this scale: the box the range arcs and
    // the outline are drawn in, and the sweep (radians clockwise from 12 o'clock).
    struct Ring
    {
        juce::Rectangle<float> box;
        float startAngle = 0.0f, endAngle = 0.0f;
        float radius = 0.0f, offset = 0.0f;
    };
    static Ring ringFor(int width, int height, float displayScale);

    // Drag feel: a drag of this many pixels turns the knob through its whole range; with Shift held
    // the knob turns this many times slower, for fine changes.
    static constexpr double pixelsForFullRange = 250.0;
    static constexpr double fineDragFactor = 10.0;
    static constexpr int modulationDisplayIntervalMs = 16;

    // Colours of the knob's own drawing over its filmstrip.
    static constexpr juce::uint32 rangeColour = 0xffff5a57;
    static constexpr juce::uint32 rangeColourShown = 0xe1ff5a57; // alpha 0.88 while not edited
    static constexpr juce::uint32 tickColour = 0xffd2c8c8;
    static constexpr juce::uint32 labelColour = 0xfff85f5d;
    static constexpr juce::uint32 dropColour = 0xffc35255;
    static constexpr juce::uint32 disabledOutline = 0x80808080;

    // juce::Slider
    void mouseDown(const juce::MouseEvent&) override;
    void mouseDrag(const juce::MouseEvent&) override;
    void mouseDoubleClick(const juce::MouseEvent&) override;
    void paint(juce::Graphics&) override;
    void startedDragging() override;
    void stoppedDragging() override;
    void valueChanged() override;
    // A knob that is hidden, disabled or taken out of its window mid-drag never gets its mouse-up:
    // its gesture ends here instead.
    void visibilityChanged() override;
    void enablementChanged() override;
    void parentHierarchyChanged() override;

    // juce::DragAndDropTarget: the knob's side of modulation drops. Only a destination knob takes a
    // drop, and only of one of the ten sources by its exact description.
    bool isInterestedInDragSource(const SourceDetails&) override;
    void itemDragEnter(const SourceDetails&) override;
    void itemDragMove(const SourceDetails&) override;
    void itemDragExit(const SourceDetails&) override;
    void itemDropped(const SourceDetails&) override;

    // A modulation source as a drag describes it: "Mod1" to "Mod8" (modulators 0-7), "MACRO-1" and
    // "MACRO-2", "VELOCITY MOD" and "KEY-SWITCH MOD". Any other text is no source.
    struct DropSource
    {
        enum Kind
        {
            none,
            modulator,
            macro,
            velocity,
            keySwitch
        };
        Kind kind = none;
        int index = -1; // the modulator (0-7) or the macro (0-1)
    };
    static DropSource dropSourceFor(const juce::String& description);

    // The context menu's items (shown by openContextMenu through the menu runner).
    enum MenuItem
    {
        enableModFirst = 1,    // 1-8 "Mod n"
        enableSeqModFirst = 9, // 9-16 "Seq Mod n"
        macroOne = 17,
        macroTwo = 18,
        velocityMod = 19,
        keySwitchMod = 20,
        midiLearn = 21,
        toDefault = 22,
        removeFromMorph = 23,
        removeModFirst = 24,    // 24-31
        removeSeqModFirst = 32, // 32-39
        removeMacroFirst = 40,  // 40-41
        removeVelocityMod = 42,
        removeKeySwitchMod = 43,
        midiUnlearn = 44
    };
    // What the menu offers now, in order (tests read it through the menu runner).
    juce::PopupMenu buildContextMenu();
    // Runs a chosen item; learnedController is the controller the unlearn item named.
    void handleMenuChoice(int itemId, int learnedController);

protected:
    void handleParameterRefresh() override;

private:
    void initialise(VxControlHost* editor, double interval, juce::Slider::Listener* listener);
    void timerCallback() override;

    DravelAudioProcessor& getProcessor() const;
    DvParameter* getDvParameter() const;
    MacroControl* getMacroControl() const;
    // The sequencer index the engine takes for the current source: the slot's own for the
    // sequencer source, -1 otherwise.
    int sequencerIndexForSource() const;
    bool followsKeySwitch() const;
    void assignDepthToEngine();

    // The parameter's macro (state 3), or the plain state when it has none.
    void showMacroOrNothing();
    // The parameter's range and value again after a depth edit.
    void leaveDepthEditing();
    void enterDepthEditing();
    void setParameterRange();
    void setValueSilently(double v);

    void beginGesture();
    void endGesture();
    // Ends a drag whose mouse-up will not come: its gesture closes, a value the processor sent
    // meanwhile shows.
    void finishDrag();
    void openContextMenu();
    // A macro (0 or 1) takes over the parameter at the knob's position and depth.
    void assignMacro(int macro);
    // The key switch's modulator drives the destination, following the switch from now on.
    void assignKeySwitchModulation();
    void applyDrop(const DropSource&);

    const juce::Image& shownImage() const;
    void paintFilmstrip(juce::Graphics&);
    void paintAssignment(juce::Graphics&, const Ring&, float displayScale);
    void paintLabel(juce::Graphics&, const juce::String& text, int dx, float fontHeight);

    // Gives the panel's listener only what it must write: nothing while a depth is edited.
    struct ListenerFilter : juce::Slider::Listener
    {
        explicit ListenerFilter(VxSlider& k) : knob(k) {}
        void sliderValueChanged(juce::Slider* s) override;
        void sliderDragStarted(juce::Slider* s) override;
        void sliderDragEnded(juce::Slider* s) override;
        VxSlider& knob;
        juce::Slider::Listener* panel = nullptr;
    } listenerFilter{*this};

    juce::Image knobImage, depthImage;
    int modulationSource = -1;
    int destinationId = -1;
    double normalisedPosition = 0.0;
    double depth = 0.5;
    double interval = 0.0;
    double shownModulationValue = 0.0;
    double macroRelativePosition = 0.5;
    EditState editState = plain;
    bool dropHighlight = false;

    VxControlHost* editor = nullptr;
    juce::MouseListener* hoverListener = nullptr;

    // The parameter whose change gesture is open, -1 for none.
    int gestureIndex = -1;
    bool dragging = false;
    // A value from the processor that arrived while the user dragged: shown when the drag ends.
    bool refreshAfterDrag = false;
    // The drag: where the current stretch of it started, at what proportion, and whether fine.
    float dragAnchorY = 0.0f, dragLastY = 0.0f;
    double dragAnchorProportion = 0.0, dragProportion = 0.0;
    bool dragFine = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VxSlider)
};
