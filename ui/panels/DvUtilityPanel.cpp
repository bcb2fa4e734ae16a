/*
 * Builds and runs a small settings window inside the editor. The constructor hands this panel to
 * its buttons, selectors and knob, so a user's action comes back through one of the listener
 * methods, where the sender's pointer picks the handler. Parameter controls go on to panel_writes,
 * the left-handed switch to the settings store and the sustain selector to the instrument.
 * Tutorial names and files are gathered in the constructor as two lists with matching positions,
 * and the selector's item ids are offsets into them. Questions to the user are answered in
 * callbacks that hold safe pointers, since the panel may be gone by then.
 */
#include "ui/panels/DvUtilityPanel.h"

#include "core/DravelAudioProcessor.h"
#include "core/settings/SettingsStore.h"
#include "ui/panels/DravelAudioProcessorEditor.h"
#include "ui/panels/OnboardingComp.h"
#include "ui/panels/PanelWrites.h"
#include "ui/panels/RecordComponent.h"
#include "ui/panels/TutorialFiles.h"
#include "ui/toolkit/DvLookAndFeel.h"
#include "ui/toolkit/VxAlertRunner.h"
#include "ui/toolkit/VxButtons.h"
#include "ui/toolkit/VxComboBox.h"
#include "ui/toolkit/VxFonts.h"
#include "ui/toolkit/VxSlider.h"

#include <iostream>

namespace
{
const juce::Colour background(0xff393734);
const juce::Colour ink(0xffaaa6a6);

// The constructor's read and leftHandedClicked's write both come through here, so they address the
// same settings group.
juce::String programSettings()
{
    return SettingsStore::getFile(SettingsStore::programGroup);
}
} // namespace

DvUtilityPanel::DvUtilityPanel(DravelAudioProcessorEditor* e) : editor(e)
{
    auto& processor = *editor->pluginProcessor;

    closeButton = new VxClickButton(editor->loadImage("Browser/close_off.png"),
                                    editor->loadImage("Browser/close_on.png"), this, {});
    addAndMakeVisible(closeButton);

    qualitySelector = new VxParamComboBox(&processor, qualityParameter,
                                          editor->loadImage("Master/mono_poly_dropdown.png"), this);
    qualitySelector->addItem("NORMAL (1x)", 1);
    qualitySelector->addItem("GOOD (2x)", 2);
    qualitySelector->addItem("HIGH (4x)", 3);
    // Done after the items are added: a JUCE combo box cannot select an id it does not hold yet.
    qualitySelector->selectParameterValue();
    qualitySelector->setLookAndFeel(DvLookAndFeel::getInstance());
    addAndMakeVisible(qualitySelector);

    tutorialSelector = new VxComboBox(editor->loadImage("Master/mono_poly_dropdown.png"), this);
    addAndMakeVisible(tutorialSelector);
    // The lists must be filled before the items, whose ids follow the list positions. Id 1 is the
    // SELECT line and 0 is JUCE's value for no selection, so tours start at firstTutorialItem.
    gatherTutorials();
    tutorialSelector->addItem("SELECT", 1);
    for (int i = 0; i < tutorialNames.size(); ++i)
        tutorialSelector->addItem(tutorialNames[i], i + firstTutorialItem);
    tutorialSelector->setSelectedId(1, juce::dontSendNotification);
    tutorialSelector->setLookAndFeel(DvLookAndFeel::getInstance());

    masterTuneKnob = new VxSlider(&processor, editor, masterTuneParameter, 1.0,
                                  editor->loadImage("Knobs/Bottom/knob_bottom_small_clean.png"), this);
    addAndMakeVisible(masterTuneKnob);

    recorder = new RecordComponent(editor);
    addAndMakeVisible(recorder);
    // Paired with detachFromRecorder in the destructor.
    recorder->attachToRecorder();

    // Anything but the exact text "Yes" counts as off. leftHandedClicked stores the same spelling;
    // the capitals are for the button's text.
    const bool left = SettingsStore::getValue(programSettings(), "LeftHand").toString() == "Yes";
    leftHandedSwitch =
        new VxStateButton(editor->loadImage("Mod/button_on.png"), editor->loadImage("Mod/button_off.png"),
                          this, left, left ? "YES" : "NO");
    leftHandedSwitch->setLookAndFeel(DvModulatorLookAndFeel::getInstance());
    leftHandedSwitch->setTooltip(leftHandedTooltip);
    addAndMakeVisible(leftHandedSwitch);

    sustainSelector = new VxComboBox(editor->loadImage("Master/poly_size_dropdown.png"), this);
    // The id is the controller number itself, so the two convert without an offset. JUCE reserves
    // id 0 for no selection, which leaves controller 0 out of the list.
    for (int id = 1; id <= numSustainItems; ++id)
        sustainSelector->addItem("CC " + juce::String(id), id);
    addAndMakeVisible(sustainSelector);
    showSustainController();
    sustainSelector->setLookAndFeel(DvLookAndFeel::getInstance());

    // Comes last because setSize calls resized at once, and resized dereferences the children.
    setSize(350, 280);
}

