/*
 * Builds the plug-in window, lays it out and tears it down, and passes work between the processor
 * and the panels. Clicks arrive in buttonClicked, which swaps the two pages, opens a panel, steps
 * a preset or starts a save or load; those end in writePresetFile and loadPresetFile, which work
 * through the processor's presetDatabase. Requests from the processor go the other way, through
 * short methods that check the panel pointer and any index, then forward. The constructor
 * therefore attaches to the processor last, and the destructor detaches under editorLock before it
 * deletes the children and clears their pointers.
 */
#include "ui/panels/DravelAudioProcessorEditor.h"

#include "core/DravelAudioProcessor.h"
#include "core/XmlFiles.h"
#include "core/presets/PresetFiles.h"
#include "core/random/RandomPreparation.h"
#include "core/settings/SettingsStore.h"
#include "platform/ProgramPath.h"
#include "ui/panels/DvAboutPanel.h"
#include "ui/panels/DvParamDisplayComponent.h"
#include "ui/panels/DvPresetComponent.h"
#include "ui/panels/DvPresetSavePanel.h"
#include "ui/panels/DvSeqComponent.h"
#include "ui/panels/DvSeqMapComponent.h"
#include "ui/panels/DvUtilityPanel.h"
#include "ui/panels/GenComponent.h"
#include "ui/panels/ModComponent.h"
#include "ui/panels/OnboardingComp.h"
#include "ui/panels/SnapshotComponent.h"
#include "ui/panels/SynthComponent.h"
#include "ui/panels/TutorialFiles.h"
#include "ui/toolkit/DisplayScale.h"
#include "ui/toolkit/DvLookAndFeel.h"
#include "ui/toolkit/VxAlertRunner.h"
#include "ui/toolkit/VxButtons.h"
#include "ui/toolkit/VxControlMouseListener.h"
#include "ui/toolkit/VxFileChooserRunner.h"
#include "ui/toolkit/VxSlider.h"

namespace
{
// The title of the message boxes shown from here.
const char* const maker = "Vastrel";

juce::String settingsFile(const char* group)
{
    return SettingsStore::getFile(group);
}

// Editors open at once share the Desktop's default look: the newest open one's, JUCE's own once none
// is open. Message thread.
juce::Array<juce::LookAndFeel*>& openEditorLooks()
{
    // Oldest first and not owned: each editor puts its member look in and must take it out before
    // that member dies.
    static juce::Array<juce::LookAndFeel*> looks;
    return looks;
}
} // namespace

