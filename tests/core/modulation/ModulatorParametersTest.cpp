#include <gtest/gtest.h>

#include "core/DravelAudioProcessor.h"
#include "support/ProcessorUnits.h"

#include <cmath>

namespace
{
int modulatorParameter(int m, int offset)
{
    return 327 + 10 * m + offset;
}

enum Offset
{
    length,
    lengthTime,
    freeSyncMode,
    grid,
    loopSwitch,
    dynamicSwitch,
    dynamicNote,
    offset,
    snapToGrid,
    retrig
};
} // namespace

TEST(ModulatorParameters, DefaultsGiveAFreeRunningRetriggeredFourBeatCycle)
{
    DravelAudioProcessor p;
    for (int m = 0; m < 8; ++m)
    {
        const Modulator& mod = *p.instrument.modulatorBank.getModulator(m);
        EXPECT_TRUE(mod.isFreeRunning()) << m;
        EXPECT_TRUE(mod.retriggers()) << m;
        EXPECT_FALSE(mod.isDynamic()) << m;
        EXPECT_FLOAT_EQ(mod.getLength(), 2.0f) << m; // four beats at 120 bpm
        EXPECT_EQ(mod.getStartPosition(), 0.0f) << m;
    }
}

TEST(ModulatorParameters, LengthFollowsTheFreeSyncSwitchAndTheTempo)
{
    DravelAudioProcessor p;
    const Modulator& mod = *p.instrument.modulatorBank.getModulator(2);

    setUnits(p, modulatorParameter(2, length), 3.0f); // one beat
    EXPECT_FLOAT_EQ(mod.getLength(), 0.5f);
    setUnits(p, modulatorParameter(2, lengthTime), 15.0f); // stored, not applied while synced
    EXPECT_FLOAT_EQ(mod.getLength(), 0.5f);

    setUnits(p, modulatorParameter(2, freeSyncMode), 0.0f); // free: Length Time applies
    EXPECT_FLOAT_EQ(mod.getLength(), 15.0f);
    setUnits(p, modulatorParameter(2, length), 8.0f); // stored, not applied while free
    EXPECT_FLOAT_EQ(mod.getLength(), 15.0f);

    setUnits(p, modulatorParameter(2, freeSyncMode), 1.0f); // 32 beats
    EXPECT_FLOAT_EQ(mod.getLength(), 16.0f);

    // A tempo change re-applies the synced length.
    p.setTempo(60.0, 4);
    p.instrument.tempoChanged();
    EXPECT_FLOAT_EQ(mod.getLength(), 32.0f);
}

TEST(ModulatorParameters, SwitchesOffsetAndKeySwitchReachTheBank)
{
    DravelAudioProcessor p;
    Instrument& e = p.instrument;
    ModulatorBank& bank = e.modulatorBank;
    const Modulator& mod = *bank.getModulator(6);

    setUnits(p, modulatorParameter(6, loopSwitch), 0.0f);
    EXPECT_FALSE(mod.isFreeRunning());
    setUnits(p, modulatorParameter(6, retrig), 0.0f);
    EXPECT_FALSE(mod.retriggers());
    setUnits(p, modulatorParameter(6, offset), 0.5f);
    EXPECT_FLOAT_EQ(mod.getStartPosition(), 511.5f);
    // The Offset modulation destination does the same.
    e.modulationValueChanged(*e.getGlobalSlot(150), 1.0f);
    EXPECT_FLOAT_EQ(mod.getStartPosition(), 1023.0f);

    setUnits(p, modulatorParameter(6, dynamicSwitch), 1.0f);
    EXPECT_TRUE(bank.isModulatorDynamic(6));
    EXPECT_TRUE(bank.anyModulatorDynamic());
    setUnits(p, 407, 6.0f); // "Mod KeySwitch Modulator"
    EXPECT_EQ(bank.getSelectedModulator(), 6);
    setUnits(p, 407, 2.0f); // modulator 3 takes no part: nothing changes
    EXPECT_EQ(bank.getSelectedModulator(), 6);

    // Grid and SnapToGrid belong to the editor.
    setUnits(p, modulatorParameter(6, grid), 3.0f);
    setUnits(p, modulatorParameter(6, snapToGrid), 0.0f);
    EXPECT_FALSE(mod.isFreeRunning());
}

