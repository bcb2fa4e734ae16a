/*
 * Runs a guided tour on a transparent layer above the editor, with a text box, an arrow and a
 * pulsing frame around the control being explained. beginTour saves the user's sound, loads a
 * starting sound and reads the tour file into lines; each click on the text box calls
 * showNextStep, which finds the next target, brings it into view and lays out the box. Running out
 * of steps or pressing the abort button leads to endTour, which restores the saved sound. The step
 * list, index, targets and placement are shared with painting and the timer under one lock, which
 * is re-entrant because showNextStep calls endTour and resized while holding it.
 */
#include "ui/panels/OnboardingComp.h"

#include "core/BoundedXml.h"
#include "core/DravelAudioProcessor.h"
#include "ui/panels/DravelAudioProcessorEditor.h"
#include "ui/panels/DvParamDisplayComponent.h"
#include "ui/panels/CtrlPtLfoComponent.h"
#include "ui/panels/DvSeqComponent.h"
#include "ui/panels/GenComponent.h"
#include "ui/panels/ModComponent.h"
#include "ui/panels/SnapshotComponent.h"
#include "ui/panels/SstPad.h"
#include "ui/toolkit/VxButtons.h"
#include "ui/panels/SynthComponent.h"
#include "ui/toolkit/DvLookAndFeel.h"
#include "ui/toolkit/ModulatorMap.h"
#include "ui/toolkit/VxFonts.h"

//==============================================================================
OnboardingTextEditor::OnboardingTextEditor(OnboardingComp* o) : juce::TextEditor("Tip"), owner(o) {}

// The hand cursor tells the user that the whole box is a button, though it is a text editor
// underneath.
void OnboardingTextEditor::mouseEnter(const juce::MouseEvent&)
{
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
}

void OnboardingTextEditor::mouseExit(const juce::MouseEvent&)
{
    setMouseCursor(juce::MouseCursor::NormalCursor);
}

void OnboardingTextEditor::mouseDrag(const juce::MouseEvent& e)
{
    juce::TextEditor::mouseDrag(e);
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
}

// Any release on the box advances the tour, even one that ends a text selection. The base class
// finishes first, while the old text is still in place, because showNextStep replaces it.
void OnboardingTextEditor::mouseUp(const juce::MouseEvent& e)
{
    juce::TextEditor::mouseUp(e);
    owner->showNextStep();
}

//==============================================================================
OnboardingComp::OnboardingComp(DravelAudioProcessorEditor* e) : editor(e)
{
    // The layer paints only the frame and the arrow, so the editor beneath has to be drawn through
    // it.
    setOpaque(false);
    // The layer itself never takes a click: the editor below works as usual.
    setInterceptsMouseClicks(false, true);

    textBox = new OnboardingTextEditor(this);
    // Added hidden; showNextStep makes the box and the abort button visible once there is a step
    // to show.
    addChildComponent(textBox);
    textBox->setFont(vx_fonts::robotoRegular(18.0f));
    textBox->setColour(juce::TextEditor::backgroundColourId, juce::Colour(0xd4e06367));
    textBox->setColour(juce::TextEditor::textColourId, juce::Colour(0xff323230));
    textBox->setColour(juce::TextEditor::outlineColourId, juce::Colour(0xffc8585b));
    textBox->setColour(juce::TextEditor::focusedOutlineColourId, juce::Colour(0xffc8585b));
    // Read-only and without a caret, so that clicks and keys cannot alter the text of the step.
    textBox->setReadOnly(true);
    textBox->setCaretVisible(false);
    textBox->setMultiLine(true, true);

    abortButton = new juce::TextButton("Abort Tutorial");
    abortButton->addListener(this);
    abortButton->setConnectedEdges(juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight |
                                   juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom);
    abortButton->setLookAndFeel(DvPresetSavePanelLookAndFeel::getInstance());
    addChildComponent(abortButton);
}