//==============================================================================
DravelAudioProcessorEditor::DravelAudioProcessorEditor(DravelAudioProcessor& p)
    : juce::AudioProcessorEditor(p), pluginProcessor(&p), imageFolder(findImageFolder())
{
    // Before the utility panel lists the tours: a first run installs them.
    tutorial_files::prepareFirstRun();
    // Only the exact text "Yes" turns this on; a missing value or other text leaves it off.
    leftHanded =
        SettingsStore::getValue(settingsFile(SettingsStore::programGroup), "LeftHand").toString() == "Yes";

    // Comes before the first child, so a component that asks for the default look while it is
    // being built gets this one.
    useAsDefaultLook();

    paramDisplay = new DvParamDisplayComponent(pluginProcessor);
    addAndMakeVisible(paramDisplay);
    // The listener is given the display, so the display has to exist first; it is no component and
    // so needs its own delete in the destructor.
    hoverListener = new VxControlMouseListener(paramDisplay);

    synthPage = new SynthComponent(pluginProcessor, this);
    addAndMakeVisible(synthPage);
    sequencerPage = new DvSeqComponent(pluginProcessor, this);
    addAndMakeVisible(sequencerPage);
    // Matches the tabs below, where SYNTH is created with true and SEQUENCER with false.
    sequencerPage->setVisible(false);

    synthButton = new VxStateButton(loadImage("button_SYNTH_on.png"), loadImage("button_SYNTH_off.png"), this,
                                    true, "SYNTH");
    sequencerButton = new VxStateButton(loadImage("button_SEQUENCER_on.png"),
                                        loadImage("button_SEQUENCER_off.png"), this, false, "SEQUENCER");
    // In one radio group, lighting a tab puts the other out. Joining the group sends no
    // notification, so no page switch runs while the window is still being built.
    for (auto* tab : {synthButton, sequencerButton})
    {
        tab->setLookAndFeel(DvLookAndFeel::getInstance());
        tab->setRadioGroupId(pageRadioGroup, juce::dontSendNotification);
        addAndMakeVisible(tab);
    }

    // Makes one push button that reports to buttonClicked. The child list holds it from here on,
    // and the destructor's loop over the children deletes it. Picture names do not follow the
    // argument order: UTILITY and the two arrows pass their "_off" file first, the other preset
    // bar buttons their "_on" file.
    auto clickButton =
        [this](const char* normal, const char* pressed, const char* text, juce::LookAndFeel* look)
    {
        auto* b = new VxClickButton(loadImage(normal), loadImage(pressed), this, text);
        b->setLookAndFeel(look);
        addAndMakeVisible(b);
        return b;
    };
    auto* presetBarLook = DvSeqSaveLoadButtonLookAndFeel::getInstance();
    utilityButton = clickButton("button_UTILITY_off.png", "button_UTILITY_on.png", "UTILITY",
                                DvLookAndFeel::getInstance());
    presetBrowserButton =
        clickButton("button_preset_on.png", "button_preset_off.png", "PRESET BROWSER", presetBarLook);
    saveButton = clickButton("button_save_on.png", "button_save_off.png", "SAVE", presetBarLook);
    saveAsButton = clickButton("button_save_as_on.png", "button_save_as_off.png", "SAVE AS", presetBarLook);
    loadButton = clickButton("button_load_on.png", "button_load_off.png", "LOAD", presetBarLook);
    previousButton =
        clickButton("preset_prev_button_off.png", "preset_prev_button_on.png", "", presetBarLook);
    nextButton = clickButton("preset_next_button_off.png", "preset_next_button_on.png", "", presetBarLook);

    titleButton = new VxTitleButton("TORVEX", this);
    addAndMakeVisible(titleButton);
    // The display was added first and would lie beneath the pages and buttons added since. The
    // panels below are added afterwards and so still cover it. False leaves the keyboard focus
    // alone.
    paramDisplay->toFront(false);

    // The panels over the pages: each panel's own block, hidden until its button opens it.
    presetBrowser = new DvPresetComponent(pluginProcessor, this);
    addChildComponent(presetBrowser);
    savePanel = new DvPresetSavePanel(this);
    addChildComponent(savePanel);
    utilityPanel = new DvUtilityPanel(this);
    addChildComponent(utilityPanel);
    aboutPanel = new DvAboutPanel(this);
    addChildComponent(aboutPanel);
    tutorialLayer = new OnboardingComp(this);
    addChildComponent(tutorialLayer);

    refreshAllControls();
    // Setting the size calls resized, which uses the buttons, pages and panels without null
    // checks, so all of them must have been created by now.
    setSize(editorWidth, editorHeight);
    paramDisplay->showText({});
    // The destructor measures from here how long the window has been open.
    creationTime = juce::Time::currentTimeMillis();

    if (isFirstStart())
        utilityPanel->startTutorial(utilityPanel->findTutorial());
    // stepPreset returns at once while this is set, so preset steps are accepted from here on.
    steppingPreset = false;

    // From here on the processor's notifications and refreshes reach this window.
    pluginProcessor->attachEditor(this);
}