TEST(ModulatorParameters, DynamicNoteUnsetsLearnsAndKeeps)
{
    DravelAudioProcessor p;
    Instrument& e = p.instrument;
    const int note = modulatorParameter(1, dynamicNote);

    setUnits(p, note, 2.0f); // LEARN
    EXPECT_EQ((int)e.keySwitchLearn, 1);
    e.handleMidiMessage(juce::MidiMessage::noteOn(1, 40, (juce::uint8)100), false);
    EXPECT_EQ((int)e.keySwitchNotes[1], 40);
    EXPECT_EQ(p.getDvParameter(note)->value, 3.0f); // the learned note is item 3
    EXPECT_EQ((int)e.keySwitchLearn, -1);

    setUnits(p, note, 3.0f); // keeps it
    EXPECT_EQ((int)e.keySwitchNotes[1], 40);
    setUnits(p, note, 1.0f); // UNSET
    EXPECT_EQ((int)e.keySwitchNotes[1], -1);

    // Unset also ends a learn that still waits for its note.
    setUnits(p, note, 2.0f);
    setUnits(p, note, 1.0f);
    EXPECT_EQ((int)e.keySwitchLearn, -1);
}

TEST(ModulatorParameters, VelocityFollowerSettings)
{
    DravelAudioProcessor p;
    AtkRlsModulator& v = p.instrument.modulatorBank.getVelocityModulator();
    EXPECT_NEAR(v.getAttackCoefficient(), 1.0f - std::exp(-1.1f), 1e-6f);
    EXPECT_NEAR(v.getReleaseCoefficient(), 1.0f - std::exp(-0.44f), 1e-6f);
    setUnits(p, 496, 0.0f);
    EXPECT_EQ(v.getAttackCoefficient(), 1.0f);
    setUnits(p, 497, 1.0f);
    EXPECT_NEAR(v.getReleaseCoefficient(), 1.0f - std::exp(-0.022f), 1e-6f);
    setUnits(p, 498, 1.0f);
    EXPECT_TRUE(v.isReversed());
}

TEST(ModulatorParameters, HostsSeeLengthAndRateLabels)
{
    DravelAudioProcessor p;
    // "Mod Modulator 1 Length" at its default 5 is four beats; the host shows the label.
    auto* lengthParam = p.getDvParameter(327);
    EXPECT_EQ(lengthParam->getValueText(), "4 Beats");
    EXPECT_EQ(lengthParam->getText(lengthParam->normalise(1.0f), 64), "1/4 Beats");
    EXPECT_EQ(p.getDvParameter(397)->getText(p.getDvParameter(397)->normalise(8.0f), 64), "32 Beats");
    // Sequencer and seq-mod rates show note lengths.
    for (int index : {424, 431, 438, 445, 452, 468, 480})
    {
        auto* rate = p.getDvParameter(index);
        EXPECT_EQ(rate->getText(rate->normalise(3.0f), 64), "1/4") << index;
    }
    // A restore resets the parameters and binds the labels again.
    p.restoreStateFromXml(nullptr);
    EXPECT_EQ(p.getDvParameter(327)->getValueText(), "4 Beats");
}

TEST(ModulatorParameters, RestoringAStateReplacesModulations)
{
    DravelAudioProcessor fresh;
    juce::MemoryBlock defaults;
    fresh.getStateInformation(defaults);

    DravelAudioProcessor p;
    p.instrument.assignMacroControl(0, 132, true, 0.5f, false, 0);
    p.instrument.modulatorBank.getModulator(0)->setDragPoints({{0.0f, 1.0f}, {1.0f, 0.0f}}, {1, 1}, -1, -1);
    // Its own state brings them back; a new instance's state has none.
    juce::MemoryBlock state;
    p.getStateInformation(state);
    p.setStateInformation(state.getData(), (int)state.getSize());
    EXPECT_TRUE(p.instrument.getGlobalSlot(132)->enabled);
    EXPECT_EQ(p.instrument.modulatorBank.getModulator(0)->getDragPoints().size(), 2u);
    p.setStateInformation(defaults.getData(), (int)defaults.getSize());
    EXPECT_FALSE(p.instrument.getGlobalSlot(132)->enabled);
    EXPECT_EQ(p.instrument.modulatorBank.getModulator(0)->getDragPoints().size(), 3u);
}
