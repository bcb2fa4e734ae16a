/*
 * Runs the three controls of one filter, with an index that shifts the parameter numbers, the
 * destinations, the picture and the layout. The constructor builds the controls with this
 * component as their listener, and their changes go to the panel_writes function for that kind of
 * control.
 */
#include "ui/panels/FilterComponent.h"

#include "core/DravelAudioProcessor.h"
#include "ui/panels/DravelAudioProcessorEditor.h"
#include "ui/panels/PanelWrites.h"
#include "ui/toolkit/DvLookAndFeel.h"
#include "ui/toolkit/VxComboBox.h"
#include "ui/toolkit/VxSlider.h"

// An index outside 0 and 1 is clamped, which keeps the parameters within 284 to 286 for filter 1
// and 287 to 289 for filter 2.
FilterComponent::FilterComponent(DravelAudioProcessorEditor* e, int index)
    : editor(e), filterIndex(juce::jlimit(0, 1, index))
{
    setLookAndFeel(DvLookAndFeel::getInstance());

    auto* processor = editor->pluginProcessor;
    const juce::Image knob = editor->loadImage("Knobs/Bottom/knob_bottom_big_with_track.png");
    const juce::Image depth = editor->loadImage("Knobs/Bottom/knob_bottom_big_mod.png");
    cutoffKnob =
        new VxSlider(processor, editor, cutoffParameter(filterIndex), 1.0, knob, depth, this, filterIndex);
    addAndMakeVisible(cutoffKnob);
    // Destinations are grouped by control, cutoffs 0 and 1 and resonances 2 and 3, while
    // parameters are grouped by filter.
    resonanceKnob = new VxSlider(processor, editor, resonanceParameter(filterIndex), 0.01, knob, depth, this,
                                 2 + filterIndex);
    addAndMakeVisible(resonanceKnob);

    modeList = new VxParamComboBox(processor, modeParameter(filterIndex),
                                   editor->loadImage("FX/filter_dropdown.png"), this);
    // Ids start at 1 because JUCE keeps 0 for no selection, hence id - 1 for the name.
    for (int id = 1; id <= 9; ++id)
        modeList->addItem(modeNames[id - 1], id);
    modeList->selectParameterValue();
    modeList->setLookAndFeel(DvLookAndFeel::getInstance());
    addAndMakeVisible(modeList);

    background = editor->loadImage("FX/filter" + juce::String(filterIndex + 1) + "_background.png");
    setOpaque(true);
}

FilterComponent::~FilterComponent()
{
    deleteAllChildren(); // last added first
    setLookAndFeel(nullptr);
}

void FilterComponent::paint(juce::Graphics& g)
{
    // Opaque also without its picture.
    g.fillAll(juce::Colour(0xff282523));
    g.drawImage(background, getLocalBounds().toFloat());
}

void FilterComponent::resized()
{
    // Filter 2's strip is a pixel taller and holds the routing switches' lower half at its top.
    const int y = filterIndex == 0 ? 31 : 42;
    // The knobs are 52 high and the list starts 50 below their top, so it overlaps their last two
    // pixel rows.
    cutoffKnob->setBounds(3, y, 52, 52);
    resonanceKnob->setBounds(55, y, 52, 52);
    modeList->setBounds(25, y + 50, 62, 20);
}

void FilterComponent::sliderValueChanged(juce::Slider* s)
{
    if (s != nullptr)
        panel_writes::knobTurned(*editor->pluginProcessor, *s);
}

void FilterComponent::buttonClicked(juce::Button* b)
{
    if (b != nullptr)
        panel_writes::switchFlipped(*editor->pluginProcessor, *b);
}

void FilterComponent::comboBoxChanged(juce::ComboBox* c)
{
    if (c != nullptr)
        panel_writes::itemChosen(*editor->pluginProcessor, *c);
}
