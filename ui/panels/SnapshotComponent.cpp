#include "ui/panels/SnapshotComponent.h"

#include "core/DravelAudioProcessor.h"
#include "engine/morph/Snapshot.h"
#include "ui/panels/CtrlPtWtComponent.h"
#include "ui/panels/DravelAudioProcessorEditor.h"
#include "ui/panels/GenComponent.h"
#include "ui/panels/PanelWrites.h"
#include "ui/panels/SstPad.h"
#include "ui/panels/SynthComponent.h"
#include "ui/toolkit/DvLookAndFeel.h"
#include "ui/toolkit/MouseButtons.h"
#include "ui/toolkit/VxButtons.h"
#include "ui/toolkit/VxComboBox.h"
#include "ui/toolkit/VxFonts.h"
#include "ui/toolkit/VxSlider.h"

namespace
{
const char* const directionItems[] = {"FORWARD", "BACKWARD", "PALINDROME", "CIRCULAR1", "CIRCULAR2"};
const char* const curveItems[] = {"LINEAR",    "EASE IN",  "EASE OUT", "EASE IN&OUT", "BOUNCE",
                                  "IMMEDIATE", "STUTTER1", "STUTTER2", "STUTTER3",    "STUTTER4"};
// The sync rates in list order, with their item ids (the triplets sit beside their straight values).
const std::pair<const char*, int> syncRateItems[] = {
    {"4 / 1", 1}, {"2 / 1", 2},  {"1 / 1", 3},  {"1 / 2", 4},   {"1 / 2T", 12}, {"1 / 4", 5},  {"1 / 4T", 13},
    {"1 / 8", 6}, {"1 / 8T", 7}, {"1 / 16", 8}, {"1 / 16T", 9}, {"1 / 32", 10}, {"1 / 64", 11}};

constexpr int firstLearnController = 12, lastLearnController = 30;
constexpr const char* speedDisabledTip = "Disabled if Motion is tempo synced.";

const juce::Rectangle<int> cornerBounds[4] = {
    {78, 3, 20, 20}, {264, 3, 20, 20}, {78, 142, 20, 20}, {264, 142, 20, 20}};
const juce::Point<float> cornerPoints[4] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};
} // namespace

SnapshotComponent::SnapshotComponent(SynthComponent* page)
    : HostParamControl(page->processor, mainPointXParameter, mainPointYParameter), synthPage(page),
      editor(page->editor), snapshot(&page->processor->instrument.snapshot)
{
    auto* p = page->processor;
    pad = new SstPad(*this);
    addAndMakeVisible(pad);

    auto toggle = [&](int index, const char* stem, const char* text)
    {
        const juce::String path = juce::String("Morph/") + stem;
        auto* b = new VxToggleButton(p, index, editor->loadImage(path + "_on.png"),
                                     editor->loadImage(path + "_off.png"), this, text, {});
        b->setLookAndFeel(DvModulatorLookAndFeel::getInstance());
        addAndMakeVisible(b);
        return b;
    };
    motionButton = toggle(motionParameter, "button_retriger", "MOTION");
    retrigButton = toggle(retrigParameter, "button_retriger", "RETRIG");
    holdButton = toggle(holdParameter, "button_hold", "HOLD");

    auto list = [&](int index, const char* image)
    {
        auto* box = new VxParamComboBox(p, index, editor->loadImage(image), this);
        addAndMakeVisible(box);
        return box;
    };
    directionBox = list(directionParameter, "Morph/dropdown.png");
    for (int i = 0; i < 5; ++i)
        directionBox->addItem(directionItems[i], i + 1);
    curveBox = list(curveParameter, "Morph/dropdown.png");
    for (int i = 0; i < 10; ++i)
        curveBox->addItem(curveItems[i], i + 1);
    syncRateBox = list(syncRateParameter, "Morph/sync_dropdown.png");
    for (const auto& [text, id] : syncRateItems)
        syncRateBox->addItem(text, id);
    syncRateBox->setLookAndFeel(DvDelaySyncLookAndFeel::getInstance());
    for (auto* box : {directionBox, curveBox, syncRateBox})
        box->selectParameterValue();

    syncButton = toggle(syncParameter, "button_sync", "SYNC");

    for (int i = 0; i < 4; ++i)
    {
        auto* corner = new VxClickButton({}, {}, this, juce::String(i + 1));
        corner->setLookAndFeel(DvSnapshotButtonLookAndFeel::getInstance());
        addAndMakeVisible(corner);
        cornerButtons[(size_t)i] = corner;
    }

    background = editor->loadImage("Morph/morph_background.png");

    speedKnob =
        new VxSlider(p, editor, speedParameter, 0.01, editor->loadImage("Knobs/knob_clean_tiny.png"), this);
    addAndMakeVisible(speedKnob);
    learnXBox = list(learnXParameter, "Morph/sync_dropdown.png");
    learnYBox = list(learnYParameter, "Morph/sync_dropdown.png");

    updateLearnSelector(0, -2);
    updateLearnSelector(1, -2);
    // SYNC's rule only: writing "Morph Sync Switch" again here would tell the host the project
    // changed every time the editor opens.
    updateSpeedControl();
    updateCornerButtons();
    startTimer(refreshIntervalMs);
}