OnboardingComp::~OnboardingComp()
{
    // The timer stops before the children go, so no pulse runs on a half-destroyed layer.
    stopTimer();
    abortButton->setLookAndFeel(nullptr);
    deleteAllChildren();
}

//==============================================================================
// The tour's sound.

bool OnboardingComp::soundIsUntouched() const
{
    // A preset path alone counts as touched, even with every parameter at its default. The values
    // are compared exactly, so the smallest change of one parameter gives false.
    auto& processor = *editor->pluginProcessor;
    if (processor.getPresetFilePath().isNotEmpty())
        return false;
    for (auto* p : processor.getParameters())
        if (p->getValue() != p->getDefaultValue())
            return false;
    return true;
}

void OnboardingComp::loadStartingSound()
{
    auto& processor = *editor->pluginProcessor;
    // The preset is looked up by name; when the database has none, the processor is given a null
    // document instead.
    if (const auto* initialize = processor.presetDatabase.findByName("Initialize"))
        processor.presetDatabase.loadPreset(*initialize);
    else
        processor.restoreStateFromXml(nullptr);
}

// Starts a tour, or replaces the running one. The order matters: the user's sound is saved before
// the starting sound overwrites it, and tourRunning is set before the file is read, because a file
// without steps ends the tour at once and endTour restores only while that flag is set.
void OnboardingComp::beginTour(const juce::File& tour)
{
    // A second tour started during the first keeps the sound saved at the beginning; saving again
    // would store the tour's sound as the user's.
    if (!tourRunning)
    {
        auto& processor = *editor->pluginProcessor;
        userSound = processor.createStateXml();
        userPresetPath = processor.getPresetFilePath();
        // Every parameter's value too, whatever the state document holds of them.
        userValues.clear();
        for (auto* p : processor.getParameters())
            userValues.push_back(p->getValue());
    }
    tourRunning = true;
    loadStartingSound();
    // Shown before loading: with no usable step, loadTutorialFile reaches endTour, which hides the
    // layer again. Showing it afterwards would leave an empty layer on screen.
    setVisible(true);
    toFront(false);
    loadTutorialFile(tour.getFullPathName());
}

void OnboardingComp::endTour()
{
    {
        const juce::ScopedLock sl(lock);
        // With the index at the end, a further call of showNextStep finds no step and comes back
        // here.
        index = lines.size();
        targets.clear();
    }
    // Hiding the layer also stops the pulse timer, through visibilityChanged.
    setVisible(false);
    textBox->setVisible(false);
    abortButton->setVisible(false);
    // Steps can be loaded without beginTour; then no sound was saved and only the display is
    // cleared.
    if (!tourRunning)
        return;
    // Cleared before the restore, so a second call stops at the check above and does not restore
    // twice.
    tourRunning = false;
    // The sound the user had before the tour; a tour started without one leaves the sound as it is.
    if (auto sound = std::move(userSound))
    {
        auto& processor = *editor->pluginProcessor;
        processor.restoreStateFromXml(sound.get());
        const auto& parameters = processor.getParameters();
        // Values are matched by position, in the order beginTour read them, and the bounds check
        // covers both lists. Writing only those that differ leaves alone what the state document
        // already restored.
        for (size_t i = 0; i < userValues.size() && i < (size_t)parameters.size(); ++i)
            if (parameters[(int)i]->getValue() != userValues[i])
                parameters[(int)i]->setValue(userValues[i]);
        // The path goes back after the sound and before the refreshes, so that they run with the
        // user's state complete.
        processor.setPresetFilePath(userPresetPath);
        processor.presetDatabase.refreshCurrent();
        processor.refreshAfterStateLoad();
    }
}

//==============================================================================
// Tour files.

juce::StringArray OnboardingComp::readSteps(const juce::String& text)
{
    juce::StringArray steps;
    // A step is a line of exactly three fields, target|text|placement, such as "MorphPad|Drag the
    // point|Left". A line with two fields is dropped, and so is one whose text contains a further
    // bar, since it splits into four.
    for (const auto& line : juce::StringArray::fromLines(text))
        if (line.trim().isNotEmpty() && juce::StringArray::fromTokens(line, "|", {}).size() == 3)
            steps.add(line);
    return steps;
}

