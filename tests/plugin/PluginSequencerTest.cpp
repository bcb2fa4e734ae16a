// The note sequencer of the built plug-in, as a host plays it: one held chord, and the notes come on
// the host tempo's step grid.

#include "PluginRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace torvex::render;

namespace
{
const juce::File torvexPlugin{TORVEX_PLUGIN_FILE};
constexpr double rate = 44100.0;

// Onsets: where the left channel rises past a quarter of its peak after at least 20 ms below a
// twentieth of it.
std::vector<double> onsets(const juce::AudioBuffer<float>& audio)
{
    const float peak = audio.getMagnitude(0, 0, audio.getNumSamples());
    const int quiet = (int)(0.02 * rate);
    std::vector<double> found;
    int below = quiet;
    bool armed = true;
    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        const float x = std::fabs(audio.getSample(0, i));
        below = x < 0.05f * peak ? below + 1 : 0;
        armed = armed || below >= quiet;
        if (armed && x >= 0.25f * peak)
        {
            found.push_back(i / rate);
            armed = false;
        }
    }
    return found;
}
} // namespace

TEST(PluginSequencer, AHeldChordPlaysOnTheHostsStepGrid)
{
    for (const double bpm : {120.0, 90.0})
    {
        SCOPED_TRACE(bpm);
        Vst2Loader loader;
        juce::String error;
        auto plugin = loader.load(torvexPlugin, rate, 512, error);
        ASSERT_NE(plugin, nullptr) << error;
        auto& parameters = plugin->getParameters();
        parameters[421]->setValue(1.0f); // "Seq Switch"
        parameters[423]->setValue(1.0f); // "Seq Input Quantize": the first step waits for the grid
        // Short notes: each operator decays to silence in a few hundredths of a second.
        for (int op = 0; op < 4; ++op)
        {
            parameters[54 + 67 * op]->setValue(0.15f); // "Osc1 AmpEnv Decay"
            parameters[55 + 67 * op]->setValue(0.0f);  // "Osc1 AmpEnv Sustain" -99 dB
        }

        // The chord comes between grid points; the host plays from the song's start.
        juce::MidiMessageSequence events;
        for (int n : {48, 52, 55})
        {
            events.addEvent(juce::MidiMessage::noteOn(1, n, (juce::uint8)100), 0.1);
            events.addEvent(juce::MidiMessage::noteOff(1, n), 3.0);
        }
        events.updateMatchedPairs();
        RenderSettings settings;
        settings.tempo = bpm;
        settings.seconds = 3.0;
        const auto audio = render(*plugin, events, settings);

        // The default rate is an eighth: half a beat per step.
        const double step = 0.5 * 60.0 / bpm;
        const auto found = onsets(audio);
        const int expected = (int)std::floor((3.0 - 0.002) / step); // grid points after 0.1 s, before 3 s
        ASSERT_EQ((int)found.size(), expected);
        for (size_t i = 0; i < found.size(); ++i)
            EXPECT_NEAR(found[i], step * (double)(i + 1), 0.003) << "onset " << i;
    }
}
