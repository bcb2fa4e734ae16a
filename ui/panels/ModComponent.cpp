/*
 * Shows one of eight modulators and edits it through a single set of knobs, switches and a note
 * list. showModulator stores the modulator in currentModulator first and then points the controls
 * at its parameters, since parameter() derives every index from that member. User actions arrive
 * in the listener callbacks, which write to the processor under the control's present parameter
 * index and then update what depends on the value. bindLengthKnob and applyLoopSwitch read the
 * parameters, not the buttons, so clicks and host changes lead to the same display.
 */
#include "ui/panels/ModComponent.h"

#include "core/DravelAudioProcessor.h"
#include "ui/panels/DravelAudioProcessorEditor.h"
#include "ui/toolkit/DisplayScale.h"
#include "ui/toolkit/DvLookAndFeel.h"
#include "ui/toolkit/ModulatorMap.h"
#include "ui/toolkit/VxButtons.h"
#include "ui/toolkit/VxComboBox.h"
#include "ui/toolkit/VxSlider.h"

namespace
{
// Offsets of a modulator's ten parameters.
constexpr int lengthOffset = 0, lengthTimeOffset = 1, freeSyncOffset = 2, gridOffset = 3, loopOffset = 4,
              dynamicOffset = 5, noteOffset = 6, offsetOffset = 7, snapOffset = 8, retrigOffset = 9;
// The offset of modulator m is modulation destination 144 + m, so the third modulator (m = 2) uses
// 146.
constexpr int firstOffsetDestination = 144;

// Refreshes a bound control from its parameter now, without notification.
void showParameterNow(HostParamControl& control)
{
    // handleUpdateNowIfNeeded runs a refresh only when one is pending, so the trigger has to come
    // first.
    control.triggerAsyncUpdate();
    control.handleUpdateNowIfNeeded();
}
} // namespace

