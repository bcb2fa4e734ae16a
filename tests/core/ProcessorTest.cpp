#include <gtest/gtest.h>

#include "core/DravelAudioProcessor.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <set>
#include <thread>
#include <vector>

namespace
{
// Counts how often the engine re-applies parameters, which is what a tempo update does.
class CountingProcessor : public DravelAudioProcessor
{
public:
    void reapplyParameter(int index) override
    {
        ++reapplyCount;
        DravelAudioProcessor::reapplyParameter(index);
    }
    int reapplyCount = 0;
};

class FixedPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (!answers)
            return {};
        return info;
    }
    PositionInfo info;
    bool answers = true;
};

struct RecordingEditor : EditorServices
{
    void showPolyphony(int v) override { calls.push_back("poly " + std::to_string(v)); }
    void updateMonoPolyControls() override { calls.push_back("monopoly"); }
    void updateLearnSelector(int axis, int cc) override
    {
        calls.push_back("learn " + std::to_string(axis) + " " + std::to_string(cc));
    }
    void showDynamicNote(int m, int note) override
    {
        calls.push_back("note " + std::to_string(m) + " " + std::to_string(note));
    }
    void refreshOperatorPanel(int op) override { calls.push_back("op " + std::to_string(op)); }
    void refreshAllControls() override { calls.push_back("refresh"); }
    std::vector<std::string> calls;
};

juce::AudioBuffer<float> filledBuffer(int samples)
{
    juce::AudioBuffer<float> b(2, samples);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < samples; ++i)
            b.setSample(c, i, 0.5f);
    return b;
}
} // namespace

TEST(Processor, IdentityAndBusLayout)
{
    DravelAudioProcessor p;
    EXPECT_EQ(p.getName(), "Torvex");
    EXPECT_EQ(p.getTotalNumInputChannels(), 0);
    EXPECT_EQ(p.getTotalNumOutputChannels(), 2);
    EXPECT_TRUE(p.acceptsMidi());
    EXPECT_FALSE(p.producesMidi());
    EXPECT_EQ(p.getNumPrograms(), 1);
    EXPECT_EQ(p.getTailLengthSeconds(), 0.0);
    EXPECT_EQ(p.getOutputChannelName(0), "1");
}

TEST(TempoBlock, DefaultsAndDerivedFactors)
{
    DravelAudioProcessor p;
    EXPECT_EQ((double)p.bpm, 120.0);
    EXPECT_EQ((int)p.timeSigDenominator, 4);
    EXPECT_DOUBLE_EQ(p.beatsPerSecond, 2.0);
    EXPECT_DOUBLE_EQ(p.secondsPerBeat, 0.5);
    EXPECT_DOUBLE_EQ(p.beatsPerSample, 2.0 / 44100.0);
    EXPECT_EQ((int)p.oversamplingFactor, 2);
    EXPECT_FLOAT_EQ(p.oversampledRate, 88200.0f);
    EXPECT_TRUE(p.ready);

    p.setTempo(0.0, 0);
    EXPECT_EQ((double)p.bpm, 120.0);
    EXPECT_EQ((int)p.timeSigDenominator, 4);

    p.prepareToPlay(48000.0, 512);
    p.setTempo(90.0, 4);
    EXPECT_DOUBLE_EQ(p.beatsPerSecond, 1.5);
    EXPECT_DOUBLE_EQ(p.beatsPerMillisecond, 0.0015);
    EXPECT_DOUBLE_EQ(p.beatsPerSample, 3.125e-5);
    EXPECT_NEAR((double)p.secondsPerBeat, 0.6666667, 1e-7);
    EXPECT_FLOAT_EQ(p.oversampledRate, 96000.0f);
}

