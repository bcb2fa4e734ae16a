#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/toolkit/VxHoverTooltips.h"

#include <array>
#include <vector>

class DravelAudioProcessor;
class DravelAudioProcessorEditor;
class FilterComponent;
class FMMatrixComponent;
class GenComponent;
class ModComponent;
class SnapshotComponent;
class VxClickButton;
class VxModButton;
class VxParamComboBox;
class VxSlider;
class VxToggleButton;

// The SYNTH page: the whole editor (1175 x 730) with the four operator panels, the FM matrix, the
// filters, the effects, the master section, the macros and velocity modulator, the modulators page
// and the morph panel. The editor shows it at start.
//
// The page builds its controls, places them and writes what the user does with them. Two rules keep
// controls enabled from parameter values: polyphony or glide by the voice mode, and each delay time
// knob by its SYNC switch.
class SynthComponent : public juce::Component,
                       public juce::Slider::Listener,
                       public juce::Button::Listener,
                       public juce::ComboBox::Listener
{
public:
    SynthComponent(DravelAudioProcessor* processor, DravelAudioProcessorEditor* editor);
    ~SynthComponent() override;

    void paint(juce::Graphics&) override;
    void resized() override;

    void sliderValueChanged(juce::Slider*) override;
    void buttonClicked(juce::Button*) override;
    void comboBoxChanged(juce::ComboBox*) override;

    // What the engine reports for the voice mode (its notification 12): in POLY the polyphony, in
    // MONO the voices one note uses. 1, which the list does not hold, shows as the text "1"; other
    // values select their item. Nothing is written.
    void showPolyphony(int value);
    // The voice-mode rule: MONO disables the polyphony list and enables glide; POLY the reverse.
    void updateMonoPolyControls();
    // The delay's SYNC rule: each side's time knob can be edited only while its SYNC is off.
    void updateDelayTimeControls();

    // The items of the delay's sync lists in popup order (the id is the stored value).
    struct ListItem
    {
        const char* text;
        int id;
    };
    static const std::array<ListItem, 13> delaySyncItems;

    static constexpr const char* glideTooltip = "Disabled if polyphonic.";
    static constexpr int randomPresetItem = 1, randomModulatorItem = 2, randomSeqModItem = 3;

    static juce::Rectangle<int> operatorPanelBounds(int op);
    // The FM matrix is a pixel wider on displays scaled 1.5 or more.
    static juce::Rectangle<int> fmMatrixBounds(float displayScale);

    DravelAudioProcessor* const processor;
    DravelAudioProcessorEditor* const editor;

    // Children, all owned by the page. The processor and the editor reach the operator panels, the
    // modulators page, the morph panel and the polyphony list; the rest is here for the page's rules
    // and for tests.
    std::array<GenComponent*, 4> operatorPanels{};
    FMMatrixComponent* fmMatrix = nullptr;
    std::array<VxToggleButton*, 4> soloSwitches{};
    // The effects' on switches, in the order EQ, distortion, chorus, phaser, delay, reverb.
    std::array<VxToggleButton*, 6> effectSwitches{};
    VxToggleButton* cabinetSwitch = nullptr;
    std::array<VxSlider*, 2> delayTimeKnobs{}; // left, right
    std::array<VxParamComboBox*, 2> delaySyncLists{};
    std::array<VxToggleButton*, 2> delaySyncSwitches{};
    VxParamComboBox* voiceModeList = nullptr;
    VxParamComboBox* polyphonyList = nullptr;
    VxParamComboBox* velocityCurveList = nullptr;
    VxParamComboBox* pitchBendBottomList = nullptr;
    VxParamComboBox* pitchBendTopList = nullptr;
    VxClickButton* randomButton = nullptr;
    VxToggleButton* legatoSwitch = nullptr;
    VxSlider* glideKnob = nullptr;
    std::array<FilterComponent*, 2> filterStrips{};
    ModComponent* modulatorsPage = nullptr;
    VxModButton* velocityModButton = nullptr;
    VxModButton* keySwitchModButton = nullptr;
    std::array<VxSlider*, 2> macroKnobs{};
    std::array<VxModButton*, 2> macroButtons{};
    SnapshotComponent* morphPanel = nullptr;
    VxToggleButton* parallelSwitch = nullptr;
    VxToggleButton* seriesSwitch = nullptr;
    VxClickButton* panicButton = nullptr;

private:
    // Adds a child in creation order (its z-order) with its bounds on the page.
    template <typename Child> Child* place(Child* child, juce::Rectangle<int> bounds);
    VxSlider* addKnob(int parameterIndex, double interval, const juce::Image& knob, const juce::Image& depth,
                      int destinationId, juce::Rectangle<int> bounds);
    // A switch and a list keep the look their class gives them unless given another.
    VxToggleButton* addSwitch(int parameterIndex, const juce::String& imageStem, const juce::String& onText,
                              juce::Rectangle<int> bounds, juce::LookAndFeel* look = nullptr);
    VxParamComboBox* addList(int parameterIndex, const juce::String& image, juce::Rectangle<int> bounds,
                             juce::LookAndFeel* look = nullptr);
    void buildMasterSection();
    void buildModulationSources();

    void routingClicked(VxToggleButton& clicked);
    void showRandomMenu();
    void runRandomChoice(int item);

    // Where each child goes; only the FM matrix depends on the display.
    std::vector<std::pair<juce::Component*, juce::Rectangle<int>>> layout;

    // Shows the glide knob's tooltip (and the editor's others) while the mouse is over the editor.
    VxHoverTooltips tooltipWindow{*this};
    juce::Image background;

    JUCE_DECLARE_NON_COPYABLE(SynthComponent)
};
