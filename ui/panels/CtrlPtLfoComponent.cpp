/*
 * Shows and edits the LFO settings of an operator's four control points with a single set of
 * controls. Each control is bound to a parameter number made of the operator's block start, an
 * offset for the kind of setting and the selected point; selectPoint rebinds them all when another
 * point is picked. User edits arrive in the listener callbacks, which write to whichever parameter
 * the control is bound to at that moment. What can be turned is worked out from parameter values,
 * first by wave type and then, for the speed knobs, by SYNC.
 */
#include "ui/panels/CtrlPtLfoComponent.h"

#include "core/DravelAudioProcessor.h"
#include "ui/panels/DravelAudioProcessorEditor.h"
#include "ui/panels/GenComponent.h"
#include "ui/toolkit/DisplayScale.h"
#include "ui/toolkit/DvLookAndFeel.h"
#include "ui/toolkit/MouseButtons.h"
#include "ui/toolkit/VxButtons.h"
#include "ui/toolkit/VxComboBox.h"
#include "ui/toolkit/VxMenuRunner.h"
#include "ui/toolkit/VxSlider.h"

namespace
{
// Offsets in an operator's block of 67 parameters (add the point 0 to 3 to the per-point ones).
constexpr int xSpeedOffset = 0, xRangeOffset = 4, ySpeedOffset = 8, yRangeOffset = 12;
// The switch at 16 is one per operator; the sync and rate offsets each start a run of four, one
// per point. The Y rate of point 2 in operator 1 is 67 + 29 + 2 = 98.
constexpr int lfoSwitchOffset = 16, xSyncOffset = 17, ySyncOffset = 21, xRateOffset = 25, yRateOffset = 29;
constexpr int waveTypeOffset = 41, destWaveTypeOffset = 42;
constexpr int operatorBlock = 67;

// Modulation destinations of the four knobs for operator op and point k.
int xSpeedDestination(int op, int k)
{
    // Each kind of knob owns 16 consecutive numbers, four operators by four points: X speed 64 to
    // 79, Y speed 80 to 95, X range 96 to 111, Y range 112 to 127. Operator 2, point 3 gives 64 +
    // 8 + 3 = 75 here.
    return 64 + 4 * op + k;
}
int yRangeDestination(int op, int k)
{
    return 112 + 4 * op + k;
}
int xRangeDestination(int op, int k)
{
    return 96 + 4 * op + k;
}
int ySpeedDestination(int op, int k)
{
    return 80 + 4 * op + k;
}

// Refreshes a bound control from its parameter now, without notification.
void showParameterNow(HostParamControl& control)
{
    // handleUpdateNowIfNeeded acts only when an update is pending, so one is queued first and then
    // run within the same call.
    control.triggerAsyncUpdate();
    control.handleUpdateNowIfNeeded();
}
} // namespace

// The triplets with ids 11 and 12 sit among lower ids, so a row's position is not its value: "1  /
// 4" is the sixth row but has id 5. Rows can be reordered freely, but a changed id would change
// the meaning of values already stored in the parameter.
const std::array<CtrlPtLfoComponent::SyncRate, 12> CtrlPtLfoComponent::syncRates = {{
    {"4  /  1", 1},
    {"2  /  1", 2},
    {"1  /  1", 3},
    {"1  /  2", 4},
    {"1  /  2T", 11},
    {"1  /  4", 5},
    {"1  /  4T", 12},
    {"1  /  8", 6},
    {"1  /  8T", 7},
    {"1  /  16", 8},
    {"1  /  16T", 9},
    {"1  /  32", 10},
}};