TEST(TempoBlock, UnusableTempoAndRatesAreIgnored)
{
    DravelAudioProcessor p;
    for (double bad : {std::nan(""), -90.0, (double)INFINITY})
    {
        p.setTempo(bad, 4);
        EXPECT_EQ((double)p.bpm, 120.0) << bad;
        p.prepareToPlay(bad, 512);
        EXPECT_EQ((double)p.sampleRate, 44100.0) << bad;
        EXPECT_EQ(p.instrument.getControlPeriod(), 441) << bad;
    }
    p.prepareToPlay(96000.0, 512);
    EXPECT_EQ(p.instrument.getControlPeriod(), 960);
}

namespace
{
// A held chord through the note sequencer, a running mod sequencer and the morph motion, all on the
// host's tempo; the play head answers with tempoAt(block) and the transport stopped.
struct SequencedRun
{
    std::vector<float> left;
    double sequencerSteps = 0.0, modSequencerSteps = 0.0, motionSteps = 0.0;
};

template <typename TempoAt> SequencedRun renderSequenced(TempoAt tempoAt, int blocks)
{
    DravelAudioProcessor p;
    FixedPlayHead head;
    head.info.setTimeSignature(juce::AudioPlayHead::TimeSignature{4, 4});
    p.setPlayHead(&head);
    p.setParameter(421, 1.0f); // "Seq Switch"
    p.setParameter(484, 1.0f); // "Morph Switch"
    p.instrument.assignMacroControl(Modulator::sequencerIndex, 40, true, 0.5f, false, 6);

    SequencedRun run;
    juce::AudioBuffer<float> buffer(2, 512);
    for (int b = 0; b < blocks; ++b)
    {
        head.info.setBpm(tempoAt(b));
        juce::MidiBuffer midi;
        if (b == 0)
            for (int n : {48, 52, 55})
                midi.addEvent(juce::MidiMessage::noteOn(1, n, (juce::uint8)100), 0);
        p.processBlock(buffer, midi);
        run.left.insert(run.left.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + 512);
    }
    run.sequencerSteps = p.instrument.sequencers[0]->counter;
    run.modSequencerSteps = p.instrument.modSequencers[6]->counter;
    run.motionSteps = p.instrument.snapshot.counter;
    p.setPlayHead(nullptr);
    return run;
}
} // namespace

// A host tempo far outside what music uses (1e300 bpm for a quarter of a second, then 120 again) is
// not followed: the engine keeps the tempo it had, and the sequencers, the mod sequencer and the
// morph motion play exactly as they would have at 120 bpm all along.
TEST(TempoBlock, HostTemposOutsideTheMusicalRangeLeaveTheSoundAsItWas)
{
    constexpr int blocks = 64, hostile = 22; // about 0.75 s, the first quarter second hostile
    const auto steady = renderSequenced([](int) { return 120.0; }, blocks);
    ASSERT_GT(steady.sequencerSteps, 4.0);
    ASSERT_GE(steady.modSequencerSteps, 3.0);
    ASSERT_GT(steady.motionSteps, 100.0);

    for (double tempo : {1.0e300, 1.0e6, 1.0e5, 1000.5, 0.5, 1.0e-300, -120.0})
    {
        SCOPED_TRACE(tempo);
        const auto run = renderSequenced([tempo](int b) { return b < hostile ? tempo : 120.0; }, blocks);
        EXPECT_EQ(run.sequencerSteps, steady.sequencerSteps);
        EXPECT_EQ(run.modSequencerSteps, steady.modSequencerSteps);
        EXPECT_EQ(run.motionSteps, steady.motionSteps);
        EXPECT_TRUE(run.left == steady.left);
    }

    // The ends of the range are tempi like any other.
    DravelAudioProcessor p;
    for (double tempo : {1000.0, 1.0, 999.9, 60.0})
    {
        p.setTempo(tempo, 4);
        EXPECT_EQ((double)p.bpm, tempo);
    }
    p.setTempo(1000.001, 4);
    EXPECT_EQ((double)p.bpm, 60.0);
}

