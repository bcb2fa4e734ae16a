/*
 * Assembles one operator's panel: a wave screen, a point-LFO panel, two knobs and four property
 * panels that share one rectangle and are switched by tabs. The wave screen and the point-LFO
 * panel reach each other through this class, which listens to both and passes on the pressed
 * handle or the selected point. Parameter numbers come from parameterIndex and an offset, so the
 * same code serves different operators. The refresh functions bring values changed elsewhere to
 * the screen, and resetAllInOperator ends by calling them.
 */
#include "ui/panels/GenComponent.h"

#include "core/DravelAudioProcessor.h"
#include "ui/panels/CtrlPtLfoComponent.h"
#include "ui/panels/CtrlPtWtComponent.h"
#include "ui/panels/DravelAudioProcessorEditor.h"
#include "ui/panels/EnvelopePanel.h"
#include "ui/panels/PanelWrites.h"
#include "ui/panels/PDPanel.h"
#include "ui/panels/TuningPanel.h"
#include "ui/panels/WavePanel.h"
#include "ui/toolkit/DisplayScale.h"
#include "ui/toolkit/DvLookAndFeel.h"
#include "ui/toolkit/PDMap.h"
#include "ui/toolkit/VxButtons.h"
#include "ui/toolkit/VxComboBox.h"
#include "ui/toolkit/VxSlider.h"

#include <algorithm>

namespace
{
const char* const tabNames[4] = {"tune", "wave", "pd", "amp"};
const char* const tabTexts[4] = {"TUNE", "WAVE", "PD", "AMP"};

// Asked anew at each layout and not cached, so a changed display scale takes effect at the next
// resized.
bool doubleLayout()
{
    return display_scale::wantsDoubleImages(display_scale::current());
}
} // namespace

GenComponent::GenComponent(DravelAudioProcessorEditor& e, int op) : editor(e), operatorIndex(op)
{
    // Operators count from 0 in the code and from 1 in the picture names: index 0 loads
    // "OP/OP1_...".
    const juce::String n(op + 1);

    // The wave screen on the template operator (the one the editor shows), this panel hearing which
    // handle is pressed.
    waveScreen = new CtrlPtWtComponent(editor.pluginProcessor->instrument.getTemplateOperator(op), this);
    addAndMakeVisible(waveScreen);
    waveScreen->addChangeListener(this);

    for (int t = 0; t < 4; ++t)
    {
        const juce::String stem = "OP/OP" + n + "_btn_" + tabNames[t];
        auto* tab = new VxStateButton(editor.loadImage(stem + "_on.png"), editor.loadImage(stem + "_off.png"),
                                      this, false, {});
        tab->setLookAndFeel(DvLookAndFeel::forOperator(op));
        tabButtons[(size_t)t] = tab;
        addAndMakeVisible(tab);
    }
    for (int t = 0; t < 4; ++t)
        tabButtons[(size_t)t]->setButtonText(tabTexts[t]);

    // The operator's knob set, shared with the property panels.
    const juce::String set = op < 2 ? "Knobs/Top/knob_top_small" : "Knobs/Mid/knob_mid_small";
    // Loaded before the property panels are created below, so the pictures are there when a panel
    // asks its owner for them.
    knobClean = editor.loadImage(set + "_clean.png");
    knobTrack = editor.loadImage(set + "_with_track.png");
    knobMod = editor.loadImage(set + "_mod.png");

    pointLfoPanel = new CtrlPtLfoComponent(this);
    addAndMakeVisible(pointLfoPanel);
    pointLfoPanel->addChangeListener(this);
    tuningPanel = new TuningPanel(this);
    addAndMakeVisible(tuningPanel);
    envelopePanel = new EnvelopePanel(this);
    addAndMakeVisible(envelopePanel);
    pdPanel = new PDPanel(this);
    addAndMakeVisible(pdPanel);
    wavePanel = new WavePanel(this);
    addAndMakeVisible(wavePanel);

    // WAVE is the tab shown first: its panel is left visible and its button is lit to match.
    // Button state and panel visibility record the same fact, and after this showTab keeps them
    // together.
    tuningPanel->setVisible(false);
    envelopePanel->setVisible(false);
    pdPanel->setVisible(false);
    tabButtons[waveTab]->setToggleState(true, juce::dontSendNotification);

    auto* processor = editor.pluginProcessor;
    // Pan is a modulation destination, numbered on from the mix knobs' 128 to 131: operator index
    // 2 uses 134. The filter mix knob is given neither a destination nor a depth picture.
    panKnob =
        new VxSlider(processor, &editor, parameterIndex(panOffset), 1.0, knobTrack, knobMod, this, 132 + op);
    filterMixKnob = new VxSlider(processor, &editor, parameterIndex(filterMixOffset), 1.0, knobClean, this);
    addAndMakeVisible(panKnob);
    addAndMakeVisible(filterMixKnob);

    background = editor.loadImage("OP/OP" + n + "_background_with_labels.png");
    setOpaque(true);
    // Calls resized at once, so the children have to exist by now.
    setSize(panelWidth, panelHeight);

    refreshFromParameters();
}