// Builds the controls bound to point 0. They must all exist before the selectPoint call near the
// end, which uses every knob, list and toggle without checking for null.
CtrlPtLfoComponent::CtrlPtLfoComponent(GenComponent* o) : owner(o), operatorIndex(o->operatorIndex)
{
    auto& editor = owner->editor;
    DravelAudioProcessor* processor = editor.pluginProcessor;
    const juce::String stem = "OP/OP" + juce::String(operatorIndex + 1);
    const int p = block();

    lfoSwitch = new VxToggleButton(processor, p + lfoSwitchOffset, editor.loadImage(stem + "_bypass_on.png"),
                                   editor.loadImage(stem + "_bypass_off.png"), this, {}, {});
    addAndMakeVisible(lfoSwitch);

    const juce::Image selectorImage = editor.loadImage(stem + "_point_selector.png");
    for (int i = 0; i < numPoints; ++i)
    {
        auto* selector = new VxStateButton(selectorImage, juce::Image(), this, false, juce::String(i + 1));
        pointSelectors[(size_t)i] = selector;
        // JUCE applies a radio group only among children of the same parent, so one group id can
        // serve every operator's panel without the panels switching each other off.
        selector->setRadioGroupId(pointSelectorGroup, juce::dontSendNotification);
        addAndMakeVisible(selector);
        selector->setLookAndFeel(DvCtrlPtLfoButtonLookAndFeel::getInstance());
    }
    pointSelectors[0]->setToggleState(true, juce::dontSendNotification);

    const bool top = operatorIndex < 2;
    const juce::Image track = editor.loadImage(top ? "Knobs/Top/knob_top_small_with_track.png"
                                                   : "Knobs/Mid/knob_mid_small_with_track.png");
    const juce::Image depth =
        editor.loadImage(top ? "Knobs/Top/knob_top_small_mod.png" : "Knobs/Mid/knob_mid_small_mod.png");
    // p + offset is the setting of point 0; selectPoint later adds the point number. The locals
    // are captured by reference, which holds because this lambda is called only inside the
    // constructor. The callback stored in the knob outlives it and so captures only this.
    auto knob = [&](int offset, double step, int destination)
    {
        auto* k = new VxSlider(processor, &editor, p + offset, step, track, depth, this, destination);
        // Turning a point's speed or range, its modulation depth included, means the LFO should run.
        k->onDepthTurned = [this] { switchLfosOn(); };
        addAndMakeVisible(k);
        return k;
    };
    xSpeedKnob = knob(xSpeedOffset, 0.01, xSpeedDestination(operatorIndex, 0));
    xRangeKnob = knob(xRangeOffset, 0.001, xRangeDestination(operatorIndex, 0));
    ySpeedKnob = knob(ySpeedOffset, 0.01, ySpeedDestination(operatorIndex, 0));
    yRangeKnob = knob(yRangeOffset, 0.001, yRangeDestination(operatorIndex, 0));

    const juce::Image dropdown = editor.loadImage(stem + "_sync_dropdown.png");
    const juce::Image syncOn = editor.loadImage(stem + "_btn_on.png");
    const juce::Image syncOff = editor.loadImage(stem + "_btn_off.png");
    for (int axis = 0; axis < 2; ++axis)
    {
        auto* list =
            new VxParamComboBox(processor, p + (axis == 0 ? xRateOffset : yRateOffset), dropdown, this);
        syncRateLists[(size_t)axis] = list;
        addAndMakeVisible(list);
        // The items go in before selectParameterValue, which needs an item with the stored id to
        // select.
        for (const auto& rate : syncRates)
            list->addItem(rate.text, rate.id);
        list->selectParameterValue();
        list->setLookAndFeel(DvLookAndFeel::syncForOperator(operatorIndex));

        auto* toggle = new VxToggleButton(processor, p + (axis == 0 ? xSyncOffset : ySyncOffset), syncOn,
                                          syncOff, this, "SYNC", {});
        syncToggles[(size_t)axis] = toggle;
        addAndMakeVisible(toggle);
        toggle->setLookAndFeel(DvModulatorLookAndFeel::getInstance());
        // Automation of the shown point's SYNC decides which speed knob can be turned.
        toggle->onParameterShown = [this] { updateSyncEnablement(); };
    }

    background = editor.loadImage(stem + "_controls_background_with_labels.png");
    selectPoint(0);
    // Opening the panel only shows the switches: nothing is written.
    updateEnablement();
    setOpaque(true);
}

CtrlPtLfoComponent::~CtrlPtLfoComponent()
{
    // The children were made with plain new and are held in raw pointers. JUCE's Component
    // destructor only detaches children, so they have to be deleted here.
    deleteAllChildren();
}

DravelAudioProcessor& CtrlPtLfoComponent::getProcessor() const
{
    return *owner->editor.pluginProcessor;
}

int CtrlPtLfoComponent::block() const
{
    // Operator 2 starts at parameter 134.
    return operatorBlock * operatorIndex;
}

float CtrlPtLfoComponent::units(int index) const
{
    auto* parameter = getProcessor().getDvParameter(index);
    // An index without a parameter reads as 0, which the callers here take as SYNC off or as a
    // wave type below the limit.
    return parameter != nullptr ? (float)parameter->value : 0.0f;
}

void CtrlPtLfoComponent::setEnabledIfChanged(juce::Component* c, bool enabled)
{
    if (c != nullptr && c->isEnabled() != enabled)
        c->setEnabled(enabled);
}

