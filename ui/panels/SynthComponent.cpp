#include "ui/panels/SynthComponent.h"

#include "ui/panels/DravelAudioProcessorEditor.h"
#include "ui/panels/GenComponent.h"
#include "ui/panels/ModComponent.h"
#include "ui/panels/SnapshotComponent.h"

SynthComponent::SynthComponent(DravelAudioProcessor* p, DravelAudioProcessorEditor* e)
    : processor(p), editor(e)
{
    // Children in the order of their z-order; the page deletes them, last first.
    for (int op = 0; op < 4; ++op)
    {
        operatorPanels[(size_t)op] = new GenComponent(*editor, op);
        addAndMakeVisible(operatorPanels[(size_t)op]);
    }
    modulatorsPage = new ModComponent(editor);
    addAndMakeVisible(modulatorsPage);
    morphPanel = new SnapshotComponent(this);
    addAndMakeVisible(morphPanel);

    background = editor->loadImage("background_with_labels.png");
    setOpaque(true);
}

SynthComponent::~SynthComponent()
{
    deleteAllChildren();
}

juce::Rectangle<int> SynthComponent::operatorPanelBounds(int op)
{
    const int x = op % 2 == 0 ? 1 : 779;
    const int y = op < 2 ? 1 : 235;
    return {x, y, 395, 228};
}

void SynthComponent::paint(juce::Graphics& g)
{
    // The page is opaque: without its picture it still covers what lies below.
    g.fillAll(juce::Colour(0xff1c1a19));
    g.drawImage(background, getLocalBounds().toFloat());
}

void SynthComponent::resized()
{
    for (int op = 0; op < 4; ++op)
        operatorPanels[(size_t)op]->setBounds(operatorPanelBounds(op));
    modulatorsPage->setBounds(839, 494, 334, 234);
    morphPanel->setBounds(407, 293, 361, 163);
}

void SynthComponent::showPolyphony(int value)
{
    juce::ignoreUnused(value);
}

void SynthComponent::updateMonoPolyControls() {}

void SynthComponent::updateDelayTimeControls() {}
