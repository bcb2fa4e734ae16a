#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "core/EditorServices.h"
#include "ui/toolkit/EmbeddedKeyboardFocus.h"
#include "ui/toolkit/QueuedXEventsWakeUp.h"
#include "ui/toolkit/VxControlHost.h"
#include "ui/toolkit/VxImageFolder.h"

class DravelAudioProcessor;
class PresetEntry;
class DvParamDisplayComponent;
class VxControlMouseListener;
class VxStateButton;
class VxClickButton;
class VxTitleButton;
class SynthComponent;
class DvSeqComponent;
class DvPresetComponent;
class DvPresetSavePanel;
class DvUtilityPanel;
class DvAboutPanel;
class OnboardingComp;

// The plug-in's window, 1175 x 730: the SYNTH and SEQUENCER pages, the header with the title, the
// page tabs, the preset bar (browser, save, save as, load, previous, next) and the parameter display,
// and the panels it shows over the pages (preset browser, save panel, utility, about, tutorial).
// The host creates one each time it opens the editor and deletes it when it closes it.
//
// Every panel gets the window and reaches the editor's services through it: images (loadImage),
// the hover listener and left-handed setting (VxControlHost), and the processor. The processor's
// notifications and its refresh after a state load arrive through EditorServices, under the
// processor's editor lock on the message thread, and the window hands each one to the panel it
// concerns.
class DravelAudioProcessorEditor : public juce::AudioProcessorEditor,
                                   public juce::Button::Listener,
                                   public juce::ComboBox::Listener,
                                   public juce::DragAndDropContainer,
                                   public juce::ChangeListener,
                                   public juce::Timer,
                                   public VxControlHost,
                                   public EditorServices
{
public:
    explicit DravelAudioProcessorEditor(DravelAudioProcessor& processor);
    ~DravelAudioProcessorEditor() override;

    static constexpr int editorWidth = 1175;
    static constexpr int editorHeight = 730;
    static constexpr int pageRadioGroup = 1313;
    // How long an editor shows on the first start before the first start counts as done.
    static constexpr int firstStartMs = 3000;

    // juce::Component
    void visibilityChanged() override;
    void paint(juce::Graphics&) override {}
    void resized() override;
    // A host's scale request also decides which images a later editor loads.
    void setScaleFactor(float newScale) override;

    void buttonClicked(juce::Button*) override;
    void comboBoxChanged(juce::ComboBox*) override;
    void changeListenerCallback(juce::ChangeBroadcaster*) override {}
    // The first-start marker: once the editor has shown for a while, the first start is done.
    void timerCallback() override;

    //==========================================================================
    // Services for the panels.

    // A picture of the image folder by relative path ("Browser/close_on.png"); null when missing.
    juce::Image loadImage(const juce::String& relativePath) const;
    const VxImageFolder& getImageFolder() const { return imageFolder; }

    // Writes the preset document of the current sound with the record's meta data (the current
    // record when null) to file (as it is named) through a temporary file, so a failed write keeps
    // the old file; the file becomes the current preset, the record the current record, and the
    // preset list shows it. On failure the user is told and nothing changes. True when written.
    bool writePresetFile(const juce::File& file, const PresetEntry* record = nullptr);
    // The save panel's end: the file gets ".tvxpreset" when its name lacks it, then as above.
    bool savePresetAs(const juce::File& chosen);
    // Applies a preset file the user chose; the file is only read. A file that is no preset changes
    // nothing (the current preset and the remembered folder stay) and the user is told.
    bool loadPresetFile(const juce::File& file);

    // The dice menu's "Random Preset" and "Random Current Modulator" (modulator 0 to 7): random
    // values from the installed preparation files; problems are shown in a message box.
    void randomizePreset();
    void randomizeModulators(int modulator);

    DravelAudioProcessor* const pluginProcessor;

    SynthComponent* getSynthPage() const { return synthPage; }
    DvSeqComponent* getSequencerPage() const { return sequencerPage; }
    DvParamDisplayComponent* getParamDisplay() const { return paramDisplay; }
    DvPresetComponent* getPresetBrowser() const { return presetBrowser; }
    DvPresetSavePanel* getSavePanel() const { return savePanel; }
    DvUtilityPanel* getUtilityPanel() const { return utilityPanel; }
    DvAboutPanel* getAboutPanel() const { return aboutPanel; }
    OnboardingComp* getTutorialLayer() const { return tutorialLayer; }

    VxStateButton* getSynthButton() const { return synthButton; }
    VxStateButton* getSequencerButton() const { return sequencerButton; }
    VxClickButton* getUtilityButton() const { return utilityButton; }
    VxClickButton* getPresetBrowserButton() const { return presetBrowserButton; }
    VxClickButton* getSaveButton() const { return saveButton; }
    VxClickButton* getSaveAsButton() const { return saveAsButton; }
    VxClickButton* getLoadButton() const { return loadButton; }
    VxClickButton* getPreviousButton() const { return previousButton; }
    VxClickButton* getNextButton() const { return nextButton; }
    VxTitleButton* getTitleButton() const { return titleButton; }

    // The "LeftHand" setting as it was when the editor opened; the utility panel changes it at once.
    bool leftHanded = false;

    //==========================================================================
    // VxControlHost
    VxControlMouseListener* getControlMouseListener() override { return hoverListener; }
    bool isLeftHanded() const override { return leftHanded; }

    //==========================================================================
    // EditorServices: what the processor asks of the open editor, each handed to its panel.
    void refreshAllControls() override;
    void randomizeSeqModSteps(int modSequencer) override;
    int redrawKnobModulation(int parameterIndex, juce::Random& random) override;
    void refreshOperatorPanelAsync(int op) override;
    void refreshOperatorPanel(int op) override;
    void updatePhaseMapPanel(int op) override;
    void reloadCurveEditors() override;
    void showPolyphony(int value) override;
    void updateMonoPolyControls() override;
    void updateDelayTimeControls() override;
    void showModulator(int modulator) override;
    void showDynamicNote(int modulator, int note) override;
    void updateLearnSelector(int axis, int controller) override;
    void updateCornerButtons() override;
    void updateSpeedControl() override;
    void rebuildMotionPoints() override;
    void syncSequencerSelectors() override;
    void updateSwingDependentTabs() override;
    void showParameterText(const juce::String& text) override;

    // Brings the SEQUENCER page (or the SYNTH page) to the front, its tab lit, as a click on the tab.
    void showPage(bool sequencer);

    // The folder the LOAD chooser opens in: the folder of the last file loaded, else the preset folder.
    juce::File loadStartFolder() const;

private:
    static VxImageFolder findImageFolder();
    void showSynthPage();
    void showSequencerPage();
    void onSave();
    void onLoad();
    void stepPreset(bool previous);
    bool isFirstStart() const;
    void markFirstStartDone();
    void useAsDefaultLook();
    void stopBeingDefaultLook();

    // Children, all owned here and deleted by the destructor.
    SynthComponent* synthPage = nullptr;
    DvSeqComponent* sequencerPage = nullptr;
    VxStateButton* synthButton = nullptr;
    VxStateButton* sequencerButton = nullptr;
    VxClickButton* utilityButton = nullptr;
    VxClickButton* presetBrowserButton = nullptr;
    VxClickButton* saveButton = nullptr;
    VxClickButton* saveAsButton = nullptr;
    VxClickButton* loadButton = nullptr;
    VxClickButton* previousButton = nullptr;
    VxClickButton* nextButton = nullptr;
    DvParamDisplayComponent* paramDisplay = nullptr;
    VxControlMouseListener* hoverListener = nullptr;
    DvPresetComponent* presetBrowser = nullptr;
    DvPresetSavePanel* savePanel = nullptr;
    DvUtilityPanel* utilityPanel = nullptr;
    DvAboutPanel* aboutPanel = nullptr;
    VxTitleButton* titleButton = nullptr;
    OnboardingComp* tutorialLayer = nullptr;

    // The Desktop's default look while this editor is open (JUCE's third look, native alerts).
    juce::LookAndFeel_V3 lookAndFeel;
    VxImageFolder imageFolder;
    juce::int64 creationTime = 0;
    bool steppingPreset = false;
    // Clicks and keys that Xlib has queued reach the editor without waiting for more X traffic.
    QueuedXEventsWakeUp queuedXEventsWakeUp;
    // Last, so that it stops watching before anything it watches goes.
    EmbeddedKeyboardFocus keyboardFocus{*this};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DravelAudioProcessorEditor)
};