//==============================================================================
void CtrlPtLfoComponent::selectPoint(int k)
{
    // Out-of-range points are clamped rather than refused: -1 selects point 0 and 7 selects point
    // 3.
    k = juce::jlimit(0, numPoints - 1, k);
    selectedPoint = k;
    // Without dontSendNotification the change would come back through buttonClicked and call
    // selectPoint again.
    pointSelectors[(size_t)k]->setToggleState(true, juce::dontSendNotification);

    const int p = block();
    // A knob's parameter and its modulation destination have to move together, or its value and
    // its depth would belong to different points. For operator 1, point 2, the X range knob gets
    // parameter 67 + 4 + 2 = 73 and destination 96 + 4 + 2 = 102.
    const struct
    {
        VxSlider* knob;
        int offset;
        int destination;
    } knobs[] = {{xSpeedKnob, xSpeedOffset, xSpeedDestination(operatorIndex, k)},
                 {xRangeKnob, xRangeOffset, xRangeDestination(operatorIndex, k)},
                 {ySpeedKnob, ySpeedOffset, ySpeedDestination(operatorIndex, k)},
                 {yRangeKnob, yRangeOffset, yRangeDestination(operatorIndex, k)}};
    for (const auto& knob : knobs)
    {
        knob.knob->setParameterIndex(p + knob.offset + k);
        knob.knob->setModulationDestination(knob.destination);
        knob.knob->triggerAsyncUpdate();
    }

    // The SYNC switches and the rate lists are the selected point's: clicks, automation and state
    // loads all concern the point shown.
    for (int axis = 0; axis < 2; ++axis)
    {
        auto* toggle = syncToggles[(size_t)axis];
        toggle->setParameterIndex(p + (axis == 0 ? xSyncOffset : ySyncOffset) + k);
        // Refreshed at once, so the switches already show the new point when the change message
        // below reaches its listeners.
        showParameterNow(*toggle);
        auto* list = syncRateLists[(size_t)axis];
        list->setParameterIndex(p + (axis == 0 ? xRateOffset : yRateOffset) + k);
        list->selectParameterValue();
    }

    // Listeners run before this call returns. It comes after the rebinding, so they find the new
    // selectedPoint and controls that already belong to it.
    sendSynchronousChangeMessage();
    updateEnablement();
}

// Works in two passes: every knob first follows the wave types, then the speed knobs are narrowed
// by SYNC. In the reverse order a synced speed knob would be enabled again.
void CtrlPtLfoComponent::updateEnablement()
{
    // Item ids 1 to 4 are the shapes drawn through the points.
    const int p = block();
    // One matching wave type is enough. Id 4 gives 3 and passes, id 5 gives 4 and does not.
    const bool active = (int)units(p + waveTypeOffset) - 1 < 4 || (int)units(p + destWaveTypeOffset) - 1 < 4;
    for (auto* knob : {xSpeedKnob, xRangeKnob, ySpeedKnob, yRangeKnob})
        setEnabledIfChanged(knob, active);
    if (active)
        updateSyncEnablement();
    for (auto* list : syncRateLists)
        setEnabledIfChanged(list, active);
    for (auto* toggle : syncToggles)
        setEnabledIfChanged(toggle, active);
    setEnabledIfChanged(lfoSwitch, active);
}

void CtrlPtLfoComponent::updateSyncEnablement()
{
    const int p = block();
    // Reads the parameters, not the toggles' state, so a caller that has just changed SYNC must
    // write the parameter before calling this.
    setEnabledIfChanged(xSpeedKnob, (int)units(p + xSyncOffset + selectedPoint) == 0);
    setEnabledIfChanged(ySpeedKnob, (int)units(p + ySyncOffset + selectedPoint) == 0);
}

void CtrlPtLfoComponent::switchLfosOn()
{
    // Leaving early keeps a knob drag from writing the switch's parameter again at every step.
    if (lfoSwitch->getToggleState())
        return;
    // Silent, because a notification would reach buttonClicked and write the same parameter a
    // second time.
    lfoSwitch->setToggleState(true, juce::dontSendNotification);
    getProcessor().setParameterFromEditor(block() + lfoSwitchOffset, 1.0f);
}

//==============================================================================
void CtrlPtLfoComponent::comboBoxChanged(juce::ComboBox* box)
{
    auto* list = dynamic_cast<VxParamComboBox*>(box);
    if (list == nullptr)
        return;
    // Writes the selected item's id, not its row. The list was rebound by selectPoint, so its
    // parameter index is already that of the point shown.
    getProcessor().setParameterFromEditor(list->getParameterIndex(), (float)list->getSelectedId());
    switchLfosOn();
}

