#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "golden/GoldenCases.h"

// Where no voice plays, the render takes a segment's upkeep in one go instead of sample by sample. What
// keeps moving meanwhile (effect tails, gain ramps, the master gain, the template's tables, the clocks)
// must come out as the voices' path renders it, sample for sample, and so must the notes that follow.

namespace
{
struct Scene
{
    std::string name;
    std::function<void(FakePluginApp&, Instrument&)> setUp;
    // Notes (key, on at, off at); keys on the same sample start together.
    std::vector<std::array<int, 3>> notes;
    // Settings changed between blocks, at the first block that starts at or after the sample.
    std::vector<std::pair<int, std::function<void(Instrument&)>>> changes;
    int samples = 40000;
    int channels = 2;
    int block = 173; // odd, so that events and segments fall anywhere in a block
};

struct Rendered
{
    std::vector<float> left, right;
    double songPosition = 0.0;
    float masterGain = 0.0f;
    float gains[4] = {};
    bool operatorsOn[4] = {};
    // Blocks that started with no voice active or awake, and the peak of their output.
    int idleBlocks = 0;
    float idlePeak = 0.0f;
};

Rendered render(const Scene& scene, bool idleSegments)
{
    FakePluginApp app;
    app.setSampleRate(44100.0);
    Instrument e(&app);
    e.idleSegments = idleSegments;
    e.prepare();
    e.setOversampling(1);
    golden::fourOperators(app, e);
    golden::releases(e, 0.3f);
    scene.setUp(app, e);

    Rendered out;
    std::vector<float> left((size_t)scene.block), right((size_t)scene.block);
    size_t change = 0;
    for (int start = 0; start < scene.samples; start += scene.block)
    {
        const int n = std::min(scene.block, scene.samples - start);
        for (; change < scene.changes.size() && scene.changes[change].first <= start; ++change)
            scene.changes[change].second(e);
        juce::MidiBuffer midi;
        for (const auto& [key, on, off] : scene.notes)
        {
            if (on >= start && on < start + n)
                midi.addEvent(juce::MidiMessage::noteOn(1, key, (juce::uint8)100), on - start);
            if (off >= start && off < start + n)
                midi.addEvent(juce::MidiMessage::noteOff(1, key), off - start);
        }
        const bool idle = e.voicePool.getActiveVoices().isEmpty() && e.voicePool.getAwakeSlots() == 0;
        float* channels[2] = {left.data(), right.data()};
        e.render(channels, scene.channels, midi, n);
        if (idle)
        {
            ++out.idleBlocks;
            for (int i = 0; i < n; ++i)
                out.idlePeak = std::max(out.idlePeak, std::abs(left[(size_t)i]));
        }
        out.left.insert(out.left.end(), left.begin(), left.begin() + n);
        if (scene.channels > 1)
            out.right.insert(out.right.end(), right.begin(), right.begin() + n);
    }
    out.songPosition = e.songPosition;
    out.masterGain = e.masterGain.state;
    for (int k = 0; k < 4; ++k)
    {
        out.gains[k] = e.operatorGains[k].current;
        out.operatorsOn[k] = e.operatorsOn[k];
    }
    return out;
}

// The first sample where two renders differ, or -1.
int firstDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size())
        return 0;
    for (size_t i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i]))
            return (int)i;
    return -1;
}

float peak(const std::vector<float>& x)
{
    float p = 0.0f;
    for (size_t i = 0; i < x.size(); ++i)
        p = std::max(p, std::abs(x[i]));
    return p;
}
} // namespace

TEST(IdleSegments, RenderWhatMovesWhileNoVoicePlaysAsTheVoicesPathDoes)
{
    auto none = [](FakePluginApp&, Instrument&) {};
    auto allEffects = [](FakePluginApp&, Instrument& e)
    {
        for (int index = 0; index < 7; ++index)
            e.setEffectEnabled(true, index);
    };
    const std::vector<Scene> scenes{
        {"effect tails, the master volume moving in them",
         allEffects,
         {{60, 200, 2000}, {67, 200, 2000}, {60, 30000, 31000}},
         {{9000, [](Instrument& e) { e.setMasterVolume(0.4f); }},
          {20000, [](Instrument& e) { e.setMasterVolume(1.5f); }}}},
        {"effect tails into one channel", allEffects, {{60, 200, 2000}, {64, 25000, 26000}}, {}, 40000, 1},
        {"operator gains ramping to 0 and back while idle",
         none,
         {{60, 100, 900}, {62, 20000, 21000}, {64, 33000, 34000}},
         {{8000, [](Instrument& e) { e.setOperatorMix(1, 0.0f); }},
          {12000,
           [](Instrument& e)
           {
               e.setOperatorMix(1, 0.6f);
               e.setOperatorMix(0, 0.0f);
           }},
          {12100, [](Instrument& e) { e.setOperatorMix(2, 0.0f); }},
          {30000, [](Instrument& e) { e.setOperatorMix(0, 0.8f); }}}},
        {"point LFOs moving the template's tables while idle",
         [](FakePluginApp&, Instrument& e)
         {
             e.setPointLfosEnabled(0, true);
             for (int point = 1; point < 3; ++point)
             {
                 e.setPointLfoRange(1, 0, point, 0.6f);
                 e.setPointLfoSpeed(1, 0, point, 0.4f + 0.3f * (float)point);
             }
         },
         {{60, 10000, 11000}, {55, 27000, 29000}},
         {{15000, [](Instrument& e) { e.setWaveType(1, 2); }}}},
        {"morph motion", golden::morphMotion, {{60, 300, 4000}, {64, 300, 4000}, {60, 21000, 26000}}, {}},
        {"sequencer steps between rests",
         [](FakePluginApp& app, Instrument& e)
         {
             app.setTempo(240.0, 4);
             e.tempoChanged();
             DvSequencer& sequencer = *e.sequencers[0];
             for (int step = 0; step < DvSeqMap::maxSteps; ++step)
                 sequencer.getMap().setValue(DvSeqMap::lengthRow, step, 0.1f);
             sequencer.setSyncedRate(0); // a step a second, its note a tenth of it
             e.setSequencerEnabled(true);
         },
         {{48, 500, 130000}, {55, 500, 130000}},
         {},
         132300},
        {"the host's blocks",
         none,
         {{60, 0, 300}, {72, 30000, 30100}, {48, 45000, 45001}},
         {},
         60000,
         2,
         512},
    };
    for (const auto& scene : scenes)
    {
        SCOPED_TRACE(scene.name);
        const Rendered voices = render(scene, false);
        const Rendered idle = render(scene, true);
        EXPECT_EQ(firstDifference(voices.left, idle.left), -1);
        EXPECT_EQ(firstDifference(voices.right, idle.right), -1);
        EXPECT_EQ(voices.songPosition, idle.songPosition);
        EXPECT_EQ(voices.masterGain, idle.masterGain);
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_EQ(voices.gains[k], idle.gains[k]) << k;
            EXPECT_EQ(voices.operatorsOn[k], idle.operatorsOn[k]) << k;
        }
        // The scene makes sound and falls idle in between, so it cannot pass by rendering nothing or by
        // never leaving the voices' path.
        EXPECT_GT(peak(idle.left), 1.0e-3f);
        EXPECT_GT(idle.idleBlocks, 10);
    }
    {
        // The tails ring on while every voice rests.
        const Rendered tails = render(scenes[0], true);
        EXPECT_GT(tails.idlePeak, 1.0e-3f);
    }
}
