/*
 * Gives an operator's tabbed panels their background, their knobs and their way to the editor and
 * processor, all reached through the owning GenComponent. DvZigZagPanel builds five knobs from a
 * table, places them in a fixed pattern and passes each turn on to panel_writes::knobTurned.
 */
#include "ui/panels/DvPropertyPanel.h"

#include "core/DravelAudioProcessor.h"
#include "ui/panels/DravelAudioProcessorEditor.h"
#include "ui/panels/GenComponent.h"
#include "ui/panels/PanelWrites.h"
#include "ui/toolkit/VxSlider.h"

DvPropertyPanel::DvPropertyPanel(GenComponent* o, const juce::String& backgroundName) : owner(o)
{
    setOpaque(true);
    // Operators count from 0 in the code but from 1 in the picture names, so index 0 loads an
    // "OP/OP1_" picture.
    background = getEditor().loadImage("OP/OP" + juce::String(getOperatorIndex() + 1) + "_" + backgroundName +
                                       "_background.png");
    // No size here: the operator panel gives each panel its bounds once the controls exist, so the
    // layout runs.
}

DvPropertyPanel::~DvPropertyPanel()
{
    deleteAllChildren();
}

int DvPropertyPanel::getOperatorIndex() const
{
    return owner->operatorIndex;
}

DravelAudioProcessorEditor& DvPropertyPanel::getEditor() const
{
    return owner->editor;
}

DravelAudioProcessor& DvPropertyPanel::getProcessor() const
{
    return *owner->editor.pluginProcessor;
}

int DvPropertyPanel::parameterIndex(int offset) const
{
    return owner->parameterIndex(offset);
}

void DvPropertyPanel::paint(juce::Graphics& g)
{
    // Opaque even without its picture.
    g.fillAll(juce::Colour(GenComponent::plateColour));
    g.drawImage(background, getLocalBounds().toFloat());
}

VxSlider* DvPropertyPanel::addKnob(int offset, double step, int destinationId,
                                   juce::Slider::Listener* listener)
{
    auto& editor = getEditor();
    // Destination 0 counts as a real one; only a negative value selects the clean knob.
    VxSlider* knob = destinationId >= 0
                         ? new VxSlider(editor.pluginProcessor, &editor, parameterIndex(offset), step,
                                        owner->knobTrack, owner->knobMod, listener, destinationId)
                         : new VxSlider(editor.pluginProcessor, &editor, parameterIndex(offset), step,
                                        owner->knobClean, listener);
    addAndMakeVisible(knob);
    return knob;
}

DvZigZagPanel::DvZigZagPanel(GenComponent* o, const juce::String& backgroundName,
                             const std::array<KnobRow, 5>& rows)
    : DvPropertyPanel(o, backgroundName)
{
    for (size_t k = 0; k < rows.size(); ++k)
    {
        const auto& row = rows[k];
        // The operators' destinations must be consecutive: a first destination of 12 gives 14 for
        // operator index 2. The test comes before the addition, since -1 plus index 1 would give
        // 0, a real destination.
        knobs[k] = addKnob(row.offset, row.step,
                           row.firstDestination >= 0 ? row.firstDestination + getOperatorIndex() : -1, this);
    }
}

DvZigZagPanel::~DvZigZagPanel()
{
    // The listener part of this object is gone by the time the base destructor runs, so the knobs
    // that point to it are deleted here.
    deleteAllChildren();
}

juce::Point<int> DvZigZagPanel::zigZagPosition(int k)
{
    static constexpr int positions[5][2] = {{11, 18}, {56, 44}, {11, 71}, {56, 97}, {11, 123}};
    // An index outside the table takes the nearest end, so 7 gives the last position, (11, 123).
    const int i = juce::jlimit(0, 4, k);
    return {positions[i][0], positions[i][1]};
}

void DvZigZagPanel::resized()
{
    for (size_t k = 0; k < knobs.size(); ++k)
        knobs[k]->setBounds(juce::Rectangle<int>(knobSize, knobSize).withPosition(zigZagPosition((int)k)));
}

void DvZigZagPanel::sliderValueChanged(juce::Slider* s)
{
    panel_writes::knobTurned(getProcessor(), *s);
}