DvUtilityPanel::~DvUtilityPanel()
{
    // The recorder stops drawing into the thumbnail before it goes; a recording goes on.
    recorder->detachFromRecorder();
    // The children must still exist here, so their look-and-feels are cleared before
    // deleteAllChildren frees them. The members are plain pointers and dangle after that.
    for (auto* child : getChildren())
        child->setLookAndFeel(nullptr);
    deleteAllChildren();
}

// Fills both lists in step, so that name i belongs to file i; findTutorial and startTutorial rely
// on this. Clearing them first makes a second call replace the entries instead of adding to them.
// Without the folder both stay empty, and the selector then offers SELECT alone.
void DvUtilityPanel::gatherTutorials()
{
    tutorialNames.clear();
    tutorialFiles.clear();
    const auto folder = tutorial_files::userFolder();
    if (!folder.isDirectory())
    {
        std::cout << "Local document Path should exist." << std::endl;
        return;
    }
    // The files themselves are kept, so a tour in a sub-folder opens where it lies.
    tutorialFiles = tutorial_files::findTours(folder);
    for (const auto& file : tutorialFiles)
        tutorialNames.add(file.getFileNameWithoutExtension());
}

//==============================================================================
void DvUtilityPanel::paint(juce::Graphics& g)
{
    const int w = getWidth();
    g.fillAll(background);
    g.setColour(ink);

    // The last argument of drawText shortens a label with an ellipsis when its box is too narrow.
    auto text = [&g](const char* s, int x, int y, int width, int height)
    { g.drawText(s, x, y, width, height, juce::Justification::centredLeft, true); };
    // The margin of 33 pixels on both sides is the recorder's in resized: at a width of 350 the
    // line runs from 33 to 317.
    auto rule = [&g, w](int y) { g.drawHorizontalLine(y, 33.0f, (float)(w - 33)); };

    g.setFont(vx_fonts::bebasBold(19.0f));
    text("UTILITY", w / 2 - 25, 8, 50, 20);
    rule(31);

    g.setFont(vx_fonts::bebasBold(16.0f));
    text("QUALITY", 36, 40, 50, 18);
    text("MASTER TUNE", 190, 40, 100, 18);
    rule(66);
    text("RECORD AUDIO", 36, 75, 80, 18);
    rule(215);
    text("TUTORIAL", 36, 224, 60, 18);
    text("LEFT HANDED", 190, 224, 110, 18);
    text("SUSTAIN PEDAL", 186, 250, 110, 18);
}

// The places pair with the labels that paint draws at fixed positions, such as the quality
// selector at y 39 beside its label at y 40, so a control and its label have to move together. The
// close button and the recorder follow the width; the rest stay put.
void DvUtilityPanel::resized()
{
    const int w = getWidth();
    closeButton->setBounds(w - 32, 3, 29, 28);
    qualitySelector->setBounds(90, 39, 62, 20);
    masterTuneKnob->setBounds(263, 29, 39, 39);
    recorder->setBounds(33, 90, w - 66, 130);
    tutorialSelector->setBounds(90, 223, 62, 20);
    leftHandedSwitch->setBounds(263, 222, 43, 20);
    sustainSelector->setBounds(263, 248, 43, 20);
}

//==============================================================================
// Dragging by the background.

void DvUtilityPanel::mouseDown(const juce::MouseEvent& e)
{
    // Kept in the parent's coordinates, because the panel moves under the mouse during the drag
    // and its own coordinates move with it. Without a parent the panel's own stand in, and
    // mouseDrag then does nothing.
    mouseAtPress =
        e.getEventRelativeTo(getParentComponent() != nullptr ? getParentComponent() : this).getPosition();
    cornerAtPress = getPosition();
}

