/*
 * Draws a rotary knob for one host parameter and lets the same knob edit the depth of what
 * modulates it. editState decides what the slider's value means: in the two depth-edit states it
 * is a depth from 0 to 1, otherwise the parameter's value. normalisedPosition keeps the knob's
 * place in the parameter's range through a depth edit, so that leaving it can restore the knob.
 * Menu choices, drops and refreshes change the state and pass assignments to the engine; drags go
 * through valueChanged and then the listener filter, which keeps depths from the panel.
 */
#include "ui/toolkit/VxSlider.h"

#include "core/DravelAudioProcessor.h"
#include "ui/toolkit/DisplayScale.h"
#include "ui/toolkit/DvLookAndFeel.h"
#include "ui/toolkit/VxMenuRunner.h"
#include "ui/toolkit/MouseButtons.h"
#include "ui/toolkit/VxControlHost.h"
#include "ui/toolkit/VxControlMouseListener.h"
#include "ui/toolkit/VxFonts.h"

#include <charconv>

namespace
{
// The frames are stacked from top to bottom, so one frame's height is the image's height divided
// by this count.
constexpr int filmstripFrames = 256;
constexpr double depthStep = 0.01;

// The shortest text that reads back as the same float.
juce::String shortestText(float v)
{
    // to_chars writes no terminating zero, so the length comes from the returned end pointer. The
    // shortest form of a float fits well within 32 characters.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), v);
    return juce::String(buffer, (size_t)(result.ptr - buffer));
}

// A slot that follows the key switch takes the switch asked for last, which the next block may still
// have to apply: waiting for that block here, with no lock held, keeps the assignment from applying the
// engine's whole queue under the engine lock, and what the knob shows reads the switch as made.
// Switches asked for after the wait are left to the next block, which moves the slot with them.
void assignAfterKeySwitches(DravelAudioProcessor& processor, int source, int destination, bool enable,
                            float depth, bool follow, int sequencer)
{
    auto& instrument = processor.instrument;
    const auto mark = instrument.markQueuedSettings();
    instrument.waitForQueuedSettings(mark);
    instrument.assignMacroControl(source, destination, enable, depth, follow, sequencer, &mark);
}

// Waits for the settings queued so far before handing out the instrument, so that the caller reads
// the selected modulator as the last queued switch leaves it.
Instrument& keySwitchesApplied(DravelAudioProcessor& processor)
{
    auto& instrument = processor.instrument;
    instrument.waitForQueuedSettings(instrument.markQueuedSettings());
    return instrument;
}

juce::Path ringSegment(juce::Rectangle<float> box, float from, float to, float innerProportion)
{
    juce::Path p;
    p.addPieSegment(box, from, to, innerProportion);
    return p;
}
} // namespace

//==============================================================================
VxSlider::VxSlider(DravelAudioProcessor* p, VxControlHost* e, int index, double step, const juce::Image& knob,
                   const juce::Image& depthFilmstrip, juce::Slider::Listener* listener, int destination)
    : HostParamControl(p, index), knobImage(knob), depthImage(depthFilmstrip), destinationId(destination),
      interval(step)
{
    initialise(e, step, listener);
}

// A knob without a modulation destination: -1 turns off the slot lookups, the drop target and the
// Enable Mod menus until setModulationDestination gives it one.
VxSlider::VxSlider(DravelAudioProcessor* p, VxControlHost* e, int index, double step, const juce::Image& knob,
                   juce::Slider::Listener* listener)
    : VxSlider(p, e, index, step, knob, juce::Image(), listener, -1)
{
}

VxSlider::~VxSlider()
{
    // A drag still open has told the host that a gesture began, so its end is sent first, while
    // the parameter can still be reached.
    finishDrag();
    stopTimer();
    if (hoverListener != nullptr)
        removeMouseListener(hoverListener);
    // The toolkit slider ends its own drag bookkeeping after this object has gone: nothing of ours
    // may hear of it.
    removeListener(&listenerFilter);
    if (editor != nullptr)
        editor->removeModulatableSlider(this);
}

void VxSlider::initialise(VxControlHost* e, double step, juce::Slider::Listener* listener)
{
    editor = e;
    listenerFilter.panel = listener;
    addListener(&listenerFilter);
    if (editor != nullptr)
        if (auto* hover = editor->getControlMouseListener())
        {
            hoverListener = hover;
            addMouseListener(hover, false);
        }

    interval = step;
    setSliderStyle(juce::Slider::RotaryVerticalDrag);
    setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
    setScrollWheelEnabled(false);
    // The range comes before the value, because the slider limits a value to the range it has at
    // that moment.
    setParameterRange();
    if (auto* p = getDvParameter())
    {
        setValueSilently(p->value);
        normalisedPosition = p->getValue();
    }

    if (destinationId != -1 && editor != nullptr)
        editor->addModulatableSlider(this);
    refreshModulationState();

    // refreshModulationState returns at once for a knob without a destination, so a macro on such
    // a knob is picked up here. A modulation already shown has changed editState and takes
    // precedence.
    if (auto* p = getDvParameter(); p != nullptr && p->macroIndex != -1 && editState == plain)
    {
        editState = macroAssigned;
        depth = p->macroDepth;
    }
}

bool VxSlider::isLeftHanded() const
{
    return editor != nullptr && editor->isLeftHanded();
}

//==============================================================================
DravelAudioProcessor& VxSlider::getProcessor() const
{
    return *static_cast<DravelAudioProcessor*>(processor);
}