TEST(Processor, PlayHeadRoad)
{
    CountingProcessor p;
    FixedPlayHead head;
    p.setPlayHead(&head);
    juce::MidiBuffer midi;
    auto buffer = filledBuffer(32);

    // Host tempo and denominator change: one tempo update.
    head.info.setBpm(90.0);
    head.info.setTimeSignature(juce::AudioPlayHead::TimeSignature{3, 8});
    head.info.setIsPlaying(true);
    head.info.setPpqPosition(16.0);
    p.reapplyCount = 0;
    p.processBlock(buffer, midi);
    EXPECT_EQ((double)p.bpm, 90.0);
    EXPECT_EQ((int)p.timeSigDenominator, 8);
    EXPECT_GT(p.reapplyCount, 0);
    EXPECT_NEAR((double)p.instrument.songPosition, 16.0 + 32 * 1.5 / 44100.0, 1e-9);

    // Only the numerator changes: no update. A NaN tempo is not a change either.
    p.reapplyCount = 0;
    head.info.setTimeSignature(juce::AudioPlayHead::TimeSignature{7, 8});
    p.processBlock(buffer, midi);
    head.info.setBpm(std::nan(""));
    p.processBlock(buffer, midi);
    EXPECT_EQ(p.reapplyCount, 0);
    EXPECT_EQ((double)p.bpm, 90.0);

    // The host stops: position 0.
    head.info.setIsPlaying(false);
    p.processBlock(buffer, midi);
    EXPECT_NEAR((double)p.instrument.songPosition, 32 * 1.5 / 44100.0, 1e-9);

    // No answer from the play head: position 0, tempo kept.
    head.answers = false;
    p.instrument.songPosition = 5.0;
    p.processBlock(buffer, midi);
    EXPECT_NEAR((double)p.instrument.songPosition, 32 * 1.5 / 44100.0, 1e-9);
    EXPECT_EQ((double)p.bpm, 90.0);
    p.setPlayHead(nullptr);
}

TEST(Processor, SuspendedBlockIsSilentAndAdvancesNothing)
{
    DravelAudioProcessor p;
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, 1.0f), 0);
    auto buffer = filledBuffer(64);
    p.instrument.songPosition = 3.0;
    p.setProcessingSuspended(true);
    p.processBlock(buffer, midi);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ(buffer.getSample(c, i), 0.0f);
    EXPECT_EQ((double)p.instrument.songPosition, 3.0);
    EXPECT_FALSE(p.keyboardState.isNoteOn(1, 60));

    p.setProcessingSuspended(false);
    p.processBlock(buffer, midi);
    EXPECT_TRUE(p.keyboardState.isNoteOn(1, 60));
}

// A host that has released the plug-in (suspended it) may still call process: every block until the
// next prepareToPlay is silent and advances nothing, whatever else resumes processing meanwhile (a
// state restored while the host has it switched off).
TEST(Processor, BlocksBetweenAHostsSuspendAndResumeAreSilent)
{
    DravelAudioProcessor p;
    p.prepareToPlay(44100.0, 64);
    const auto peakOfBlock = [&p](bool withNote)
    {
        juce::MidiBuffer midi;
        if (withNote)
            midi.addEvent(juce::MidiMessage::noteOn(1, 60, 1.0f), 0);
        float peak = 0.0f;
        for (int b = 0; b < 40; ++b)
        {
            auto buffer = filledBuffer(64);
            p.processBlock(buffer, midi);
            midi.clear();
            peak = std::max(peak, buffer.getMagnitude(0, 64));
        }
        return peak;
    };
    ASSERT_GT(peakOfBlock(true), 0.01f);

    p.releaseResources();
    EXPECT_TRUE(p.isSuspended());
    p.instrument.songPosition = 3.0;
    EXPECT_EQ(peakOfBlock(true), 0.0f);
    EXPECT_EQ((double)p.instrument.songPosition, 3.0);

    juce::MemoryBlock state;
    p.getStateInformation(state);
    p.setStateInformation(state.getData(), (int)state.getSize());
    EXPECT_TRUE(p.isSuspended());
    EXPECT_EQ(peakOfBlock(true), 0.0f);

    p.prepareToPlay(44100.0, 64);
    EXPECT_FALSE(p.isSuspended());
    EXPECT_GT(peakOfBlock(true), 0.01f);
}

