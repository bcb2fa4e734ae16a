/*
 * Registers an editor factory before creating the processor; the factory readies the X connection
 * first, because the editor's construction needs it.
 */
#include "DisplayOnDemand.h"
#include "core/DravelAudioProcessor.h"
#include "ui/panels/DravelAudioProcessorEditor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    DravelAudioProcessor::setEditorFactory(
        [](DravelAudioProcessor& p) -> juce::AudioProcessorEditor*
        {
            display_on_demand::connectForEditor();
            return new DravelAudioProcessorEditor(p);
        });
    return new DravelAudioProcessor();
}