// Replaces the steps and shows the first one. A relative path becomes an empty File, because
// juce::File expects absolute paths. If nothing can be read, lines stays empty and showNextStep
// ends the tour.
void OnboardingComp::loadTutorialFile(const juce::String& path)
{
    {
        const juce::ScopedLock sl(lock);
        lines.clear();
        index = 0;
        const juce::File file = juce::File::isAbsolutePath(path) ? juce::File(path) : juce::File();
        // A tour is a few hundred bytes: anything past the limit is no tour and is not read, nor is
        // anything but a regular file (a FIFO would block the editor, a device never ends).
        juce::MemoryBlock bytes;
        if (bounded_xml::readRegularFile(file, (size_t)maxTourBytes, bytes))
            lines = readSteps(bytes.toString());
    }
    showNextStep();
}

// Names must match exactly, including case; anything else, a misspelling too, gives left.
int OnboardingComp::placementFromName(const juce::String& name)
{
    if (name == "Right")
        return right;
    if (name == "Top")
        return top;
    if (name == "Bottom")
        return bottom;
    if (name == "Center")
        return center;
    return left;
}

// Shows the step at index and then moves index on, so between clicks it holds the number of steps
// already shown. In a tour of three steps the third click finds 3 >= 3 and ends the tour.
void OnboardingComp::showNextStep()
{
    const juce::ScopedLock sl(lock);
    if (index >= lines.size())
    {
        endTour();
        return;
    }

    // readSteps kept only lines with three fields, so fields 0 to 2 exist.
    const auto fields = juce::StringArray::fromTokens(lines[index], "|", {});
    const int numSteps = lines.size();
    const bool last = index == numSteps - 1;
    const juce::String number = juce::String(index + 1) + "/" + juce::String(numSteps) + ".\n";
    // A step beside a control always asks to continue, the last one too; only a closing page in the
    // middle says the tour ends.
    const juce::String continueHint = "\n\nClick here to continue.";
    targets.clear();
    placement = placementFromName(fields[2].trim());
    targetField = placement == center ? juce::String() : fields[0].trim();

    if (placement != center)
    {
        // The operator tab or control point is selected before the search, because
        // findTargetByName returns only a control that is visible in the end.
        showTargetPage();
        auto* target = findTargetByName(targetField);
        // Without a control to point at the text shows in the middle of the window.
        if (target == nullptr)
            placement = center;
        else
            targets.add(target);
        shownText = number + fields[1].trim() + continueHint;
    }
    else
    {
        shownText = number + fields[1].trim();
        if (last)
            shownText << "\n\nClick here to end.";
        else
        {
            shownText << "\nThis tutorial has " << numSteps << " steps." << continueHint;
            // JUCE reports "Unknown" for a host it does not recognise; the extra hint appears only
            // then, and only on Windows.
            if (juce::PluginHostType().getHostDescription() == juce::String("Unknown") &&
                juce::SystemStats::getOperatingSystemName().contains("Windows"))
                shownText << "\n*If you are on TorvexHost, please use ASIO in Options for better audio "
                             "performance.";
        }
    }

    ++index;
    textBox->setVisible(true);
    textBox->setText(shownText, false);
    abortButton->setVisible(true);
    // The layer's own size has not changed, so JUCE would not call resized; the box has to be
    // placed by hand for the new target. The full repaint then erases the old frame and arrow.
    resized();
    repaint();
}

//==============================================================================
// Targets.

bool OnboardingComp::isShownInEditor(juce::Component& c) const
{
    // One hidden ancestor is enough to hide the component. The walk stops below the editor, so the
    // editor's own visibility does not count; a component outside the editor fails the test after
    // the loop.
    for (auto* p = &c; p != nullptr && p != editor; p = p->getParentComponent())
        if (!p->isVisible())
            return false;
    return editor->isParentOf(&c);
}

