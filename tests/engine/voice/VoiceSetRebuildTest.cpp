// Polyphony rebuilds prepare the new voices off the engine lock and swap them in under it. Whatever
// path a rebuild takes (prepared off the lock, or whole under the lock while another thread holds the
// spare set), and whatever overtakes it between its preparation and its swap, the engine must play
// exactly what the same calls made one after another play.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <thread>

#include "EngineHarness.h"

namespace
{
using Step = std::function<void(EngineHarness&)>;

struct Script
{
    const char* name;
    std::vector<Step> steps;
};

Step notes(std::vector<int> keys, int samples)
{
    return [keys, samples](EngineHarness& h)
    {
        std::vector<juce::MidiMessage> on;
        for (int k : keys)
            on.push_back(juce::MidiMessage::noteOn(1, k, (juce::uint8)100));
        h.render(samples, on);
    };
}
Step release(std::vector<int> keys, int samples)
{
    return [keys, samples](EngineHarness& h)
    {
        std::vector<juce::MidiMessage> off;
        for (int k : keys)
            off.push_back(juce::MidiMessage::noteOff(1, k));
        h.render(samples, off);
    };
}
Step play(int samples)
{
    return [samples](EngineHarness& h) { h.render(samples); };
}
Step engine(std::function<void(Instrument&)> fn)
{
    return [fn](EngineHarness& h) { fn(*h.engine); };
}

// A bank modulator on the first filter's cutoff and the velocity on the second's resonance, so that
// rebuilds must carry per-voice modulations over.
void modulateFilters(Instrument& e)
{
    e.bindMacroControls();
    e.assignMacroControl(0, 0, true, 0.4f, false, 0);
    e.assignMacroControl(8, 3, true, 0.3f, false, 0);
}

const std::vector<Script>& scripts()
{
    static const std::vector<Script> all{
        {"polyphony down and up with a chord sounding",
         {notes({60, 64, 67, 71, 74}, 3000), engine([](Instrument& e) { e.setPolyphony(4); }),
          notes({62, 65, 69, 72, 76}, 4000), engine([](Instrument& e) { e.setPolyphony(12); }),
          notes({48, 55}, 3000), release({48, 55, 62, 65, 69, 72, 76}, 6000)}},
        {"mono unison rebuilt while a note sounds, then back to poly",
         {engine([](Instrument& e) { e.setUnison(0, 4); }), engine([](Instrument& e) { e.setVoiceMode(2); }),
          notes({57}, 4000), engine([](Instrument& e) { e.setUnison(0, 6); }), notes({59}, 3000),
          engine([](Instrument& e) { e.setUnison(2, 90); }), engine([](Instrument& e) { e.setVoiceMode(1); }),
          notes({60, 67}, 4000), release({57, 59, 60, 67}, 5000)}},
        {"legato in mono across a rebuild",
         {engine([](Instrument& e) { e.setLegato(true); }), engine([](Instrument& e) { e.setVoiceMode(2); }),
          engine([](Instrument& e) { e.setGlide(0.2f); }), notes({60}, 2000), notes({67}, 2000),
          engine([](Instrument& e) { e.setUnison(0, 2); }), notes({62}, 2000), notes({65}, 3000),
          release({60, 62, 65, 67}, 5000)}},
        {"filter types, cutoffs and modulations between rebuilds",
         {engine(modulateFilters), engine([](Instrument& e) { e.setFilterType(0, 5); }),
          engine([](Instrument& e) { e.setFilterCutoff(0, 1500.0f); }), notes({60, 63, 67}, 3000),
          engine([](Instrument& e) { e.setPolyphony(3); }),
          engine([](Instrument& e) { e.setFilterType(1, 7); }),
          engine([](Instrument& e) { e.setFilterSeries(true); }), notes({55, 58, 62, 65}, 4000),
          engine([](Instrument& e) { e.setFilterResonance(0, 2.5f); }),
          engine([](Instrument& e) { e.setPolyphony(3); }), engine([](Instrument& e) { e.setPolyphony(9); }),
          notes({50, 53, 57, 60, 64, 67}, 4000), release({50, 53, 57, 60, 64, 67}, 6000)}},
        {"rebuilt while every voice is quiet",
         {notes({60}, 1000), release({60}, 2 * 44100), engine([](Instrument& e) { e.setPolyphony(6); }),
          play(4000), notes({64, 67}, 3000), engine([](Instrument& e) { e.setPolyphony(6); }),
          notes({72}, 3000), release({64, 67, 72}, 4000)}},
    };
    return all;
}

std::vector<float> run(const Script& script, std::function<void(EngineHarness&)> around = {})
{
    EngineHarness h;
    h.engine->setOperatorMix(1, 0.6f);
    h.engine->setFmAmount(0, 1, 0.3f);
    if (around)
        around(h);
    for (const auto& step : script.steps)
        step(h);
    std::vector<float> out = h.left;
    out.insert(out.end(), h.right.begin(), h.right.end());
    return out;
}

// The first sample where two renders part, or -1.
long firstDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size())
        return (long)std::min(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && !(std::isnan(a[i]) && std::isnan(b[i])))
            return (long)i;
    return -1;
}
} // namespace

