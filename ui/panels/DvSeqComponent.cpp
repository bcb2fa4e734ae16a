/*
 * Builds the sequencer page and keeps its controls bound to the parameters of one of four note
 * sequencers and one of eight seq-mods. A user's edit arrives in a listener callback, goes through
 * panel_writes to the processor, and then the page updates whatever depends on it: a rate knob's
 * binding, a grid's length, a tab's enabled state. Changes from the engine take the other way: the
 * upper grid's timer calls followActiveSequencer, which rebinds through syncSelectors. Both ways
 * rely on activeSequencer and selectedSeqMod to turn a control into a parameter index, so these
 * must change together with the bindings.
 */
#include "ui/panels/DvSeqComponent.h"

#include "core/DravelAudioProcessor.h"
#include "engine/sequencer/DvSeqMap.h"
#include "ui/panels/DravelAudioProcessorEditor.h"
#include "ui/panels/DvSeqMapComponent.h"
#include "ui/panels/PanelWrites.h"
#include "ui/toolkit/DvLookAndFeel.h"
#include "ui/toolkit/VxButtons.h"
#include "ui/toolkit/VxComboBox.h"
#include "ui/toolkit/VxSlider.h"

namespace
{
const char* const directionNames[] = {"UP", "DOWN", "UP+DOWN", "DOWN+UP", "CUSTOM"};

// The item id is the step count itself, so comboBoxChanged can use the id directly. Ids start at 1
// because JUCE keeps 0 for "nothing selected".
void addStepItems(VxParamComboBox& box)
{
    for (int id = 1; id <= 32; ++id)
        box.addItem(juce::String(id), id);
}

// Tabs stand one pixel apart: tab 0 covers x 10 to 153, tab 1 starts at 11 + 144 = 155 and is 143
// wide, tab 2 starts at 299. The last tab is 146 wide and so ends at 1165.
juce::Rectangle<int> tabBounds(int i, int y)
{
    if (i == 0)
        return {10, y, 144, 28};
    return {11 + 144 * i, y, i == 7 ? 146 : 143, 28};
}
} // namespace