DvParameter* VxSlider::getDvParameter() const
{
    return getProcessor().getDvParameter(getParameterIndex());
}

// Null without a destination, so callers test the result. Otherwise the pointer leads to the
// engine's own slot, and what is read through it can differ from one call to the next.
MacroControl* VxSlider::getMacroControl() const
{
    if (destinationId == -1)
        return nullptr;
    return getProcessor().instrument.getMacroControl(destinationId);
}

bool VxSlider::followsKeySwitch() const
{
    const MacroControl* slot = getMacroControl();
    return slot != nullptr && slot->followKeySwitch;
}

// Only source 9, the sequencers, has an index; the modulators 0 to 7 and velocity, 8, give -1. The
// answer depends on modulationSource, so it must be asked for before that field is cleared.
int VxSlider::sequencerIndexForSource() const
{
    if (modulationSource < 9)
        return -1;
    const MacroControl* slot = getMacroControl();
    return slot != nullptr ? (int)slot->sequencerIndex : -1;
}

// Passes the slot's follow flag and sequencer back along with the new depth, so that turning the
// depth keeps both.
void VxSlider::assignDepthToEngine()
{
    if (modulationSource == -1 || destinationId == -1)
        return;
    assignAfterKeySwitches(getProcessor(), modulationSource, destinationId, true, (float)depth,
                           followsKeySwitch(), sequencerIndexForSource());
}

void VxSlider::setParameterRange()
{
    if (auto* p = getDvParameter())
        setRange(p->minValue, p->maxValue, interval);
}

// During a depth edit the step is only stored, since the range then belongs to the depth;
// leaveDepthEditing applies it through setParameterRange.
void VxSlider::setInterval(double step)
{
    interval = step;
    if (!isEditingDepth())
        setParameterRange();
}

void VxSlider::setValueSilently(double v)
{
    setValue(v, juce::dontSendNotification);
}

void VxSlider::enterDepthEditing()
{
    setRange(0.0, 1.0, depthStep);
    setValueSilently(depth);
}

// The range must be restored first, because the conversion uses the current one. With a parameter
// range of 0 to 127 and no skew, position 0.5 becomes 63.5 before snapping; in the depth range it
// would become 0.5.
void VxSlider::leaveDepthEditing()
{
    setParameterRange();
    setValueSilently(proportionOfLengthToValue(normalisedPosition));
}

//==============================================================================
void VxSlider::refreshModulationState()
{
    if (destinationId == -1)
        return;
    const MacroControl* slot = getMacroControl();
    if (slot != nullptr && slot->enabled)
    {
        showModulation(slot->getSourceIndex(), slot->sequencerIndex);
        depth = slot->depth;
        return;
    }

    removeModulation();
    // removeModulation ends only a modulation depth edit. This catches a macro depth edit, whose
    // range of 0 to 1 must not outlast its state.
    if (isEditingDepth())
        leaveDepthEditing();
    showMacroOrNothing();
    repaint();
}

// A plain knob keeps its last depth, which assignMacro uses if a macro is given to it later.
void VxSlider::showMacroOrNothing()
{
    auto* p = getDvParameter();
    if (p != nullptr && p->macroIndex != -1)
    {
        editState = macroAssigned;
        depth = p->macroDepth;
    }
    else
        editState = plain;
}

void VxSlider::setModulationDestination(int id)
{
    destinationId = id;
    refreshModulationState();
}

// Assigns the source to the slot as well as showing it, with the slot's present depth and follow
// flag. Sources above 9 count as 9, the sequencers, and an index of -1 then means the sequencer
// the slot already has. "Seq Mod 3" arrives as source 9 with index 2 and sends 2; source 4 sends
// -1.
void VxSlider::showModulation(int source, int sequencerIndex)
{
    const MacroControl* slot = getMacroControl();
    if (slot == nullptr || source < 0)
        return;
    // A depth edit in progress ends: the knob's range is the parameter's again.
    if (isEditingDepth())
        leaveDepthEditing();

    modulationSource = juce::jmin(source, 9);
    depth = slot->depth;
    int sent = -1;
    if (modulationSource == 9)
        sent = sequencerIndex != -1 ? sequencerIndex : (int)slot->sequencerIndex;
    assignAfterKeySwitches(getProcessor(), modulationSource, destinationId, true, (float)depth,
                           slot->followKeySwitch, sent);
    // The timer polls the slot's displayValue and moves the tick on the ring until
    // removeModulation stops it.
    startTimer(modulationDisplayIntervalMs);
    editState = modulationShown;
    repaint();
}

// The slot is disabled with the source it had, so the engine call comes before modulationSource is
// cleared. With no source shown, this only stops the timer, ends a modulation depth edit and
// redraws.
void VxSlider::removeModulation()
{
    stopTimer();
    if (editState == modulationDepthEdit)
        leaveDepthEditing();
    if (modulationSource != -1)
    {
        if (destinationId != -1)
            getProcessor().instrument.assignMacroControl(modulationSource, destinationId, false, (float)depth,
                                                         false, sequencerIndexForSource());
        modulationSource = -1;
        // A macro the parameter still has (a key-switch modulation leaves it in place) shows again.
        showMacroOrNothing();
    }
    repaint();
}