DravelAudioProcessorEditor::~DravelAudioProcessorEditor()
{
    // A tour still running ends as an abort would, so the user's sound comes back; before the lock,
    // as restoring a sound reaches for it.
    if (tutorialLayer != nullptr && tutorialLayer->isTourRunning())
        tutorialLayer->endTour();
    {
        // Nothing of the processor reaches a child while it goes: the lock is held for the whole
        // tear-down, and the editor leaves the processor first.
        const juce::ScopedLock sl(pluginProcessor->editorLock);
        // Detaching comes before any delete: the processor must no longer hold this window when
        // its children start to go.
        pluginProcessor->detachEditor(this);

        // Covers a window that has been open long enough but whose timer has not marked the first
        // start yet. One closed sooner leaves the marker alone, so the next editor still counts as
        // the first.
        if (juce::Time::currentTimeMillis() - creationTime > firstStartMs && isFirstStart())
            markFirstStartDone();
        // An open menu may still refer to a control that is about to be deleted.
        juce::PopupMenu::dismissAllActiveMenus();
        // The callback given to the file chooser in onLoad holds a plain pointer to this editor,
        // so the runner has to be told while the editor still exists.
        vx_files::ownerClosing(*this);

        delete hoverListener;
        hoverListener = nullptr;
        // The browser may sit in another parent (comboBoxChanged allows for that), where the loop
        // below would not find it. It is therefore deleted by name, and removed first so that the
        // loop cannot meet it a second time.
        removeChildComponent(presetBrowser);
        delete presetBrowser;
        presetBrowser = nullptr;
        // Deletes every remaining child, so whatever is added to the editor must come from new and
        // have no other owner. Counting down keeps the indices still to come valid as each child
        // is removed.
        for (int i = getNumChildComponents(); --i >= 0;)
        {
            auto* child = getChildComponent(i);
            removeChildComponent(i);
            delete child;
        }
        // The forwarding methods test these pointers, so a request that comes after this point
        // does nothing instead of reaching a deleted panel.
        synthPage = nullptr;
        sequencerPage = nullptr;
        paramDisplay = nullptr;
        savePanel = nullptr;
        utilityPanel = nullptr;
        aboutPanel = nullptr;
        tutorialLayer = nullptr;
        synthButton = sequencerButton = nullptr;
        utilityButton = presetBrowserButton = saveButton = saveAsButton = loadButton = nullptr;
        previousButton = nextButton = nullptr;
        titleButton = nullptr;
    }
    // JUCE's default look must not be left pointing at the member about to go.
    stopBeingDefaultLook();
    // No timer callback may arrive once the members are gone.
    stopTimer();
}

//==============================================================================
VxImageFolder DravelAudioProcessorEditor::findImageFolder()
{
    // Without the installation's resource folder the images can only come from the shared fallback.
    if (!VxImageFolder::resourceFolder().isDirectory())
        vx_alerts::showMessage(maker,
                               "Resource folder unfound. This is abnormal. Please try reinstllation or "
                               "contact us at " TORVEX_SUPPORT_ADDRESS " .");
    // This runs from the constructor's initialiser list, so loadImage works from the first button
    // on, but members declared after imageFolder are not set up yet and must not be used here. The
    // message does not stop the window from opening.
    return VxImageFolder::forCurrentDisplay();
}

juce::Image DravelAudioProcessorEditor::loadImage(const juce::String& relativePath) const
{
    return imageFolder.load(relativePath);
}

void DravelAudioProcessorEditor::useAsDefaultLook()
{
    lookAndFeel.setUsingNativeAlertWindows(true);
    openEditorLooks().addIfNotAlreadyThere(&lookAndFeel);
    juce::LookAndFeel::setDefaultLookAndFeel(&lookAndFeel);
}

// Hands the default on only if this editor holds it. With A opened before B, closing B makes A's
// look the default again; closing A first leaves B's in place, and closing B after that passes
// null, which brings back JUCE's own.
void DravelAudioProcessorEditor::stopBeingDefaultLook()
{
    auto& looks = openEditorLooks();
    looks.removeFirstMatchingValue(&lookAndFeel);
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == &lookAndFeel)
        juce::LookAndFeel::setDefaultLookAndFeel(looks.isEmpty() ? nullptr : looks.getLast());
}

void DravelAudioProcessorEditor::setScaleFactor(float newScale)
{
    // The shared scale is set first, so code that runs as a result of the base class call already
    // finds the new value. The base class scales by a transform, so resized goes on working in
    // unscaled coordinates.
    display_scale::setHostScale(newScale);
    juce::AudioProcessorEditor::setScaleFactor(newScale);
}