//==============================================================================
DvSeqComponent::DvSeqComponent(DravelAudioProcessor* p, DravelAudioProcessorEditor* e)
    : processor(p), editor(e)
{
    // The page's choice comes from the parameter switches and the engine's from its own index.
    // They are kept apart because followActiveSequencer reacts to changes of the second one.
    activeSequencer = findActiveSequencer(0);
    lastEngineSequencer = processor->instrument.activeSequencer;
    const int k = activeSequencer;

    const juce::Image buttonOn = editor->loadImage("Seq/button_on.png");
    const juce::Image buttonOff = editor->loadImage("Seq/button_off.png");
    const juce::Image knobImage = editor->loadImage("Knobs/Bottom/knob_bottom_big_clean.png");
    const juce::Image dropdown = editor->loadImage("Seq/dropdown.png");

    seqMap = new DvSeqMapComponent(editor, this);
    addAndMakeVisible(seqMap);
    seqModMap = new DvSeqModMapComponent(editor, this);
    addAndMakeVisible(seqModMap);

    // Captures by reference, which is fine as the lambda is used only inside this constructor. The
    // new button belongs to the component tree and is deleted in the destructor.
    auto toggle = [&](int index, const char* onText, const char* offText)
    {
        auto* b = new VxToggleButton(processor, index, buttonOn, buttonOff, this, onText, offText);
        b->setLookAndFeel(DvModulatorLookAndFeel::getInstance());
        addAndMakeVisible(b);
        return b;
    };
    onButton = toggle(seqSwitch, "ON", "");
    holdButton = toggle(seqHold, "HOLD", "");
    freeSyncButton = toggle(seqSync(k), "SYNC", "FREE");

    // The knob serves two parameters. For sequencer 1 it is bound to 431 in whole steps when
    // synced and to 432 in steps of 0.01 when free.
    const bool synced = (int)units(seqSync(k)) == 1;
    rateKnob = new VxSlider(processor, editor, synced ? seqRate(k) : seqTime(k), synced ? 1.0 : 0.01,
                            knobImage, this);
    addAndMakeVisible(rateKnob);
    swingKnob = new VxSlider(processor, editor, seqSwing(k), 0.01, knobImage, this);
    addAndMakeVisible(swingKnob);

    seqModSyncButton = toggle(modSync(0), "SYNC", "FREE");
    const bool modSynced = (int)units(modSync(0)) == 1;
    seqModRateKnob = new VxSlider(processor, editor, modSynced ? modRate(0) : modTime(0),
                                  modSynced ? 1.0 : 0.01, knobImage, this);
    addAndMakeVisible(seqModRateKnob);

    directionBox = new VxParamComboBox(processor, seqDirection(k), dropdown, this);
    // Ids run from 1, so CUSTOM gets 5, the value that customDirection is compared with.
    for (int id = 1; id <= 5; ++id)
        directionBox->addItem(directionNames[id - 1], id);
    stepsBox = new VxParamComboBox(processor, seqSteps(k), dropdown, this);
    addStepItems(*stepsBox);
    seqModStepsBox = new VxParamComboBox(processor, modSteps(0), dropdown, this);
    addStepItems(*seqModStepsBox);
    for (auto* box : {directionBox, stepsBox, seqModStepsBox})
    {
        box->selectParameterValue();
        box->setJustificationType(juce::Justification::centred);
        addAndMakeVisible(box);
    }

    auto makeTab = [&](int row, int group)
    {
        const juce::String stem = "Seq/" + DvSeqMap::rowImageName(row);
        auto* tab =
            new VxStateButton(editor->loadImage(stem + "_on.png"), editor->loadImage(stem + "_off.png"), this,
                              false, DvSeqMap::rowName(row));
        tab->setColour(juce::TextButton::textColourOnId, juce::Colour(tabTextOn));
        tab->setColour(juce::TextButton::textColourOffId, juce::Colour(tabTextOff));
        tab->setLookAndFeel(DvSeqTabButtonLookAndFeel::getInstance());
        // The two tab rows share a parent, and JUCE switches off the other buttons of a group
        // among siblings. Separate group ids keep a click in one row from clearing the other.
        tab->setRadioGroupId(group, juce::dontSendNotification);
        addAndMakeVisible(tab);
        return tab;
    };
    for (int i = 0; i < 8; ++i)
        rowTabs[(size_t)i] = makeTab(i, rowTabGroup);
    rowTabs[0]->setToggleState(true, juce::dontSendNotification);
    for (int i = 0; i < 8; ++i)
        seqModTabs[(size_t)i] = makeTab(DvSeqMap::firstSeqModRow + i, seqModTabGroup);
    seqModTabs[0]->setToggleState(true, juce::dontSendNotification);

    const juce::Image exportImage = editor->loadImage("Seq/button_grag_midi.png");
    // The button keeps a pointer to patternExporter, a member of the page. The destructor deletes
    // the children in its body, before members go, so the exporter outlives the button.
    exportButton = new VxExportButton(&patternExporter, exportImage, exportImage, this, {});
    exportButton->setLookAndFeel(DvSeq2DawButtonLookAndFeel::getInstance());
    addAndMakeVisible(exportButton);

    background = editor->loadImage("Seq/background_with_labels.png");
    setOpaque(true);
    // Both calls touch rowTabs, so they have to come after the tabs are made.
    updateCustomTab();
    updateSwingDependentTabs();
}

DvSeqComponent::~DvSeqComponent()
{
    // Children were created with new and nothing else deletes them. Going from the last index down
    // keeps the remaining indices valid while children are removed.
    for (int i = getNumChildComponents(); --i >= 0;)
    {
        auto* child = getChildComponent(i);
        removeChildComponent(i);
        delete child;
    }
}

//==============================================================================
juce::File DvSeqComponent::ActivePatternExporter::exportFile()
{
    auto& sequencers = page.processor->instrument.sequencers;
    // The index is read at each call, so the exporter needs no rebinding when the page moves to
    // another sequencer.
    return sequencers[juce::jlimit(0, 3, page.activeSequencer)]->exportFile();
}

// The first switch that is on wins: with sequencers 2 and 3 both on, the result is 2. With none on
// the fallback is returned, which lets syncSelectors stay where it is.
int DvSeqComponent::findActiveSequencer(int fallback) const
{
    for (int k = 0; k < 4; ++k)
        if ((int)units(seqActive(k)) == 1)
            return k;
    return fallback;
}

