/*
 * Builds the controls for one operator's waves, shows which of them apply and passes what the user
 * changes to the processor. The listener callbacks write a change through panel_writes first and
 * then ask the owner to refresh what depends on it. showWaveTypes goes the other way, from the
 * wave types to the controls, and writes nothing. mixEnabled remembers its last decision about the
 * mix knob.
 */
#include "ui/panels/WavePanel.h"

#include "core/DravelAudioProcessor.h"
#include "ui/panels/DravelAudioProcessorEditor.h"
#include "ui/panels/GenComponent.h"
#include "ui/panels/PanelWrites.h"
#include "ui/toolkit/DvLookAndFeel.h"
#include "ui/toolkit/VxButtons.h"
#include "ui/toolkit/VxComboBox.h"
#include "ui/toolkit/VxSlider.h"

// The mix knob: after each value the processor sends (automation, a state load) the noise rule
// applies again, so a refresh never shows a mix the operator does not play.
class WavePanel::MixKnob : public VxSlider
{
public:
    MixKnob(WavePanel& p, const juce::Image& filmstrip, const juce::Image& depthFilmstrip)
        : VxSlider(p.getEditor().pluginProcessor, &p.getEditor(), p.parameterIndex(mixOffset), 0.01,
                   filmstrip, depthFilmstrip, &p, 136 + p.getOperatorIndex()),
          panel(p)
    {
    }

private:
    void handleParameterRefresh() override
    {
        // The base refresh comes first because showWaveTypes may move the knob to the noise end;
        // afterwards, the refresh could cover that position again.
        VxSlider::handleParameterRefresh();
        panel.showWaveTypes();
    }

    WavePanel& panel;
};

const std::vector<WavePanel::WaveShape>& WavePanel::waveShapes()
{
    // Built on the first call and shared from then on. The ids double as parameter values, since
    // showWaveTypes compares the wave type parameters with noiseId, so a row must keep its id.
    static const std::vector<WaveShape> shapes{
        {"Movable", movableTitleId, false, "Movable"},
        {"LIN", 1, true, "LINEAR"},
        {"SQ", 2, true, "SQUARE"},
        {"COS", 3, true, "COSINE"},
        {"CUB", 4, true, "CUBIC"},
        {"Non-Movable", nonMovableTitleId, false, "Non-Movable"},
        {"SIN", 5, true, "TRAD.SINE"},
        {"SAW", 6, true, "TRAD.SAW"},
        {"TRI", 7, true, "TRAD.TRI"},
        {"NOI", noiseId, true, "NOISE"},
    };
    return shapes;
}

WavePanel::WavePanel(GenComponent* owner) : DvPropertyPanel(owner, "wave")
{
    const int op = getOperatorIndex();
    const juce::String n(op + 1);
    auto& editor = getEditor();
    auto* processor = editor.pluginProcessor;

    const juce::Image waveDropdown = editor.loadImage("OP/OP" + n + "_wave_dropdown.png");
    waveTypeList = addWaveTypeList(waveTypeOffset, waveDropdown);
    destWaveTypeList = addWaveTypeList(destWaveTypeOffset, waveDropdown);

    mixKnob = new MixKnob(*this, editor.loadImage("Knobs/knob_wave_small_with_track.png"),
                          editor.loadImage("Knobs/knob_wave_small_mod.png"));
    mixKnob->onDepthTurned = [this] { getOwner()->refreshPointHandles(); };
    addAndMakeVisible(mixKnob);

    interpolationList = new VxParamComboBox(processor, parameterIndex(interpolationOffset),
                                            editor.loadImage("OP/OP" + n + "_interp_dropdown.png"), this);
    interpolationList->setLookAndFeel(DvLookAndFeel::forOperator(op));
    const char* const interpolations[] = {"NONE",      "SINE",   "TRIANGLE", "SQUARE",     "TRI_SQ",
                                          "SMOOTH_SQ", "RANDOM", "TRI_RAND", "SMOOTH_RAND"};
    // Ids start at 1 because JUCE uses 0 for no selection: NONE gets 1 and SMOOTH_RAND 9.
    for (int i = 0; i < 9; ++i)
        interpolationList->addItem(interpolations[i], i + 1);
    interpolationList->selectParameterValue();
    addAndMakeVisible(interpolationList);

    cycleKnob = addKnob(cycleOffset, 0.01, 40 + op, this);
    amountKnob = addKnob(amountOffset, 0.01, 36 + op, this);

    const juce::Image buttonOn = editor.loadImage("OP/OP" + n + "_btn_on.png");
    const juce::Image buttonOff = editor.loadImage("OP/OP" + n + "_btn_off.png");
    phaseToggle = new VxToggleButton(processor, parameterIndex(randomPhaseOffset), buttonOn, buttonOff, this,
                                     "PHASE", "");
    pointButton = new VxClickButton(buttonOff, buttonOn, this, "POINT");
    for (juce::Button* b : {(juce::Button*)phaseToggle, (juce::Button*)pointButton})
    {
        b->setLookAndFeel(DvModulatorLookAndFeel::getInstance());
        addAndMakeVisible(b);
    }
}