// The base class is built before the editor member, so the initialiser takes the processor from
// the argument. The controls start on the first modulator's parameters; showModulator rebinds them
// at the end.
ModComponent::ModComponent(DravelAudioProcessorEditor* e)
    : HostParamControl(e->pluginProcessor, keySwitchModulatorParameter), editor(e)
{
    DravelAudioProcessor* processor = editor->pluginProcessor;
    const int p = firstModulatorParameter;

    const juce::Image plainKnob = editor->loadImage("Knobs/Bottom/knob_bottom_small_clean.png");
    const juce::Image trackKnob = editor->loadImage("Knobs/Bottom/knob_bottom_small_with_track.png");
    const juce::Image depthKnob = editor->loadImage("Knobs/Bottom/knob_bottom_small_mod.png");
    lengthKnob = new VxSlider(processor, editor, p + lengthOffset, 1.0, plainKnob, this);
    addAndMakeVisible(lengthKnob);
    gridKnob = new VxSlider(processor, editor, p + gridOffset, 1.0, plainKnob, this);
    addAndMakeVisible(gridKnob);
    offsetKnob = new VxSlider(processor, editor, p + offsetOffset, 0.01, trackKnob, depthKnob, this,
                              firstOffsetDestination);
    // The curve editor draws the offset, its modulation depth included.
    offsetKnob->onDepthTurned = [this] { repaint(0, 0, 328, 142); };
    addAndMakeVisible(offsetKnob);

    const juce::Image tabOn = editor->loadImage("Mod/mod_button_on.png");
    const juce::Image tabOff = editor->loadImage("Mod/mod_button_off.png");
    auto& bank = processor->instrument.modulatorBank;
    for (int k = 0; k < numModulators; ++k)
    {
        auto* tab = new VxModButton(tabOn, tabOff, this, "Mod" + juce::String(k + 1));
        modulatorTabs[(size_t)k] = tab;
        addAndMakeVisible(tab);
        // In a radio group, turning one tab on turns the others off.
        tab->setRadioGroupId(tabRadioGroup, juce::dontSendNotification);
        tab->setLookAndFeel(DvModulatorButtonLookAndFeel::getInstance());
        auto* map = new ModulatorMap(editor, k, bank.getModulator(k));
        modulatorMaps[(size_t)k] = map;
        addAndMakeVisible(map);
        if (k > 0)
            map->setVisible(false);
        else
            tab->setToggleState(true, juce::dontSendNotification);
    }

    const juce::Image buttonOn = editor->loadImage("Mod/button_on.png");
    const juce::Image buttonOff = editor->loadImage("Mod/button_off.png");
    auto toggle = [&](int offset, const juce::Image& on, const juce::Image& off, const char* onText,
                      const char* offText)
    {
        auto* t = new VxToggleButton(processor, p + offset, on, off, this, onText, offText);
        addAndMakeVisible(t);
        t->setLookAndFeel(DvModulatorLookAndFeel::getInstance());
        return t;
    };
    freeSyncSwitch = toggle(freeSyncOffset, buttonOn, buttonOff, "SYNC", "FREE");
    retrigSwitch = toggle(retrigOffset, buttonOn, buttonOff, "RETRIG", "");
    loopSwitch = toggle(loopOffset, buttonOn, buttonOff, "LFO", "ENV");
    snapSwitch = toggle(snapOffset, buttonOn, buttonOff, "SNAP", "");
    keySwitchSwitch = toggle(dynamicOffset, editor->loadImage("Mod/keyswitch_btn_on.png"),
                             editor->loadImage("Mod/keyswitch_btn_off.png"), "KEY-SWITCH", "");
    // The host may switch FREE/SYNC and ENV/LFO too: what depends on them follows.
    freeSyncSwitch->onParameterShown = [this] { bindLengthKnob(); };
    loopSwitch->onParameterShown = [this] { applyLoopSwitch(); };

    keySwitchNoteList = new VxParamComboBox(processor, p + noteOffset,
                                            editor->loadImage("Master/poly_size_dropdown.png"), this);
    addAndMakeVisible(keySwitchNoteList);
    // The item ids double as parameter values, because comboBoxChanged writes the selected id.
    // noteItem joins the list in showDynamicNote once a note is known.
    keySwitchNoteList->addItem("UNSET", unsetItem);
    keySwitchNoteList->addItem("LEARN", learnItem);
    keySwitchNoteList->selectParameterValue();

    background = editor->loadImage("Mod/modulation_background_with_labels.png");
    // This has to follow the creation of every control, tab and curve editor, because
    // showModulator uses them without null checks.
    showModulator((int)units(keySwitchModulatorParameter));
    // An opaque component must cover its whole area; the fillAll in paint does so even when the
    // picture did not load.
    setOpaque(true);
}

ModComponent::~ModComponent()
{
    // Frees whatever was added as a child, so a new control must be added to the page to be
    // deleted with it.
    deleteAllChildren();
}

// An index without a parameter reads as 0, which the callers take as free-running, ENV or the
// first modulator.
float ModComponent::units(int index) const
{
    auto* p = editor->pluginProcessor->getDvParameter(index);
    return p != nullptr ? (float)p->value : 0.0f;
}

// The last argument puts middle C in octave 3, so note 0 reads C-2 and note 127 reads G8.
juce::String ModComponent::noteName(int note)
{
    return juce::MidiMessage::getMidiNoteName(note, true, true, 3);
}

//==============================================================================
void ModComponent::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xff282523));
    if (background.isValid())
        g.drawImage(background, 0, 0, getWidth(), getHeight(), 0, 0, background.getWidth(),
                    background.getHeight());
}

