#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "engine/VxFileExporter.h"

#include <array>

class DravelAudioProcessor;
class DravelAudioProcessorEditor;
class DvSeqMapComponent;
class DvSeqModMapComponent;
class VxExportButton;
class VxParamComboBox;
class VxSlider;
class VxStateButton;
class VxToggleButton;

// The SEQUENCER page (1175 x 730): the active note sequencer's controls and step grid, the eight
// sequencer modulators and the pattern's drag-out as a MIDI file. The editor builds it hidden.
//
// The page works on the active note sequencer (the one whose "Seq SeqN Switch" is on). It has no
// control that chooses it: after a state load it follows the loaded one, and every control of the
// sequencer moves with it.
class DvSeqComponent : public juce::Component,
                       public juce::Button::Listener,
                       public juce::Slider::Listener,
                       public juce::ComboBox::Listener
{
public:
    DvSeqComponent(DravelAudioProcessor* processor, DravelAudioProcessorEditor* editor);
    ~DvSeqComponent() override;

    void paint(juce::Graphics&) override;
    void resized() override;

    void buttonClicked(juce::Button*) override;
    void sliderValueChanged(juce::Slider*) override;
    void comboBoxChanged(juce::ComboBox*) override;

    // Re-reads the active sequencer after a state load or a random preset.
    void syncSelectors();
    // A swing other than 0 disables the Nudge, Stretch and Slice tabs.
    void updateSwingDependentTabs();
    // The Custom tab works only while the direction is CUSTOM.
    void updateCustomTab();
    // Seq-mod m's controls and row in the lower grid.
    void selectSeqMod(int m);
    // The engine's active sequencer as the grid's timer reads it: when the host switches to another
    // one, the page follows as after a state load.
    void followActiveSequencer(int engineActive);

    int getActiveSequencer() const { return activeSequencer; }
    int getSelectedSeqMod() const { return selectedSeqMod; }

    // Parameter indices of note sequencer k and seq-mod m.
    static constexpr int seqSwitch = 421, seqHold = 422;
    static int seqRate(int k) { return 424 + 7 * k; }
    static int seqTime(int k) { return 425 + 7 * k; }
    static int seqSwing(int k) { return 426 + 7 * k; }
    static int seqDirection(int k) { return 427 + 7 * k; }
    static int seqSteps(int k) { return 428 + 7 * k; }
    static int seqSync(int k) { return 429 + 7 * k; }
    static int seqActive(int k) { return 430 + 7 * k; }
    static int modRate(int m) { return 452 + 4 * m; }
    static int modTime(int m) { return 453 + 4 * m; }
    static int modSteps(int m) { return 454 + 4 * m; }
    static int modSync(int m) { return 455 + 4 * m; }

    static constexpr int customDirection = 5;
    static constexpr float disabledTabAlpha = 176.0f / 255.0f;
    static constexpr int rowTabGroup = 1, seqModTabGroup = 57;
    static constexpr juce::uint32 tabTextOn = 0xff3c3c3c, tabTextOff = 0xffb4b4b4;

    DravelAudioProcessor* const processor;
    DravelAudioProcessorEditor* const editor;

    // Children (owned through the component tree).
    DvSeqMapComponent* seqMap = nullptr;
    DvSeqModMapComponent* seqModMap = nullptr;
    VxToggleButton *onButton = nullptr, *holdButton = nullptr, *freeSyncButton = nullptr;
    VxSlider *rateKnob = nullptr, *swingKnob = nullptr;
    VxParamComboBox *directionBox = nullptr, *stepsBox = nullptr;
    VxExportButton* exportButton = nullptr;
    VxSlider* seqModRateKnob = nullptr;
    VxToggleButton* seqModSyncButton = nullptr;
    VxParamComboBox* seqModStepsBox = nullptr;
    std::array<VxStateButton*, 8> rowTabs{};
    std::array<VxStateButton*, 8> seqModTabs{};

private:
    // The export button hands out the active sequencer's pattern, whichever that is at the press.
    struct ActivePatternExporter : VxFileExporter
    {
        explicit ActivePatternExporter(DvSeqComponent& p) : page(p) {}
        juce::File exportFile() override;
        DvSeqComponent& page;
    } patternExporter{*this};

    int findActiveSequencer(int fallback) const;
    float units(int index) const;
    // Binds the per-sequencer controls to sequencer k's parameters and shows their values.
    void bindSequencerControls(int k);
    // Rebinds a rate knob to the synced rate (whole steps) or the free time (steps of 0.01).
    void bindRateKnob(VxSlider* knob, int syncedIndex, int freeIndex, bool synced);
    void setTabEnabled(VxStateButton* tab, bool enabled);

    int activeSequencer = 0;
    int lastEngineSequencer = 0;
    int selectedSeqMod = 0;
    juce::Image background;

    JUCE_DECLARE_NON_COPYABLE(DvSeqComponent)
};