// Turns a step's target name into a visible component: fixed names first, then parameter names
// through the control bound to the parameter. For a name like "Mod Modulator 3 Offset" the
// character at index 14 gives modulator 2, counted from 0, which is shown before the lookup.
// Returns null when nothing matches or the control stays hidden, and the caller then centres the
// text.
juce::Component* OnboardingComp::findTargetByName(const juce::String& name)
{
    if (name.isEmpty())
        return nullptr;
    // "Snapshot3", "ModButton8": the number is the last character, 1 to count.
    const auto numbered = [&name](const char* prefix, int count)
    {
        // Gives an index counted from 0, or -1: with four corners "Snapshot3" gives 2 and
        // "Snapshot5" gives -1. The bare prefix gives -1 too.
        if (!name.startsWith(prefix) || name.length() <= (int)strlen(prefix))
            return -1;
        const auto last = name.getLastCharacter();
        const int n = juce::CharacterFunctions::isDigit(last) ? (int)(last - '0') : -1;
        return n >= 1 && n <= count ? n - 1 : -1;
    };
    // Without a synth page both panels below are null, and the branches that use them leave the
    // target null.
    auto* synth = editor->getSynthPage();
    auto* morph = synth != nullptr ? synth->morphPanel : nullptr;
    auto* mods = synth != nullptr ? synth->modulatorsPage : nullptr;

    // The modulators page has one set of controls for all eight modulators: a modulator's control is
    // bound only while that modulator shows.
    if (mods != nullptr && name.startsWith("Mod Modulator ") && name.length() > 15 && name[15] == ' ')
        if (const int m = (int)(name[14] - '1');
            m >= 0 && m < ModComponent::numModulators && m != mods->currentModulator)
            mods->showModulator(m);

    juce::Component* target = nullptr;
    if (name == "ParamDisplay")
    {
        target = editor->getParamDisplay();
    }
    else if (name == "MorphPad")
    {
        target = morph != nullptr ? morph->pad : nullptr;
    }
    else if (name == "MorphPoint")
    {
        target = morph != nullptr && morph->pad != nullptr ? morph->pad->getMainPoint() : nullptr;
    }
    else if (name.startsWith("Snapshot"))
    {
        const int corner = numbered("Snapshot", 4);
        target = morph != nullptr && corner >= 0 ? morph->cornerButtons[(size_t)corner] : nullptr;
    }
    else if (name == "ModulatorMap")
    {
        // The name stands for the first modulator's curve editor; the loop near the end shows that
        // modulator if another one is up.
        target = mods != nullptr ? mods->modulatorMaps[0] : nullptr;
    }
    else if (name.startsWith("ModButton"))
    {
        const int tab = numbered("ModButton", ModComponent::numModulators);
        target = mods != nullptr && tab >= 0 ? mods->modulatorTabs[(size_t)tab] : nullptr;
    }
    else
    {
        auto& processor = *editor->pluginProcessor;
        const int parameter = processor.getParameterIndexByName(name);
        // The bound control is not a Component by its base type, so a cast finds the component
        // side, and gives null if there is none.
        if (auto* p = processor.getDvParameter(parameter))
            target = dynamic_cast<juce::Component*>(p->boundControl.get());
    }
    if (target == nullptr || !editor->isParentOf(target))
        return nullptr;

    // Whatever hides the target comes to the front first: its page, its operator tab, its modulator.
    if (editor->getSequencerPage()->isParentOf(target))
        editor->showPage(true);
    else if (synth != nullptr && synth->isParentOf(target))
        editor->showPage(false);
    // tabHolding gives -1 for controls outside the tab panels, such as the pan knob, and the tab
    // then stays as it is.
    if (synth != nullptr)
        for (auto* op : synth->operatorPanels)
            if (op != nullptr && op->isParentOf(target))
                if (const int tab = op->tabHolding(*target); tab >= 0 && tab != op->getShownTab())
                    op->showTab(tab);
    if (mods != nullptr)
        for (int m = 0; m < ModComponent::numModulators; ++m)
            if (target == mods->modulatorMaps[(size_t)m] && m != mods->currentModulator)
                mods->showModulator(m);
    // Checked last, after the page, tab and modulator changes above have had their chance to
    // uncover the target.
    return isShownInEditor(*target) ? target : nullptr;
}