//==============================================================================
void DravelAudioProcessorEditor::resized()
{
    synthButton->setBounds(406, 76, 119, 32);
    sequencerButton->setBounds(528, 76, 119, 32);
    utilityButton->setBounds(650, 76, 119, 32);
    synthPage->setBounds(0, 0, 1175, 730);
    sequencerPage->setBounds(0, 0, 1175, 730);
    presetBrowserButton->setBounds(405, 111, 190, 19);
    saveButton->setBounds(596, 111, 57, 19);
    saveAsButton->setBounds(654, 111, 57, 19);
    loadButton->setBounds(712, 111, 57, 19);
    paramDisplay->setBounds(409, 134, 357, 30);
    // The two arrows lie on the ends of the preset browser button, which spans 405 to 595: one
    // covers 409 to 422, the other 578 to 591. They get their clicks because they are added after
    // it.
    previousButton->setBounds(409, 114, 13, 13);
    nextButton->setBounds(578, 114, 13, 13);
    // In a window of 1175 by 730, the size of the pages, centring gives a top left corner of (137,
    // 130), and the shift moves it to (137, 170), below the preset bar.
    presetBrowser->setBounds(getLocalBounds().withSizeKeepingCentre(900, 470).translated(0, 40));
    savePanel->setBounds(getLocalBounds().withSizeKeepingCentre(350, 340));
    utilityPanel->setBounds(getLocalBounds().withSizeKeepingCentre(350, 280));
    aboutPanel->setBounds(getWidth() / 2 - 150, getHeight() / 3 - 100, 300, 240);
    titleButton->setBounds(518, 12, 142, 50);
    tutorialLayer->setBounds(getLocalBounds());
}

void DravelAudioProcessorEditor::showSynthPage()
{
    // A click on the lit tab has just switched it off: it stays lit.
    if (synthPage->isVisible())
        synthButton->setToggleState(true, juce::dontSendNotification);
    sequencerPage->setVisible(false);
    synthPage->setVisible(true);
}

void DravelAudioProcessorEditor::showSequencerPage()
{
    if (sequencerPage->isVisible())
        sequencerButton->setToggleState(true, juce::dontSendNotification);
    synthPage->setVisible(false);
    sequencerPage->setVisible(true);
}

// Switches page from code rather than by a click. The tab is lit without a notification, which
// also puts the other one out through the radio group, and the page is then swapped directly.
void DravelAudioProcessorEditor::showPage(bool sequencer)
{
    (sequencer ? sequencerButton : synthButton)->setToggleState(true, juce::dontSendNotification);
    if (sequencer)
        showSequencerPage();
    else
        showSynthPage();
}

// Buttons are told apart by their address. UTILITY, the browser and the title toggle their panels,
// so a second click closes them; SAVE AS only ever opens its panel.
void DravelAudioProcessorEditor::buttonClicked(juce::Button* b)
{
    if (b == synthButton)
        showSynthPage();
    else if (b == sequencerButton)
        showSequencerPage();
    else if (b == utilityButton)
        utilityPanel->setVisible(!utilityPanel->isVisible());
    else if (b == presetBrowserButton)
        presetBrowser->setVisible(!presetBrowser->isVisible());
    else if (b == titleButton)
        aboutPanel->setVisible(!aboutPanel->isVisible());
    else if (b == saveAsButton)
        savePanel->setVisible(true);
    else if (b == previousButton || b == nextButton)
        stepPreset(b == previousButton);
    else if (b == saveButton)
        onSave();
    else if (b == loadButton)
        onLoad();
}

void DravelAudioProcessorEditor::comboBoxChanged(juce::ComboBox*)
{
    // No list of the editor's own reports here; a panel's list that does opens the browser.
    if (presetBrowser->getParentComponent() != this)
        addChildComponent(presetBrowser);
    // Bounds count from the parent, so those the browser had inside another parent would not fit
    // here.
    presetBrowser->setBounds(getLocalBounds().withSizeKeepingCentre(900, 470));
    presetBrowser->setVisible(true);
}

void DravelAudioProcessorEditor::stepPreset(bool previous)
{
    if (steppingPreset)
        return;
    // A step that arrives while one is still running is dropped, not queued. The setter puts the
    // flag back on every way out, including an exception.
    const juce::ScopedValueSetter<bool> stepping(steppingPreset, true);
    presetBrowser->stepPreset(previous);
}

//==============================================================================
// Presets from the preset bar.

