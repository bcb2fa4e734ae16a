#include <gtest/gtest.h>

#include <vector>

#include "core/DravelAudioProcessor.h"
#include "support/AllocationCounter.h"

// The audio thread's discipline: hosts send automation on the audio thread, and the engine's own MIDI
// handling sets parameters there, so neither a setter nor a block touches the heap.

namespace
{
constexpr int blockSize = 256;

juce::MidiBuffer chordOn(int first, int count, int sample)
{
    juce::MidiBuffer midi;
    for (int n = 0; n < count; ++n)
        midi.addEvent(juce::MidiMessage::noteOn(1, first + 3 * n, (juce::uint8)100), sample + n);
    return midi;
}

// A host's transport that a test moves block by block.
struct ChangingPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override { return info; }
    PositionInfo info;
};

juce::MidiBuffer chordOff(int first, int count, int sample)
{
    juce::MidiBuffer midi;
    for (int n = 0; n < count; ++n)
        midi.addEvent(juce::MidiMessage::noteOff(1, first + 3 * n), sample + n);
    return midi;
}
} // namespace

TEST(AudioThread, TheCounterSeesThisThreadsHeap)
{
    if (!allocation_counter::available())
        GTEST_SKIP() << "the sanitizer owns the allocator";
    const allocation_counter::Scope scope;
    auto* block = new std::vector<int>(1000);
    delete block;
    EXPECT_EQ(scope.count(), 4); // two allocations, two frees
}

TEST(AudioThread, SettingAnyParameterAllocatesNothing)
{
    if (!allocation_counter::available())
        GTEST_SKIP() << "the sanitizer owns the allocator";

    DravelAudioProcessor p;
    p.prepareToPlay(48000.0, blockSize);
    juce::AudioBuffer<float> buffer(2, blockSize);
    auto chord = chordOn(48, 8, 0);
    juce::MidiBuffer none;
    p.processBlock(buffer, chord);

    // Every value a switch can take, and the ends and middle of every range, with notes sounding.
    const float values[] = {0.0f, 0.2f, 0.45f, 0.7f, 1.0f, 0.0f};
    std::vector<int> allocating;
    allocating.reserve(PluginApp::numParameters);
    for (int index = 0; index < PluginApp::numParameters; ++index)
    {
        long count = 0;
        {
            const allocation_counter::Scope scope;
            for (float v : values)
            {
                p.setParameter(index, v);
                p.processBlock(buffer, none);
            }
            count = scope.count();
        }
        if (count != 0)
            allocating.push_back(index);
    }
    EXPECT_TRUE(allocating.empty()) << "first parameter that allocates: "
                                    << (allocating.empty() ? -1 : allocating.front()) << " of "
                                    << allocating.size();
}

TEST(AudioThread, BlocksThatStartEndStealAndRebuildVoicesAllocateNothing)
{
    if (!allocation_counter::available())
        GTEST_SKIP() << "the sanitizer owns the allocator";

    DravelAudioProcessor p;
    p.prepareToPlay(48000.0, blockSize);
    p.instrument.controllerMap[20] = 409; // "Master Polyphony Size"
    p.instrument.controllerMap[21] = 408; // "Master MonoPoly Mode"
    p.instrument.controllerMap[22] = 286; // "FX Filter1 Mode"
    juce::AudioBuffer<float> buffer(2, blockSize);

    auto first = chordOn(40, 6, 3);
    auto steal = chordOn(60, 6, 5); // more notes than the 8 voices: two are stolen
    auto release = chordOff(40, 6, 0);
    auto releaseAll = chordOff(60, 6, 7);
    juce::MidiBuffer controllers;
    controllers.addEvent(juce::MidiMessage::controllerEvent(1, 20, 0), 10);
    controllers.addEvent(juce::MidiMessage::noteOn(1, 70, (juce::uint8)90), 11);
    controllers.addEvent(juce::MidiMessage::controllerEvent(1, 22, 100), 40);
    controllers.addEvent(juce::MidiMessage::controllerEvent(1, 21, 127), 80);
    controllers.addEvent(juce::MidiMessage::noteOn(1, 72, (juce::uint8)90), 81);
    controllers.addEvent(juce::MidiMessage::controllerEvent(1, 21, 0), 120);
    controllers.addEvent(juce::MidiMessage::controllerEvent(1, 20, 127), 121);
    controllers.addEvent(juce::MidiMessage::noteOn(1, 74, (juce::uint8)90), 122);
    juce::MidiBuffer none;

    const allocation_counter::Scope scope;
    p.processBlock(buffer, first);
    p.processBlock(buffer, steal);
    for (int b = 0; b < 4; ++b)
        p.processBlock(buffer, none);
    p.processBlock(buffer, release); // the first voices end
    for (int b = 0; b < 8; ++b)
        p.processBlock(buffer, none);
    p.processBlock(buffer, controllers);
    p.processBlock(buffer, releaseAll);
    for (int b = 0; b < 8; ++b)
        p.processBlock(buffer, none);
    EXPECT_EQ(scope.count(), 0);
    EXPECT_EQ(p.instrument.voicePool.getSlotCount(), 24);
}

