// Each effect of the built plug-in, switched on by the host, changes what the binary renders the way a
// musician expects: an echo at the set time, a tail after the note, added harmonics, a band that moves,
// a wider image, a sweeping notch.

#include "PluginRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

using namespace torvex::render;

namespace
{
const juce::File torvexPlugin{TORVEX_PLUGIN_FILE};
constexpr double rate = 44100.0;

struct Setting
{
    int index;
    float normalised;
};

// Renders one note through a fresh instance with the given host settings.
juce::AudioBuffer<float> play(std::initializer_list<Setting> settings, int note, double on, double off,
                              double seconds)
{
    Vst2Loader loader;
    juce::String error;
    auto plugin = loader.load(torvexPlugin, rate, 512, error);
    if (plugin == nullptr)
    {
        ADD_FAILURE() << error;
        return {};
    }
    for (const auto& s : settings)
        plugin->getParameters()[s.index]->setValue(s.normalised);
    juce::MidiMessageSequence events;
    events.addEvent(juce::MidiMessage::noteOn(1, note, (juce::uint8)100), on);
    events.addEvent(juce::MidiMessage::noteOff(1, note), off);
    events.updateMatchedPairs();
    RenderSettings r;
    r.seconds = seconds;
    return render(*plugin, events, r);
}

int sampleAt(double seconds)
{
    return (int)std::lround(seconds * rate);
}

double rms(const juce::AudioBuffer<float>& audio, int channel, double from, double to)
{
    const int a = sampleAt(from), b = std::min(audio.getNumSamples(), sampleAt(to));
    return b > a ? (double)audio.getRMSLevel(channel, a, b - a) : 0.0;
}

// The first sample whose magnitude reaches a tenth of the channel's peak.
double onsetSeconds(const juce::AudioBuffer<float>& audio)
{
    const float threshold = 0.1f * audio.getMagnitude(0, 0, audio.getNumSamples());
    for (int i = 0; i < audio.getNumSamples(); ++i)
        if (std::fabs(audio.getSample(0, i)) >= threshold)
            return i / rate;
    return -1.0;
}

// Level of one frequency over a stretch of the left channel (Hann window).
double level(const juce::AudioBuffer<float>& audio, double hz, double from, double to)
{
    const int a = sampleAt(from), b = sampleAt(to);
    std::complex<double> acc;
    for (int i = a; i < b; ++i)
    {
        const double w = 0.5 - 0.5 * std::cos(2.0 * M_PI * (i - a) / (b - a - 1));
        acc += w * audio.getSample(0, i) * std::polar(1.0, -2.0 * M_PI * hz * i / rate);
    }
    return std::abs(acc);
}

double db(double ratio)
{
    return 20.0 * std::log10(ratio);
}

float normalised(float units, float min, float max)
{
    return (units - min) / (max - min);
}
} // namespace

TEST(PluginEffects, DelayEchoesAtTheSetTime)
{
    // Free times of 0.5 s on both sides, no feedback, wet only, filters wide open.
    const auto echo = play({{303, 1.0f},
                            {320, 0.0f},
                            {321, 0.0f},
                            {314, normalised(0.5f, 0, 2)},
                            {315, normalised(0.5f, 0, 2)},
                            {316, 0.0f},
                            {317, 0.0f},
                            {318, 1.0f},
                            {319, 1.0f}},
                           69, 0.1, 0.2, 1.5);
    const auto dry = play({}, 69, 0.1, 0.2, 1.5);
    EXPECT_NEAR(onsetSeconds(dry), 0.1, 0.005);
    EXPECT_NEAR(onsetSeconds(echo), 0.6, 0.005);
    EXPECT_LT(rms(echo, 0, 0.0, 0.55), 1e-4) << "wet only: nothing before the echo";
    EXPECT_GT(rms(echo, 0, 0.6, 0.7), 0.5 * rms(dry, 0, 0.1, 0.2));
    EXPECT_LT(rms(echo, 0, 1.0, 1.5), 1e-4) << "no feedback: one echo";
    EXPECT_NEAR(onsetSeconds(echo), 0.6, 0.005);
}

TEST(PluginEffects, ReverbLeavesATailAfterTheNote)
{
    const auto wet = play({{304, 1.0f}, {325, 0.9f}, {326, 0.5f}}, 60, 0.0, 0.3, 4.0);
    const auto dry = play({}, 60, 0.0, 0.3, 4.0);
    const double tail = rms(wet, 0, 0.5, 1.0);
    EXPECT_LT(rms(dry, 0, 0.5, 1.0), 1e-5);
    EXPECT_GT(tail, 1e-3);
    EXPECT_GT(rms(wet, 1, 0.5, 1.0), 1e-3);
    EXPECT_LT(rms(wet, 0, 3.5, 4.0), 0.5 * tail) << "the tail dies away";
}