bool DravelAudioProcessorEditor::writePresetFile(const juce::File& file, const PresetEntry* record)
{
    // Without a record the database's current one is written.
    auto document =
        record != nullptr ? record->createPresetXml() : pluginProcessor->presetDatabase.createPresetXml();
    // Stays false when there is no document, no file, or the write fails. All three give the same
    // message and return before the processor's path or the current record is touched.
    bool written = false;
    if (document != nullptr && file != juce::File())
    {
        // The file names itself, so loading it back finds it where it is.
        document->setAttribute("PresetFilePath", file.getFullPathName());
        written = xml_files::writeReplacing(*document, file);
    }
    if (!written)
    {
        vx_alerts::showMessage(maker,
                               "The preset could not be saved to \"" + file.getFullPathName() +
                                   "\". The file there is unchanged.",
                               "OK", juce::MessageBoxIconType::WarningIcon);
        return false;
    }
    // Only after a successful write, so that the next SAVE goes to a file that exists.
    pluginProcessor->setPresetFilePath(file.getFullPathName());
    // The preset list shows the saved file: its entry takes the record, or the file joins the list.
    auto& database = pluginProcessor->presetDatabase;
    // A reference, so the assignments below change the database's own record.
    auto& current = database.getCurrentRecord();
    // With no record given, or the current one itself, there is nothing to copy. Any other record
    // replaces the descriptive fields one by one; a field added to the record has to be added here
    // too.
    if (record != nullptr && record != &current)
    {
        current.name = record->name;
        current.author = record->author;
        current.description = record->description;
        current.bankName = record->bankName;
        current.type = record->type;
        current.characterNames = record->characterNames;
        current.tagNames = record->tagNames;
        current.favourite = record->favourite;
        current.likeState = record->likeState;
    }
    current.filePath = file.getFullPathName();
    // Called once the names and the path are complete, as it is handed nothing and has to find
    // them in the database.
    database.updateEntry();
    return true;
}

bool DravelAudioProcessorEditor::savePresetAs(const juce::File& chosen)
{
    return writePresetFile(preset_files::withPresetExtension(chosen));
}

void DravelAudioProcessorEditor::onSave()
{
    // Nothing to overwrite, or the starting sound: SAVE asks where, as SAVE AS does.
    const juce::String path = pluginProcessor->getPresetFilePath();
    // The absolute path test comes before a juce::File is made from the text, because that class
    // expects a full path.
    if (path.isEmpty() || !juce::File::isAbsolutePath(path) ||
        pluginProcessor->presetDatabase.getCurrentRecord().name == "Initialize")
    {
        buttonClicked(saveAsButton);
        return;
    }
    // The result can be ignored, since a failure has already been shown to the user.
    writePresetFile(juce::File(path));
}

juce::File DravelAudioProcessorEditor::loadStartFolder() const
{
    const juce::String remembered = SettingsStore::folderValue(
        SettingsStore::getValue(settingsFile(SettingsStore::programGroup), "LastOpenedPresetDir"));
    // The remembered folder may have been moved or deleted since, so it is used only if it still
    // exists; otherwise the chooser starts at the preset root.
    if (remembered.isNotEmpty() && juce::File::isAbsolutePath(remembered) &&
        juce::File(remembered).isDirectory())
        return juce::File(remembered);
    return preset_files::presetRoot();
}

void DravelAudioProcessorEditor::onLoad()
{
    VxFileChooserRunner::Request request;
    request.title = "Load";
    request.startFolder = loadStartFolder();
    request.patterns = preset_files::pattern;
    // The choice arrives later through the callback, after onLoad has returned. An empty file
    // means that nothing was chosen.
    vx_files::chooseFile(request, *this,
                         [this](const juce::File& chosen)
                         {
                             if (chosen != juce::File())
                                 loadPresetFile(chosen);
                         });
}

bool DravelAudioProcessorEditor::loadPresetFile(const juce::File& file)
{
    // This document only serves the check below and is then dropped; the load itself starts again
    // from the path in the entry. A file that fails the check leaves the current sound, the
    // display and the remembered folder as they were.
    auto document = xml_files::read(file);
    if (!preset_files::isPresetDocument(document.get()))
    {
        vx_alerts::showMessage(maker,
                               "\"" + file.getFileName() + "\" is not a preset file. Nothing was loaded.",
                               "OK", juce::MessageBoxIconType::WarningIcon);
        return false;
    }
    // Through the preset list's load: the sound, the current record from the file's "Meta", and the
    // path where the file lies now (the file itself is only read).
    PresetEntry entry(&pluginProcessor->presetDatabase);
    entry.filePath = file.getFullPathName();
    pluginProcessor->presetDatabase.loadPreset(entry);
    if (paramDisplay != nullptr)
        paramDisplay->showText({});
    // Previous and next go on from the loaded preset when the browser shows it.
    if (presetBrowser != nullptr)
        presetBrowser->followCurrentPreset();
    // Read by loadStartFolder, so the next LOAD opens in this folder. A rejected file never gets
    // this far.
    SettingsStore::setValue(settingsFile(SettingsStore::programGroup), "LastOpenedPresetDir",
                            file.getParentDirectory().getFullPathName());
    return true;
}

