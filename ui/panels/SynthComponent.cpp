#include "ui/panels/SynthComponent.h"

#include "core/DravelAudioProcessor.h"
#include "ui/panels/DravelAudioProcessorEditor.h"
#include "ui/panels/DvSeqComponent.h"
#include "ui/panels/FMMatrixComponent.h"
#include "ui/panels/FilterComponent.h"
#include "ui/panels/GenComponent.h"
#include "ui/panels/ModComponent.h"
#include "ui/panels/PanelWrites.h"
#include "ui/panels/SnapshotComponent.h"
#include "ui/toolkit/DisplayScale.h"
#include "ui/toolkit/DvLookAndFeel.h"
#include "ui/toolkit/VxButtons.h"
#include "ui/toolkit/VxComboBox.h"
#include "ui/toolkit/VxMenuRunner.h"
#include "ui/toolkit/VxSlider.h"

namespace
{
// Parameters the page's rules and special controls use.
constexpr int filterParallelParameter = 290, filterSeriesParameter = 291;
constexpr int delaySyncSwitchParameters[2] = {320, 321};
constexpr int voiceModeParameter = 408, polyphonyParameter = 409, unisonParameter = 411;
constexpr int monoMode = 2;
constexpr int macroParameters[2] = {499, 500};

int unitsOf(DravelAudioProcessor& p, int index)
{
    auto* parameter = p.getDvParameter(index);
    return parameter != nullptr ? (int)parameter->value : 0;
}

bool isMono(DravelAudioProcessor& p)
{
    return unitsOf(p, voiceModeParameter) == monoMode;
}

// A delay SYNC switch: whatever moves it (a click, the host's automation, a state load) the time
// knob it rules follows at once, on the message thread where the switch changes.
class DelaySyncSwitch : public VxToggleButton
{
public:
    DelaySyncSwitch(juce::AudioProcessor* p, int index, const juce::Image& on, const juce::Image& off,
                    juce::Button::Listener* listener, SynthComponent& pageToRule)
        : VxToggleButton(p, index, on, off, listener, "SYNC", {}), page(pageToRule)
    {
    }

protected:
    void buttonStateChanged() override
    {
        VxToggleButton::buttonStateChanged();
        page.updateDelayTimeControls();
    }

private:
    SynthComponent& page;
};

// The polyphony list. In MONO it shows the voices one note uses (the unison), which the page puts
// there; the polyphony parameter's own refreshes wait until POLY shows the polyphony again, so a host
// change or a state load cannot put the polyphony in its place meanwhile.
class PolyphonyList : public VxParamComboBox
{
public:
    PolyphonyList(DravelAudioProcessor* p, const juce::Image& image, juce::ComboBox::Listener* listener)
        : VxParamComboBox(p, polyphonyParameter, image, listener), processor(*p)
    {
    }

    // Any thread: the mark that lets the next refresh show the parameter.
    void markListRefreshPending() override
    {
        if (!isMono(processor))
            VxParamComboBox::markListRefreshPending();
    }

private:
    DravelAudioProcessor& processor;
};

} // namespace

const std::array<SynthComponent::ListItem, 13> SynthComponent::delaySyncItems = {{{"1 / 1", 1},
                                                                                  {"1 / 2D", 9},
                                                                                  {"1 / 2", 2},
                                                                                  {"1 / 2T", 10},
                                                                                  {"1 / 4D", 11},
                                                                                  {"1 / 4", 3},
                                                                                  {"1 / 4T", 12},
                                                                                  {"1 / 8D", 13},
                                                                                  {"1 / 8", 4},
                                                                                  {"1 / 8T", 5},
                                                                                  {"1 / 16", 6},
                                                                                  {"1 / 16T", 7},
                                                                                  {"1 / 32", 8}}};

//==============================================================================
template <typename Child> Child* SynthComponent::place(Child* child, juce::Rectangle<int> bounds)
{
    addAndMakeVisible(child);
    layout.push_back({child, bounds});
    return child;
}

VxSlider* SynthComponent::addKnob(int parameterIndex, double interval, const juce::Image& knob,
                                  const juce::Image& depth, int destinationId, juce::Rectangle<int> bounds)
{
    return place(new VxSlider(processor, editor, parameterIndex, interval, knob, depth, this, destinationId),
                 bounds);
}