TEST(PluginEffects, DistortionAddsHarmonicsAndTheCabinetDarkensThem)
{
    // A plain sine ("Osc1 Wave Type" item 5) at 220 Hz (note 57), then the same driven hard.
    const double f = 220.0;
    const Setting sine = {41, 5.0f / 8.0f};
    const auto clean = play({sine}, 57, 0.0, 1.0, 1.0);
    const auto driven = play({sine, {299, 1.0f}, {305, 1.0f}, {306, 1.0f}, {307, 1.0f}}, 57, 0.0, 1.0, 1.0);
    auto third = [&](const juce::AudioBuffer<float>& a)
    { return level(a, 3 * f, 0.3, 0.9) / level(a, f, 0.3, 0.9); };
    EXPECT_GT(third(driven), 0.1);
    EXPECT_GT(third(driven), 10.0 * third(clean));

    // The cabinet takes away what lies above its low-pass.
    const auto cabinet =
        play({{299, 1.0f}, {300, 1.0f}, {305, 1.0f}, {306, 1.0f}, {307, 1.0f}}, 57, 0.0, 1.0, 1.0);
    auto highs = [&](const juce::AudioBuffer<float>& a)
    {
        double sum = 0.0;
        for (int k = 41; k <= 51; k += 2) // odd harmonics from 9 to 11.2 kHz
            sum += level(a, k * f, 0.3, 0.9);
        return sum / level(a, f, 0.3, 0.9);
    };
    EXPECT_LT(db(highs(cabinet) / highs(driven)), -15.0);
    EXPECT_GT(rms(cabinet, 0, 0.3, 0.9), 0.01) << "the cabinet still sounds";
}

TEST(PluginEffects, EqualiserBandMovesItsLevel)
{
    const double f = 523.2511; // note 72, with the mid band centred on it
    const float centre = normalised((float)f, 500.0f, 8000.0f);
    const auto flat = play({}, 72, 0.0, 1.0, 1.0);
    const double reference = level(flat, f, 0.3, 0.9);
    struct Case
    {
        float gainDb;
    };
    for (const auto& c : {Case{12.0f}, Case{-12.0f}, Case{6.0f}})
    {
        const auto boosted =
            play({{292, 1.0f}, {297, centre}, {294, normalised(c.gainDb, -24, 24)}}, 72, 0.0, 1.0, 1.0);
        EXPECT_NEAR(db(level(boosted, f, 0.3, 0.9) / reference), c.gainDb, 0.5) << c.gainDb;
    }
}

TEST(PluginEffects, ChorusWidensAMonoSound)
{
    auto width = [](const juce::AudioBuffer<float>& a)
    {
        float d = 0.0f;
        for (int i = sampleAt(0.2); i < sampleAt(0.9); ++i)
            d = std::max(d, std::fabs(a.getSample(0, i) - a.getSample(1, i)));
        return d / a.getMagnitude(0, sampleAt(0.2), sampleAt(0.7));
    };
    const auto mono = play({}, 69, 0.0, 1.0, 1.0);
    const auto chorus = play({{301, 1.0f}, {309, 1.0f}}, 69, 0.0, 1.0, 1.0);
    EXPECT_LT(width(mono), 1e-6f);
    EXPECT_GT(width(chorus), 0.1f);
}

TEST(PluginEffects, PhaserSweepsANotchThroughASteadyTone)
{
    // Windows of eleven periods of 440 Hz, after the master gain has faded in.
    auto swing = [](const juce::AudioBuffer<float>& a)
    {
        double quietest = 1e9, loudest = 0.0;
        for (double t = 1.0; t < 2.4; t += 0.025)
        {
            const double r = rms(a, 0, t, t + 0.025);
            quietest = std::min(quietest, r);
            loudest = std::max(loudest, r);
        }
        return loudest / quietest;
    };
    const auto steady = play({}, 69, 0.0, 2.5, 2.5);
    const auto phaser = play({{302, 1.0f}, {311, 0.3f}, {313, 1.0f}}, 69, 0.0, 2.5, 2.5);
    EXPECT_LT(swing(steady), 1.1);
    EXPECT_GT(swing(phaser), 3.0);
}