// Prepares the operator panel for the step. "Osc2 Point3 X Speed" has '2' at index 3 and '3' at
// index 10, so panel 1 selects point 2, both counted from 0. Fields without "Osc" or with an
// operator outside 1 to 4 change nothing.
void OnboardingComp::showTargetPage()
{
    // Fields look like "Osc2 Point3 X Speed": the operator is the 4th character, the point the 11th.
    // Shorter fields have neither.
    const auto& field = targetField;
    if (!field.contains("Osc"))
        return;
    const auto digitAt = [&field](int i) {
        return i < field.length() && juce::CharacterFunctions::isDigit(field[i]) ? (int)(field[i] - '0') : -1;
    };
    auto* synth = editor->getSynthPage();
    const int op = digitAt(3);
    if (synth == nullptr || op < 1 || op > 4)
        return;
    auto* panel = synth->operatorPanels[(size_t)(op - 1)];
    if (panel == nullptr)
        return;

    if (field.contains("Point"))
    {
        const int point = digitAt(10);
        auto* lfo = panel->pointLfoPanel;
        if (lfo != nullptr && point >= 1 && point <= 4 && lfo->getSelectedPoint() != point - 1)
            lfo->selectPoint(point - 1);
        // Control points are outside the tabs, so no tab is chosen for them.
        return;
    }
    // The order of the tests decides mixed names: "Pitch" wins over all, and "Interp" leads to
    // WAVE even beside "PD", while "Wave Type" with "PD" falls through to the PD tab. No match
    // leaves the tab alone.
    int tab = -1;
    if (field.contains("Pitch"))
        tab = GenComponent::tuneTab;
    else if ((field.contains("Wave Type") && !field.contains("PD")) || field.contains("Interp"))
        tab = GenComponent::waveTab;
    else if (field.contains("PD"))
        tab = GenComponent::pdTab;
    else if (field.contains("AmpEnv"))
        tab = GenComponent::ampTab;
    // As a click on the tab would.
    if (tab >= 0)
        panel->buttonClicked(panel->tabButtons[(size_t)tab]);
}

// Targets sit at different depths in the editor, so their bounds are converted to this layer's
// coordinates before any layout or drawing.
juce::Rectangle<int> OnboardingComp::targetArea(juce::Component& target) const
{
    return getLocalArea(&target, target.getLocalBounds());
}

// Places the box from the target alone; resized keeps it inside the window. For a target at (400,
// 100) of size 40 x 40, right gives x = 465, left gives x = 107, and bottom gives x = 400 + 20 -
// 134 = 286 and y = 165.
juce::Rectangle<int> OnboardingComp::textBoxBounds(juce::Rectangle<int> t, int p, juce::Rectangle<int> layer)
{
    switch (p)
    {
    case left:
        return {t.getX() - 293, t.getY(), boxWidth, boxHeight};
    case right:
        return {t.getRight() + 25, t.getY(), boxWidth, boxHeight};
    case top:
        return {t.getX() + t.getWidth() / 2 - 134, t.getY() - 161, boxWidth, boxHeight};
    case bottom:
        return {t.getX() + t.getWidth() / 2 - 134, t.getBottom() + 25, boxWidth, boxHeight};
    case center:
        return {layer.getWidth() / 2 - 134, layer.getHeight() / 2 - 136, boxWidth, boxHeight};
    default:
        return {};
    }
}

