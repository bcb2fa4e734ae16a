#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/VxSharedTimer.h"
#include "core/recorder/AudioRecorder.h"
#include "engine/VxFileExporter.h"

#include <vector>

class DravelAudioProcessorEditor;
class VxExportButton;
class VxStateButton;

// The waveform of the running recording. The recorder hands it every recorded block on the audio
// thread; there it only reduces channel 0 to one minimum and maximum per 512 samples and queues them
// in a FIFO made at construction (no allocation, no lock). The message thread collects them (drain)
// and draws them from time 0 to 30 seconds, or to the recording's length once it is longer.
class RecordingThumbnail : public juce::Component, public RecordingDisplay
{
public:
    RecordingThumbnail();
    ~RecordingThumbnail() override;

    // RecordingDisplay
    void reset(int numChannels, double sampleRate) override;
    void addBlock(juce::int64 startSample, const float* const* channels, int numChannels,
                  int numSamples) override;

    // Message thread: takes what the audio thread queued; true when the picture changed.
    bool drain();
    // Seconds from the recording's start to the last sample shown.
    double getTotalLength() const;
    // The collected minimum and maximum of each 512-sample stretch (zero where nothing arrived).
    const std::vector<juce::Range<float>>& getPeaks() const { return peaks; }

    void paint(juce::Graphics&) override;

    static constexpr int samplesPerPeak = 512;
    static constexpr double minimumSeconds = 30.0;
    static constexpr const char* hint = "click RECORD button to start";

private:
    struct Peak
    {
        juce::int64 index;
        float low, high;
    };
    void pushPending();

    // Audio thread's side.
    juce::AbstractFifo fifo{16384};
    std::vector<Peak> queue;
    Peak pending{-1, 0.0f, 0.0f};

    // Message thread's side.
    std::vector<juce::Range<float>> peaks;
    std::vector<bool> filled;
    double sampleRate = 0.0;
    juce::int64 shownSamples = 0;

    JUCE_DECLARE_NON_COPYABLE(RecordingThumbnail)
};

// The RECORD AUDIO area of the utility panel (284 x 130): RECORD / STOP, the waveform of the
// recording and the DRAG handle that hands the last finished recording out as a WAV file.
// The recorder belongs to the processor and outlives every editor: the switch always shows whether
// it records, also when a recording began in an earlier editor or ended on its own.
class RecordComponent : public juce::Component,
                        public juce::Button::Listener,
                        public VxFileExporter,
                        private VxSharedTimer
{
public:
    explicit RecordComponent(DravelAudioProcessorEditor* editor);
    ~RecordComponent() override;

    void resized() override;
    void buttonClicked(juce::Button*) override;

    // The last recording that ended whole, closed and complete; empty when none has (a recording
    // still being written, or one the disk cut short, is never handed out).
    juce::File exportFile() override;

    // The recorder draws into this panel's waveform while it is attached; a recording goes on after
    // the panel detaches.
    void attachToRecorder();
    void detachFromRecorder();

    // The switch follows the recorder, the waveform takes what was recorded and a recording that broke
    // off is reported (every 30 ms).
    void updateFromRecorder();

    AudioRecorder& getRecorder() const;

    static constexpr const char* recordTooltip = "Click will start a new Record.";
    static constexpr const char* dragTooltip = "Drag to DAW or System (e.g. Desktop).";

    DravelAudioProcessorEditor* const editor;
    RecordingThumbnail thumbnail;
    VxStateButton* recordSwitch = nullptr;
    VxExportButton* dragButton = nullptr;

private:
    void timerCallback() override { updateFromRecorder(); }
    void showRecording(bool recording);
    // The recorder's word on a failed start or a recording the disk cut short, as an alert.
    void reportProblem();

    bool attached = false;

    JUCE_DECLARE_NON_COPYABLE(RecordComponent)
};