SnapshotComponent::~SnapshotComponent()
{
    stopTimer();
    for (int i = getNumChildComponents(); --i >= 0;)
    {
        auto* child = getChildComponent(i);
        removeChildComponent(i);
        delete child;
    }
}

float SnapshotComponent::units(int index) const
{
    return synthPage->processor->getParameterUnits(index);
}

//==============================================================================
void SnapshotComponent::paint(juce::Graphics& g)
{
    if (background.isValid())
        g.drawImage(background, 94, 19, 173, 126, 0, 0, background.getWidth(), background.getHeight());

    // The names of the controls that carry no text of their own, printed on the synth page's plate.
    g.setColour(juce::Colour(labelColour));
    g.setFont(vx_fonts::robotoBold(9.0f));
    g.drawText("SPEED", 9, 60, 62, 11, juce::Justification::centred, false);
    g.drawText("DIRECTION", 285, 32, 70, 11, juce::Justification::centred, false);
    g.drawText("CURVE", 285, 66, 70, 11, juce::Justification::centred, false);
    g.drawText("LEARN", 289, 100, 62, 11, juce::Justification::centred, false);
    g.drawText("X", 289, 112, 12, 20, juce::Justification::centred, false);
    g.drawText("Y", 289, 133, 12, 20, juce::Justification::centred, false);
}

void SnapshotComponent::resized()
{
    motionButton->setBounds(289, 10, 62, 20);
    retrigButton->setBounds(9, 10, 62, 20);
    holdButton->setBounds(9, 35, 62, 20);
    syncButton->setBounds(18, 111, 43, 20);
    directionBox->setBounds(289, 44, 62, 20);
    curveBox->setBounds(289, 78, 62, 20);
    syncRateBox->setBounds(18, 133, 43, 20);
    speedKnob->setBounds(25, 73, 31, 31);
    learnXBox->setBounds(302, 112, 43, 20);
    learnYBox->setBounds(302, 133, 43, 20);
    for (int i = 0; i < 4; ++i)
        cornerButtons[(size_t)i]->setBounds(cornerBounds[i]);
    pad->setBounds(padMargin + 94, padMargin + 19, 173 - 2 * padMargin, (63 - padMargin) * 2);
}

//==============================================================================
void SnapshotComponent::buttonClicked(juce::Button* b)
{
    for (int i = 0; i < 4; ++i)
        if (b == cornerButtons[(size_t)i])
        {
            storeCorner(i);
            return;
        }

    if (dynamic_cast<VxToggleButton*>(b) == nullptr)
        return;
    const bool on = b->getToggleState();
    panel_writes::switchFlipped(*synthPage->processor, *b);
    if (b == motionButton)
        pad->showMotionPoints(on);
    else if (b == syncButton)
        updateSpeedControl();
}

void SnapshotComponent::storeCorner(int corner)
{
    // A context click (the right button, the left one for a left-handed user, or Ctrl, as the system
    // reported them at the press or reports them now) stores nothing.
    const bool leftHanded = editor->isLeftHanded();
    if (mouse_buttons::isContextClick(cornerButtons[(size_t)corner]->getPressButtons(), leftHanded) ||
        mouse_buttons::isContextClick(leftHanded))
        return;
    snapshot->storeCorner(corner);
    updateCornerButtons();
    if (!snapshot->isMotionEnabled())
    {
        pad->setXY(cornerPoints[corner]);
        pad->resized();
    }
}

void SnapshotComponent::sliderValueChanged(juce::Slider* s)
{
    if (s == speedKnob)
        panel_writes::knobTurned(*synthPage->processor, *s);
}

