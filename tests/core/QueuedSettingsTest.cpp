// Setters that change only what the next block renders are queued while blocks run, so that a host's
// thread never holds the engine lock the audio thread waits for; the next block applies them in order.
#include <gtest/gtest.h>

#include "core/DravelAudioProcessor.h"

#include <atomic>
#include <cstdint>
#include <random>
#include <thread>
#include <utility>
#include <vector>

namespace
{
constexpr int blockSize = 256;
constexpr int operatorStride = 67;

// The parameters whose setters queue: each operator's phase-map mode and depth, pan and solo; both
// filters, series and parallel, the equaliser, the effect settings, the velocity curve.
std::vector<int> queuedIndices()
{
    std::vector<int> indices;
    for (int k = 0; k < 4; ++k)
        for (int r : {50, 51, 62, 65})
            indices.push_back(operatorStride * k + r);
    for (int i = 284; i <= 298; ++i)
        if (i != 292)
            indices.push_back(i);
    for (int i = 305; i <= 319; ++i)
        indices.push_back(i);
    for (int i : {324, 325, 326, 415})
        indices.push_back(i);
    return indices;
}

// What those setters leave in the engine.
std::vector<double> observe(Instrument& e)
{
    std::vector<double> v;
    for (int k = 0; k < 4; ++k)
    {
        v.push_back(e.operatorPans[k]);
        v.push_back(e.templateSynth.solo[k]);
        for (auto* s : e.voiceSynths)
            v.push_back(s->audible[k]);
        for (Synth* s : {&e.templateSynth, e.voiceSynths[23]})
        {
            v.push_back(s->getOperator(k)->mapMode);
            v.push_back(s->getOperator(k)->getPhaseMapDepth());
        }
    }
    for (int slot = 0; slot < 2; ++slot)
    {
        v.push_back(e.getFilterType(slot));
        v.push_back(e.filterCutoffUnits[slot]);
        v.push_back(e.filterResonance[slot]);
    }
    v.push_back(e.filterSeries);
    v.push_back((double)(uintptr_t)e.velocityCurve);
    for (int b = 0; b < FxEq::numBands; ++b)
    {
        v.push_back(e.equaliser.left[b].freq);
        v.push_back(e.equaliser.right[b].gainDb);
    }
    v.push_back(e.delay.timeLeft);
    v.push_back(e.delay.timeRight);
    v.push_back(e.delay.feedback);
    v.push_back(e.phaserLeft.feedback);
    v.push_back(e.phaserRight.depth);
    const auto& reverb = e.reverb.getParameters();
    v.push_back(reverb.width);
    v.push_back(reverb.roomSize);
    v.push_back(reverb.wetLevel);
    return v;
}

void renderBlock(DravelAudioProcessor& p, juce::MidiBuffer& midi)
{
    juce::AudioBuffer<float> buffer(2, blockSize);
    p.processBlock(buffer, midi);
}

void renderBlock(DravelAudioProcessor& p)
{
    juce::MidiBuffer none;
    renderBlock(p, none);
}

using Calls = std::vector<std::pair<int, float>>;

Calls randomCalls(int count, unsigned seed)
{
    const auto indices = queuedIndices();
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    Calls calls;
    for (int i = 0; i < count; ++i)
    {
        const int index = indices[random() % indices.size()];
        // Extremes too: list items and switches at both ends.
        const float v = i % 7 == 0 ? (float)(random() % 2) : unit(random);
        calls.emplace_back(index, v);
    }
    return calls;
}

void applyCalls(DravelAudioProcessor& p, const Calls& calls)
{
    for (const auto& [index, v] : calls)
        p.setParameter(index, v);
}

// A processor whose blocks count as running however long the test takes between them.
void keepBlocksRunning(DravelAudioProcessor& p)
{
    p.instrument.blocksStopAfterMs = 1 << 30;
}
} // namespace

TEST(QueuedSettings, HammeredWhileBlocksRenderEndsWhereTheSameCallsInSequenceEnd)
{
    const Calls calls = randomCalls(6000, 17);

    DravelAudioProcessor hammered;
    hammered.prepareToPlay(48000.0, blockSize);
    keepBlocksRunning(hammered);
    renderBlock(hammered);
    std::atomic<bool> done{false};
    std::atomic<long> blocks{0};
    std::thread audio(
        [&]
        {
            int note = 40;
            while (!done.load())
            {
                juce::MidiBuffer midi;
                midi.addEvent(juce::MidiMessage::noteOn(1, note, (juce::uint8)100), 0);
                midi.addEvent(juce::MidiMessage::noteOff(1, 40 + (note + 11) % 24), blockSize / 2);
                note = 40 + (note - 40 + 5) % 24;
                renderBlock(hammered, midi);
                ++blocks;
            }
        });
    // The calls start once blocks render: a loaded machine may not run the audio thread before they end.
    while (blocks.load() == 0)
        std::this_thread::yield();
    applyCalls(hammered, calls);
    done = true;
    audio.join();
    renderBlock(hammered); // applies what the last calls left queued

    DravelAudioProcessor sequential;
    sequential.prepareToPlay(48000.0, blockSize);
    applyCalls(sequential, calls);
    renderBlock(sequential);

    EXPECT_GT(blocks.load(), 0);
    EXPECT_EQ(observe(hammered.instrument), observe(sequential.instrument));
}