TEST(Processor, ParameterIndicesOutsideTheTableAreIgnored)
{
    DravelAudioProcessor p;
    for (int index : {-1, 503, 100000})
    {
        p.setParameter(index, 0.5f);
        p.setParameterValue(index, 0.5f, true);
        p.reapplyParameter(index);
        EXPECT_EQ(p.getParameterUnits(index), 0.0f);
    }
}

TEST(EditorNotifications, ReachTheOpenEditorOnTheMessageThreadInOrder)
{
    DravelAudioProcessor p;
    RecordingEditor editor;

    p.notifyEditor(12, 4); // no editor open: lost
    p.attachEditor(&editor);
    p.deliverEditorNotifications();
    EXPECT_TRUE(editor.calls.empty());

    p.notifyEditor(12, 1);
    p.notifyEditor(2, 17);
    p.notifyEditor(3, -1);
    p.notifyEditor(7, 60);
    p.notifyEditor(13, 2);
    p.notifyEditor(1, 5); // unknown codes are ignored
    p.notifyEditor(14, 5);
    EXPECT_TRUE(editor.calls.empty()); // nothing touches the editor on the sending thread
    p.deliverEditorNotifications();
    const std::vector<std::string> expected{"poly 1",     "monopoly",  "learn 0 17",
                                            "learn 1 -1", "note 3 60", "op 2"};
    EXPECT_EQ(editor.calls, expected);

    // Closed before delivery: dropped.
    p.notifyEditor(13, 1);
    p.detachEditor(&editor);
    p.attachEditor(&editor);
    editor.calls.clear();
    p.deliverEditorNotifications();
    EXPECT_TRUE(editor.calls.empty());
    p.detachEditor(&editor);
}

TEST(EditorNotifications, QueueFromManyThreadsCoalescedWithoutLoss)
{
    // Four threads post hundreds each: every operator's refresh arrives once, and every modulator's
    // note selector gets the newest note its thread sent.
    DravelAudioProcessor p;
    RecordingEditor editor;
    p.attachEditor(&editor);
    std::vector<std::thread> senders;
    for (int t = 0; t < 4; ++t)
        senders.emplace_back(
            [&p, t]
            {
                for (int i = 0; i < 500; ++i)
                {
                    p.notifyEditor(13, t);
                    p.notifyEditor(4 + t, i);
                }
            });
    for (auto& s : senders)
        s.join();
    p.deliverEditorNotifications();
    const std::multiset<std::string> received(editor.calls.begin(), editor.calls.end());
    const std::multiset<std::string> expected{"op 0",       "op 1",       "op 2",       "op 3",
                                              "note 0 499", "note 1 499", "note 2 499", "note 3 499"};
    EXPECT_EQ(received, expected);
    p.detachEditor(&editor);
}

TEST(State, ChunkIsTheStateElementInJucesBinaryBlock)
{
    DravelAudioProcessor p;
    RecordingEditor editor;
    p.attachEditor(&editor);
    juce::MemoryBlock block;
    p.getStateInformation(block);
    ASSERT_GE(block.getSize(), 9u);
    EXPECT_EQ(*(const juce::uint32*)block.getData(), 0x21324356u);
    auto xml = juce::AudioProcessor::getXmlFromBinary(block.getData(), (int)block.getSize());
    ASSERT_NE(xml, nullptr);
    EXPECT_TRUE(xml->hasTagName("Dv_State"));

    // Garbage and empty blocks change nothing; a state resumes processing and refreshes the editor.
    const char garbage[] = "not a state";
    p.setStateInformation(garbage, sizeof(garbage));
    p.setStateInformation(nullptr, 0);
    EXPECT_EQ(std::count(editor.calls.begin(), editor.calls.end(), "refresh"), 0);
    p.setStateInformation(block.getData(), (int)block.getSize());
    EXPECT_FALSE(p.isSuspended());
    EXPECT_EQ(std::count(editor.calls.begin(), editor.calls.end(), "refresh"), 1);
    p.detachEditor(&editor);
}

