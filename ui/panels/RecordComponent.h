#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "engine/VxFileExporter.h"

class DravelAudioProcessorEditor;

// The RECORD AUDIO area of the utility panel (284 x 130): RECORD / STOP, the waveform of the
// recording and the DRAG handle that hands the last recording out as a WAV file.
class RecordComponent : public juce::Component, public juce::Button::Listener, public VxFileExporter
{
public:
    explicit RecordComponent(DravelAudioProcessorEditor* editor);
    ~RecordComponent() override;

    void buttonClicked(juce::Button*) override {}

    // The recorder draws into this panel's waveform while it exists.
    void attachToRecorder() {}
    void detachFromRecorder() {}

    // The last recording, closed and complete; empty when there is none.
    juce::File exportFile() override { return {}; }

    DravelAudioProcessorEditor* const editor;

    JUCE_DECLARE_NON_COPYABLE(RecordComponent)
};