// Takes away the modulation as well as the macro and leaves the knob plain, which makes it the
// first step before most new assignments. macroIndex is cleared before removeModulation runs,
// which would otherwise find the macro and show it again. depth survives.
void VxSlider::clearMacroAssignment()
{
    auto* p = getDvParameter();
    if (p != nullptr && p->macroIndex != -1)
    {
        if (auto* macro = dynamic_cast<DvMacroParameter*>(
                getProcessor().getDvParameter(DvMacroParameter::firstMacroIndex + p->macroIndex)))
            macro->removeTarget(p);
        p->macroIndex = -1;
        if (editState == macroDepthEdit)
            leaveDepthEditing();
        editState = plain;
    }
    if (modulationSource != -1)
    {
        removeModulation();
        editState = plain;
    }
    repaint();
}

// Switches the slot without clearing the knob's source, so a later call can enable it again.
// Switching off also sends the follow flag as false. An index of -1 keeps the slot's own
// sequencer.
void VxSlider::setModulationEnabled(bool enable, int sequencerIndex)
{
    if (modulationSource == -1 || destinationId == -1)
        return;
    int sent = -1;
    if (modulationSource >= 9)
        sent = sequencerIndex != -1 ? sequencerIndex : sequencerIndexForSource();
    assignAfterKeySwitches(getProcessor(), modulationSource, destinationId, enable, (float)depth,
                           enable && followsKeySwitch(), sent);
}

void VxSlider::setModulationDepth(double newDepth)
{
    depth = juce::jlimit(0.0, 1.0, newDepth);
    repaint();
}

// editState decides what is reset: a depth goes to 0.5, anything else to the parameter's default.
// The silent set notifies nobody, so each branch passes the value on itself.
void VxSlider::resetToDefault()
{
    auto* p = getDvParameter();
    if (p == nullptr)
        return;
    switch (editState)
    {
    case modulationDepthEdit:
        depth = 0.5;
        setValueSilently(0.5);
        assignDepthToEngine();
        break;
    case macroDepthEdit:
        depth = 0.5;
        setValueSilently(0.5);
        p->macroDepth = 0.5f;
        break;
    default:
    {
        // One gesture around the change, so the host records the reset as one step.
        const bool framed = !dragging && p->automatable;
        // A drag in progress has its own gesture, so none is opened inside it.
        if (framed)
            p->beginChangeGesture();
        setValueSilently(p->defaultValue);
        getProcessor().setParameterFromEditor(getParameterIndex(), p->defaultValue);
        // Called by hand because the silent set skips it: normalisedPosition and, with a macro,
        // macroMid have to follow the new value.
        valueChanged();
        if (framed)
            p->endChangeGesture();
        break;
    }
    }
    repaint();
}

// The drag ends first, so that its gesture and any refresh it held back are settled on the
// parameter that was dragged.
void VxSlider::setParameterIndex(int newIndex)
{
    finishDrag();
    HostParamControl::setParameterIndex(newIndex);
}

//==============================================================================
void VxSlider::valueChanged()
{
    const double v = getValue();
    auto* p = getDvParameter();
    switch (editState)
    {
    // In a depth edit the value goes to the slot or the macro and normalisedPosition is left
    // alone, so the parameter's place is still known when the edit ends.
    case modulationDepthEdit:
        depth = v;
        assignDepthToEngine();
        break;
    case macroDepthEdit:
        depth = v;
        if (p != nullptr)
            p->macroDepth = (float)v;
        break;
    case plain:
    case modulationShown:
    case macroAssigned:
        normalisedPosition = valueToProportionOfLength(v);
        if (p == nullptr)
            break;
        if (editState == modulationShown)
        {
            // Without a note driving the slot, the tick shows the parameter's own value. The listener
            // has not written the new value yet: this is the value before it.
            if (MacroControl* slot = getMacroControl(); slot != nullptr && !slot->started)
            {
                slot->displayValue = p->getValue();
                shownModulationValue = p->getValue();
            }
        }
        else if (editState == macroAssigned)
        {
            // Moves the macro's range with the knob and keeps the relative place taken at the
            // start of the drag. With depth 0.2 and place 0.75, turning the knob to 0.7 gives 0.7
            // + 0.2 * (1 - 1.5) = 0.6. The range is then 0.4 to 0.8, in which 0.7 lies at 0.75
            // again.
            const double d = p->macroDepth;
            p->macroMid =
                (float)juce::jlimit(0.0, 1.0, normalisedPosition + d * (1.0 - 2.0 * macroRelativePosition));
        }
        break;
    }
}

void VxSlider::ListenerFilter::sliderValueChanged(juce::Slider* s)
{
    // A depth is no parameter value: the panel must not write it.
    if (!knob.isEditingDepth())
    {
        if (panel != nullptr)
            panel->sliderValueChanged(s);
    }
    else if (knob.onDepthTurned)
        knob.onDepthTurned();
}

// Passed on in depth edits too, so the panel can see a drag start and end with no value change
// between them.
void VxSlider::ListenerFilter::sliderDragStarted(juce::Slider* s)
{
    if (panel != nullptr)
        panel->sliderDragStarted(s);
}

void VxSlider::ListenerFilter::sliderDragEnded(juce::Slider* s)
{
    if (panel != nullptr)
        panel->sliderDragEnded(s);
}

//==============================================================================
void VxSlider::beginGesture()
{
    endGesture();
    auto* p = getDvParameter();
    if (p != nullptr && p->automatable)
    {
        gestureIndex = getParameterIndex();
        p->beginChangeGesture();
    }
}

void VxSlider::endGesture()
{
    if (gestureIndex == -1)
        return;
    const int index = gestureIndex;
    // Cleared before the call, so an endGesture reached from within it finds nothing left to
    // close.
    gestureIndex = -1;
    if (auto* p = getProcessor().getDvParameter(index))
        p->endChangeGesture();
}