void ModComponent::resized()
{
    const bool large = display_scale::wantsDoubleImages(display_scale::current());
    // The second row goes with double-size images. There the first two tabs are 41 wide and so
    // reach exactly to their neighbours: 3 + 41 = 44 and 44 + 41 = 85.
    static constexpr int tabX[2][numModulators] = {{5, 45, 86, 126, 167, 207, 248, 288},
                                                   {3, 44, 85, 125, 166, 207, 248, 289}};
    for (int k = 0; k < numModulators; ++k)
    {
        // The eight curve editors share one rectangle; visibility decides which one is seen.
        modulatorMaps[(size_t)k]->setBounds(2, 4, 328, 142);
        const int width = large && k < 2 ? 41 : 40;
        modulatorTabs[(size_t)k]->setBounds(tabX[large ? 1 : 0][k], large ? 147 : 148, width, 18);
    }
    lengthKnob->setBounds(64, 192, 39, 39);
    gridKnob->setBounds(108, 192, 39, 39);
    offsetKnob->setBounds(215, 192, 39, 39);
    freeSyncSwitch->setBounds(9, 203, 43, 20);
    retrigSwitch->setBounds(9, 176, 43, 20);
    loopSwitch->setBounds(160, 203, 43, 20);
    snapSwitch->setBounds(160, 176, 43, 20);
    keySwitchSwitch->setBounds(266, 176, 62, 20);
    keySwitchNoteList->setBounds(272, 203, 43, 20);
}

//==============================================================================
void ModComponent::showModulator(int m)
{
    // Parameter 407 and the processor hand over any value: only the eight modulators exist.
    m = juce::jlimit(0, numModulators - 1, m);
    currentModulator = m;
    for (int k = 0; k < numModulators; ++k)
    {
        // Without notification the change of tab does not come back through buttonClicked.
        modulatorTabs[(size_t)k]->setToggleState(false, juce::dontSendNotification);
        modulatorMaps[(size_t)k]->setVisible(false);
    }
    modulatorMaps[(size_t)m]->setVisible(true);
    modulatorTabs[(size_t)m]->setToggleState(true, juce::dontSendNotification);

    bindLengthKnob();
    gridKnob->setParameterIndex(parameter(gridOffset));
    loopSwitch->setParameterIndex(parameter(loopOffset));
    keySwitchSwitch->setParameterIndex(parameter(dynamicOffset));
    keySwitchNoteList->setParameterIndex(parameter(noteOffset));
    freeSyncSwitch->setParameterIndex(parameter(freeSyncOffset));
    retrigSwitch->setParameterIndex(parameter(retrigOffset));
    snapSwitch->setParameterIndex(parameter(snapOffset));
    offsetKnob->setParameterIndex(parameter(offsetOffset));
    offsetKnob->setModulationDestination(firstOffsetDestination + m);

    // The rebound controls show their new values asynchronously. The note list is left out because
    // showDynamicNote rebuilds it just below.
    for (HostParamControl* control :
         std::initializer_list<HostParamControl*>{lengthKnob, gridKnob, loopSwitch, keySwitchSwitch,
                                                  freeSyncSwitch, retrigSwitch, snapSwitch, offsetKnob})
        control->triggerAsyncUpdate();

    // Asking for the stored note (-2) brings up one that was learnt while another modulator was
    // showing.
    showDynamicNote(m, -2);
    applyLoopSwitch();
}

// For the first modulator this chooses parameter 327 when synced and 328 when free. Parameter and
// interval are both set before the value is shown, so the knob displays it in the right unit and
// step.
void ModComponent::bindLengthKnob()
{
    const bool synced = (int)units(parameter(freeSyncOffset)) == 1;
    const int index = parameter(synced ? lengthOffset : lengthTimeOffset);
    if (lengthKnob->getParameterIndex() != index)
        lengthKnob->setParameterIndex(index);
    lengthKnob->setInterval(synced ? 1.0 : 0.01);
    showParameterNow(*lengthKnob);
}