TEST(TempoBlock, SampleRatesOutsideTheEnginesRangeAreUnusable)
{
    struct Case
    {
        double rate;
        bool usable;
    };
    const Case cases[] = {{8000.0, true},        {22050.0, true},   {192000.0, true},
                          {768000.0, true},      {768001.0, false}, {1536000.0, false},
                          {6144000.0, false},    {1.0e12, false},   {(double)INFINITY, false},
                          {std::nan(""), false}, {0.0, false},      {-48000.0, false}};
    for (const auto& c : cases)
    {
        DravelAudioProcessor p;
        p.prepareToPlay(c.usable ? 44100.0 : 48000.0, 512);
        p.prepareToPlay(c.rate, 512);
        EXPECT_EQ((double)p.sampleRate, c.usable ? c.rate : 48000.0) << c.rate;

        // Whatever the host asked for, a held chord renders finite samples.
        juce::AudioBuffer<float> buffer(2, 512);
        int nonFinite = 0;
        for (int b = 0; b < 40; ++b)
        {
            juce::MidiBuffer midi;
            if (b == 0)
                for (int n = 0; n < 4; ++n)
                    midi.addEvent(juce::MidiMessage::noteOn(1, 40 + 7 * n, (juce::uint8)110), n);
            p.processBlock(buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    nonFinite += std::isfinite(buffer.getSample(ch, i)) ? 0 : 1;
        }
        EXPECT_EQ(nonFinite, 0) << c.rate;
    }
}

TEST(Processor, TheEditorDoesTheRendersTableUpkeepOnlyWhileNothingRendersAndNeverWaitsForIt)
{
    DravelAudioProcessor p;
    p.prepareToPlay(44100.0, 512);
    auto* op = p.instrument.getTemplateOperator(0);
    auto moveAPoint = [&](float y)
    {
        auto* point = p.getDvParameter(p.getParameterIndexByName("Osc1 Point2 Y"));
        point->setValue(point->normalise(y));
    };
    juce::AudioBuffer<float> block(2, 512);
    juce::MidiBuffer midi;

    // No block yet: the pending build is done at once.
    moveAPoint(0.9f);
    EXPECT_TRUE(p.isRenderStopped());
    EXPECT_TRUE(p.settleOperatorWhileStopped(0));
    EXPECT_FALSE(p.settleOperatorWhileStopped(0)) << "nothing left to do";

    // Blocks arrive: the render builds, the editor leaves it alone.
    p.processBlock(block, midi);
    moveAPoint(-0.9f);
    EXPECT_FALSE(p.isRenderStopped());
    EXPECT_FALSE(p.settleOperatorWhileStopped(0));
    EXPECT_TRUE(op->tableDirty);

    // Suspended: nothing renders, the editor builds.
    p.suspendProcessing(true);
    EXPECT_TRUE(p.isRenderStopped());
    // A block in progress holds the engine lock: the editor does not wait for it.
    std::promise<void> held, release;
    std::thread audio(
        [&]
        {
            const juce::ScopedLock sl(p.instrument.engineLock);
            held.set_value();
            release.get_future().wait();
        });
    held.get_future().wait();
    EXPECT_FALSE(p.settleOperatorWhileStopped(0));
    release.set_value();
    audio.join();
    EXPECT_TRUE(p.settleOperatorWhileStopped(0));
    EXPECT_FALSE(op->tableDirty);
    EXPECT_FALSE(p.settleOperatorWhileStopped(-1));
    EXPECT_FALSE(p.settleOperatorWhileStopped(4));
}