void VxSlider::startedDragging()
{
    // A drag whose mouse-up never came is over now.
    finishDrag();
    dragging = true;
    beginGesture();
    if (editState == macroAssigned)
        if (auto* p = getDvParameter())
        {
            // Finds the knob's place within the macro's range, 0 at the low end and 1 at the high
            // end. With macroMid 0.5, depth 0.2 and the knob at 0.6, the range is 0.3 to 0.7 and
            // the place is 0.3 / 0.4 = 0.75. A depth of zero leaves no width to divide by and
            // gives 1.
            const double m = p->macroMid, d = p->macroDepth;
            const double width = (m + d) - (m - d);
            macroRelativePosition = width > 0.0 ? (normalisedPosition - (m - d)) / width : 1.0;
        }
}

void VxSlider::stoppedDragging()
{
    // finishDrag may have run already, for instance when the knob was hidden during the drag; the
    // toolkit's later notice is then ignored.
    if (!dragging)
        return;
    finishDrag();
    if (auto* p = getDvParameter())
        shownModulationValue = p->getValue();
}

// Ends a drag for mouse-up, hiding, disabling, removal from the parent, a new parameter index and
// destruction alike; a repeated call does nothing. dragging must be false before the refresh, or
// handleParameterRefresh would put it off again.
void VxSlider::finishDrag()
{
    if (!dragging)
        return;
    dragging = false;
    endGesture();
    if (refreshAfterDrag)
    {
        refreshAfterDrag = false;
        handleParameterRefresh();
    }
}

void VxSlider::visibilityChanged()
{
    // A hidden knob may not get its mouse-up, which would leave the host's gesture open.
    if (!isVisible())
        finishDrag();
}

void VxSlider::enablementChanged()
{
    if (!isEnabled())
        finishDrag();
    repaint();
}

void VxSlider::parentHierarchyChanged()
{
    // Only losing its own parent ends the drag; a change farther up the tree leaves it running.
    if (getParentComponent() == nullptr)
        finishDrag();
}

//==============================================================================
void VxSlider::mouseDown(const juce::MouseEvent& e)
{
    // A context click or an Alt click does not reach the toolkit slider, so no drag starts and the
    // mouseDrag calls that follow return at once.
    if (mouse_buttons::isContextClick(isLeftHanded()))
        openContextMenu();
    else if (mouse_buttons::current().isAltDown())
        resetToDefault();
    else
    {
        juce::Slider::mouseDown(e);
        // The toolkit's mouseDown calls startedDragging only when a drag really begins, which a
        // disabled slider does not do, so the flag tells whether anchors are needed.
        if (dragging)
        {
            dragAnchorY = dragLastY = e.position.y;
            dragAnchorProportion = dragProportion = valueToProportionOfLength(getValue());
            dragFine = e.mods.isShiftDown();
        }
    }
    repaint();
}

void VxSlider::mouseDrag(const juce::MouseEvent& e)
{
    if (!dragging || !isEnabled())
        return;
    // Switching between fine and coarse starts a new stretch from the last position, so the knob
    // never jumps.
    const bool fine = e.mods.isShiftDown();
    if (fine != dragFine)
    {
        dragFine = fine;
        dragAnchorY = dragLastY;
        dragAnchorProportion = dragProportion;
    }
    dragLastY = e.position.y;
    // y grows downwards, so moving up raises the value. From 0.4, a move up by half of
    // pixelsForFullRange gives 0.9, and a move by all of it gives 1.4, held at 1. In fine mode the
    // same path has its effect divided by fineDragFactor.
    const double pixels = pixelsForFullRange * (fine ? fineDragFactor : 1.0);
    dragProportion =
        juce::jlimit(0.0, 1.0, dragAnchorProportion + (double)(dragAnchorY - e.position.y) / pixels);
    // Sent synchronously, so valueChanged and the listeners have run before the next mouse event
    // is handled.
    setValue(proportionOfLengthToValue(dragProportion), juce::sendNotificationSync);
}

void VxSlider::mouseDoubleClick(const juce::MouseEvent& e)
{
    if (!isEnabled())
        return;
    juce::Slider::mouseDoubleClick(e);
    // A double click resets only a plain knob. With a modulation or a macro it enters depth
    // editing, and the next one leaves it.
    switch (editState)
    {
    case plain:
        resetToDefault();
        break;
    case modulationShown:
        if (destinationId != -1)
        {
            editState = modulationDepthEdit;
            enterDepthEditing();
        }
        break;
    case modulationDepthEdit:
        if (destinationId != -1)
        {
            editState = modulationShown;
            leaveDepthEditing();
        }
        break;
    case macroAssigned:
        editState = macroDepthEdit;
        enterDepthEditing();
        break;
    case macroDepthEdit:
        if (auto* p = getDvParameter())
        {
            // Puts the knob back at the same relative place in a range whose depth may have
            // changed. With macroMid 0.5, place 0.75 and a depth now at 0.1, this is 0.4 + 0.2 *
            // 0.75 = 0.55. leaveDepthEditing then shows that position.
            const double m = p->macroMid, d = p->macroDepth;
            normalisedPosition = (m - d) + 2.0 * d * macroRelativePosition;
        }
        editState = macroAssigned;
        leaveDepthEditing();
        break;
    }
    repaint();
}