GenComponent::~GenComponent()
{
    // A pending update would call into the wave screen, so it is cancelled before the children go.
    // The listeners are removed while their broadcasters are still alive.
    cancelPendingUpdate();
    waveScreen->removeChangeListener(this);
    pointLfoPanel->removeChangeListener(this);
    deleteAllChildren();
}

DravelAudioProcessor& GenComponent::getProcessor() const
{
    return *editor.pluginProcessor;
}

//==============================================================================
void GenComponent::resized()
{
    const bool twice = doubleLayout();
    const bool lower = !twice && operatorIndex % 2 == 1; // operators 2 and 4 set TUNE and WAVE a pixel lower

    waveScreen->setBounds(twice ? juce::Rectangle<int>(118, 5, 271, 98)
                                : juce::Rectangle<int>(119, 6, 269, 97));
    if (twice)
        pointLfoPanel->setBounds(179, 106, 211, 115);
    else
        pointLfoPanel->setBounds(177, operatorIndex < 2 ? 106 : 107, 210, 114);

    tabButtons[tuneTab]->setBounds(4, lower ? 5 : 4, 53, 24);
    tabButtons[waveTab]->setBounds(58, lower ? 5 : 4, 53, 24);
    tabButtons[pdTab]->setBounds(4, 29, 53, 24);
    tabButtons[ampTab]->setBounds(58, 29, 53, 24);

    const auto panelArea =
        twice ? juce::Rectangle<int>(3, 55, 108, 170) : juce::Rectangle<int>(4, 56, 107, 169);
    for (auto* panel : {(juce::Component*)tuningPanel, (juce::Component*)envelopePanel,
                        (juce::Component*)pdPanel, (juce::Component*)wavePanel})
        panel->setBounds(panelArea);

    panKnob->setBounds(125, 125, 39, 39);
    filterMixKnob->setBounds(125, 177, 39, 39);
}

void GenComponent::paint(juce::Graphics& g)
{
    // Opaque even without its picture.
    g.fillAll(juce::Colour(plateColour));
    g.drawImage(background, getLocalBounds().toFloat());
}

//==============================================================================
// Tabs and knobs.

juce::Component* GenComponent::panelForTab(int tab) const
{
    switch (tab)
    {
    case tuneTab:
        return tuningPanel;
    case waveTab:
        return wavePanel;
    case pdTab:
        return pdPanel;
    case ampTab:
        return envelopePanel;
    default:
        return nullptr;
    }
}

// Asks the panels and not the buttons, because a click on the lit tab switches its button off
// while its panel stays visible. isVisible is the panel's own flag, so the answer also holds while
// a parent is hidden. -1 means that no property panel is visible.
int GenComponent::getShownTab() const
{
    for (int t = 0; t < 4; ++t)
        if (panelForTab(t)->isVisible())
            return t;
    return -1;
}

// The tab must be 0 to 3, the range for which panelForTab has a panel. The four are hidden before
// the chosen one is shown, so two do not overlap. The buttons change silently, so buttonClicked is
// not called again from here.
void GenComponent::showTab(int tab)
{
    for (int t = 0; t < 4; ++t)
        tabButtons[(size_t)t]->setToggleState(t == tab, juce::dontSendNotification);
    for (int t = 0; t < 4; ++t)
        panelForTab(t)->setVisible(false);
    panelForTab(tab)->setVisible(true);
}

// isParentOf looks through nested levels, so the component may lie deep inside a panel, but a
// panel does not count as its own content. A component outside the tabs, such as the pan knob,
// gives -1.
int GenComponent::tabHolding(const juce::Component& c) const
{
    for (int t = 0; t < 4; ++t)
        if (auto* panel = panelForTab(t); panel != nullptr && panel->isParentOf(&c))
            return t;
    return -1;
}

