/*
 * Creates the sixteen amount knobs and four mix knobs and ties them to the processor's parameters.
 * The header's static functions turn a matrix position into a parameter, a destination and a
 * rectangle, so the constructor and resized loop over the same indices. A turned knob comes back
 * through sliderValueChanged, which leaves the write to panel_writes.
 */
#include "ui/panels/FMMatrixComponent.h"

#include "core/DravelAudioProcessor.h"
#include "ui/panels/DravelAudioProcessorEditor.h"
#include "ui/panels/PanelWrites.h"
#include "ui/toolkit/VxSlider.h"

namespace
{
constexpr double knobInterval = 0.01;

juce::String matrixImage(int i, int j, const char* kind)
{
    return "FM/knob_matrix_op" + juce::String(i) + "-" + juce::String(j) + kind;
}
} // namespace

FMMatrixComponent::FMMatrixComponent(DravelAudioProcessorEditor* e) : editor(e)
{
    // Creation order is the z-order: FM11, FM12, ..., FM44, then the mix knobs.
    for (int i = 1; i <= 4; ++i)
        for (int j = 1; j <= 4; ++j)
        {
            auto* knob = new VxSlider(editor->pluginProcessor, editor, amountParameter(i, j), knobInterval,
                                      editor->loadImage(matrixImage(i, j, "_clean.png")),
                                      editor->loadImage(matrixImage(i, j, "_mod_enabled.png")), this,
                                      amountDestination(i, j));
            // The array, the parameters and the destinations share one order. FM23 is element 4 *
            // 1 + 2 = 6, parameter 268 + 6 = 274 and destination 48 + 6 = 54.
            matrixKnobs[(size_t)(4 * (i - 1) + (j - 1))] = knob;
            addAndMakeVisible(knob);
        }
    for (int k = 1; k <= 4; ++k)
    {
        // A mix knob shows its depth edits as the matrix's own diagonal knob does.
        auto* knob =
            new VxSlider(editor->pluginProcessor, editor, mixParameter(k), knobInterval,
                         editor->loadImage("FM/knob_osc_mix_op" + juce::String(k) + "_clean.png"),
                         editor->loadImage(matrixImage(k, k, "_mod_enabled.png")), this, mixDestination(k));
        mixKnobs[(size_t)(k - 1)] = knob;
        addAndMakeVisible(knob);
    }
    background = editor->loadImage("FM/FM_matrix_background.png");
    // JUCE does not paint what lies behind an opaque component, so paint has to cover the whole
    // area.
    setOpaque(true);
}

FMMatrixComponent::~FMMatrixComponent()
{
    // Frees the knobs through the child list; the two arrays hold plain pointers to them.
    deleteAllChildren(); // last added first
}

void FMMatrixComponent::paint(juce::Graphics& g)
{
    // Opaque also without its picture.
    g.fillAll(juce::Colour(0xff282523));
    g.drawImage(background, getLocalBounds().toFloat());
}

void FMMatrixComponent::resized()
{
    for (int i = 1; i <= 4; ++i)
        for (int j = 1; j <= 4; ++j)
            matrixKnobs[(size_t)(4 * (i - 1) + (j - 1))]->setBounds(amountBounds(i, j));
    for (int k = 1; k <= 4; ++k)
        mixKnobs[(size_t)(k - 1)]->setBounds(mixBounds(k));
}

void FMMatrixComponent::sliderValueChanged(juce::Slider* s)
{
    if (s != nullptr)
        panel_writes::knobTurned(*editor->pluginProcessor, *s);
}