float DvSeqComponent::units(int index) const
{
    return processor->getParameterUnits(index);
}

//==============================================================================
void DvSeqComponent::paint(juce::Graphics& g)
{
    // Opaque: without its picture the page still covers the synth page below.
    g.fillAll(juce::Colour(0xff1c1a19));
    if (background.isValid())
        g.drawImage(background, 0, 0, getWidth(), getHeight(), 0, 0, background.getWidth(),
                    background.getHeight());
}

// Uses the child pointers without checks, so the page must not be given a size before its
// constructor has made them.
void DvSeqComponent::resized()
{
    onButton->setBounds(101, 59, 42, 19);
    holdButton->setBounds(150, 59, 42, 19);
    freeSyncButton->setBounds(218, 103, 42, 19);
    rateKnob->setBounds(212, 50, 52, 52);
    swingKnob->setBounds(260, 50, 52, 52);
    directionBox->setBounds(116, 140, 61, 19);
    stepsBox->setBounds(208, 140, 61, 19);
    exportButton->setBounds(102, 86, 89, 33);
    seqModRateKnob->setBounds(947, 50, 52, 52);
    seqModSyncButton->setBounds(952, 103, 42, 19);
    seqModStepsBox->setBounds(943, 140, 61, 19);
    seqMap->setBounds(11, 208, 1158, 227);
    seqModMap->setBounds(11, 482, 1158, 227);
    for (int i = 0; i < 8; ++i)
    {
        rowTabs[(size_t)i]->setBounds(tabBounds(i, 179));
        seqModTabs[(size_t)i]->setBounds(tabBounds(i, 453));
    }
}

//==============================================================================
void DvSeqComponent::setTabEnabled(VxStateButton* tab, bool enabled)
{
    // Called by the grid's timer too: only a change touches the tab.
    if (tab->isEnabled() == enabled && tab->getAlpha() == (enabled ? 1.0f : disabledTabAlpha))
        return;
    tab->setEnabled(enabled);
    tab->setAlpha(enabled ? 1.0f : disabledTabAlpha);
}

void DvSeqComponent::updateSwingDependentTabs()
{
    // The swing is read back from the parameter, not from the knob, so the same test serves knob
    // moves and host automation.
    const bool straight = units(seqSwing(activeSequencer)) == 0.0f;
    for (int row : {DvSeqMap::nudgeRow, DvSeqMap::stretchRow, DvSeqMap::sliceRow})
        setTabEnabled(rowTabs[(size_t)row], straight);
}

void DvSeqComponent::updateCustomTab()
{
    setTabEnabled(rowTabs[DvSeqMap::customRow], (int)units(seqDirection(activeSequencer)) == customDirection);
}

void DvSeqComponent::bindRateKnob(VxSlider* knob, int syncedIndex, int freeIndex, bool synced)
{
    // Index and interval follow from the same flag and must change together; otherwise a free time
    // could be left moving in whole steps.
    knob->setParameterIndex(synced ? syncedIndex : freeIndex);
    knob->setInterval(synced ? 1.0 : 0.01);
    knob->requestAsyncRefresh();
}

// Moves the seq-mod controls and the lower grid as one. For m = 3 the knob goes to parameter 464
// or 465, the steps box to 466 and the sync button to 467. An m outside 0 to 7 changes nothing, as
// its indices would belong to other parameters.
void DvSeqComponent::selectSeqMod(int m)
{
    if (m < 0 || m >= 8)
        return;
    selectedSeqMod = m;
    bindRateKnob(seqModRateKnob, modRate(m), modTime(m), (int)units(modSync(m)) == 1);
    seqModStepsBox->setParameterIndex(modSteps(m));
    seqModSyncButton->setParameterIndex(modSync(m));
    seqModSyncButton->requestAsyncRefresh();
    seqModStepsBox->selectParameterValue();
    seqModMap->setSequence(m);
}