VxToggleButton* SynthComponent::addSwitch(int parameterIndex, const juce::String& imageStem,
                                          const juce::String& onText, juce::Rectangle<int> bounds,
                                          juce::LookAndFeel* look)
{
    auto* b = place(new VxToggleButton(processor, parameterIndex, editor->loadImage(imageStem + "_on.png"),
                                       editor->loadImage(imageStem + "_off.png"), this, onText, {}),
                    bounds);
    if (look != nullptr)
        b->setLookAndFeel(look);
    return b;
}

VxParamComboBox* SynthComponent::addList(int parameterIndex, const juce::String& image,
                                         juce::Rectangle<int> bounds, juce::LookAndFeel* look)
{
    auto* list =
        place(new VxParamComboBox(processor, parameterIndex, editor->loadImage(image), this), bounds);
    if (look != nullptr)
        list->setLookAndFeel(look);
    return list;
}

SynthComponent::SynthComponent(DravelAudioProcessor* p, DravelAudioProcessorEditor* e)
    : processor(p), editor(e)
{
    // Children in the order of their z-order; the page deletes them, last first.
    for (int op = 0; op < 4; ++op)
        operatorPanels[(size_t)op] = place(new GenComponent(*editor, op), operatorPanelBounds(op));
    fmMatrix = place(new FMMatrixComponent(editor), fmMatrixBounds(display_scale::current()));

    const juce::Image soloOn = editor->loadImage("btn_solo_on.png");
    const juce::Image soloOff = editor->loadImage("btn_solo_off.png");
    for (int k = 0; k < 4; ++k)
    {
        auto* solo = place(new VxToggleButton(processor, 65 + 67 * k, soloOn, soloOff, this, "S", {}),
                           {666, 176 + 31 * k, 19, 19});
        solo->setLookAndFeel(DvModulatorLookAndFeel::getInstance());
        soloSwitches[(size_t)k] = solo;
    }

    // Effect switches, in the page's order; the array keeps the effects' order.
    auto* effectLook = DvLookAndFeel::getInstance();
    effectSwitches[1] = addSwitch(299, "FX/DIST_switch", {}, {298, 500, 21, 14}, effectLook);
    effectSwitches[2] = addSwitch(301, "FX/CHORUS_switch", {}, {394, 500, 21, 14}, effectLook);
    effectSwitches[3] = addSwitch(302, "FX/PHASER_switch", {}, {121, 616, 21, 14}, effectLook);
    effectSwitches[4] = addSwitch(303, "FX/DELAY_switch", {}, {207, 616, 21, 14}, effectLook);
    effectSwitches[0] = addSwitch(292, "FX/EQ_switch", {}, {121, 500, 21, 14}, effectLook);
    effectSwitches[5] = addSwitch(304, "FX/REVERB_switch", {}, {394, 616, 21, 14}, effectLook);
    cabinetSwitch =
        addSwitch(300, "FX/dist_cab", "CAB", {340, 579, 43, 20}, DvModulatorLookAndFeel::getInstance());

    // Effect knobs: a small knob with a modulation destination, or a plain one.
    const juce::Image smallKnob = editor->loadImage("Knobs/Bottom/knob_bottom_small_with_track.png");
    const juce::Image smallDepth = editor->loadImage("Knobs/Bottom/knob_bottom_small_mod.png");
    const juce::Image smallPlain = editor->loadImage("Knobs/Bottom/knob_bottom_small_clean.png");
    struct KnobRow
    {
        int parameter;
        double interval;
        int destination; // -1: a plain knob
        int x, y;
    };
    const KnobRow effectKnobs[] = {
        {296, 1.0, 18, 155, 527},  {293, 0.1, 21, 155, 570},  {297, 1.0, 19, 200, 527},
        {294, 0.1, 22, 200, 570},  {298, 1.0, 20, 244, 527},  {295, 0.1, 23, 244, 570},
        {305, 0.01, 4, 342, 528},  {306, 0.01, 5, 297, 528},  {307, 0.01, 6, 297, 570},
        {308, 0.01, 7, 391, 528},  {309, 0.001, 8, 430, 528}, {310, 0.01, 9, 410, 570},
        {311, 0.01, 10, 118, 644}, {312, 0.01, 11, 137, 686}, {313, 0.01, 12, 157, 644},
        {314, 0.01, -1, 207, 644}, {315, 0.01, -1, 251, 644}, {316, 0.01, 13, 299, 686},
        {317, 1.0, -1, 297, 644},  {318, 1.0, -1, 341, 644},  {319, 0.01, 14, 341, 686},
    };
    for (const auto& k : effectKnobs)
    {
        const bool plain = k.destination == -1;
        auto* knob = addKnob(k.parameter, k.interval, plain ? smallPlain : smallKnob,
                             plain ? juce::Image() : smallDepth, k.destination, {k.x, k.y, 39, 39});
        if (k.parameter == 314 || k.parameter == 315)
            delayTimeKnobs[(size_t)(k.parameter - 314)] = knob;
    }

    // Delay sync lists and switches.
    for (int side = 0; side < 2; ++side)
    {
        auto* list = addList(322 + side, "Master/poly_size_dropdown.png", {206 + 45 * side, 702, 43, 20},
                             DvDelaySyncLookAndFeel::getInstance());
        for (const auto& item : delaySyncItems)
            list->addItem(item.text, item.id);
        list->selectParameterValue();
        delaySyncLists[(size_t)side] = list;
    }
    const juce::Image syncOn = editor->loadImage("FX/delay_syncL_btn_on.png");
    const juce::Image syncOff = editor->loadImage("FX/delay_syncL_btn_off.png");
    for (int side = 0; side < 2; ++side)
    {
        auto* sync = place(
            new DelaySyncSwitch(processor, delaySyncSwitchParameters[side], syncOn, syncOff, this, *this),
            {206 + 46 * side, 681, 43, 20});
        sync->setLookAndFeel(DvModulatorLookAndFeel::getInstance());
        delaySyncSwitches[(size_t)side] = sync;
    }

    // Reverb.
    addKnob(324, 0.01, smallKnob, smallDepth, 15, {391, 644, 39, 39});
    addKnob(325, 0.01, smallKnob, smallDepth, 16, {430, 644, 39, 39});
    addKnob(326, 0.01, smallKnob, smallDepth, 17, {410, 686, 39, 39});

    buildMasterSection();

    filterStrips[0] = place(new FilterComponent(editor, 0), {1, 494, 113, 116});
    filterStrips[1] = place(new FilterComponent(editor, 1), {1, 611, 113, 117});
    modulatorsPage = place(new ModComponent(editor), {839, 494, 334, 234});

    buildModulationSources();
    morphPanel = place(new SnapshotComponent(this), {407, 293, 361, 163});

    // Opening the page only shows the parameters: the SYNC switches' state decides the time knobs
    // without writing anything, so a host sees no change when the editor opens.
    updateDelayTimeControls();
    updateMonoPolyControls();

    // Filter routing and PANIC lie above everything else.
    parallelSwitch = addSwitch(filterParallelParameter, "FX/filter_parallel", {}, {22, 595, 30, 30});
    seriesSwitch = addSwitch(filterSeriesParameter, "FX/filter_series", {}, {60, 595, 30, 30});
    panicButton = place(new VxClickButton(editor->loadImage("Mod/button_off.png"),
                                          editor->loadImage("Mod/button_on.png"), this, "!PANIC!"),
                        {566, 618, 43, 20});
    panicButton->setLookAndFeel(DvModulatorLookAndFeel::getInstance());

    background = editor->loadImage("background_with_labels.png");
    setOpaque(true);
}

