// The morph of the built plug-in: corners stored through its vendor call, the main point moved by the
// host, and what the binary renders in between.

#include "PluginRenderer.h"
#include "PluginTestSupport.h"
#include "core/VendorCalls.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace torvex::render;

namespace
{
const juce::File torvexPlugin{TORVEX_PLUGIN_FILE};
constexpr int mainX = 490, mainY = 491;

std::unique_ptr<juce::AudioPluginInstance> load(Vst2Loader& loader)
{
    juce::String error;
    auto plugin = loader.load(torvexPlugin, 44100.0, 512, error);
    EXPECT_NE(plugin, nullptr) << error;
    return plugin;
}

// One held note for a second.
juce::AudioBuffer<float> playNote(juce::AudioPluginInstance& plugin)
{
    juce::MidiMessageSequence events;
    events.addEvent(juce::MidiMessage::noteOn(1, 57, (juce::uint8)100), 0.0);
    events.addEvent(juce::MidiMessage::noteOff(1, 57), 1.0);
    events.updateMatchedPairs();
    RenderSettings settings;
    settings.seconds = 1.0;
    return render(plugin, events, settings);
}

void storeCorner(juce::AudioPluginInstance& plugin, int corner)
{
    ASSERT_EQ(vendorCall(plugin, vendor_calls::storeMorphCorner, corner, 0.0f), 1);
}
} // namespace

TEST(PluginMorph, MovingTheMainPointBetweenTwoCornersBrightensTheSoundStepByStep)
{
    Vst2Loader loader;
    auto plugin = load(loader);
    ASSERT_NE(plugin, nullptr);
    plugin->getParameters()[41]->setValue(0.75f); // "Osc1 Wave Type": a saw
    auto& cutoff = *plugin->getParameters()[284]; // "FX Filter1 Cutoff", 30 to 18000 Hz
    cutoff.setValue(0.5f);                        // dark at A
    storeCorner(*plugin, 0);
    cutoff.setValue(0.9f); // bright at B
    storeCorner(*plugin, 1);
    EXPECT_EQ(vendorCall(*plugin, vendor_calls::storeMorphCorner, 4, 0.0f), 0);

    plugin->getParameters()[mainY]->setValue(0.0f);
    std::vector<double> brightness;
    for (int k = 0; k <= 8; ++k)
    {
        plugin->getParameters()[mainX]->setValue((float)k / 8.0f);
        const auto b = brightnessOverTime(playNote(*plugin), 0.3, 0.9);
        ASSERT_FALSE(b.empty());
        brightness.push_back(std::accumulate(b.begin(), b.end(), 0.0) / (double)b.size());
    }
    // From corner to corner the sound brightens at every step and by no single leap.
    const double rise = brightness.back() - brightness.front();
    EXPECT_GT(brightness.back(), 2.0 * brightness.front());
    for (size_t k = 1; k < brightness.size(); ++k)
    {
        EXPECT_GT(brightness[k], brightness[k - 1]) << "step " << k;
        EXPECT_LT(brightness[k] - brightness[k - 1], 0.3 * rise) << "step " << k;
    }
}

TEST(PluginMorph, ABlendSoundsAsTheBlendedWavePointsDrawnByHand)
{
    Vst2Loader loader;
    auto plugin = load(loader);
    ASSERT_NE(plugin, nullptr);
    // "Osc1 Point1 Y" .. "Osc1 Point4 Y" (-1 to 1): the default wave at A, a flat and silent one at B.
    float defaults[4];
    for (int point = 0; point < 4; ++point)
        defaults[point] = plugin->getParameters()[37 + point]->getValue();
    const auto pointHeight = [&defaults](juce::AudioPluginInstance& p, int point, float scale)
    { p.getParameters()[37 + point]->setValue(0.5f + scale * (defaults[point] - 0.5f)); };
    storeCorner(*plugin, 0);
    for (int point = 0; point < 4; ++point)
        pointHeight(*plugin, point, 0.0f);
    storeCorner(*plugin, 1);
    plugin->getParameters()[mainY]->setValue(0.0f);

    auto drawn = load(loader);
    ASSERT_NE(drawn, nullptr);
    const auto level = [](const juce::AudioBuffer<float>& audio)
    { return audio.getRMSLevel(0, 13230, 26460); };
    for (float x : {0.0f, 0.25f, 0.5f, 0.75f})
    {
        plugin->getParameters()[mainX]->setValue(x);
        for (int point = 0; point < 4; ++point)
            pointHeight(*drawn, point, 1.0f - x);
        const float byHand = level(playNote(*drawn));
        ASSERT_GT(byHand, 0.01f);
        EXPECT_NEAR(level(playNote(*plugin)) / byHand, 1.0f, 0.01f) << "x " << x;
    }
    plugin->getParameters()[mainX]->setValue(1.0f);
    EXPECT_LT(level(playNote(*plugin)), 1e-5f);
}