namespace
{
// A separator only between groups: never first in a menu, never two in a row.
void separate(juce::PopupMenu& menu)
{
    // The menu is walked to its end because the last item alone tells whether a separator is
    // already there.
    bool any = false, lastIsSeparator = false;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        any = true;
        lastIsSeparator = it.getItem().isSeparator;
    }
    if (any && !lastIsSeparator)
        menu.addSeparator();
}
} // namespace

// An item id is its group's first id plus an index from 0, while the text counts from 1:
// modulationSource 2 gives removeModFirst + 2 and "Remove Mod 3". handleMenuChoice reverses the
// same offsets, so the two must change together. Without a parameter the menu stays empty.
juce::PopupMenu VxSlider::buildContextMenu()
{
    juce::PopupMenu menu;
    auto* p = getDvParameter();
    if (p == nullptr)
        return menu;
    const MacroControl* slot = getMacroControl();
    const bool keySwitched = slot != nullptr && slot->followKeySwitch;

    if (destinationId != -1)
    {
        if (modulationSource != -1)
        {
            // Asked first, because a slot that follows the key switch has an ordinary modulator as
            // its source and would otherwise be listed by number.
            if (keySwitched)
                menu.addItem(removeKeySwitchMod, "Remove Key-Switch Mod");
            else if (modulationSource <= 7)
                menu.addItem(removeModFirst + modulationSource,
                             "Remove Mod " + juce::String(modulationSource + 1));
            else if (modulationSource == 8)
                menu.addItem(removeVelocityMod, "Remove Velocity Mod");
            else
            {
                // An index of -1 becomes 0, which keeps the id within the group's eight.
                const int q = juce::jlimit(0, 7, sequencerIndexForSource());
                menu.addItem(removeSeqModFirst + q, "Remove Seq Mod " + juce::String(q + 1));
            }
        }
        const int macro = p->macroIndex;
        if (macro == 0 || macro == 1)
            menu.addItem(removeMacroFirst + macro, "Remove Macro " + juce::String(macro + 1));

        juce::PopupMenu enable;
        if (p->modulatable)
            for (int n = 1; n <= 8; ++n)
                enable.addItem(enableModFirst + n - 1, "Mod " + juce::String(n));
        // A parameter holds one macro at a time, so these are offered only when it has none.
        if (macro == -1)
        {
            separate(enable);
            enable.addItem(macroOne, "Macro 1");
            enable.addItem(macroTwo, "Macro 2");
        }
        if (!keySwitched)
        {
            separate(enable);
            enable.addItem(keySwitchMod, "Key-Switch Mod");
        }
        if (modulationSource != 8)
        {
            separate(enable);
            enable.addItem(velocityMod, " Velocity Mod");
        }
        menu.addSubMenu("Enable Mod", enable);

        if (p->seqModulatable)
        {
            juce::PopupMenu sequencers;
            for (int n = 1; n <= 8; ++n)
                sequencers.addItem(enableSeqModFirst + n - 1, "Seq Mod " + juce::String(n));
            separate(menu);
            menu.addSubMenu("Enable Seq Mod", sequencers);
        }
        separate(menu);
    }

    // A parameter driven by several controllers offers the lowest one.
    const int controller = getProcessor().instrument.findControllerOfParameter(getParameterIndex());
    if (controller >= 0)
        menu.addItem(midiUnlearn, "Midi Unlearn: " + juce::String(controller));
    else
        menu.addItem(midiLearn, "Midi Learn");

    if (p->morphable && p->inXYMorph)
    {
        separate(menu);
        menu.addItem(removeFromMorph, "Remove From Morph Pad");
    }
    separate(menu);
    menu.addItem(toDefault, "To Default Value (Alt/Option+Click)");
    return menu;
}

void VxSlider::openContextMenu()
{
    // The menu answers later (a plug-in has no modal loop): the controller its unlearn item names is
    // the one it showed.
    const int controller = getProcessor().instrument.findControllerOfParameter(getParameterIndex());
    // The callback can hold a plain this, since showContextMenu runs it only while its target,
    // this knob, still exists.
    vx_menus::showContextMenu(
        buildContextMenu(), *this, [this, controller](int itemId) { handleMenuChoice(itemId, controller); },
        DvLookAndFeel::getInstance());
}

void VxSlider::assignMacro(int macro)
{
    auto* p = getDvParameter();
    if (p == nullptr || (macro != 0 && macro != 1))
        return;
    // Must come before macroIndex is overwritten, as it needs the old index to unregister the
    // parameter from its former macro. depth and normalisedPosition pass through it unchanged and
    // become the new macro's depth and centre: a knob at 0.6 with depth 0.2 gets a range of 0.4 to
    // 0.8.
    clearMacroAssignment();
    if (auto* m = dynamic_cast<DvMacroParameter*>(
            getProcessor().getDvParameter(DvMacroParameter::firstMacroIndex + macro)))
        m->addTarget(p);
    p->macroIndex = macro;
    p->macroDepth = (float)depth;
    p->macroMid = (float)normalisedPosition;
    editState = macroAssigned;
    repaint();
}

void VxSlider::assignKeySwitchModulation()
{
    const MacroControl* slot = getMacroControl();
    if (slot == nullptr)
        return;
    // The switch's modulator takes the slot over from whatever drove it (one source per slot), and
    // from now on follows the switch. A macro stays.
    // The knob shows the source the engine gave the slot: the switch as made, one still queued included.
    auto& instrument = keySwitchesApplied(getProcessor());
    instrument.assignMacroControl(instrument.modulatorBank.getSelectedModulator(), destinationId, true,
                                  slot->depth, true, -1);
    showModulation(slot->getSourceIndex(), -1);
    repaint();
}