// One thread's calls while blocks run: the host reads the new value at once, the engine takes them at the
// next block in the order they were made (switches back and forth end on the last one), and ends where
// the same calls made directly end.
TEST(QueuedSettings, CallsWhileBlocksRunReachTheNextBlockInTheirOrder)
{
    struct Case
    {
        const char* what;
        Calls calls;
    };
    const int pdMode = 50, pdDepth = 51, pan = 62, solo = 65;
    const Case cases[] = {
        {"phase-map mode: a fixed warp, then a drawn map", {{pdMode, 1.0f / 3.0f}, {pdMode, 1.0f}}},
        {"phase-map mode: a drawn map, then a fixed warp", {{pdMode, 1.0f}, {pdMode, 1.0f / 3.0f}}},
        {"phase-map depth", {{operatorStride + pdDepth, 0.9f}, {operatorStride + pdDepth, 0.2f}}},
        {"solo on, off, on", {{solo, 1.0f}, {solo, 0.0f}, {2 * operatorStride + solo, 1.0f}, {solo, 1.0f}}},
        {"pan", {{3 * operatorStride + pan, 0.1f}, {3 * operatorStride + pan, 0.8f}}},
        {"filter type, then its cutoff", {{286, 0.9f}, {284, 0.3f}, {286, 0.1f}}},
        {"series, then parallel", {{291, 1.0f}, {290, 1.0f}}},
        {"equaliser and delay", {{293, 0.7f}, {297, 0.2f}, {314, 0.6f}, {316, 0.4f}}},
        {"velocity curve", {{415, 1.0f}, {415, 0.5f}}},
    };

    DravelAudioProcessor queued, direct;
    queued.prepareToPlay(48000.0, blockSize);
    direct.prepareToPlay(48000.0, blockSize);
    keepBlocksRunning(queued);
    renderBlock(queued);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto before = observe(queued.instrument);
        applyCalls(queued, c.calls);
        applyCalls(direct, c.calls);
        const int last = c.calls.back().first;
        EXPECT_EQ(queued.getParameters()[last]->getValue(), direct.getParameters()[last]->getValue());
        EXPECT_EQ(observe(queued.instrument), before) << "applied before the block";

        renderBlock(queued);
        EXPECT_EQ(observe(queued.instrument), observe(direct.instrument));
    }
}

// Without running blocks nobody would take the queue: a setter applies itself at once, and one queued
// when processing is suspended (a state load begins) is applied by the suspension.
TEST(QueuedSettings, WithoutRunningBlocksSettersApplyAtOnce)
{
    const int pan = 62;
    const auto panOf = [](DravelAudioProcessor& p) { return (float)p.instrument.operatorPans[0]; };
    const auto setPan = [&](DravelAudioProcessor& p, float v)
    {
        p.setParameter(pan, v);
        return panOf(p);
    };

    {
        SCOPED_TRACE("never rendered");
        DravelAudioProcessor p;
        p.prepareToPlay(48000.0, blockSize);
        keepBlocksRunning(p);
        EXPECT_FLOAT_EQ(setPan(p, 0.0f), -100.0f);
    }
    {
        SCOPED_TRACE("blocks stopped coming");
        DravelAudioProcessor p;
        p.prepareToPlay(48000.0, blockSize);
        renderBlock(p);
        p.instrument.blocksStopAfterMs = 0;
        EXPECT_FLOAT_EQ(setPan(p, 0.0f), -100.0f);
    }
    {
        SCOPED_TRACE("processing suspended, and resumed");
        DravelAudioProcessor p;
        p.prepareToPlay(48000.0, blockSize);
        keepBlocksRunning(p);
        renderBlock(p);
        EXPECT_FLOAT_EQ(setPan(p, 0.0f), 0.0f) << "queued while blocks run";
        p.setProcessingSuspended(true);
        EXPECT_FLOAT_EQ(panOf(p), -100.0f) << "applied by the suspension";
        EXPECT_FLOAT_EQ(setPan(p, 1.0f), 100.0f);
        p.setProcessingSuspended(false);
        EXPECT_FLOAT_EQ(setPan(p, 0.5f), 100.0f) << "queued again";
        renderBlock(p);
        EXPECT_FLOAT_EQ(panOf(p), 0.0f);
    }
    {
        SCOPED_TRACE("released by the host");
        DravelAudioProcessor p;
        p.prepareToPlay(48000.0, blockSize);
        keepBlocksRunning(p);
        renderBlock(p);
        setPan(p, 1.0f);
        p.releaseResources();
        EXPECT_FLOAT_EQ(panOf(p), 100.0f);
    }
}

// A block holds the engine lock (another thread stands in for it here): every queued setter returns
// without waiting for it.
TEST(QueuedSettings, AHostThreadDoesNotWaitForARunningBlock)
{
    DravelAudioProcessor p;
    p.prepareToPlay(48000.0, blockSize);
    keepBlocksRunning(p);
    renderBlock(p);

    std::atomic<bool> holding{false}, setterCallsDone{false}, released{false};
    std::thread block(
        [&]
        {
            const juce::ScopedLock sl(p.instrument.engineLock);
            holding = true;
            // Lets go after the calls, or after a long while if a call waits for the lock (then the test
            // fails below rather than hanging).
            for (int i = 0; i < 20000 && !setterCallsDone.load(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            released = true;
        });
    while (!holding.load())
        std::this_thread::yield();
    applyCalls(p, randomCalls(2000, 3));
    const bool waited = released.load();
    setterCallsDone = true;
    block.join();
    EXPECT_FALSE(waited);
}