// Runs from the facing edge of the box to the middle of the target's side. It takes the box's real
// bounds, so it follows a box that resized has moved. Center gives a line of no length, which
// paint skips.
juce::Line<float> OnboardingComp::arrowLine(juce::Rectangle<int> t, juce::Rectangle<int> box, int p)
{
    const int midY = t.getY() + t.getHeight() / 2;
    const int midX = t.getX() + t.getWidth() / 2;
    switch (p)
    {
    case left:
        return {(float)box.getRight(), (float)midY, (float)t.getX(), (float)midY};
    case right:
        return {(float)box.getX(), (float)midY, (float)t.getRight(), (float)midY};
    case top:
        return {(float)midX, (float)box.getBottom(), (float)midX, (float)t.getY()};
    case bottom:
        return {(float)midX, (float)box.getY(), (float)midX, (float)t.getBottom()};
    default:
        return {};
    }
}

//==============================================================================
void OnboardingComp::resized()
{
    const juce::ScopedLock sl(lock);
    // Starting from the present bounds keeps the box where it is when a step beside a control has
    // lost its target.
    auto box = textBox->getBounds();
    auto* target = getTarget();
    if (placement == center)
        box = textBoxBounds({}, center, getLocalBounds()).expanded(3);
    else if (target != nullptr)
        box = textBoxBounds(targetArea(*target), placement, getLocalBounds()).expanded(3);
    // The whole box stays inside the window, whatever the placement.
    if (!getLocalBounds().isEmpty())
        box = box.constrainedWithin(getLocalBounds());
    textBox->setBounds(box);

    // The button goes under the box when 20 pixels fit there, otherwise above it. In a window 600
    // high, a box ending at 570 has it at 570, while one ending at 590 has it 20 above the box's
    // top.
    const int y = box.getBottom() + 20 < getHeight() ? box.getBottom() : box.getY() - 20;
    abortButton->setBounds(box.getRight() - 80, y, 80, 18);
}

void OnboardingComp::paint(juce::Graphics& g)
{
    const juce::ScopedLock sl(lock);
    auto* target = getTarget();
    if (target == nullptr || placement == center)
        return;
    // The morph pad gets the widest frame: 2 + 24 pixels here and 1 more when drawn, so 27 on each
    // side.
    auto r = targetArea(*target).expanded(2);
    if (targetField == "MorphPad")
        r = r.expanded(24);
    else if (targetField == "ModulatorMap")
        r = r.expanded(2);

    // Alpha bytes 0, 31, 63 ... 255 over the pulse's nine steps.
    g.setColour(juce::Colour(frameColour).withAlpha((juce::uint8)(counter * 0.125f * 255.0f)));
    g.drawRect(r.expanded(1).toFloat(), 3.0f);
    const auto arrow = arrowLine(r, textBox->getBounds(), placement);
    if (arrow.getLength() > 0.0f)
        g.drawArrow(arrow, 3.0f, 10.0f, 5.0f);
}

// Moves the counter up to 8 and back down to 0, turning at both ends, so a full pulse takes 16
// ticks.
void OnboardingComp::timerCallback()
{
    const juce::ScopedLock sl(lock);
    counter += direction;
    if (counter >= 8)
        direction = -1;
    else if (counter < 1)
        direction = 1;
    if (auto* target = getTarget())
    {
        // Only the surroundings of the target are redrawn on each tick. The margin of 42 pixels
        // has to stay larger than the widest frame, 27, or its edges would keep an old brightness.
        const auto area = targetArea(*target).expanded(42).getIntersection(getLocalBounds());
        if (!area.isEmpty())
            repaint(area);
    }
}

// Ties the timer to visibility, so showing or hiding the layer is all that callers need to do.
void OnboardingComp::visibilityChanged()
{
    if (isVisible())
        startTimer(pulseMs);
    else
        stopTimer();
}

void OnboardingComp::buttonClicked(juce::Button* b)
{
    // Aborting takes the same way out as the last step, so the user's sound comes back here too.
    if (b == abortButton)
        endTour();
}