void VxSlider::handleMenuChoice(int itemId, int learnedController)
{
    auto* p = getDvParameter();
    if (p == nullptr)
        return;
    auto& instrument = getProcessor().instrument;

    // Ids turn back into indices from 0: enableModFirst + 4, shown as "Mod 5", becomes source 4.
    // The old macro or source is cleared before the new one is shown.
    if (itemId >= enableModFirst && itemId < enableModFirst + 8)
    {
        clearMacroAssignment();
        showModulation(itemId - enableModFirst, -1);
    }
    else if (itemId >= enableSeqModFirst && itemId < enableSeqModFirst + 8)
    {
        clearMacroAssignment();
        showModulation(9, itemId - enableSeqModFirst);
    }
    else if (itemId == macroOne || itemId == macroTwo)
        assignMacro(itemId - macroOne);
    else if (itemId == velocityMod)
    {
        clearMacroAssignment();
        showModulation(8, -1);
    }
    else if (itemId == keySwitchMod)
        assignKeySwitchModulation();
    else if (itemId == midiLearn)
        instrument.setCcLearnTarget(getParameterIndex());
    else if (itemId == toDefault)
        resetToDefault();
    else if (itemId == removeFromMorph)
        instrument.snapshot.removeMorphParameter(getParameterIndex());
    else if ((itemId >= removeModFirst && itemId < removeModFirst + 8) ||
             (itemId >= removeSeqModFirst && itemId < removeSeqModFirst + 8) || itemId == removeVelocityMod)
        removeModulation();
    else if (itemId == removeMacroFirst || itemId == removeMacroFirst + 1)
        clearMacroAssignment();
    else if (itemId == removeKeySwitchMod)
    {
        // The follow flag is dropped while the slot is still enabled; removeModulation then
        // disables the slot.
        if (const MacroControl* slot = getMacroControl())
            instrument.assignMacroControl(modulationSource, destinationId, true, slot->depth, false, -1);
        removeModulation();
    }
    else if (itemId == midiUnlearn)
    {
        // Only while the controller still drives this parameter: a learn since the menu opened wins.
        if (learnedController >= 0 && learnedController < Instrument::numControllers &&
            instrument.controllerMap[learnedController] == getParameterIndex())
            instrument.controllerMap[learnedController] = -1;
    }
    repaint();
}

// Descriptions must match exactly, capitals and spaces included. "Mod3" has no space, unlike the
// menu's text, and gives index 2.
VxSlider::DropSource VxSlider::dropSourceFor(const juce::String& d)
{
    for (int n = 1; n <= 8; ++n)
        if (d == "Mod" + juce::String(n))
            return {DropSource::modulator, n - 1};
    if (d == "MACRO-1")
        return {DropSource::macro, 0};
    if (d == "MACRO-2")
        return {DropSource::macro, 1};
    if (d == "VELOCITY MOD")
        return {DropSource::velocity, -1};
    if (d == "KEY-SWITCH MOD")
        return {DropSource::keySwitch, -1};
    return {};
}

bool VxSlider::isInterestedInDragSource(const SourceDetails& details)
{
    return destinationId != -1 && dropSourceFor(details.description.toString()).kind != DropSource::none;
}

void VxSlider::itemDragEnter(const SourceDetails& details)
{
    if (isInterestedInDragSource(details))
        setDropHighlight(true);
}

void VxSlider::itemDragMove(const SourceDetails& details)
{
    // Repeated for each move at no cost in drawing, since setDropHighlight returns when nothing
    // has changed.
    itemDragEnter(details);
}

void VxSlider::itemDragExit(const SourceDetails&)
{
    setDropHighlight(false);
}

void VxSlider::itemDropped(const SourceDetails& details)
{
    setDropHighlight(false);
    if (destinationId != -1)
        applyDrop(dropSourceFor(details.description.toString()));
}

// Follows the same paths as the menu: a modulator or velocity clears a macro first, while the key
// switch leaves it in place.
void VxSlider::applyDrop(const DropSource& source)
{
    switch (source.kind)
    {
    case DropSource::macro:
        assignMacro(source.index);
        break;
    case DropSource::keySwitch:
        assignKeySwitchModulation();
        break;
    case DropSource::modulator:
        clearMacroAssignment();
        showModulation(source.index, -1);
        break;
    case DropSource::velocity:
        clearMacroAssignment();
        showModulation(8, -1);
        break;
    case DropSource::none:
        break;
    }
}

void VxSlider::setDropHighlight(bool on)
{
    if (dropHighlight == on)
        return;
    dropHighlight = on;
    repaint();
}

//==============================================================================
void VxSlider::handleParameterRefresh()
{
    // The user's drag wins while it lasts; the processor's value shows when it ends.
    if (dragging)
    {
        refreshAfterDrag = true;
        return;
    }
    auto* p = getDvParameter();
    if (p == nullptr)
        return;
    normalisedPosition = p->getValue();
    // During a depth edit the slider's value is the depth, so only the stored position changes;
    // leaveDepthEditing shows it later.
    if (!isEditingDepth())
    {
        // A stepped parameter is placed by its value in units, not by the raw normalised one. If
        // denormalise gives 1 in a range of 0 to 3, the position becomes 1/3.
        if (p->numSteps != 0 && p->maxValue > p->minValue)
        {
            const float units = p->denormalise((float)normalisedPosition);
            normalisedPosition = (units - p->minValue) / (p->maxValue - p->minValue);
        }
        setValueSilently((float)proportionOfLengthToValue(normalisedPosition));
    }
    repaint();
}