//==============================================================================
// Random sounds.

namespace
{
// Handed to the random functions as a callback, so they can tell the user something without
// knowing about the window.
void showRandomMessage(const juce::String& text)
{
    vx_alerts::showMessage(maker, text, "OK", juce::MessageBoxIconType::NoIcon);
}
} // namespace

void DravelAudioProcessorEditor::randomizePreset()
{
    juce::Random random;
    random_preparation::randomizePreset(*pluginProcessor, random, showRandomMessage);
}

void DravelAudioProcessorEditor::randomizeModulators(int modulator)
{
    // A new generator seeds itself, so repeated calls do not give the same values.
    juce::Random random;
    random_preparation::randomizeModulator(*pluginProcessor, modulator, random, showRandomMessage);
}

//==============================================================================
// The first-start marker ("FirstStart" of the "User" settings): "Never" until a first editor has
// shown for a while.

bool DravelAudioProcessorEditor::isFirstStart() const
{
    // Only the text "Never" counts; a missing value means that this is not a first start.
    return SettingsStore::getValue(settingsFile(SettingsStore::userGroup), "FirstStart").toString() ==
           "Never";
}

void DravelAudioProcessorEditor::markFirstStartDone()
{
    SettingsStore::setValue(settingsFile(SettingsStore::userGroup), "FirstStart", "Done");
}

void DravelAudioProcessorEditor::visibilityChanged()
{
    // Each time the window becomes visible the wait begins again in full, so a short look does not
    // mark the first start as done.
    if (isVisible() && isFirstStart())
        startTimer(firstStartMs);
}

void DravelAudioProcessorEditor::timerCallback()
{
    // Asked again because another editor may have set the marker during the wait. The timer is
    // needed once only and stops itself.
    if (isFirstStart())
        markFirstStartDone();
    stopTimer();
}

//==============================================================================
// The processor's requests, each handed to the panel it concerns.

void DravelAudioProcessorEditor::refreshAllControls()
{
    refreshModulatableSliders();
    if (utilityPanel != nullptr)
        utilityPanel->showSustainController();
}

void DravelAudioProcessorEditor::randomizeSeqModSteps(int modSequencer)
{
    // Valid numbers are 0 to 7; others are ignored.
    if (modSequencer < 0 || modSequencer >= 8)
        return;
    // Every mod sequencer plays its row of the first note sequencer's grid, whichever one is active.
    auto& engine = pluginProcessor->instrument;
    auto& row = engine.sequencers[0]->getMap().seqMod[(size_t)modSequencer];
    // Only the steps it plays: the rest of the row keeps its values.
    const int steps = juce::jlimit(0, DvSeqMap::maxSteps, engine.modSequencers[modSequencer]->getNumSteps());
    juce::Random random;
    for (int s = 0; s < steps; ++s)
        row[(size_t)s] = random.nextFloat();
    // The grid that shows the row draws the new values (the note grid's menu asks from above it).
    if (sequencerPage != nullptr && sequencerPage->seqModMap != nullptr)
        sequencerPage->seqModMap->repaint();
}

// Gives the knob bound to a parameter a random modulation depth and returns its destination id. It
// returns -1, changing nothing, when the parameter has no such knob, the knob has no destination,
// or the destination's slot is missing or disabled. The generator belongs to the caller, so a run
// over several knobs draws on from one sequence.
int DravelAudioProcessorEditor::redrawKnobModulation(int parameterIndex, juce::Random& random)
{
    auto* p = pluginProcessor->getDvParameter(parameterIndex);
    auto* knob = p != nullptr ? dynamic_cast<VxSlider*>(p->boundControl.get()) : nullptr;
    if (knob == nullptr || knob->getDestinationId() == -1)
        return -1;
    const MacroControl* slot = pluginProcessor->instrument.getMacroControl(knob->getDestinationId());
    if (slot == nullptr || !slot->enabled)
        return -1;
    // A depth the user is editing, or a macro's, stays as it is.
    const auto state = knob->getEditState();
    if (state == VxSlider::plain || state == VxSlider::modulationShown)
        knob->setModulationDepth(random.nextFloat());
    // Done even when the depth was kept above, so the knob's modulation is switched on either way.
    knob->setModulationEnabled(true, -1);
    return knob->getDestinationId();
}