WavePanel::~WavePanel()
{
    // A JUCE component does not delete its children. Done here, they go while the listener bases
    // they were given still exist.
    deleteAllChildren();
}

// Makes two sets of rows with the same ids: the box's own items carry the short texts, ownItems
// the long ones for the popup.
VxDynComboBox* WavePanel::addWaveTypeList(int offset, const juce::Image& image)
{
    auto* list = new VxDynComboBox(getEditor().pluginProcessor, parameterIndex(offset), image, this);
    list->setLookAndFeel(DvLookAndFeel::forOperator(getOperatorIndex()));
    for (const auto& shape : waveShapes())
    {
        list->addItem(shape.shortText, shape.id);
        list->setItemEnabled(shape.id, shape.enabled);
    }
    list->selectParameterValue();
    // The popup names the shapes in full; the two group names title their groups.
    for (const auto& shape : waveShapes())
    {
        juce::PopupMenu::Item item(shape.longText);
        item.itemID = shape.id;
        item.isEnabled = shape.enabled;
        // Only the two group titles are disabled in the table, so the flag also marks headers. A
        // greyed-out shape would need another flag.
        item.isSectionHeader = !shape.enabled;
        list->ownItems.push_back(item);
    }
    addAndMakeVisible(list);
    return list;
}

void WavePanel::showWaveTypes()
{
    auto units = [this](int offset)
    {
        const auto* p = getProcessor().getDvParameter(parameterIndex(offset));
        // A parameter that is not found reads as 0, which is no shape's id and so counts as not
        // noise.
        return p != nullptr ? (int)p->value : 0;
    };
    showWaveTypes(units(waveTypeOffset), units(destWaveTypeOffset));
}

void WavePanel::showWaveTypes(int w, int d)
{
    // Noise has no control points to interpolate.
    const bool interpolates = w != noiseId;
    for (juce::Component* c :
         {(juce::Component*)interpolationList, (juce::Component*)cycleKnob, (juce::Component*)amountKnob})
        if (c->isEnabled() != interpolates)
            c->setEnabled(interpolates);

    // With noise on one side the operator plays noise whatever the mix.
    const bool mixes = w != noiseId && d != noiseId;
    // Acts only on a change; mixEnabled starts true because a new component is enabled. MixKnob's
    // refresh calls back into this method, so a request on every call could go round in circles.
    if (mixEnabled != mixes)
    {
        mixEnabled = mixes;
        mixKnob->setEnabled(mixes);
        // Back from noise: the stored mix shows again.
        if (mixes)
            mixKnob->triggerAsyncUpdate();
    }
    // Repeated on every call, as a refresh may have moved the knob. Without a notification
    // sliderValueChanged does not run, so the stored mix survives. With w = 8 and d = 2 the knob
    // goes to 0, with w = 2 and d = 8 to 1.
    if (!mixes && !mixKnob->isEditingDepth())
        mixKnob->setValue(w == noiseId ? 0.0 : 1.0, juce::dontSendNotification);
}

void WavePanel::resized()
{
    waveTypeList->setBounds(6, 23, 30, 14);
    destWaveTypeList->setBounds(72, 23, 30, 14);
    mixKnob->setBounds(39, 14, 29, 29);
    interpolationList->setBounds(22, 59, 62, 20);
    cycleKnob->setBounds(55, 80, knobSize, knobSize);
    amountKnob->setBounds(12, 80, knobSize, knobSize);
    phaseToggle->setBounds(10, 144, 43, 20);
    pointButton->setBounds(53, 144, 43, 20);
}

void WavePanel::comboBoxChanged(juce::ComboBox* box)
{
    auto* list = dynamic_cast<VxParamComboBox*>(box);
    if (list == nullptr || (list != waveTypeList && list != destWaveTypeList && list != interpolationList))
        return;
    // Written before the owner refreshes from the parameters, or the refresh could read the old
    // choice.
    panel_writes::itemChosen(getProcessor(), *list);
    // A new wave type changes which controls and handles apply (the engine says so too, later).
    if (list != interpolationList)
        getOwner()->refreshFromParameters();
}

void WavePanel::sliderValueChanged(juce::Slider* s)
{
    panel_writes::knobTurned(getProcessor(), *s);
    // The mix decides how strongly the control points shape the sound.
    if (s == mixKnob)
        getOwner()->refreshPointHandles();
}

void WavePanel::buttonClicked(juce::Button* b)
{
    if (b == phaseToggle)
        panel_writes::switchFlipped(getProcessor(), *phaseToggle);
    else if (b == pointButton)
        getOwner()->randomizeControlPoints();
}