void VxSlider::timerCallback()
{
    const MacroControl* slot = getMacroControl();
    if (slot == nullptr)
        return;
    const double value = slot->displayValue;
    if (value == shownModulationValue)
        return;
    // Only the modulation tick moves: its old and new places are redrawn.
    const Ring ring = ringFor(getWidth(), getHeight(), display_scale::current());
    auto tickArea = [&ring](double v)
    {
        // The 0.05 radians to each side and the inner proportion 0.82 must match the tick drawn in
        // paintAssignment, or parts of the old tick would stay on screen. The extra pixel covers
        // its smoothed edges.
        const float t = ring.startAngle + (ring.endAngle - ring.startAngle) * (float)v;
        return ringSegment(ring.box, t - 0.05f, t + 0.05f, 0.82f)
            .getBounds()
            .expanded(1.0f)
            .getSmallestIntegerContainer();
    };
    const auto before = tickArea(shownModulationValue);
    shownModulationValue = value;
    repaint(before.getUnion(tickArea(value)));
}

//==============================================================================
juce::String VxSlider::getInfoText()
{
    auto* p = getDvParameter();
    if (modulationSource == -1 || p == nullptr)
        return HostParamControl::getInfoText();

    // The range around the knob's place in the parameter's range (also while the depth is edited,
    // when the knob's own value is the depth).
    const float position = (float)normalisedPosition;
    // Ends beyond the parameter's range are held at its limits. With a range of 0 to 100, position
    // 0.7 and depth 0.4, lo is 0.3 and gives 30, while hi is 1.1 and gives 100; skewedValue is
    // applied to both before they are shown.
    const float lo = position - (float)depth, hi = position + (float)depth;
    auto unitsAt = [p](float proportion) { return p->minValue + (p->maxValue - p->minValue) * proportion; };
    const float high = hi > 1.0f ? p->maxValue : unitsAt(hi);
    const float low = lo <= 0.0f ? p->minValue : unitsAt(lo);
    return " Depth: " + shortestText((float)depth) + "  Range: [" + juce::String(p->skewedValue(low), 2) +
           ", " + juce::String(p->skewedValue(high), 2) + "]";
}

//==============================================================================
VxSlider::Ring VxSlider::ringFor(int width, int height, float displayScale)
{
    const bool doubled = display_scale::wantsDoubleImages(displayScale);
    Ring ring;
    if (width <= 32)
    {
        ring.radius = doubled ? 14.5f : 14.0f;
        // These two angles lie evenly about 2 pi, the top of the circle, so a position of 0.5
        // points straight up.
        ring.startAngle = 4.0840702f; // 1.3 pi
        ring.endAngle = 8.4823008f;   // 2.7 pi
    }
    else
    {
        if (width <= 50)
        {
            ring.radius = 18.0f;
            ring.offset = doubled ? 0.0f : 0.7f;
        }
        else
            ring.radius = doubled ? 24.5f : 24.0f;
        ring.startAngle = 3.9961059f; // 1.272 pi
        ring.endAngle = 8.5451326f;   // 2.72 pi
    }
    // The ring sits two pixels below the middle. A 50 by 50 knob with single-size images has its
    // box at x = 25 + 0.7 - 18 = 7.7 and y = 25 + 2 - 18 = 9, with sides of 36.
    ring.box = {(float)width * 0.5f + ring.offset - ring.radius, (float)height * 0.5f + 2.0f - ring.radius,
                2.0f * ring.radius, 2.0f * ring.radius};
    return ring;
}

const juce::Image& VxSlider::shownImage() const
{
    // A depth edit shows the depth filmstrip; a knob without one keeps its own picture.
    if (isEditingDepth() && depthImage.isValid())
        return depthImage;
    return knobImage;
}

int VxSlider::getFrameIndex()
{
    const juce::Image& image = shownImage();
    if (!image.isValid())
        return -1;
    // In a depth edit the slider's value is the depth, so the frame is taken from
    // normalisedPosition. Position 0.5 gives 127.5, cut to frame 127, and 1 gives 255, the last
    // frame.
    const double p = editState == plain ? valueToProportionOfLength(getValue()) : normalisedPosition;
    return (int)((float)(filmstripFrames - 1) * (float)juce::jlimit(0.0, 1.0, p));
}

void VxSlider::paintFilmstrip(juce::Graphics& g)
{
    // Each filmstrip is sliced by its own size: the depth strip need not match the knob's.
    const juce::Image& image = shownImage();
    if (!image.isValid())
        return;
    const float frameH = (float)image.getHeight() / (float)filmstripFrames;
    // A strip 16384 pixels high has frames of 64 pixels, so frame 127 is read from y = 8128 and
    // scaled to the knob's bounds.
    g.drawImage(image, 0, 0, getWidth(), getHeight(), 0, (int)((float)getFrameIndex() * frameH),
                image.getWidth(), (int)frameH);
}

void VxSlider::paintLabel(juce::Graphics& g, const juce::String& text, int dx, float fontHeight)
{
    const juce::Font font = vx_fonts::robotoBold(fontHeight);
    // dx places the 16-pixel box relative to the middle: 8 centres it, and 7 puts it one pixel to
    // the right.
    juce::Rectangle<float> area((float)(getWidth() / 2 - dx), (float)(getHeight() / 2 - 5), 16.0f, 14.0f);
    // The label stays whole: a box too narrow for the text grows about its centre.
    const float needed = font.getStringWidthFloat(text) + 1.0f;
    if (needed > area.getWidth())
        area = area.withSizeKeepingCentre(needed, area.getHeight());
    g.setFont(font);
    g.setColour(juce::Colour(labelColour));
    g.drawText(text, area, juce::Justification::centred, true);
}