void SynthComponent::buildMasterSection()
{
    const juce::Image bigPlain = editor->loadImage("Knobs/Bottom/knob_bottom_big_clean.png");
    addKnob(411, 1.0, bigPlain, {}, -1, {502, 528, 52, 52}); // unison
    addKnob(412, 1.0, bigPlain, {}, -1, {562, 528, 52, 52}); // detune
    addKnob(413, 1.0, bigPlain, {}, -1, {621, 528, 52, 52}); // width

    voiceModeList = addList(voiceModeParameter, "Master/mono_poly_dropdown.png", {557, 694, 62, 20});
    voiceModeList->addItem("POLY", 1);
    voiceModeList->addItem("MONO", 2);
    voiceModeList->selectParameterValue();

    polyphonyList =
        place(new PolyphonyList(processor, editor->loadImage("Master/poly_size_dropdown.png"), this),
              {566, 670, 43, 20});
    for (int voices = 2; voices <= 24; ++voices)
        polyphonyList->addItem(juce::String(voices), voices);
    polyphonyList->selectParameterValue();

    velocityCurveList = addList(415, "Master/poly_size_dropdown.png", {503, 602, 48, 20});
    int id = 1;
    for (const char* curve : {"FIXED", "NORMAL", "LIGHT", "HEAVY"})
        velocityCurveList->addItem(curve, id++);
    velocityCurveList->selectParameterValue();

    // The range downwards and upwards, in semitones. Side by side, not overlapping, so every part of
    // either list can be clicked.
    auto* bendLook = DvPitchBendComboBoxLookAndFeel::getInstance();
    pitchBendBottomList = addList(417, "Master/pitchbend_dropdown.png", {661, 602, 42, 19}, bendLook);
    pitchBendTopList = addList(418, "Master/pitchbend_dropdown.png", {615, 602, 42, 19}, bendLook);
    for (int i = 1; i <= 25; ++i)
    {
        pitchBendBottomList->addItem(juce::String(1 - i), i);
        pitchBendTopList->addItem(i == 1 ? juce::String("0") : "+" + juce::String(i - 1), i);
    }
    pitchBendBottomList->selectParameterValue();
    pitchBendTopList->selectParameterValue();

    randomButton = place(new VxClickButton(editor->loadImage("Master/legato_button_off.png"),
                                           editor->loadImage("Master/legato_button_on.png"), this, "RANDOM"),
                         {562, 593, 52, 20});
    randomButton->setLookAndFeel(DvModulatorLookAndFeel::getInstance());
    legatoSwitch = addSwitch(410, "Master/legato_button", "LEGATO", {562, 644, 52, 20},
                             DvModulatorLookAndFeel::getInstance());
    glideKnob = addKnob(414, 0.01, bigPlain, {}, -1, {500, 644, 52, 52});
    addKnob(419, 0.01, bigPlain, {}, -1, {621, 644, 52, 52}); // volume
}