void GenComponent::buttonClicked(juce::Button* b)
{
    // The button's place in the array is its tab number; a button that is no tab ends at end() and
    // is ignored.
    const auto it = std::find(tabButtons.begin(), tabButtons.end(), b);
    // A click on the lit tab has switched it off: showing its tab lights it again.
    if (it != tabButtons.end())
        showTab((int)(it - tabButtons.begin()));
}

void GenComponent::sliderValueChanged(juce::Slider* s)
{
    if (s == panKnob || s == filterMixKnob)
        panel_writes::knobTurned(getProcessor(), *s);
}

//==============================================================================
// The wave screen and the point LFOs.

void GenComponent::changeListenerCallback(juce::ChangeBroadcaster* source)
{
    // A pressed handle selects its point in the point-LFO panel; the panel's selection highlights the
    // handle (a selection sends a change back, which highlights the handle already lit).
    if (source == waveScreen)
    {
        // A negative index means that no handle is pressed, and the selection then stays as it is.
        const int k = waveScreen->getPressedHandle();
        if (k >= 0)
            pointLfoPanel->selectPoint(k);
    }
    else if (source == pointLfoPanel)
    {
        waveScreen->highlightPoint(pointLfoPanel->getSelectedPoint());
    }
}

void GenComponent::refreshPointHandles()
{
    waveScreen->refreshPointHandles();
}

void GenComponent::randomizeControlPoints()
{
    waveScreen->randomizePointsX();
    waveScreen->randomizePointsY();
}

// Several triggers before the message loop gets here lead to a single call. The wave screen's
// handler is called directly, so it updates within this same message.
void GenComponent::handleAsyncUpdate()
{
    // The handles take the points the morph or the engine set, and the screen redraws.
    waveScreen->handleAsyncUpdate();
}

//==============================================================================
// Refresh and reset.

void GenComponent::refreshFromParameters()
{
    refreshPointHandles();
    pointLfoPanel->updateEnablement();
    wavePanel->showWaveTypes();
}

// For each offset from 0 to lastResetOffset the value returns to its default, the macro link is
// released and the parameter leaves the morph. The screen is refreshed once after the loop and not
// per parameter. An offset without a parameter is skipped.
void GenComponent::resetAllInOperator()
{
    auto& processor = getProcessor();
    for (int offset = 0; offset <= lastResetOffset; ++offset)
    {
        const int index = parameterIndex(offset);
        auto* p = processor.getDvParameter(index);
        if (p == nullptr)
            continue;
        processor.setParameterInGesture(index, p->getDefaultValue());

        // A reset parameter follows neither a macro nor the morph any more.
        if (p->macroIndex != -1)
        {
            // Its knob drops the macro itself; one that shows a modulation keeps it.
            auto* knob = dynamic_cast<VxSlider*>(p->boundControl.get());
            // A macro link has two ends, the parameter's macroIndex and the macro's list of
            // targets, and both must be released. The cast gives null for a parameter with no
            // bound control and for one bound to something other than a VxSlider. In those cases,
            // and for a knob that shows a modulation, the macro itself is told to drop the target.
            if (knob != nullptr && knob->getModulationSource() == -1)
                knob->clearMacroAssignment();
            else if (auto* macro = dynamic_cast<DvMacroParameter*>(
                         processor.getDvParameter(DvMacroParameter::firstMacroIndex + p->macroIndex)))
                macro->removeTarget(p);
        }
        // Written for parameters without a macro too, so a reset leaves the same values whatever
        // went before.
        p->macroIndex = -1;
        p->macroDepth = 0.5f;
        p->macroMid = 0.5f;
        // Morph membership is held both in the snapshot and in the parameter's flag, so the two
        // change together.
        processor.instrument.snapshot.removeMorphParameter(index);
        p->inXYMorph = false;
    }
    editor.refreshModulatableSliders();
    refreshFromParameters();
    // A separate call, because refreshFromParameters does not reach the PD panel.
    pdPanel->updateFromParameter();
}

void GenComponent::updatePhaseMapPanel()
{
    pdPanel->updateFromParameter();
}

void GenComponent::reloadCurveEditor()
{
    // The map reloads first, so the panel's update that follows works with the reloaded curve.
    pdPanel->getMap()->reloadFromListener();
    pdPanel->updateFromParameter();
}