TEST(AudioThread, HostTempoChangesAllocateNothing)
{
    if (!allocation_counter::available())
        GTEST_SKIP() << "the sanitizer owns the allocator";

    ChangingPlayHead head;
    DravelAudioProcessor p;
    p.prepareToPlay(48000.0, blockSize);
    p.setPlayHead(&head);
    juce::AudioBuffer<float> buffer(2, blockSize);
    auto chord = chordOn(50, 4, 0);
    juce::MidiBuffer none;
    head.info.setIsPlaying(true);
    p.processBlock(buffer, chord);

    const allocation_counter::Scope scope;
    for (int b = 0; b < 16; ++b)
    {
        // A tempo or denominator change re-applies every tempo-dependent parameter on this thread.
        head.info.setBpm(90.0 + 7.0 * b);
        head.info.setTimeSignature(juce::AudioPlayHead::TimeSignature{4, b % 2 == 0 ? 4 : 8});
        head.info.setPpqPosition(0.25 * b);
        p.processBlock(buffer, none);
    }
    EXPECT_EQ(scope.count(), 0);
    p.setPlayHead(nullptr);
}

TEST(AudioThread, PlayingSequencersAllocateNothing)
{
    if (!allocation_counter::available())
        GTEST_SKIP() << "the sanitizer owns the allocator";

    ChangingPlayHead head;
    DravelAudioProcessor p;
    p.prepareToPlay(48000.0, blockSize);
    p.setPlayHead(&head);
    head.info.setIsPlaying(true);
    const auto set = [&p](int index, float units)
    { p.setParameter(index, p.getDvParameter(index)->normalise(units)); };
    set(421, 1.0f); // "Seq Switch"
    set(429, 0.0f); // "Seq Seq1 Sync Switch" off: tempo changes rebuild the pattern on this thread
    set(425, 0.2f);
    set(436, 1.0f); // sequencer 2 synced, eight steps, downward
    set(435, 8.0f);
    set(434, 2.0f);
    // Learned controllers edit the patterns and switch sequencers from inside the render.
    p.instrument.controllerMap[20] = 428; // "Seq Seq1 Steps"
    p.instrument.controllerMap[21] = 437; // "Seq Seq2 Switch"
    p.instrument.controllerMap[22] = 430; // "Seq Seq1 Switch"
    p.instrument.controllerMap[23] = 426; // "Seq Seq1 Swing"
    // Two mod sequencers drive a filter and a global destination.
    p.instrument.assignMacroControl(9, 0, true, 0.4f, false, 0);
    p.instrument.assignMacroControl(9, 44, true, 0.4f, false, 3);
    for (int s = 0; s < 32; ++s)
        p.instrument.sequencers[0]->getMap().seqMod[3][(size_t)s] = (float)(s % 5) / 4.0f;
    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer none;
    auto chord = chordOn(50, 4, 3);
    auto release = chordOff(50, 4, 9);
    juce::MidiBuffer controllers;
    controllers.addEvent(juce::MidiMessage::controllerEvent(1, 20, 30), 5);
    controllers.addEvent(juce::MidiMessage::controllerEvent(1, 23, 60), 40);
    controllers.addEvent(juce::MidiMessage::controllerEvent(1, 21, 127), 90);
    controllers.addEvent(juce::MidiMessage::controllerEvent(1, 20, 90), 120);
    controllers.addEvent(juce::MidiMessage::controllerEvent(1, 22, 127), 200);
    // Make every lazily built table before counting.
    p.processBlock(buffer, chord);
    p.processBlock(buffer, release);

    const int serial = p.instrument.noteTracker.getSerial();
    const allocation_counter::Scope scope;
    double ppq = 0.0;
    for (int round = 0; round < 3; ++round)
    {
        p.processBlock(buffer, chord);
        for (int b = 0; b < 40; ++b)
        {
            head.info.setBpm(b % 10 == 9 ? 131.0 : 120.0);
            head.info.setPpqPosition(ppq);
            ppq += blockSize / 48000.0 * 2.0;
            p.processBlock(buffer, b == 12 ? controllers : none);
        }
        p.processBlock(buffer, release);
    }
    EXPECT_EQ(scope.count(), 0);
    // Besides the twelve keys, the sequencers played notes of their own.
    EXPECT_GT(p.instrument.noteTracker.getSerial() - serial, 12 + 10);
    EXPECT_TRUE(p.instrument.modSequencers[3]->hasTargets());
    p.setPlayHead(nullptr);
}

