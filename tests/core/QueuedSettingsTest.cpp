// Setters that change only what the next block renders are queued while blocks run, so that a host's
// thread never holds the engine lock the audio thread waits for; the next block applies them in order.
#include <gtest/gtest.h>

#include "core/DravelAudioProcessor.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{
constexpr int blockSize = 256;
constexpr int operatorStride = 67;

constexpr int keySwitchModulator = 407, sequencerSwitch = 421, sequencerHold = 422;
constexpr int voiceMode = 408, polyphonySize = 409, legato = 410, unison = 411;
constexpr int motionSwitch = 484, morphX = 490, motionHold = 495, velocityReverse = 498, oversampling = 501;
constexpr int morphSyncRate = 487, morphTime = 488, morphSyncSwitch = 489;
// A global destination (operator 1's mix) whose slot follows the key switch in every test here.
constexpr int followingDestination = 128;

int dynamicSwitch(int m)
{
    return 327 + 10 * m + 5;
}

int sequencerChoice(int s)
{
    return 424 + 7 * s + 6;
}

// The parameters whose setters queue: each operator's phase-map mode and depth, pan and solo; both
// filters, series and parallel, the equaliser, the effect settings, the velocity curve; the sequencer's
// switches and the choice of sequencer; the key switch and the modulators' dynamic switches; the morph
// motion's time, synced or free; the voice mode, polyphony size, legato and unison count, whose voice
// rebuilds queue; the morph motion's switch and hold; the velocity follower's reverse; the oversampling.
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
    for (int i :
         {keySwitchModulator, sequencerSwitch, sequencerHold, morphSyncRate, morphTime, morphSyncSwitch,
          voiceMode, polyphonySize, legato, unison, motionSwitch, motionHold, velocityReverse, oversampling})
        indices.push_back(i);
    for (int k = 0; k < 8; ++k)
        indices.push_back(dynamicSwitch(k));
    for (int k = 0; k < 4; ++k)
        indices.push_back(sequencerChoice(k));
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
    v.push_back(e.sequencerOn);
    v.push_back(e.sequencerHold);
    v.push_back(e.activeSequencer);
    v.push_back(e.modulatorBank.getSelectedModulator());
    for (int m = 0; m < ModulatorBank::numModulators; ++m)
        v.push_back(e.modulatorBank.isModulatorDynamic(m));
    v.push_back(e.getGlobalSlot(followingDestination)->getSourceIndex());
    v.push_back(e.snapshot.getMotionTime());
    v.push_back(e.snapshot.isMotionEnabled());
    v.push_back(e.snapshot.isHeld());
    v.push_back(e.modulatorBank.getVelocityModulator().isReversed());
    v.push_back(e.app->oversamplingFactor);
    v.push_back(e.app->oversampledRate);
    // The voice set: its size and the filters each voice was built with.
    v.push_back(e.polyphony);
    v.push_back(e.voicePool.getSlotCount());
    for (int i = 0; i < e.voicePool.getSlotCount(); ++i)
        for (int slot = 0; slot < 2; ++slot)
            v.push_back((int)e.voicePool.getSlot(i)->getFilter(slot, 0)->kind);
    return v;
}