void CtrlPtLfoComponent::sliderValueChanged(juce::Slider* s)
{
    // The knobs report only value changes: a modulation or macro depth never reaches here.
    auto* knob = dynamic_cast<VxSlider*>(s);
    if (knob == nullptr)
        return;
    // The edit is written before the LFO switch, and the knob's current parameter index directs it
    // to the selected point.
    getProcessor().setParameterFromEditor(knob->getParameterIndex(), (float)knob->getValue());
    switchLfosOn();
}

// Buttons are told apart by pointer. The switch's own click is the one path here that can turn the
// LFOs off, and a SYNC click leaves the switch as it is, unlike a change on a knob or a list.
void CtrlPtLfoComponent::buttonClicked(juce::Button* b)
{
    auto& processor = getProcessor();
    if (b == lfoSwitch)
    {
        processor.setParameterFromEditor(block() + lfoSwitchOffset,
                                         lfoSwitch->getToggleState() ? 1.0f : 0.0f);
        return;
    }
    for (int axis = 0; axis < 2; ++axis)
        if (b == syncToggles[(size_t)axis])
        {
            // Written first, because updateSyncEnablement reads the parameter back to decide which
            // speed knob can be turned.
            processor.setParameterFromEditor(syncToggles[(size_t)axis]->getParameterIndex(),
                                             b->getToggleState() ? 1.0f : 0.0f);
            updateSyncEnablement();
            return;
        }
    for (int j = 0; j < numPoints; ++j)
        if (b == pointSelectors[(size_t)j])
        {
            selectPoint(j);
            return;
        }
}

//==============================================================================
juce::PopupMenu CtrlPtLfoComponent::buildMenu() const
{
    // The item ids start at 1 because JUCE reports a dismissed menu as 0, which handleMenuChoice
    // lets fall through to its default case.
    juce::PopupMenu menu;
    menu.addItem(resetOperator, "Reset All in OP" + juce::String(operatorIndex + 1));
    menu.addItem(copyOperator, "Copy OP Settings");
    // One copy pastes once.
    if (getProcessor().operatorCache != nullptr)
        menu.addItem(pasteOperator, "Paste OP Settings");
    return menu;
}

void CtrlPtLfoComponent::handleMenuChoice(int itemId)
{
    switch (itemId)
    {
    // Reset goes through the operator panel that owns this one, while copy and paste go straight
    // to the processor.
    case resetOperator:
        owner->resetAllInOperator();
        break;
    case copyOperator:
        getProcessor().copyOperatorSettings(operatorIndex);
        break;
    case pasteOperator:
        getProcessor().pasteOperatorSettings(operatorIndex);
        break;
    default:
        break;
    }
}

void CtrlPtLfoComponent::mouseDown(const juce::MouseEvent&)
{
    if (mouse_buttons::isContextClick(owner->editor.isLeftHanded()))
        vx_menus::showContextMenu(buildMenu(), *this, [this](int result) { handleMenuChoice(result); });
}

void CtrlPtLfoComponent::resized()
{
    if (display_scale::wantsDoubleImages(display_scale::current()))
        lfoSwitch->setBounds(4, 8, 21, 14);
    else
        lfoSwitch->setBounds(6, 7, 21, 14);
    // The first three selectors sit one pixel further right than the 33-pixel grid, giving x = 86,
    // 119, 152 and 184.
    for (int i = 0; i < numPoints; ++i)
        pointSelectors[(size_t)i]->setBounds(85 + 33 * i + (i < numPoints - 1 ? 1 : 0), 2, 26, 26);
    xSpeedKnob->setBounds(12, 39, 39, 39);
    xRangeKnob->setBounds(63, 39, 39, 39);
    ySpeedKnob->setBounds(113, 39, 39, 39);
    yRangeKnob->setBounds(163, 39, 39, 39);
    // Index 0 goes under the X speed knob and index 1 under the Y speed knob. The toggles start at
    // y = 76, two pixels above the knobs' lower edge at 78.
    syncToggles[0]->setBounds(11, 76, 43, 20);
    syncRateLists[0]->setBounds(11, 95, 43, 20);
    syncToggles[1]->setBounds(111, 76, 43, 20);
    syncRateLists[1]->setBounds(111, 95, 43, 20);
}

void CtrlPtLfoComponent::paint(juce::Graphics& g)
{
    // The constructor's setOpaque(true) promises JUCE that every pixel gets painted. The fill
    // keeps that promise when the image is missing or partly transparent.
    g.fillAll(juce::Colour(0xff282523));
    if (background.isValid())
        g.drawImage(background, 0, 0, getWidth(), getHeight(), 0, 0, background.getWidth(),
                    background.getHeight());
}