TEST(AudioThread, MorphBlendsAndMotionStepsAllocateNothing)
{
    if (!allocation_counter::available())
        GTEST_SKIP() << "the sanitizer owns the allocator";

    DravelAudioProcessor p;
    p.prepareToPlay(48000.0, blockSize);
    Snapshot& snapshot = p.instrument.snapshot;
    const auto set = [&p](int index, float units)
    {
        auto* param = p.getDvParameter(index);
        param->setValue(param->normalise(units));
    };
    // Four corners apart in a filter, an envelope, an effect, a macro and every operator's wave points.
    for (int corner = 0; corner < 4; ++corner)
    {
        const float f = (float)corner / 3.0f;
        set(284, 200.0f + 8000.0f * f);
        set(52, 0.001f + 0.2f * f);
        set(306, f);
        set(499, 1.0f - f);
        for (int op = 0; op < 4; ++op)
            for (int point = 0; point < 4; ++point)
                set(37 + 67 * op + point, f - 0.5f * (float)point / 3.0f);
        snapshot.storeCorner(corner);
    }
    ASSERT_GE(snapshot.getMorphParameters().size(), 4u);
    for (auto xy :
         {CurvePoint{0.1f, 0.1f}, CurvePoint{0.9f, 0.2f}, CurvePoint{0.5f, 0.9f}, CurvePoint{0.2f, 0.6f}})
        snapshot.addMotionPoint(xy);
    set(487, 11.0f); // a segment every 1/16 beat, so the segments change often
    set(486, 7.0f);  // STUTTER1, which draws a factor at every change
    set(485, 3.0f);  // PALINDROME
    set(484, 1.0f);
    p.instrument.controllerMap[20] = 490; // a controller moves X while the motion rests

    juce::AudioBuffer<float> buffer(2, blockSize);
    auto chord = chordOn(48, 3, 0);
    auto release = chordOff(48, 3, 0);
    juce::MidiBuffer none, moves;
    for (int i = 0; i < 8; ++i)
        moves.addEvent(juce::MidiMessage::controllerEvent(1, 20, 16 * i), 30 * i);
    p.processBlock(buffer, chord);
    p.processBlock(buffer, release);

    const allocation_counter::Scope scope;
    p.processBlock(buffer, chord); // the motion starts with the notes
    for (int b = 0; b < 80; ++b)
        p.processBlock(buffer, none);
    const double steps = snapshot.counter;
    p.processBlock(buffer, release);
    const float cutoff = p.getDvParameter(284)->getValue();
    p.processBlock(buffer, moves); // blends on the audio thread from a controller
    const float moved = p.getDvParameter(284)->getValue();
    for (float x : {0.0f, 0.3f, 1.0f})
    {
        p.setParameter(490, x); // host automation on the audio thread
        p.processBlock(buffer, none);
    }
    p.setParameter(495, 1.0f); // held: the motion runs without notes
    for (int b = 0; b < 20; ++b)
        p.processBlock(buffer, none);
    p.setParameter(495, 0.0f);
    EXPECT_EQ(scope.count(), 0);
    EXPECT_FALSE(snapshot.isMotionRunning());
    EXPECT_GT(steps, 100.0);
    EXPECT_NE(cutoff, moved);
}