// Both processors of a comparison start alike: prepared, with a slot that follows the key switch.
void prepare(DravelAudioProcessor& p)
{
    p.prepareToPlay(48000.0, blockSize);
    p.instrument.assignMacroControl(0, followingDestination, true, 0.5f, true, -1);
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

// Makes the call while another thread, standing in for a block, holds the engine lock: true when the call
// waited for the lock. The stand-in lets go after the call, or after a long while if the call waits (then
// the test fails rather than hangs).
bool waitsWhileABlockHoldsTheLock(DravelAudioProcessor& p, const std::function<void()>& call)
{
    std::atomic<bool> holding{false}, called{false}, released{false};
    std::thread block(
        [&]
        {
            const juce::ScopedLock sl(p.instrument.engineLock);
            holding = true;
            for (int i = 0; i < 20000 && !called.load(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            released = true;
        });
    while (!holding.load())
        std::this_thread::yield();
    call();
    const bool waited = released.load();
    called = true;
    block.join();
    return waited;
}
} // namespace

TEST(QueuedSettings, HammeredWhileBlocksRenderEndsWhereTheSameCallsInSequenceEnd)
{
    const Calls calls = randomCalls(6000, 17);

    DravelAudioProcessor hammered;
    prepare(hammered);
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
    prepare(sequential);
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
        {"sequencer on, held, let go",
         {{sequencerSwitch, 1.0f}, {sequencerHold, 1.0f}, {sequencerHold, 0.0f}}},
        {"sequencer chosen twice", {{sequencerChoice(2), 1.0f}, {sequencerChoice(3), 1.0f}}},
        {"sequencer off", {{sequencerSwitch, 0.0f}}},
        // The switch asks whether its modulator is dynamic: the dynamic switch queued before it counts.
        {"dynamic on, then the key switch to it",
         {{dynamicSwitch(5), 1.0f}, {keySwitchModulator, 5.0f / 7.0f}}},
        {"the key switch to a modulator that is not dynamic", {{keySwitchModulator, 2.0f / 7.0f}}},
        {"dynamic on, key switch, dynamic off",
         {{dynamicSwitch(3), 1.0f}, {keySwitchModulator, 3.0f / 7.0f}, {dynamicSwitch(3), 0.0f}}},
        {"polyphony size, then a filter type the new voices take",
         {{polyphonySize, 3.0f / 22.0f}, {286, 0.9f}, {polyphonySize, 10.0f / 22.0f}}},
        {"mono with a unison count, then another count",
         {{unison, 3.0f / 7.0f}, {voiceMode, 1.0f}, {unison, 5.0f / 7.0f}}},
        {"back to poly", {{voiceMode, 0.0f}}},
        {"legato, which switches to mono", {{legato, 1.0f}}},
        {"motion on and held, then let go", {{motionSwitch, 1.0f}, {motionHold, 1.0f}, {motionHold, 0.0f}}},
        {"motion off", {{motionSwitch, 0.0f}}},
        {"velocity follower straight, then reversed", {{velocityReverse, 0.0f}, {velocityReverse, 1.0f}}},
        {"oversampling four times, then twice", {{oversampling, 1.0f}, {oversampling, 0.5f}}},
        {"morph time, free then synced",
         {{morphSyncSwitch, 0.0f}, {morphTime, 0.3f}, {morphSyncSwitch, 1.0f}, {morphSyncRate, 0.8f}}},
    };

    DravelAudioProcessor queued, direct;
    prepare(queued);
    prepare(direct);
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

    EXPECT_FALSE(waitsWhileABlockHoldsTheLock(p, [&] { applyCalls(p, randomCalls(2000, 3)); }));
}

// PANIC pressed while a block holds the engine lock returns at once; the next block fades every sounding
// voice out before its first sample. With no blocks coming the voices fade at once.
TEST(QueuedSettings, PanicFadesTheVoicesAtTheNextBlockWithoutWaitingForTheRunningOne)
{
    const auto chordHeld = [](DravelAudioProcessor& p)
    {
        juce::MidiBuffer chord;
        for (int n = 0; n < 4; ++n)
            chord.addEvent(juce::MidiMessage::noteOn(1, 50 + 3 * n, (juce::uint8)100), 0);
        renderBlock(p, chord);
    };
    // Voices that still sound on (a faded voice may finish within the block and leave the list).
    const auto sounding = [](DravelAudioProcessor& p)
    {
        int count = 0;
        for (auto* v : p.instrument.voicePool.getActiveVoices())
            count += v->isReleasing() ? 0 : 1;
        return count;
    };

    {
        SCOPED_TRACE("blocks running");
        DravelAudioProcessor p;
        p.prepareToPlay(48000.0, blockSize);
        keepBlocksRunning(p);
        chordHeld(p);
        ASSERT_EQ(sounding(p), 4);

        EXPECT_FALSE(waitsWhileABlockHoldsTheLock(p, [&] { p.instrument.fadeOutAllVoices(); }));
        EXPECT_EQ(sounding(p), 4) << "left to the next block";
        renderBlock(p);
        EXPECT_EQ(sounding(p), 0);
    }
    {
        SCOPED_TRACE("blocks stopped coming");
        DravelAudioProcessor p;
        p.prepareToPlay(48000.0, blockSize);
        chordHeld(p);
        p.instrument.blocksStopAfterMs = 0;
        ASSERT_EQ(sounding(p), 4);
        p.instrument.fadeOutAllVoices();
        EXPECT_EQ(sounding(p), 0);
    }
}

// A curve drawn while a block holds the engine lock returns at once; the editor reads back its points, loop
// and curve at once, and the next block plays them, as the same curve set while no block runs plays at once.
TEST(QueuedSettings, ACurveDrawnWhileBlocksRunPlaysFromTheNextBlockWithoutWaitingForTheRunningOne)
{
    const std::vector<CurveShape::Point> points{{0.0f, 0.1f}, {0.2f, 0.9f}, {0.6f, 0.3f}, {1.0f, 0.7f}};
    const std::vector<float> ratios{2.0f, 0.5f, 1.0f, 1.0f};
    struct Played
    {
        std::vector<float> curve;
        float sustain, end, loopStart, loopEnd;
        bool loop;
        bool operator==(const Played&) const = default;
    };
    const auto played = [](Modulator& m)
    {
        return Played{std::vector<float>(m.getPlayingCurve(), m.getPlayingCurve() + Modulator::curveSize),
                      m.getSustainPosition(),
                      m.getEndPosition(),
                      m.getLoopStartPosition(),
                      m.getLoopEndPosition(),
                      m.loopPlays()};
    };

    DravelAudioProcessor direct;
    direct.prepareToPlay(48000.0, blockSize);
    Modulator& drawnAtOnce = *direct.instrument.modulatorBank.getModulator(3);
    const Played before = played(drawnAtOnce);
    drawnAtOnce.setDragPoints(points, ratios, 1, 2);
    const Played after = played(drawnAtOnce);
    ASSERT_NE(before, after);
    ASSERT_TRUE(after.loop);

    DravelAudioProcessor p;
    p.prepareToPlay(48000.0, blockSize);
    keepBlocksRunning(p);
    renderBlock(p);
    Modulator& m = *p.instrument.modulatorBank.getModulator(3);
    EXPECT_FALSE(waitsWhileABlockHoldsTheLock(p, [&] { m.setDragPoints(points, ratios, 1, 2); }));

    EXPECT_EQ(m.getDragPoints(), drawnAtOnce.getDragPoints());
    EXPECT_EQ(m.getLoopStart(), 1);
    EXPECT_EQ(m.getLoopEnd(), 2);
    EXPECT_TRUE(m.isLoopOn());
    EXPECT_TRUE(std::equal(after.curve.begin(), after.curve.end(), m.getCurveTable()))
        << "the editor's curve";
    EXPECT_EQ(played(m), before) << "left to the next block";
    renderBlock(p);
    EXPECT_EQ(played(m), after);

    // Cleared while blocks stopped coming: at once.
    p.instrument.blocksStopAfterMs = 0;
    m.clearLoop();
    drawnAtOnce.clearLoop();
    EXPECT_FALSE(m.isLoopOn());
    EXPECT_EQ(played(m), played(drawnAtOnce));
    EXPECT_FALSE(played(m).loop);
}

// A state saved while a block holds the engine lock does not wait for it, and has every assignment made
// before it: the document is the one saved with the engine lock once blocks stop.
TEST(QueuedSettings, AStateSavedWhileABlockHoldsTheEngineLockHasTheAssignmentsMadeBeforeIt)
{
    DravelAudioProcessor p;
    prepare(p);
    keepBlocksRunning(p);
    renderBlock(p);
    p.instrument.assignMacroControl(2, 140, true, 0.3f, false, -1);
    p.instrument.assignMacroControl(1, 0, true, 0.7f, false, -1); // a per-voice destination
    p.instrument.assignMacroControl(0, followingDestination, false, 0.0f, false, -1);
    // The blocks come from an audio thread of their own (a save on the thread that renders would wait for
    // itself).
    std::thread([&] { renderBlock(p); }).join();

    juce::MemoryBlock whileHeld;
    EXPECT_FALSE(waitsWhileABlockHoldsTheLock(p, [&] { p.getStateInformation(whileHeld); }));

    p.instrument.blocksStopAfterMs = 0;
    juce::MemoryBlock locked;
    p.getStateInformation(locked);
    EXPECT_TRUE(whileHeld == locked);
    const juce::String document = p.getXmlFromBinary(locked.getData(), (int)locked.getSize())->toString();
    EXPECT_TRUE(document.contains("ModulatorSrcIndex=\"2\""));
    EXPECT_TRUE(document.contains("ModulatorSrcIndex=\"1\""));
    EXPECT_FALSE(document.contains("ModulatorSrcIndex=\"0\"")) << "unassigned before the save";
}

// Voice rebuilds that the blocks make assign the voices' modulations again one by one: a save made
// meanwhile finds them all, never a voice set half assigned.
TEST(QueuedSettings, StatesSavedWhileBlocksRebuildTheVoicesKeepEveryVoiceModulation)
{
    DravelAudioProcessor p;
    prepare(p);
    keepBlocksRunning(p);
    p.instrument.assignMacroControl(1, 0, true, 0.7f, false, -1);
    p.instrument.assignMacroControl(2, 1, true, 0.4f, false, -1);
    p.instrument.assignMacroControl(3, 24, true, 0.2f, false, -1);
    std::thread([&] { renderBlock(p); }).join();

    std::atomic<bool> done{false};
    std::thread audio(
        [&]
        {
            while (!done.load())
                renderBlock(p);
        });
    int incomplete = 0;
    for (int k = 0; k < 300; ++k)
    {
        p.setParameter(polyphonySize, (float)(k % 5 + 2) / 22.0f);
        juce::MemoryBlock chunk;
        p.getStateInformation(chunk);
        const juce::String document = p.getXmlFromBinary(chunk.getData(), (int)chunk.getSize())->toString();
        for (const char* source :
             {"ModulatorSrcIndex=\"1\"", "ModulatorSrcIndex=\"2\"", "ModulatorSrcIndex=\"3\""})
            incomplete += document.contains(source) ? 0 : 1;
    }
    done = true;
    audio.join();
    EXPECT_EQ(incomplete, 0);
}

// What reads the engine under its lock off the audio thread comes after the settings still queued: a state
// saved, and a slot set to follow the key switch, find the key switch asked for before them.
TEST(QueuedSettings, LockedReadersSeeTheSettingsQueuedBeforeThem)
{
    DravelAudioProcessor p;
    prepare(p);
    keepBlocksRunning(p);
    renderBlock(p);
    const int other = 140; // another global destination
    applyCalls(p, {{dynamicSwitch(5), 1.0f}, {keySwitchModulator, 5.0f / 7.0f}});
    ASSERT_EQ(p.instrument.modulatorBank.getSelectedModulator(), 0) << "queued for the next block";

    juce::MemoryBlock saved;
    p.getStateInformation(saved);
    p.instrument.assignMacroControl(1, other, true, 0.5f, true, -1);
    EXPECT_EQ(p.instrument.getGlobalSlot(other)->getSourceIndex(), 5);

    DravelAudioProcessor loaded;
    loaded.prepareToPlay(48000.0, blockSize);
    loaded.setStateInformation(saved.getData(), (int)saved.getSize());
    EXPECT_EQ(loaded.instrument.modulatorBank.getSelectedModulator(), 5);
    EXPECT_EQ(loaded.instrument.getGlobalSlot(followingDestination)->getSourceIndex(), 5);
}

// An assignment that waited for the switches queued before it leaves one asked for since to the next
// block, which moves the slot with it: it ends where the switch made first and the assignment after end.
TEST(QueuedSettings, AnAssignmentLeavesAKeySwitchAskedAfterItToTheBlock)
{
    const int other = 140; // another global destination
    DravelAudioProcessor queued, direct;
    prepare(queued);
    prepare(direct);
    keepBlocksRunning(queued);
    for (auto* p : {&queued, &direct})
    {
        applyCalls(*p, {{dynamicSwitch(5), 1.0f}});
        renderBlock(*p);
    }

    const auto mark = queued.instrument.markQueuedSettings();
    applyCalls(queued, {{keySwitchModulator, 5.0f / 7.0f}});
    queued.instrument.assignMacroControl(1, other, true, 0.5f, true, -1, &mark);
    EXPECT_EQ(queued.instrument.modulatorBank.getSelectedModulator(), 0) << "the switch stays queued";
    EXPECT_EQ(queued.instrument.getGlobalSlot(other)->getSourceIndex(), 0);
    renderBlock(queued);

    applyCalls(direct, {{keySwitchModulator, 5.0f / 7.0f}});
    direct.instrument.assignMacroControl(1, other, true, 0.5f, true, -1);
    renderBlock(direct);
    for (auto* p : {&queued, &direct})
    {
        EXPECT_EQ(p->instrument.modulatorBank.getSelectedModulator(), 5);
        EXPECT_EQ(p->instrument.getGlobalSlot(other)->getSourceIndex(), 5);
        EXPECT_TRUE(p->instrument.getGlobalSlot(other)->followKeySwitch);
    }
}

// The main point's setter asks whether the running motion owns the point: a motion switch made before it
// and still queued decides, as it would have had it been made at once.
TEST(QueuedSettings, TheMainPointFollowsAMotionSwitchQueuedBeforeIt)
{
    struct Case
    {
        const char* what;
        Calls before, calls;
    };
    const Case cases[] = {
        {"motion on and held: the point stays",
         {},
         {{motionSwitch, 1.0f}, {motionHold, 1.0f}, {morphX, 0.3f}}},
        {"motion off: the point moves",
         {{motionSwitch, 1.0f}, {motionHold, 1.0f}},
         {{motionSwitch, 0.0f}, {morphX, 0.7f}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        DravelAudioProcessor queued, direct;
        prepare(queued);
        prepare(direct);
        keepBlocksRunning(queued);
        for (auto* p : {&queued, &direct})
        {
            applyCalls(*p, c.before);
            renderBlock(*p);
        }
        applyCalls(queued, c.calls);
        applyCalls(direct, c.calls);
        EXPECT_EQ(queued.instrument.snapshot.getMainPoint().x, direct.instrument.snapshot.getMainPoint().x);
        EXPECT_EQ(queued.instrument.snapshot.isMotionRunning(), direct.instrument.snapshot.isMotionRunning());
    }
}

// A state saved while setters wait in the queue is the document saved once the blocks have applied them,
// and the one saved after the same calls made at once: whether an audio thread renders blocks meanwhile
// (the save waits for them to take the queue), or blocks count as running but none comes (the save's
// wait runs out and it takes the queue itself).
TEST(QueuedSettings, AStateSavedWithSettersQueuedEqualsTheStateSavedAfterTheyApply)
{
    struct Case
    {
        const char* what;
        Calls calls;
    };
    const Case cases[] = {
        {"the key switch", {{keySwitchModulator, 5.0f / 7.0f}}},
        {"dynamic on, then the key switch to it",
         {{dynamicSwitch(3), 1.0f}, {keySwitchModulator, 3.0f / 7.0f}}},
        {"the key switch back and forth", {{keySwitchModulator, 1.0f}, {keySwitchModulator, 2.0f / 7.0f}}},
        {"dynamic on, key switch, dynamic off",
         {{dynamicSwitch(6), 1.0f}, {keySwitchModulator, 6.0f / 7.0f}, {dynamicSwitch(6), 0.0f}}},
        {"rebuilds, filters and effects around a key switch",
         {{polyphonySize, 5.0f / 22.0f},
          {286, 0.9f},
          {oversampling, 1.0f},
          {keySwitchModulator, 4.0f / 7.0f},
          {voiceMode, 1.0f},
          {unison, 3.0f / 7.0f},
          {314, 0.6f}}},
        {"sequencer and motion switches, no slot moves",
         {{sequencerSwitch, 1.0f},
          {sequencerChoice(2), 1.0f},
          {motionSwitch, 1.0f},
          {velocityReverse, 1.0f}}},
    };
    const auto save = [](DravelAudioProcessor& p)
    {
        juce::MemoryBlock chunk;
        p.getStateInformation(chunk);
        return chunk;
    };

    for (const bool audioThread : {true, false})
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(c.what) + (audioThread ? ", blocks rendering" : ", no block comes"));
            DravelAudioProcessor queued, direct;
            prepare(queued);
            prepare(direct);
            keepBlocksRunning(queued);
            queued.instrument.queuedSettingsWaitMs = audioThread ? 60000 : 1;
            renderBlock(queued);

            std::atomic<bool> done{false};
            std::thread audio;
            if (audioThread)
                audio = std::thread(
                    [&]
                    {
                        while (!done.load())
                        {
                            renderBlock(queued);
                            std::this_thread::yield();
                        }
                    });
            applyCalls(queued, c.calls);
            const juce::MemoryBlock whileQueued = save(queued);
            done = true;
            if (audio.joinable())
                audio.join();
            renderBlock(queued);
            const juce::MemoryBlock afterwards = save(queued);

            applyCalls(direct, c.calls);
            renderBlock(direct);
            EXPECT_TRUE(whileQueued == afterwards);
            EXPECT_TRUE(afterwards == save(direct));
        }
}

namespace
{
// A call made on an editor thread while another thread, standing in for a block, holds the engine lock:
// whether it was queued meanwhile (instead of waiting for the lock), and what look read then. The stand-in
// then lets go and renders the next block, which the call waits for.
struct WhileLocked
{
    bool queued = false;
    std::vector<double> seen;
};

WhileLocked callWhileTheLockIsHeld(DravelAudioProcessor& p, const std::function<void()>& call,
                                   const std::function<std::vector<double>()>& look)
{
    keepBlocksRunning(p);
    p.instrument.queuedSettingsWaitMs = 60000;
    // Blocks run on an audio thread of their own.
    std::thread([&] { renderBlock(p); }).join();
    std::atomic<bool> holding{false}, looked{false};
    std::thread audio(
        [&]
        {
            {
                const juce::ScopedLock sl(p.instrument.engineLock);
                holding = true;
                // Until the call is queued, or long enough to tell that it waits for the lock.
                for (int i = 0; i < 20000 && !looked.load(); ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            renderBlock(p);
        });
    while (!holding.load())
        std::this_thread::yield();
    const size_t before = p.instrument.markQueuedSettings().position;
    std::thread editor(call);
    for (int i = 0; i < 20000 && p.instrument.markQueuedSettings().position == before; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    WhileLocked result;
    result.queued = p.instrument.markQueuedSettings().position != before;
    result.seen = look();
    looked = true;
    editor.join();
    audio.join();
    return result;
}
} // namespace

// A modulation assignment made while blocks run never takes the engine lock: a thread holding the lock
// (standing in for a block) finds it queued, and the next block makes it. The caller reads back what it set
// as soon as the call returns, a key switch asked for before it counts, one asked for after it moves the
// slot at the block, and a state saved after it has it: the same reads and the same document, byte for
// byte, as after the same calls made at once.
TEST(QueuedSettings, AssignmentsWhileBlocksRunAreMadeByTheNextBlockInTheirPlace)
{
    {
        SCOPED_TRACE("a thread holds the engine lock");
        DravelAudioProcessor p;
        prepare(p);
        const auto assigned = [&]
        {
            const MacroControl* slot = p.instrument.getGlobalSlot(140);
            return std::vector<double>{(double)slot->enabled, (double)slot->getSourceIndex(), slot->depth};
        };
        const auto before = assigned();
        const WhileLocked made = callWhileTheLockIsHeld(
            p, [&] { p.instrument.assignMacroControl(3, 140, true, 0.25f, false, -1); }, assigned);
        EXPECT_TRUE(made.queued) << "queued, not waiting for the lock";
        EXPECT_EQ(made.seen, before);
        EXPECT_EQ(assigned(), (std::vector<double>{1.0, 3.0, 0.25}));
    }

    struct Assignment
    {
        int source, destination;
        bool enable;
        float depth;
        bool follow;
        int sequencer;
    };
    struct Step
    {
        Calls calls; // before the assignment
        Assignment assignment;
    };
    struct Case
    {
        const char* what;
        std::vector<Step> steps;
    };
    const int other = 140, cutoff = 0, pitch = 25;
    const Case cases[] = {
        {"a global destination, then its depth",
         {{{}, {2, other, true, 0.3f, false, -1}}, {{}, {2, other, true, 0.6f, false, -1}}}},
        {"a voice's cutoff and an operator's pitch, then the cutoff taken off",
         {{{}, {1, cutoff, true, 0.7f, false, -1}},
          {{}, {4, pitch, true, 0.2f, false, -1}},
          {{}, {1, cutoff, false, 0.7f, false, -1}}}},
        {"the velocity and a mod sequencer",
         {{{}, {8, 13, true, 0.4f, false, -1}}, {{}, {9, 8, true, 0.5f, false, 2}}}},
        {"a key switch, then a slot that follows it",
         {{{{dynamicSwitch(5), 1.0f}, {keySwitchModulator, 5.0f / 7.0f}}, {1, other, true, 0.5f, true, -1}}}},
        {"a slot that follows the key switch, then the switch moves it",
         {{{}, {1, other, true, 0.5f, true, -1}},
          {{{dynamicSwitch(3), 1.0f}, {keySwitchModulator, 3.0f / 7.0f}}, {6, 132, true, 0.1f, false, -1}}}},
        {"the slot that followed the key switch from the start taken off",
         {{{}, {0, followingDestination, false, 0.0f, false, -1}}}},
    };
    const auto save = [](DravelAudioProcessor& p)
    {
        juce::MemoryBlock chunk;
        p.getStateInformation(chunk);
        return chunk;
    };
    const auto readBack = [](DravelAudioProcessor& p, int id)
    {
        const MacroControl* slot = p.instrument.getMacroControl(id);
        return std::vector<double>{(double)slot->enabled, (double)slot->getSourceIndex(), slot->depth,
                                   (double)slot->followKeySwitch, (double)slot->sequencerIndex};
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        DravelAudioProcessor queued, direct;
        prepare(queued);
        prepare(direct);
        keepBlocksRunning(queued);
        queued.instrument.queuedSettingsWaitMs = 60000;
        std::atomic<bool> done{false};
        std::atomic<long> blocks{0};
        std::thread audio(
            [&]
            {
                while (!done.load())
                {
                    renderBlock(queued);
                    ++blocks;
                    std::this_thread::yield();
                }
            });
        while (blocks.load() == 0)
            std::this_thread::yield();
        for (const auto& step : c.steps)
        {
            const Assignment& a = step.assignment;
            for (auto* p : {&queued, &direct})
            {
                applyCalls(*p, step.calls);
                p->instrument.assignMacroControl(a.source, a.destination, a.enable, a.depth, a.follow,
                                                 a.sequencer);
            }
            EXPECT_EQ(readBack(queued, a.destination), readBack(direct, a.destination));
            EXPECT_TRUE(save(queued) == save(direct));
        }
        done = true;
        audio.join();
        renderBlock(queued);
        renderBlock(direct);
        // Where the key switch moved the slots at the block, too.
        for (const auto& step : c.steps)
            EXPECT_EQ(readBack(queued, step.assignment.destination),
                      readBack(direct, step.assignment.destination));
        EXPECT_EQ(readBack(queued, followingDestination), readBack(direct, followingDestination));
        EXPECT_TRUE(save(queued) == save(direct));
    }
}

// The editor's snapshot reset and what a random sound clears before it draws, asked for while a block holds
// the engine lock: queued without waiting for it, made by the next block, and ending where the same call
// made at once ends.
TEST(QueuedSettings, TheSnapshotResetAndARandomSoundsClearAreMadeByTheNextBlock)
{
    struct Case
    {
        const char* what;
        std::function<void(Instrument&)> call;
    };
    const Case cases[] = {
        {"snapshot reset", [](Instrument& e) { e.resetSnapshots(); }},
        {"random sound's clear", [](Instrument& e) { e.clearMorphAndFmInputs(); }},
    };
    // A morph with a parameter, a path and a stored corner, and FM inputs on.
    const auto setUp = [](DravelAudioProcessor& p)
    {
        prepare(p);
        applyCalls(p, {{268 + 1, 0.8f}, {268 + 6, 0.5f}, {326, 0.3f}});
        Snapshot& s = p.instrument.snapshot;
        s.addMorphParameter(326);
        s.addMotionPoint({0.2f, 0.3f});
        s.addMotionPoint({0.7f, 0.8f});
        s.storeCorner(1);
        applyCalls(p, {{326, 0.6f}});
    };
    const auto look = [](DravelAudioProcessor& p)
    {
        const Snapshot& s = p.instrument.snapshot;
        std::vector<double> v{(double)s.getMorphParameters().size(), (double)s.getNumMotionPoints(),
                              (double)s.hasStoredSnapshots()};
        for (int c = 0; c < Snapshot::numCorners; ++c)
            v.push_back(s.isCornerStored(c));
        for (auto* synth : p.instrument.voiceSynths)
            for (int op = 0; op < Synth::numOperators; ++op)
                for (const auto& input : synth->getOperator(op)->fmInputs)
                    v.push_back(input.enabled);
        return v;
    };
    const auto save = [](DravelAudioProcessor& p)
    {
        p.instrument.blocksStopAfterMs = 0;
        juce::MemoryBlock chunk;
        p.getStateInformation(chunk);
        return chunk;
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        DravelAudioProcessor queued, direct;
        setUp(queued);
        setUp(direct);
        const auto before = look(direct);
        c.call(direct.instrument);
        ASSERT_NE(look(direct), before);

        const WhileLocked made = callWhileTheLockIsHeld(
            queued, [&] { c.call(queued.instrument); }, [&] { return look(queued); });
        EXPECT_TRUE(made.queued) << "queued, not waiting for the lock";
        EXPECT_EQ(made.seen, before) << "left to the next block";
        EXPECT_EQ(look(queued), look(direct));
        EXPECT_TRUE(save(queued) == save(direct));
    }
}

// A host that asks for more settings than the queue holds while blocks run: the call that finds the queue
// full waits, with no lock held, for a block to make room, instead of applying the queue under the engine
// lock. Here the blocks render on a thread that holds the engine lock throughout (it is re-entrant), so
// every call returns before the lock is let go; they end where the same calls made at once end.
TEST(QueuedSettings, AHostThatFillsTheQueueWaitsForABlockToMakeRoom)
{
    const Calls calls = randomCalls(5000, 23); // more than the queue holds
    DravelAudioProcessor queued, direct;
    prepare(queued);
    prepare(direct);
    keepBlocksRunning(queued);
    queued.instrument.queuedSettingsWaitMs = 60000;
    std::thread([&] { renderBlock(queued); }).join();

    std::atomic<bool> holding{false}, full{false}, callsDone{false}, doneWhileHeld{false};
    queued.instrument.onSettingsQueueFull = [&] { full = true; };
    std::thread audio(
        [&]
        {
            const juce::ScopedLock sl(queued.instrument.engineLock);
            holding = true;
            // Blocks once the queue is full, until the calls are done, or long enough to tell that a call
            // waits for the lock.
            for (int i = 0; i < 20000 && !full.load(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            for (int i = 0; i < 20000 && !callsDone.load(); ++i)
            {
                renderBlock(queued);
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
            doneWhileHeld = callsDone.load();
        });
    while (!holding.load())
        std::this_thread::yield();
    std::thread host(
        [&]
        {
            applyCalls(queued, calls);
            callsDone = true;
        });
    host.join();
    audio.join();
    renderBlock(queued);

    applyCalls(direct, calls);
    renderBlock(direct);
    EXPECT_TRUE(doneWhileHeld);
    EXPECT_EQ(observe(queued.instrument), observe(direct.instrument));
}
