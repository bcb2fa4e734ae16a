/*
 * Sets parameters in their own units with setUnits on a new processor, then reads the effect from
 * the four note sequencers, the mod sequencers or the parameter labels. The seq and mod helpers
 * turn a sequencer number and an offset into a parameter index. A rate item and a free time are
 * both kept per sequencer, and the sync switch picks which one sets the step length. Tempo tests
 * hold the engine lock while they change the tempo.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/DravelAudioProcessor.h"
#include "engine/ParameterRanges.h"
#include "support/ProcessorUnits.h"

// The note and mod sequencers' parameters as a host or the editor sets them.

namespace
{
// The two blocks adjoin: four note sequencers of seven parameters take 424 to 451, and the mod
// sequencers start at 452.
constexpr int seqBase = 424, seqStride = 7, modBase = 452, modStride = 4;
enum SeqOffset
{
    rate,
    freeTime,
    swing,
    direction,
    steps,
    syncSwitch,
    seqSwitch
};

// For example seq(2, seqSwitch) is 424 + 14 + 6 = 444.
int seq(int s, int offset)
{
    return seqBase + seqStride * s + offset;
}

// The offsets used below are 0 for the rate, 1 for the free time, 2 for the steps and 3 for the
// sync switch, so mod(5, 3) is 475.
int mod(int m, int offset)
{
    return modBase + modStride * m + offset;
}

// Plays one held key through n samples.
void play(DravelAudioProcessor& p, int n, int note = 60)
{
    juce::AudioBuffer<float> buffer(2, 256);
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, note, (juce::uint8)100), 0);
    // Runs whole blocks, so n is rounded up: 48000 samples take 188 blocks, 48128 samples.
    for (int done = 0; done < n; done += 256)
    {
        p.processBlock(buffer, midi);
        // Without this the note-on would be sent again in every block.
        midi.clear();
    }
}
} // namespace

TEST(SequencerParameters, SwitchesFormARadioGroup)
{
    DravelAudioProcessor p;
    EXPECT_EQ((int)p.instrument.activeSequencer, 0);
    setUnits(p, seq(2, seqSwitch), 1.0f);
    EXPECT_EQ((int)p.instrument.activeSequencer, 2);
    for (int s : {0, 1, 3})
        EXPECT_EQ(p.getParameterUnits(seq(s, seqSwitch)), 0.0f) << s;
    // Switching the active one off must not leave the group without an active sequencer.
    setUnits(p, seq(2, seqSwitch), 0.0f);
    EXPECT_EQ((int)p.instrument.activeSequencer, 2);
    setUnits(p, seq(1, seqSwitch), 1.0f);
    EXPECT_EQ((int)p.instrument.activeSequencer, 1);
    EXPECT_EQ(p.getParameterUnits(seq(2, seqSwitch)), 0.0f);
}

TEST(SequencerParameters, RatesFollowTheirSyncSwitches)
{
    DravelAudioProcessor p;
    DvSequencer& s = *p.instrument.sequencers[1];
    // Synced by default: item 4 is an eighth.
    EXPECT_DOUBLE_EQ(s.getStepLength(), 0.5);
    setUnits(p, seq(1, rate), 6.0f);
    EXPECT_DOUBLE_EQ(s.getStepLength(), 0.125);
    // A free time is stored but not applied while synced; the switch applies it.
    setUnits(p, seq(1, freeTime), 1.0f);
    EXPECT_DOUBLE_EQ(s.getStepLength(), 0.125);
    setUnits(p, seq(1, syncSwitch), 0.0f);
    // A free time is in seconds and the step length in beats; at 120 bpm a second is two beats.
    EXPECT_DOUBLE_EQ(s.getStepLength(), parameter_ranges::sequencerTime(1.0f) * 2.0);
    // The reverse case: a rate set while free-running waits until sync is back on, then item 2
    // gives 2 beats.
    setUnits(p, seq(1, rate), 2.0f);
    EXPECT_DOUBLE_EQ(s.getStepLength(), parameter_ranges::sequencerTime(1.0f) * 2.0);
    setUnits(p, seq(1, syncSwitch), 1.0f);
    EXPECT_DOUBLE_EQ(s.getStepLength(), 2.0);

    DvModSequencer& m = *p.instrument.modSequencers[5];
    EXPECT_DOUBLE_EQ(m.getStepLength(), 0.5);
    setUnits(p, mod(5, 0), 1.0f);
    EXPECT_DOUBLE_EQ(m.getStepLength(), 4.0);
    setUnits(p, mod(5, 1), 0.2f);
    EXPECT_DOUBLE_EQ(m.getStepLength(), 4.0);
    setUnits(p, mod(5, 3), 0.0f);
    EXPECT_DOUBLE_EQ(m.getStepLength(), parameter_ranges::seqModTime(0.2f) * 2.0);
    setUnits(p, mod(5, 2), 7.0f);
    EXPECT_EQ(m.getNumSteps(), 7);
}

TEST(SequencerParameters, DirectionStepsAndSwingReachTheirSequencer)
{
    DravelAudioProcessor p;
    DvSequencer& s = *p.instrument.sequencers[3];
    EXPECT_EQ(s.getSwing(), 0.0f); // the parameter's default replaced the sequencer's own
    setUnits(p, seq(3, direction), 5.0f);
    EXPECT_EQ(s.getDirection(), DvSequencer::custom);
    setUnits(p, seq(3, steps), 9.0f);
    EXPECT_EQ(s.getNumSteps(), 9);
    setUnits(p, seq(3, swing), 0.4f);
    EXPECT_FLOAT_EQ(s.getSwing(), 0.4f);
}

TEST(SequencerParameters, RateLabelsFollowTheTimeSignature)
{
    DravelAudioProcessor p;
    // getText takes a normalised value, so the item number is converted first.
    auto label = [&p](int index, float item)
    { return p.getDvParameter(index)->getText(p.getDvParameter(index)->normalise(item), 20); };
    EXPECT_EQ(label(seq(0, rate), 4.0f), "1/8");
    EXPECT_EQ(label(seq(3, rate), 1.0f), "1");
    EXPECT_EQ(label(mod(2, 0), 7.0f), "1/64");
    EXPECT_EQ(label(mod(6, 0), 5.0f), "1/16"); // seq-mods 5 to 8 show the same labels

    // Counted in eighths, a quarter beat is a thirty-second.
    {
        const juce::ScopedLock sl(p.instrument.engineLock);
        p.setTempo(120.0, 8);
        p.instrument.tempoChanged();
    }
    // Item 5 is a quarter of a beat, so it reads 1/16 in quarters and 1/32 in eighths; item 1 is
    // four beats, hence 1/2.
    EXPECT_EQ(label(seq(0, rate), 5.0f), "1/32");
    EXPECT_EQ(label(seq(2, rate), 1.0f), "1/2");
    EXPECT_EQ(label(mod(0, 0), 7.0f), "1/128");
}

TEST(SequencerParameters, TempoChangesRebuildOnlyFreeRunningPatterns)
{
    // A rebuild forgets which events have sounded: the export of what played shows it.
    for (const bool synced : {true, false})
    {
        DravelAudioProcessor p;
        p.prepareToPlay(48000.0, 256);
        setUnits(p, 421, 1.0f); // "Seq Switch"
        setUnits(p, seq(0, syncSwitch), synced ? 1.0f : 0.0f);
        play(p, 48000);
        DvSequencer& s = *p.instrument.getActiveSequencer();
        // Something must have sounded first, or an empty result after the tempo change would prove
        // nothing.
        ASSERT_GT(s.collectPlayedNotes().getNumEvents(), 0);
        const double stepLength = s.getStepLength();
        {
            const juce::ScopedLock sl(p.instrument.engineLock);
            p.setTempo(97.0, 4);
            p.instrument.tempoChanged();
        }
        EXPECT_EQ(s.collectPlayedNotes().getNumEvents() > 0, synced) << synced;
        // A synced step is a fixed number of beats; a free one is a fixed time, so its length in
        // beats moves with the tempo.
        EXPECT_EQ(s.getStepLength() == stepLength, synced) << synced;
        // Beats per sample, which must follow the tempo whether or not the pattern was rebuilt.
        EXPECT_DOUBLE_EQ(s.increment, 97.0 / 60.0 / 48000.0);
    }
}
