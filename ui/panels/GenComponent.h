#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

class CtrlPtLfoComponent;
class CtrlPtWtComponent;
class DravelAudioProcessor;
class DravelAudioProcessorEditor;
class EnvelopePanel;
class PDPanel;
class TuningPanel;
class VxSlider;
class VxStateButton;
class WavePanel;

// The panel of one operator (395 x 228) on the synth page: the wave screen with the four control
// point handles, the point LFOs, the TUNE, WAVE, PD and AMP tabs over their four property panels (one
// shown at a time), and the pan and filter-mix knobs. The operator's mix knob sits in the FM matrix and
// its solo switch on the synth page.
//
// Every control is bound to the operator's parameter block, 67 x operator + offset. The panel keeps the
// selected control point of the wave screen and the point-LFO panel in step, re-reads the operator's
// wave types into its children and resets the whole operator.
class GenComponent : public juce::Component,
                     public juce::ComboBox::Listener,
                     public juce::Slider::Listener,
                     public juce::ChangeListener,
                     public juce::AsyncUpdater,
                     public juce::Button::Listener
{
public:
    GenComponent(DravelAudioProcessorEditor& editor, int operatorIndex);
    ~GenComponent() override;

    // Re-reads the operator's wave types into the wave screen, the point-LFO panel and the WAVE panel
    // (the engine's notification 13, a state load, a reset). Writes nothing: with noise on one side the
    // mix knob shows the mix the engine plays (noise alone) and cannot be turned.
    void refreshFromParameters();
    // "Reset All in OP<n>": parameters 0 to 63 of the operator go to their defaults, the host told
    // of each, and leave the macros and the morph; mix, solo and random phase stay.
    void resetAllInOperator();
    // The PD tab shows its parameters again after a state load.
    void updatePhaseMapPanel();
    // The phase-map editor takes its points from the operator again.
    void reloadCurveEditor();

    // The wave screen's handles follow the wave types and their mix.
    void refreshPointHandles();
    // POINT: new random x values (rising from left to right) for the four control points, then new
    // random y values.
    void randomizeControlPoints();

    enum Tab
    {
        tuneTab = 0,
        waveTab,
        pdTab,
        ampTab
    };
    // The tab whose panel shows.
    int getShownTab() const;
    // Lights one tab and shows its panel, as a click on the tab does.
    void showTab(int tab);
    // The tab whose panel holds this component, or -1 when no tab panel does.
    int tabHolding(const juce::Component& c) const;

    // Repaints the wave screen; the engine's notification 0 posts it.
    void handleAsyncUpdate() override;
    void buttonClicked(juce::Button*) override;
    void sliderValueChanged(juce::Slider*) override;
    void changeListenerCallback(juce::ChangeBroadcaster*) override;
    void comboBoxChanged(juce::ComboBox*) override {}
    void resized() override;
    void paint(juce::Graphics&) override;

    // The index of a parameter of this operator's block.
    int parameterIndex(int offset) const { return blockSize * operatorIndex + offset; }
    DravelAudioProcessor& getProcessor() const;

    DravelAudioProcessorEditor& editor;
    const int operatorIndex;

    // Children, all owned by the panel (deleted with it, last first). The wave screen is built on the
    // engine's template operator of this index (the operator the editor shows).
    CtrlPtWtComponent* waveScreen = nullptr;
    CtrlPtLfoComponent* pointLfoPanel = nullptr;
    TuningPanel* tuningPanel = nullptr;
    EnvelopePanel* envelopePanel = nullptr;
    PDPanel* pdPanel = nullptr;
    WavePanel* wavePanel = nullptr;
    std::array<VxStateButton*, 4> tabButtons{}; // TUNE, WAVE, PD, AMP
    VxSlider* panKnob = nullptr;
    VxSlider* filterMixKnob = nullptr;

    // The operator's knob filmstrips (operators 1 and 2 the top set, 3 and 4 the middle one): clean
    // (no modulation destination), with track, and the depth-edit strip. The property panels use them.
    juce::Image knobClean, knobTrack, knobMod;

    static constexpr int panelWidth = 395, panelHeight = 228;
    static constexpr int blockSize = 67;
    // Offsets of the block this panel's own knobs use, and the last offset the reset covers.
    static constexpr int panOffset = 62, filterMixOffset = 63, lastResetOffset = 63;
    // The panel's plate colour where no picture covers it.
    static constexpr juce::uint32 plateColour = 0xff282523;

private:
    juce::Component* panelForTab(int tab) const;

    juce::Image background;

    JUCE_DECLARE_NON_COPYABLE(GenComponent)
};