void DvUtilityPanel::mouseDrag(const juce::MouseEvent& e)
{
    auto* parent = getParentComponent();
    if (parent == nullptr)
        return;
    const auto mouse = e.getEventRelativeTo(parent).getPosition();
    // The corner moves as far as the mouse has since the press. With a press at (100, 60), a
    // corner at (80, 50) and the mouse now at (130, 70), it goes to (110, 60). Counting from the
    // press and not from the last event lets the panel catch up after a dropped move.
    const auto corner = cornerAtPress - mouseAtPress + mouse;
    // At least dragMargin pixels stay inside the editor on every side; a move past that is dropped.
    if (corner.x + getWidth() - dragMargin < 0 || corner.x + dragMargin > parent->getWidth() ||
        corner.y + getHeight() - dragMargin < 0 || corner.y + dragMargin > parent->getHeight())
        return;
    // For a panel 350 wide in a parent 1000 wide, x can run from -300 to 950. A move too far in
    // one direction is dropped in both, so the panel does not slide along the edge.
    setTopLeftPosition(corner);
}

void DvUtilityPanel::mouseUp(const juce::MouseEvent& e)
{
    if (auto* parent = getParentComponent())
        mouseAtPress = e.getEventRelativeTo(parent).getPosition();
}

//==============================================================================
void DvUtilityPanel::buttonClicked(juce::Button* b)
{
    // Closing hides the panel and keeps its children and their state for the next time it is
    // shown.
    if (b == closeButton)
        setVisible(false);
    else if (b == leftHandedSwitch)
        leftHandedClicked();
}

void DvUtilityPanel::leftHandedClicked()
{
    // The button has already changed state when the click arrives, so this is the new choice.
    const bool on = leftHandedSwitch->getToggleState();
    const juce::String value = on ? "Yes" : "No";
    // The choice lives in three places that must agree: the stored setting, which the next panel's
    // constructor reads, the button's text and the running editor's flag.
    SettingsStore::setValue(programSettings(), "LeftHand", value);
    leftHandedSwitch->setButtonText(value.toUpperCase());
    // The window follows at once, so the message says so.
    editor->leftHanded = on;
    VxAlertRunner::Alert alert;
    alert.title = "Vastrel";
    alert.message = on ? "Left-handed mode is on: the mouse buttons are reversed from now on."
                       : "Left-handed mode is off: the mouse buttons work as usual from now on.";
    alert.buttons.add("OK");
    // No callback, as nothing depends on the answer to a message with one button.
    VxAlertRunner::get().show(alert, nullptr);
}

void DvUtilityPanel::comboBoxChanged(juce::ComboBox* box)
{
    if (box == qualitySelector)
    {
        panel_writes::itemChosen(*editor->pluginProcessor, *qualitySelector);
    }
    else if (box == tutorialSelector)
    {
        const int id = tutorialSelector->getSelectedId();
        // Neither 0, no selection, nor 1, the SELECT line, names a tour.
        if (id == 1 || id == 0)
            return;
        // Back on SELECT first, so the same tour can be chosen again at once.
        tutorialSelector->setSelectedId(1, juce::dontSendNotification);
        // Turns the id into a list position: id 2 is position 0 and id 5 is position 3.
        // startTutorial checks the range itself.
        startTutorial(id - firstTutorialItem);
    }
    else if (box == sustainSelector)
    {
        sustainChosen();
    }
}

void DvUtilityPanel::sliderValueChanged(juce::Slider* s)
{
    if (s == masterTuneKnob)
        panel_writes::knobTurned(*editor->pluginProcessor, *s);
}

//==============================================================================
// The sustain pedal's controller.

void DvUtilityPanel::showSustainController()
{
    // A controller from 1 to 120 is selected by its id. A negative result means that none drives
    // the pedal; no item stands for that, so it is shown as text. Controller 0 or one above 120
    // has no item either, and the selection is cleared. The updates are silent, or they would come
    // back through comboBoxChanged as if the user had chosen.
    const int controller = editor->pluginProcessor->instrument.findSustainPedalController();
    if (controller >= 1 && controller <= numSustainItems)
        sustainSelector->setSelectedId(controller, juce::dontSendNotification);
    else if (controller < 0)
        sustainSelector->setText("Unset", juce::dontSendNotification);
    else
        sustainSelector->setSelectedId(0, juce::dontSendNotification);
}

