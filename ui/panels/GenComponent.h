#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class DravelAudioProcessorEditor;

// The panel of one operator (395 x 228) on the synth page: wave screen with its control points,
// point LFOs, the TUNE, WAVE, PD and AMP tabs, pan and filter mix.
class GenComponent : public juce::Component, public juce::AsyncUpdater
{
public:
    GenComponent(DravelAudioProcessorEditor& editor, int operatorIndex);
    ~GenComponent() override;

    // Re-reads the operator's settings into the panel (notification 13, a state load).
    void refreshFromParameters();
    // The PD tab shows its parameters again after a state load.
    void updatePhaseMapPanel();
    // The phase-map editor takes its points from the operator again.
    void reloadCurveEditor();
    // "Reset All in OP": the operator's settings back to their defaults.
    void resetAllInOperator();

    // Repaints the wave screen; the engine's notification 0 posts it.
    void handleAsyncUpdate() override;

    DravelAudioProcessorEditor& editor;
    const int operatorIndex;

    JUCE_DECLARE_NON_COPYABLE(GenComponent)
};