// Synth page: operator panels.
void DravelAudioProcessorEditor::refreshOperatorPanelAsync(int op)
{
    // Returns at once and leaves the work to the message loop; several requests made before it
    // runs become a single update. refreshOperatorPanel does its work during the call instead.
    if (synthPage != nullptr && op >= 0 && op < 4)
        synthPage->operatorPanels[(size_t)op]->triggerAsyncUpdate();
}

void DravelAudioProcessorEditor::refreshOperatorPanel(int op)
{
    if (synthPage != nullptr && op >= 0 && op < 4)
        synthPage->operatorPanels[(size_t)op]->refreshFromParameters();
}

void DravelAudioProcessorEditor::updatePhaseMapPanel(int op)
{
    if (synthPage != nullptr && op >= 0 && op < 4)
        synthPage->operatorPanels[(size_t)op]->updatePhaseMapPanel();
}

void DravelAudioProcessorEditor::reloadCurveEditors()
{
    if (synthPage == nullptr)
        return;
    // Reaches the curve editors of all operator panels, then the one on the modulators page.
    for (auto* panel : synthPage->operatorPanels)
        panel->reloadCurveEditor();
    synthPage->modulatorsPage->reloadCurveEditor();
}

// Synth page: master section and delay.
void DravelAudioProcessorEditor::showPolyphony(int value)
{
    if (synthPage != nullptr)
        synthPage->showPolyphony(value);
}

void DravelAudioProcessorEditor::updateMonoPolyControls()
{
    if (synthPage != nullptr)
        synthPage->updateMonoPolyControls();
}

void DravelAudioProcessorEditor::updateDelayTimeControls()
{
    if (synthPage != nullptr)
        synthPage->updateDelayTimeControls();
}

// Modulators page.
void DravelAudioProcessorEditor::showModulator(int modulator)
{
    // Numbers outside 0 to 7 are dropped here, before they reach the page.
    if (synthPage == nullptr || modulator < 0 || modulator > 7)
        return;
    synthPage->modulatorsPage->showModulator(modulator);
    synthPage->modulatorsPage->repaint();
}

void DravelAudioProcessorEditor::showDynamicNote(int modulator, int note)
{
    if (synthPage != nullptr && modulator >= 0 && modulator <= 7)
        synthPage->modulatorsPage->showDynamicNote(modulator, note);
}

// Morph panel.
void DravelAudioProcessorEditor::updateLearnSelector(int axis, int controller)
{
    // Only axes 0 and 1 are passed on; the controller number goes through unchecked.
    if (synthPage != nullptr && (axis == 0 || axis == 1))
        synthPage->morphPanel->updateLearnSelector(axis, controller);
}

void DravelAudioProcessorEditor::updateCornerButtons()
{
    if (synthPage != nullptr)
        synthPage->morphPanel->updateCornerButtons();
}

void DravelAudioProcessorEditor::updateSpeedControl()
{
    if (synthPage != nullptr)
        synthPage->morphPanel->updateSpeedControl();
}

void DravelAudioProcessorEditor::rebuildMotionPoints()
{
    if (synthPage != nullptr)
        synthPage->morphPanel->rebuildMotionPoints();
}

// Sequencer page.
void DravelAudioProcessorEditor::syncSequencerSelectors()
{
    if (sequencerPage != nullptr)
        sequencerPage->syncSelectors();
}

void DravelAudioProcessorEditor::updateSwingDependentTabs()
{
    if (sequencerPage != nullptr)
        sequencerPage->updateSwingDependentTabs();
}

// Parameter display.
void DravelAudioProcessorEditor::showParameterText(const juce::String& text)
{
    if (paramDisplay != nullptr)
        paramDisplay->showText(text);
}
