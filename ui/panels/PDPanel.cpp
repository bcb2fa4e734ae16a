/*
 * Sets up one operator's phase distortion controls and keeps the map in step with the type. A
 * user's choice in the list goes to the parameter through panel_writes and then to showType; a
 * change from elsewhere comes in through updateFromParameter, which reads the parameter back
 * first. The parameter holds the list's item id, counted from 1, while the panel keeps that id
 * less one.
 */
#include "ui/panels/PDPanel.h"

#include "core/DravelAudioProcessor.h"
#include "ui/panels/DravelAudioProcessorEditor.h"
#include "ui/panels/GenComponent.h"
#include "ui/panels/PanelWrites.h"
#include "ui/toolkit/DisplayScale.h"
#include "ui/toolkit/DvLookAndFeel.h"
#include "ui/toolkit/PDMap.h"
#include "ui/toolkit/VxComboBox.h"
#include "ui/toolkit/VxSlider.h"

namespace
{
bool doubleLayout()
{
    return display_scale::wantsDoubleImages(display_scale::current());
}
} // namespace

PDPanel::PDPanel(GenComponent* owner) : DvPropertyPanel(owner, "pd")
{
    // The operator index counts from 0 but the image names count from 1, so operator 0 loads
    // "OP/OP1_interp_dropdown.png".
    const int op = getOperatorIndex();
    const juce::String n(op + 1);
    auto& editor = getEditor();

    typeList = new VxParamComboBox(editor.pluginProcessor, parameterIndex(typeOffset),
                                   editor.loadImage("OP/OP" + n + "_interp_dropdown.png"), this);
    typeList->setLookAndFeel(DvLookAndFeel::forOperator(op));
    typeList->addItem("1/4 Cosine", 1);
    typeList->addItem("Sine", 2);
    typeList->addItem("Customize", 3);
    typeList->selectParameterValue();
    addAndMakeVisible(typeList);

    screenImage = editor.loadImage("OP/OP_pd_screen.png");
    depthKnob = addKnob(depthOffset, 0.001, 44 + op, this);

    // Set directly and not through showType, which uses the map and so needs it to exist.
    type = typeFromParameter();
    map = new PDMap(this, editor.pluginProcessor->instrument.getTemplateOperator(op),
                    doubleLayout() ? mapWidthDouble : mapWidth);
    addAndMakeVisible(map);
    map->setPointsVisible(type == customType);
    map->setEnabled(type == customType);
}

PDPanel::~PDPanel()
{
    deleteAllChildren();
}

int PDPanel::typeFromParameter() const
{
    const auto* p = getProcessor().getDvParameter(parameterIndex(typeOffset));
    // A value of 3 ("Customize") gives 2, customType. With no parameter the result is -1, which
    // matches no type, so the map hides its points and is disabled.
    return p != nullptr ? (int)p->value - 1 : -1;
}

void PDPanel::showType(int newType)
{
    type = newType;
    map->setPointsVisible(type == customType);
    map->setEnabled(type == customType);
    map->resized();
    map->repaint();
    repaint();
}

void PDPanel::updateFromParameter()
{
    typeList->selectParameterValue();
    showType(typeFromParameter());
}

void PDPanel::followTypeParameter()
{
    if (typeFromParameter() != type)
        updateFromParameter();
}

void PDPanel::paint(juce::Graphics& g)
{
    DvPropertyPanel::paint(g);
    // Both layouts leave the map the same margins, 2 px on the left and 3 px on the right: the
    // wide screen spans 3 to 105 around a map from 5 to 102.
    const auto screen = doubleLayout() ? juce::Rectangle<float>(3.0f, 3.0f, 102.0f, 98.0f)
                                       : juce::Rectangle<float>(4.0f, 3.0f, 99.0f, 98.0f);
    g.drawImage(screenImage, screen);
}

void PDPanel::resized()
{
    const int op = getOperatorIndex();
    typeList->setBounds(23, 100, 62, 20);
    depthKnob->setBounds(op % 2 == 1 ? 34 : 33, 127, knobSize, knobSize);
    if (doubleLayout())
        map->setBounds(5, 6, mapWidthDouble, PDMap::mapHeight);
    else
        map->setBounds(6, 6, mapWidth, PDMap::mapHeight);
}

void PDPanel::comboBoxChanged(juce::ComboBox* box)
{
    if (box != typeList)
        return;
    const int id = typeList->getSelectedId();
    panel_writes::itemChosen(getProcessor(), *typeList);
    // The operator keeps its drawn points while another type plays: choosing "Customize" plays them
    // again as they were stored, nothing is sent from here.
    showType(id - 1);
}

void PDPanel::sliderValueChanged(juce::Slider* s)
{
    panel_writes::knobTurned(getProcessor(), *s);
    repaint();
}