// At 1 (LFO) the curve's ends are linked, its loop is locked and RETRIG is available; at 0 (ENV)
// it is the reverse. Updating the shown curve editor is enough, since showModulator calls this
// again on each switch.
void ModComponent::applyLoopSwitch()
{
    const bool lfo = (int)units(parameter(loopOffset)) == 1;
    auto* map = modulatorMaps[(size_t)currentModulator];
    map->setEndsLinked(lfo);
    map->setLoopEditable(!lfo);
    map->repaint();
    retrigSwitch->setAlpha(lfo ? 1.0f : 0.5f);
    retrigSwitch->setEnabled(lfo);
}

void ModComponent::showDynamicNote(int m, int note)
{
    // A note for a hidden modulator can be dropped, because showModulator reads it again when that
    // modulator is shown.
    if (m != currentModulator)
        return;
    // Rebuilt without a change message: nothing is written, and a LEARN in progress stays shown.
    keySwitchNoteList->clear(juce::dontSendNotification);
    keySwitchNoteList->addItem("UNSET", unsetItem);
    keySwitchNoteList->addItem("LEARN", learnItem);
    if (note == -2)
    {
        const int known = editor->pluginProcessor->instrument.keySwitchNotes[m];
        note = known >= 0 && known < 128 ? known : -1;
    }
    // A known note takes precedence over the parameter: 60 adds and selects "C3". Without one,
    // parameter value 2 shows LEARN and any other value shows UNSET.
    if (note >= 0 && note < 128)
    {
        keySwitchNoteList->addItem(noteName(note), noteItem);
        keySwitchNoteList->selectListItem(noteItem);
    }
    else
        keySwitchNoteList->selectListItem((int)units(parameter(noteOffset)) == learnItem ? learnItem
                                                                                         : unsetItem);
}

// Hidden curve editors reload as well, because showModulator only makes them visible and does not
// fetch their points. A loaded state may also have changed Loop Switch, so its rules are applied
// again.
void ModComponent::reloadCurveEditor()
{
    for (auto* map : modulatorMaps)
        map->reloadFromListener();
    applyLoopSwitch();
}

void ModComponent::handleParameterRefresh()
{
    // Clamped before use, since the value serves as a modulator number in the bank.
    const int m = juce::jlimit(0, numModulators - 1, (int)units(keySwitchModulatorParameter));
    if (!editor->pluginProcessor->instrument.modulatorBank.isModulatorDynamic(m))
        return;
    showModulator(m);
}

//==============================================================================
void ModComponent::buttonClicked(juce::Button* b)
{
    for (int k = 0; k < numModulators; ++k)
        if (b == modulatorTabs[(size_t)k])
        {
            showModulator(k);
            return;
        }

    auto* toggle = dynamic_cast<VxToggleButton*>(b);
    if (toggle == nullptr)
        return;
    // The write precedes the follow-up calls because they read the parameter back. RETRIG and
    // KEY-SWITCH need no follow-up here.
    editor->pluginProcessor->setParameterFromEditor(toggle->getParameterIndex(),
                                                    toggle->getToggleState() ? 1.0f : 0.0f);
    if (toggle == freeSyncSwitch)
        bindLengthKnob();
    else if (toggle == loopSwitch)
        applyLoopSwitch();
    else if (toggle == snapSwitch)
        modulatorMaps[(size_t)currentModulator]->repaint();
}

// The parameter index is asked of the knob at the moment of the change, so one handler serves
// whichever modulator is showing, and the length knob in both of its units.
void ModComponent::sliderValueChanged(juce::Slider* s)
{
    // The knobs report only values: a modulation depth on the offset knob never reaches here.
    if (auto* knob = dynamic_cast<VxSlider*>(s))
        editor->pluginProcessor->setParameterFromEditor(knob->getParameterIndex(), (float)knob->getValue());
    // The grid and the curve's start are drawn by the curve editor.
    repaint(0, 0, 328, 142);
}

void ModComponent::comboBoxChanged(juce::ComboBox* box)
{
    if (box != keySwitchNoteList)
        return;
    editor->pluginProcessor->setParameterFromEditor(keySwitchNoteList->getParameterIndex(),
                                                    (float)keySwitchNoteList->getSelectedId());
}
