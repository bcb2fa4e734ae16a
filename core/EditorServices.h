#pragma once

#include <juce_core/juce_core.h>

// What the processor and the engine ask of the open editor. The processor calls these only on the
// message thread, only while an editor is attached, and under its editor lock; none of them takes a
// lock of the processor. Every operation does nothing by default: the editor overrides each one as
// the panel it reaches exists.
class EditorServices
{
public:
    virtual ~EditorServices() = default;

    virtual void refreshAllControls() {}
    virtual void randomizeSeqModSteps(int /*modSequencer*/) {}
    // The random preset, for a modulatable parameter: when its bound control is a knob whose
    // destination the engine modulates, the knob takes a new depth from random (unless its depth is
    // being edited) and sends its modulation to the engine again. The knob's destination id, or -1
    // when there is no such knob.
    virtual int redrawKnobModulation(int /*parameterIndex*/, juce::Random& /*random*/) { return -1; }
    // Polyphony selector: value 1 shows the text "1"; others select the item with that id.
    virtual void showPolyphony(int /*value*/) {}
    virtual void updateMonoPolyControls() {}
    virtual void updateDelayTimeControls() {}
    // Morph learn selectors: axis 0 X, 1 Y; cc -1 none, -2 look it up in the controller map.
    virtual void updateLearnSelector(int /*axis*/, int /*cc*/) {}
    virtual void updateCornerButtons() {}
    virtual void updateSpeedControl() {}
    virtual void rebuildMotionPoints() {}
    virtual void showModulator(int /*modulator*/) {}
    virtual void showDynamicNote(int /*modulator*/, int /*note*/) {}
    // Re-reads an operator panel's parameters now.
    virtual void refreshOperatorPanel(int /*op*/) {}
    // Only posts a repaint of an operator panel.
    virtual void refreshOperatorPanelAsync(int /*op*/) {}
    virtual void updatePhaseMapPanel(int /*op*/) {}
    // Phase maps and modulator curves take their points from the engine again.
    virtual void reloadCurveEditors() {}
    virtual void syncSequencerSelectors() {}
    virtual void updateSwingDependentTabs() {}
    virtual void showParameterText(const juce::String& /*text*/) {}
};