void SnapshotComponent::comboBoxChanged(juce::ComboBox* c)
{
    if (dynamic_cast<VxParamComboBox*>(c) == nullptr)
        return;
    panel_writes::itemChosen(*synthPage->processor, *c);
    // The direction decides whether the path is drawn closed.
    pad->repaint();
}

//==============================================================================
void SnapshotComponent::timerCallback()
{
    // Nothing moves while the motion is off: it is looked for at the pace of the other displays, on
    // their clock, and followed every refreshIntervalMs once it runs.
    startTimer(snapshot->isMotionEnabled() ? refreshIntervalMs : motionOffIntervalMs);
    if (!snapshot->isMotionEnabled())
        return;
    auto* mainPoint = pad->getMainPoint();
    if (!snapshot->isRunning())
    {
        mainPoint->setVisible(false);
        return;
    }
    updateOperatorPointDisplays();
    mainPoint->setVisible(true);
    pad->resized();
}

void SnapshotComponent::handleParameterRefresh()
{
    pad->resized();
    updateOperatorPointDisplays();
}

void SnapshotComponent::updateOperatorPointDisplays()
{
    if (!snapshot->hasStoredSnapshots())
        return;
    // The handles take the points the blend handed to each operator in the morph and are laid out
    // again on the screen's update. An operator out of the morph plays its own points, which its
    // handles already show (its stored corners may be older than what was drawn on it since).
    const auto blended = snapshot->getBlendedPoints();
    for (int op = 0; op < (int)synthPage->operatorPanels.size(); ++op)
    {
        auto* operatorPanel = synthPage->operatorPanels[(size_t)op];
        if (operatorPanel == nullptr || !snapshot->isOperatorInMorph(op))
            continue;
        auto* screen = operatorPanel->waveScreen;
        for (int k = 0; k < (int)blended[(size_t)op].size(); ++k)
        {
            const auto point = blended[(size_t)op][(size_t)k];
            screen->setBasePosition({point.x, point.y}, k);
        }
        screen->triggerAsyncUpdate();
    }
}

//==============================================================================
void SnapshotComponent::updateCornerButtons()
{
    const juce::Image off = editor->loadImage("Morph/snapshot_selector_off.png");
    const juce::Image on = editor->loadImage("Morph/snapshot_selector_on.png");
    for (int i = 0; i < 4; ++i)
    {
        const bool stored = snapshot->isCornerStored(i);
        cornerButtons[(size_t)i]->setImages(stored ? on : off, stored ? off : on);
    }
}

void SnapshotComponent::updateSpeedControl()
{
    const bool synced = (int)units(syncParameter) != 0;
    speedKnob->setEnabled(!synced);
    speedKnob->setTooltip(synced ? speedDisabledTip : "");
}

void SnapshotComponent::updateLearnSelector(int axis, int controller)
{
    auto* box = axis == 0 ? learnXBox : learnYBox;
    const int target = axis == 0 ? mainPointXParameter : mainPointYParameter;

    // Shown without a change notification: the controller map already holds what the list shows,
    // and writing it back after every state load would mark the host's project as changed.
    box->clear(juce::dontSendNotification);
    box->addItem("UNSET", 1);
    box->addItem("LEARN", 2);
    for (int cc = firstLearnController; cc <= lastLearnController; ++cc)
        box->addItem("CC " + juce::String(cc), cc - 9);

    if (controller == -2)
    {
        controller = -1;
        const auto& map = synthPage->processor->instrument.controllerMap;
        for (int cc = 0; cc < Instrument::numControllers; ++cc)
            if (map[cc] == target)
            {
                controller = cc;
                break;
            }
    }
    if (controller < 0)
    {
        box->selectListItem(1);
        return;
    }
    if (controller >= firstLearnController && controller <= lastLearnController)
    {
        box->selectListItem(controller - 9);
        return;
    }
    box->addItem("CC " + juce::String(controller), otherControllerItem);
    box->selectListItem(otherControllerItem);
}

void SnapshotComponent::rebuildMotionPoints()
{
    pad->rebuildMotionPoints();
}

void SnapshotComponent::resetAllSnapshots()
{
    // The blocks morph with what they find: the next block makes the reset while blocks run.
    synthPage->processor->instrument.resetSnapshots();
    pad->clearMotionPointComponents();
    updateCornerButtons();
    if (motionButton->getToggleState())
    {
        motionButton->setToggleState(false, juce::dontSendNotification);
        buttonClicked(motionButton);
    }
    pad->repaint();
}