TEST(VoiceSetRebuild, PlaysAsARebuildWholeUnderTheLock)
{
    for (const auto& script : scripts())
    {
        SCOPED_TRACE(script.name);
        const auto offLock = run(script);
        // Holding the spare set sends every rebuild down the path that does it all under the lock.
        const auto underLock =
            run(script, [](EngineHarness& h) { ASSERT_TRUE(h.engine->voicePool.claimSpare()); });
        EXPECT_GT(peakOf(offLock), 0.01f);
        EXPECT_EQ(firstDifference(offLock, underLock), -1);
    }
}

// What overtakes a rebuild between its preparation and its swap, against the same calls in sequence.
TEST(VoiceSetRebuild, WhatOvertakesThePreparationTakesEffectInOrder)
{
    struct Case
    {
        const char* name;
        // Runs once, in the window after the new voices were prepared.
        std::function<void(EngineHarness&)> overtaking;
        // The sequence the result must equal: the overtaking call first, then the rebuild.
        bool rebuildAfter;
    };
    const Case cases[] = {
        {"a block renders", [](EngineHarness& h) { h.render(512); }, true},
        {"filter type", [](EngineHarness& h) { h.engine->setFilterType(0, 6); }, true},
        {"filter cutoff", [](EngineHarness& h) { h.engine->setFilterCutoff(1, 700.0f); }, true},
        {"filter resonance", [](EngineHarness& h) { h.engine->setFilterResonance(0, 4.0f); }, true},
        {"sample rate",
         [](EngineHarness& h)
         {
             h.app.setSampleRate(48000.0);
             h.engine->prepare();
         },
         true},
        // A later polyphony change wins; the overtaken rebuild is dropped.
        {"a later polyphony", [](EngineHarness& h) { h.engine->setPolyphony(10); }, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto lead = [](EngineHarness& h)
        {
            modulateFilters(*h.engine);
            notes({60, 64, 67, 70}, 2000)(h);
        };
        auto tail = [](EngineHarness& h)
        {
            notes({62, 65, 69}, 3000)(h);
            release({62, 65, 69}, 4000)(h);
        };

        EngineHarness overtaken;
        lead(overtaken);
        bool once = false;
        overtaken.engine->onVoiceSetPrepared = [&]
        {
            if (std::exchange(once, true))
                return;
            c.overtaking(overtaken);
        };
        overtaken.engine->setPolyphony(5);
        overtaken.engine->onVoiceSetPrepared = nullptr;
        EXPECT_TRUE(once);
        tail(overtaken);

        EngineHarness sequenced;
        lead(sequenced);
        if (c.rebuildAfter)
        {
            c.overtaking(sequenced);
            sequenced.engine->setPolyphony(5);
        }
        else
            c.overtaking(sequenced);
        tail(sequenced);

        EXPECT_EQ(overtaken.engine->voicePool.getSlotCount(), sequenced.engine->voicePool.getSlotCount());
        EXPECT_EQ(firstDifference(overtaken.left, sequenced.left), -1);
        EXPECT_EQ(firstDifference(overtaken.right, sequenced.right), -1);
    }
}

// What each voice setting does to the notes that sound when it changes: the settings that rebuild the
// voices stop them at once, the others leave them playing.
TEST(VoiceSetRebuild, SoundingNotesStopOnlyWhereTheVoicesAreRebuilt)
{
    struct Case
    {
        const char* name;
        std::function<void(Instrument&)> before, change;
        bool stops;
        int slotsAfter;
    };
    const auto none = [](Instrument&) {};
    const Case cases[] = {
        {"polyphony", none, [](Instrument& e) { e.setPolyphony(4); }, true, 4},
        {"the same polyphony again", none, [](Instrument& e) { e.setPolyphony(8); }, true, 8},
        {"mono", [](Instrument& e) { e.setUnison(0, 3); }, [](Instrument& e) { e.setVoiceMode(2); }, true, 3},
        {"back to poly", [](Instrument& e) { e.setVoiceMode(2); }, [](Instrument& e) { e.setVoiceMode(1); },
         true, 8},
        {"unison count in mono", [](Instrument& e) { e.setVoiceMode(2); },
         [](Instrument& e) { e.setUnison(0, 5); }, true, 5},
        {"the same unison count in mono", [](Instrument& e) { e.setVoiceMode(2); },
         [](Instrument& e) { e.setUnison(0, 1); }, false, 1},
        {"unison count in poly", none, [](Instrument& e) { e.setUnison(0, 5); }, false, 8},
        {"unison detune", none, [](Instrument& e) { e.setUnison(1, 80); }, false, 8},
        {"legato", none, [](Instrument& e) { e.setLegato(true); }, false, 8},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EngineHarness h;
        c.before(*h.engine);
        h.render(256, {juce::MidiMessage::noteOn(1, 60, (juce::uint8)100)});
        const int sounding = h.activeVoices();
        ASSERT_GT(sounding, 0);
        c.change(*h.engine);
        EXPECT_EQ(h.engine->voicePool.getSlotCount(), c.slotsAfter);
        EXPECT_EQ(h.activeVoices(), c.stops ? 0 : sounding);
        h.clearOutput();
        h.render(2048);
        if (c.stops)
            EXPECT_EQ(peakOf(h.left), 0.0f);
        else
            EXPECT_GT(peakOf(h.left, 1024), 0.01f);
        // The voices that stay play the next note.
        h.render(1024, {juce::MidiMessage::noteOn(1, 64, (juce::uint8)100)});
        EXPECT_GT(peakOf(h.left, h.left.size() - 512), 0.01f);
    }
}

// A host's automation thread rebuilds the voices and changes their filters while the audio thread
// renders: nothing the render reads may change outside the lock (run it under the thread sanitiser),
// and the engine ends consistent and playing.
TEST(VoiceSetRebuild, RebuildsOnAnotherThreadWhileBlocksRender)
{
    EngineHarness h;
    Instrument& e = *h.engine;
    modulateFilters(e);
    std::atomic<bool> stop{false};
    std::thread automation(
        [&]
        {
            for (int k = 0; !stop.load(); ++k)
            {
                switch (k % 6)
                {
                case 0:
                    e.setPolyphony(2 + k % 23);
                    break;
                case 1:
                    e.setFilterType(k % 2, k % 9);
                    break;
                case 2:
                    e.setUnison(0, 1 + k % 8);
                    break;
                case 3:
                    e.setVoiceMode(1 + (k / 6) % 2);
                    break;
                case 4:
                    e.setFilterCutoff(k % 2, 200.0f + (float)(k % 50) * 300.0f);
                    break;
                default:
                    e.setLegato(k % 4 == 1);
                    break;
                }
            }
        });
    // A second thread that rebuilds at times finds the spare set taken and rebuilds under the lock.
    std::thread editor(
        [&]
        {
            for (int k = 0; !stop.load(); ++k)
                e.setPolyphony(3 + k % 5);
        });
    for (int b = 0; b < 600; ++b)
    {
        const int root = 48 + b % 24;
        if (b % 8 == 0)
            h.render(256, {juce::MidiMessage::noteOn(1, root, (juce::uint8)100),
                           juce::MidiMessage::noteOn(1, root + 7, (juce::uint8)90)});
        else if (b % 8 == 5)
            h.render(256, {juce::MidiMessage::noteOff(1, root - 5), juce::MidiMessage::noteOff(1, root + 2)});
        else
            h.render(256);
    }
    stop.store(true);
    automation.join();
    editor.join();

    for (float x : h.left)
        ASSERT_TRUE(std::isfinite(x));
    // The last rebuild asked for is the one in place, with its voices bound and modulated.
    e.setVoiceMode(1);
    e.setPolyphony(7);
    ASSERT_EQ(e.voicePool.getSlotCount(), 7);
    EXPECT_EQ((int)e.polyphony, 7);
    for (int v = 0; v < 7; ++v)
    {
        const Voice& voice = *e.voicePool.getSlot(v);
        EXPECT_EQ(voice.synth, e.voiceSynths[v]);
        EXPECT_EQ(e.voiceSynths[v]->voice, &voice);
        EXPECT_TRUE(voice.slots[0].enabled);
        EXPECT_EQ(voice.slots[0].owner, &voice);
    }
    EXPECT_EQ(e.modulatorBank.getModulator(0)->getNumTargets(), 7);
    h.clearOutput();
    h.render(4096, {juce::MidiMessage::noteOn(1, 60, (juce::uint8)100)});
    EXPECT_GT(peakOf(h.left, 2048), 0.01f);
}
