// Pictures of the utility panel and its recorder.

#include "EditorSheets.h"

#include "ui/panels/DvUtilityPanel.h"
#include "ui/panels/RecordComponent.h"

#include <cmath>

namespace snapshot
{
namespace
{
// Both pictures go through here: the plain one uses it directly, and showRecording calls it before
// filling the waveform.
juce::Component* showPanel(DravelAudioProcessorEditor& e)
{
    auto* panel = e.getUtilityPanel();
    panel->setVisible(true);
    return panel;
}

// Twelve seconds of plucked notes in the waveform, as a recording draws them.
juce::Component* showRecording(DravelAudioProcessorEditor& e)
{
    showPanel(e);
    auto* panel = e.getUtilityPanel();
    auto& thumbnail = panel->recorder->thumbnail;
    const double rate = 44100.0;
    thumbnail.reset(2, rate);
    std::vector<float> block(4096);
    // Both channels point at the one buffer, so left and right are identical. The buffer must not
    // be resized after this, or the pointers would dangle.
    const float* channels[2] = {block.data(), block.data()};
    // 12 s at 44100 Hz is 529200 samples. Blocks stay whole, so the loop runs 130 times and ends
    // at sample 532480, slightly past twelve seconds.
    for (juce::int64 start = 0; start < (juce::int64)(12.0 * rate); start += (juce::int64)block.size())
    {
        for (size_t i = 0; i < block.size(); ++i)
        {
            const double t = (double)(start + (juce::int64)i) / rate;
            // The decay restarts every 1.5 s: at t = 3.2 the note is 0.2 s old and its level is
            // 0.8 * exp(-0.5), about 0.49.
            const double sinceNote = std::fmod(t, 1.5);
            block[i] = (float)(0.8 * std::exp(-2.5 * sinceNote) *
                               std::sin(2.0 * juce::MathConstants<double>::pi * 220.0 * t));
        }
        thumbnail.addBlock(start, channels, 2, (int)block.size());
        thumbnail.drain();
    }
    return panel;
}
} // namespace

void addUtilityPanelSheets(Registry& r)
{
    r.add("utility-panel", "the utility panel with the recorder", 350, 280, inEditor(showPanel));
    r.add("utility-panel-recording", "the utility panel with twelve recorded seconds", 350, 280,
          inEditor(showRecording));
}
} // namespace snapshot