void VxSlider::paintAssignment(juce::Graphics& g, const Ring& ring, float displayScale)
{
    auto* p = getDvParameter();
    const bool modulation = editState == modulationShown || editState == modulationDepthEdit;
    // A modulation's range is centred on the knob's own place, a macro's on macroMid, in which the
    // knob may stand off-centre.
    const double centre = modulation || p == nullptr ? normalisedPosition : (double)p->macroMid;
    const float span = ring.endAngle - ring.startAngle;
    float lo = (float)(centre - depth), hi = (float)(centre + depth);
    // The range is cut at the ends of the ring: centre 0.8 with depth 0.3 runs from 0.5 to 1, not
    // 1.1.
    hi = juce::jmin(hi, 1.0f);
    if (lo <= 0.0f)
        lo = 0.00001f;
    const float a0 = juce::jmax(ring.startAngle, ring.startAngle + lo * span);
    const float a1 = juce::jmin(ring.endAngle, ring.startAngle + hi * span);

    const int w = getWidth();
    const bool hovered = isMouseOverOrDragging() && isEnabled();
    const bool editing = isEditingDepth();
    // The inner proportion is the size of the hole, so a smaller number draws a thicker ring.
    // Narrow knobs on a display scale above 1.5 get 0.79 whether or not the depth is being edited.
    float inner = editing ? 0.81f : 0.83f;
    if (displayScale > 1.5f && w <= 32)
        inner = 0.79f;

    g.setColour(juce::Colour(editing ? rangeColour : rangeColourShown));
    // A depth of 0 makes both angles equal, and no range is filled.
    if (a1 > a0)
        g.fillPath(ringSegment(ring.box, a0, a1, inner));

    juce::Path outline = ringSegment(ring.box, ring.startAngle, ring.endAngle, inner);
    outline.closeSubPath();
    const float thickness = w > 32 ? (hovered ? 1.2f : 0.7f) : (hovered ? 1.0f : 0.5f);
    g.setColour(isEnabled() ? findColour(juce::Slider::rotarySliderOutlineColourId)
                            : juce::Colour(disabledOutline));
    g.strokePath(outline,
                 juce::PathStrokeType(thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    if (modulation)
    {
        const float t = ring.startAngle + span * (float)shownModulationValue;
        g.setColour(juce::Colour(tickColour));
        g.fillPath(ringSegment(ring.box, t - 0.05f, t + 0.05f, 0.82f));
    }

    if (editState == macroAssigned && p != nullptr)
        paintLabel(g, "Mc" + juce::String(p->macroIndex + 1), 8, 11.0f);
    else if (editState == modulationShown)
    {
        // Tested before the source number, because a following slot also has a modulator number
        // and would be labelled with that.
        if (followsKeySwitch())
            paintLabel(g, "KS", 7, 11.0f);
        else if (modulationSource >= 0 && modulationSource <= 7)
            paintLabel(g, "M" + juce::String(modulationSource + 1), 7, 12.0f);
        else if (modulationSource == 8)
            paintLabel(g, "VEL", 8, 11.0f);
        else if (modulationSource == 9)
            paintLabel(g, "S" + juce::String(sequencerIndexForSource() + 1), 7, 11.0f);
    }
}

void VxSlider::paint(juce::Graphics& g)
{
    const float scale = display_scale::current();
    const Ring ring = ringFor(getWidth(), getHeight(), scale);

    if (editState == plain)
    {
        // A plain knob without a picture falls back to the toolkit's drawing. With a modulation or
        // macro, paintFilmstrip then draws nothing and the ring still appears.
        if (!knobImage.isValid())
            juce::Slider::paint(g);
        else
        {
            paintFilmstrip(g);
            if (destinationId != -1)
            {
                const bool wide = getWidth() > 32;
                juce::Path outline =
                    ringSegment(ring.box, ring.startAngle, ring.endAngle, wide ? 0.83f : 0.79f);
                outline.closeSubPath();
                g.setColour(findColour(juce::Slider::rotarySliderOutlineColourId).brighter(0.03f));
                g.strokePath(outline, juce::PathStrokeType(wide ? 1.0f : 0.7f, juce::PathStrokeType::mitered,
                                                           juce::PathStrokeType::butt));
            }
        }
    }
    else
    {
        paintFilmstrip(g);
        paintAssignment(g, ring, scale);
    }

    // Drawn after the knob and its ring, so that they do not cover the label; the drop frame and
    // the disabled shade come later still.
    if (getProcessor().instrument.aftertouchTarget == getParameterIndex())
        paintLabel(g, "AT", 7, 11.0f);

    if (dropHighlight)
    {
        g.setColour(juce::Colour(dropColour));
        g.drawRect(getLocalBounds().toFloat(), 2.0f);
    }

    if (!isEnabled())
    {
        // The grey fades out radially from (c, c) to the distance of the point (0, c + 3). A width
        // of 31 gives c = 16 and a radius of about 16.3, just past the knob's edge.
        const float c = (float)(getWidth() + 1) * 0.5f;
        g.setGradientFill(juce::ColourGradient(juce::Colour(0xff828282).withAlpha(0.83f), c, c,
                                               juce::Colours::transparentBlack, 0.0f, c + 3.0f, true));
        g.fillAll();
    }
}