void SynthComponent::buildModulationSources()
{
    const juce::Image smallPlain = editor->loadImage("Knobs/Bottom/knob_bottom_small_clean.png");
    const juce::Image bigPlain = editor->loadImage("Knobs/Bottom/knob_bottom_big_clean.png");
    auto* look = DvModulatorLookAndFeel::getInstance();
    auto source = [this, look](const juce::Image& image, const char* text, juce::Rectangle<int> bounds)
    {
        auto* b = place(new VxModButton(image, image, this, text), bounds);
        b->setLookAndFeel(look);
        return b;
    };

    addKnob(496, 0.01, smallPlain, {}, -1, {719, 673, 39, 39}); // velocity attack
    addKnob(497, 0.01, smallPlain, {}, -1, {786, 673, 39, 39}); // velocity release
    const juce::Image dynamic = editor->loadImage("Mod/dynamic_button_on.png");
    velocityModButton = source(dynamic, "VELOCITY MOD", {723, 634, 97, 20});
    keySwitchModButton = source(dynamic, "KEY-SWITCH MOD", {723, 603, 97, 20});

    const juce::Image macro = editor->loadImage("Mod/macro_button_on.png");
    macroKnobs[0] = addKnob(macroParameters[0], 0.001, bigPlain, {}, -1, {715, 528, 52, 52});
    macroKnobs[1] = addKnob(macroParameters[1], 0.001, bigPlain, {}, -1, {773, 528, 52, 52});
    macroButtons[0] = source(macro, "MACRO-1", {717, 508, 52, 20});
    macroButtons[1] = source(macro, "MACRO-2", {775, 508, 52, 20});
}

SynthComponent::~SynthComponent()
{
    deleteAllChildren(); // last added first
}

juce::Rectangle<int> SynthComponent::operatorPanelBounds(int op)
{
    const int x = op % 2 == 0 ? 1 : 779;
    const int y = op < 2 ? 1 : 235;
    return {x, y, 395, 228};
}

juce::Rectangle<int> SynthComponent::fmMatrixBounds(float displayScale)
{
    return display_scale::wantsDoubleImages(displayScale) ? juce::Rectangle<int>(491, 170, 171, 124)
                                                          : juce::Rectangle<int>(492, 170, 170, 124);
}

//==============================================================================
void SynthComponent::paint(juce::Graphics& g)
{
    // The page is opaque: without its picture it still covers what lies below.
    g.fillAll(juce::Colour(0xff1c1a19));
    g.drawImage(background, getLocalBounds().toFloat());
}