void DvUtilityPanel::sustainChosen()
{
    auto& processor = *editor->pluginProcessor;
    const int controller = sustainSelector->getSelectedId();
    // A cleared selection gives id 0 and stops here; what passes is a map index from 1 to 120.
    if (controller < 1 || controller > numSustainItems)
        return;
    const int learnt = processor.instrument.controllerMap[controller];
    // A negative entry is a controller without a parameter. In that case, or when it already
    // drives the sustain pedal, no other control loses anything, so there is no question.
    if (learnt < 0 || learnt == sustainPedalParameter)
    {
        assignSustainController(controller);
        return;
    }

    // The controller drives another parameter: it moves only when the user says so.
    juce::String name = "another control";
    if (auto* p = processor.getDvParameter(learnt))
        name = "\"" + p->getName(64) + "\"";
    VxAlertRunner::Alert alert;
    alert.icon = juce::MessageBoxIconType::QuestionIcon;
    alert.title = "Vastrel";
    alert.message = "CC " + juce::String(controller) + " is learnt to " + name +
                    ". Use it as the sustain pedal instead? " + name + " will no longer follow it.";
    alert.buttons.add("Use as Sustain Pedal");
    alert.buttons.add("Cancel");
    // The answer may come after this function has returned and the panel has been deleted, so the
    // callback checks a safe pointer instead of capturing this.
    juce::Component::SafePointer<DvUtilityPanel> safe(this);
    VxAlertRunner::get().show(alert,
                              [safe, controller](int button)
                              {
                                  if (safe == nullptr)
                                      return;
                                  // Buttons count from 0 in the order they were added. With
                                  // another answer nothing was assigned, but the selector still
                                  // shows the refused controller, so it goes back to the one in
                                  // force.
                                  if (button == 0)
                                      safe->assignSustainController(controller);
                                  else
                                      safe->showSustainController();
                              });
}

void DvUtilityPanel::assignSustainController(int controller)
{
    editor->pluginProcessor->instrument.assignSustainPedalController(controller);
    // The selector is set from what the instrument now reports, not from the number asked for.
    showSustainController();
}

//==============================================================================
// Tutorials.

int DvUtilityPanel::findTutorial() const
{
    // The names are bare file names without folder or extension. Of two equal names the first in
    // the list is found, and upper and lower case must match.
    return tutorialNames.indexOf(tutorial_files::firstStartTour);
}

void DvUtilityPanel::startTutorial(int p)
{
    // Positions 0 to size - 1 pass, so findTutorial's -1 starts nothing.
    if (!juce::isPositiveAndBelow(p, tutorialFiles.size()))
        return;
    // A copy, because the callback may run when the list is gone.
    const juce::File tour = tutorialFiles[p];
    auto* layer = editor->getTutorialLayer();
    juce::Component::SafePointer<DvUtilityPanel> safe(this);
    // One closure serves both the immediate start and the start after the answer. It asks the
    // editor for the layer again, as the pointer fetched above may be out of date by then.
    auto begin = [safe, tour]
    {
        if (safe == nullptr)
            return;
        if (auto* tutorialLayer = safe->editor->getTutorialLayer())
            tutorialLayer->beginTour(tour);
        safe->setVisible(false);
    };

    // During a tour the sound is the tour's: the user's own is kept already.
    if (layer == nullptr || layer->isTourRunning() || layer->soundIsUntouched())
    {
        // Without a layer, begin merely hides the panel.
        begin();
        return;
    }
    VxAlertRunner::Alert alert;
    alert.icon = juce::MessageBoxIconType::QuestionIcon;
    alert.title = "Vastrel";
    alert.message = "The tutorial starts from the Initialize sound. Your current sound comes back when "
                    "the tutorial ends.";
    alert.buttons.add("Start Tutorial");
    alert.buttons.add("Cancel");
    VxAlertRunner::get().show(alert,
                              [begin](int button)
                              {
                                  // Cancel needs no undoing: the selector went back to SELECT
                                  // before the question, and the sound has not been touched.
                                  if (button == 0)
                                      begin();
                              });
}