// The ON and HOLD buttons are left alone: their indices do not depend on k. Each control gets its
// new index before its display is refreshed, so that it shows the new sequencer's value.
void DvSeqComponent::bindSequencerControls(int k)
{
    freeSyncButton->setParameterIndex(seqSync(k));
    freeSyncButton->requestAsyncRefresh();
    bindRateKnob(rateKnob, seqRate(k), seqTime(k), (int)units(seqSync(k)) == 1);
    swingKnob->setParameterIndex(seqSwing(k));
    swingKnob->requestAsyncRefresh();
    directionBox->setParameterIndex(seqDirection(k));
    directionBox->selectParameterValue();
    stepsBox->setParameterIndex(seqSteps(k));
    stepsBox->selectParameterValue();
}

void DvSeqComponent::followActiveSequencer(int engineActive)
{
    // Only a change of the engine's choice counts, so the page never fights a project whose switches
    // disagree with it.
    if (engineActive == lastEngineSequencer)
        return;
    // Stored before the comparison below, so a change to the sequencer already on show is noted
    // once and not handled again on the next tick.
    lastEngineSequencer = engineActive;
    if (engineActive != activeSequencer)
        syncSelectors();
}

void DvSeqComponent::syncSelectors()
{
    // The switches decide here, not the engine's index; the current sequencer is the fallback, so
    // the page does not jump when no switch is on. The swing tabs follow at the grid's next timer
    // tick.
    activeSequencer = findActiveSequencer(activeSequencer);
    // Every control of the sequencer follows the one that is active now, not only its grid.
    bindSequencerControls(activeSequencer);
    seqMap->setSequence(activeSequencer);
    // The lower grid keeps the seq-mod its tab shows.
    seqModMap->setSequence(selectedSeqMod);
    updateCustomTab();
}

//==============================================================================
void DvSeqComponent::buttonClicked(juce::Button* b)
{
    for (int i = 0; i < 8; ++i)
    {
        // Tabs are view state: they return early and write no parameter. A note row needs just a
        // new selectedRow, while a seq-mod tab also has to move its knob, box and sync button.
        if (b == rowTabs[(size_t)i])
        {
            // The open tab stays open: a click only switches to another row.
            if (seqMap->selectedRow == i)
                b->setToggleState(true, juce::dontSendNotification);
            else
            {
                seqMap->selectedRow = i;
                seqMap->repaint();
            }
            return;
        }
        if (b == seqModTabs[(size_t)i])
        {
            if (seqModMap->selectedRow == DvSeqMap::firstSeqModRow + i)
                b->setToggleState(true, juce::dontSendNotification);
            else
                selectSeqMod(i);
            return;
        }
    }
    if (b == exportButton)
        return;

    if (dynamic_cast<VxToggleButton*>(b) == nullptr)
        return;
    // The button's own state chooses between rate and time below, so the rebinding does not depend
    // on reading the parameter back.
    const bool on = b->getToggleState();
    panel_writes::switchFlipped(*processor, *b);
    if (b == seqModSyncButton)
        bindRateKnob(seqModRateKnob, modRate(selectedSeqMod), modTime(selectedSeqMod), on);
    else if (b == freeSyncButton)
        bindRateKnob(rateKnob, seqRate(activeSequencer), seqTime(activeSequencer), on);
}

void DvSeqComponent::sliderValueChanged(juce::Slider* s)
{
    // The parameter is dealt with first because updateSwingDependentTabs reads the swing from the
    // processor.
    panel_writes::knobTurned(*processor, *s);
    if (s == swingKnob)
        updateSwingDependentTabs();
}

void DvSeqComponent::comboBoxChanged(juce::ComboBox* c)
{
    auto* box = dynamic_cast<VxParamComboBox*>(c);
    if (box == nullptr)
        return;
    const int id = box->getSelectedId();
    // Comes before the branches: updateCustomTab reads the direction back from the processor.
    panel_writes::itemChosen(*processor, *box);
    if (box == stepsBox)
    {
        // Updates the grid at once, without waiting for its timer. The clamp turns id 0, no
        // selection, into 1 step.
        seqMap->numSteps = juce::jlimit(1, 32, id);
        seqMap->repaint();
    }
    else if (box == directionBox)
        updateCustomTab();
    else if (box == seqModStepsBox)
    {
        seqModMap->numSteps = juce::jlimit(1, 32, id);
        seqModMap->repaint();
    }
}