void SynthComponent::resized()
{
    for (const auto& [child, bounds] : layout)
        child->setBounds(child == fmMatrix ? fmMatrixBounds(display_scale::current()) : bounds);
}

//==============================================================================
void SynthComponent::sliderValueChanged(juce::Slider* s)
{
    // The macros too are written without the engine lock: the write tells the host, and the macro's
    // targets take the lock themselves as their setters run.
    if (s == nullptr)
        return;
    panel_writes::knobTurned(*processor, *s);
    // In MONO the polyphony list shows the unison, which the engine does not report.
    if (panel_writes::parameterOf(*s) == unisonParameter)
        updateMonoPolyControls();
}

void SynthComponent::comboBoxChanged(juce::ComboBox* c)
{
    // The voice-mode rule follows from the engine's notification once the mode is written.
    if (c != nullptr)
        panel_writes::itemChosen(*processor, *c);
}

void SynthComponent::buttonClicked(juce::Button* b)
{
    if (b == nullptr)
        return;
    if (b == parallelSwitch || b == seriesSwitch)
        routingClicked(*static_cast<VxToggleButton*>(b));
    else if (b == panicButton)
        processor->instrument.fadeOutAllVoices();
    else if (b == randomButton)
        showRandomMenu();
    else if (b == delaySyncSwitches[0] || b == delaySyncSwitches[1])
    {
        panel_writes::switchFlipped(*processor, *b);
        updateDelayTimeControls();
    }
    else if (dynamic_cast<VxToggleButton*>(b) != nullptr)
        panel_writes::switchFlipped(*processor, *b);
    // The modulation sources are dragged, not clicked.
}

void SynthComponent::routingClicked(VxToggleButton& clicked)
{
    // Routing is always parallel or series: a click on the lit switch leaves it lit. The parameter
    // layer turns the other switch off, and it follows through its own refresh.
    if (!clicked.getToggleState())
    {
        clicked.setToggleState(true, juce::dontSendNotification);
        return;
    }
    panel_writes::changeMade(*processor, panel_writes::parameterOf(clicked), 1.0f);
}

void SynthComponent::showRandomMenu()
{
    juce::PopupMenu menu;
    menu.addItem(randomPresetItem, "Random Preset");
    menu.addItem(randomModulatorItem, "Random Current Modulator");
    menu.addItem(randomSeqModItem, "Random Current Seq Mod");
    juce::Component::SafePointer<SynthComponent> page(this);
    vx_menus::showContextMenu(
        std::move(menu), *randomButton,
        [page](int item)
        {
            if (page != nullptr)
                page->runRandomChoice(item);
        },
        DvLookAndFeel::getInstance());
}

void SynthComponent::runRandomChoice(int item)
{
    // The page lives inside its editor, so the editor is always there to ask.
    switch (item)
    {
    case randomPresetItem:
        editor->randomizePreset();
        break;
    case randomModulatorItem:
        editor->randomizeModulators(modulatorsPage->currentModulator);
        break;
    case randomSeqModItem:
        if (auto* sequencerPage = editor->getSequencerPage())
            editor->randomizeSeqModSteps(sequencerPage->getSelectedSeqMod());
        break;
    default:
        break;
    }
}

//==============================================================================
void SynthComponent::showPolyphony(int value)
{
    if (polyphonyList == nullptr)
        return;
    if (value == 1)
    {
        // One voice per note is no item of the list: the text alone shows it.
        polyphonyList->selectListItem(0);
        polyphonyList->setText("1", juce::dontSendNotification);
    }
    else
        polyphonyList->selectListItem(value);
}

void SynthComponent::updateMonoPolyControls()
{
    if (polyphonyList == nullptr || glideKnob == nullptr)
        return;
    const bool mono = isMono(*processor);
    // In MONO the list shows how many voices one note uses, as the engine reports it on a change.
    if (mono)
        showPolyphony(unitsOf(*processor, unisonParameter));
    polyphonyList->setEnabled(!mono);
    glideKnob->setEnabled(mono);
    // The knob says why it cannot be turned.
    if (!mono)
        glideKnob->setTooltip(glideTooltip);
}

void SynthComponent::updateDelayTimeControls()
{
    for (int side = 0; side < 2; ++side)
        if (auto* knob = delayTimeKnobs[(size_t)side])
            knob->setEnabled(unitsOf(*processor, delaySyncSwitchParameters[side]) == 0);
}
