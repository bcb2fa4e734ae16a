#include <gtest/gtest.h>

#include "../voice/EngineHarness.h"
#include "engine/sequencer/DvModSequencer.h"

#include <limits>
#include <vector>

namespace
{
struct ModSequencerFixture : ::testing::Test
{
    EngineHarness h;
    MacroControl slot;
    DvModSequencer& mod(int m) { return *h.engine->modSequencers[m]; }
    DvSeqMap& grid(int sequencer = 0) { return h.engine->sequencers[sequencer]->getMap(); }

    // The outputs of the next n steps.
    std::vector<float> steps(DvModSequencer& m, int n)
    {
        std::vector<float> out;
        for (int i = 0; i < n; ++i)
        {
            m.step();
            out.push_back(m.advance(slot));
        }
        return out;
    }
};
} // namespace

TEST_F(ModSequencerFixture, StartsAtTheMiddleAndScalesItsRowToPlusMinusOne)
{
    // Before its first step the output leaves the target at its own value.
    EXPECT_EQ(mod(3).advance(slot), 0.0f);
    EXPECT_EQ(mod(3).getPreviousStep(), 0);
    EXPECT_EQ(mod(3).getIndex(), Modulator::sequencerIndex);
    EXPECT_EQ(mod(3).getPattern(), 3);

    auto& row = grid().seqMod[3];
    row[0] = 0.0f;
    row[1] = 0.5f;
    row[2] = 1.0f;
    EXPECT_EQ(steps(mod(3), 3), (std::vector<float>{-1.0f, 0.0f, 1.0f}));
    // A damaged value is read inside the row's range.
    row[3] = std::numeric_limits<float>::quiet_NaN();
    row[4] = 7.0f;
    EXPECT_EQ(steps(mod(3), 2), (std::vector<float>{-1.0f, 1.0f}));
}

TEST_F(ModSequencerFixture, CyclesThroughItsStepsAndRestartsAfterAStop)
{
    DvModSequencer& m = mod(0);
    m.setNumSteps(4);
    for (int s = 0; s < 4; ++s)
        grid().seqMod[0][(size_t)s] = 0.1f * (float)(s + 1);
    const auto out = steps(m, 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ(out[(size_t)i], 0.1f * (float)(i % 4 + 1) * 2.0f - 1.0f) << i;
    EXPECT_EQ(m.getPreviousStep(), 0);

    steps(m, 1);
    m.stop();
    EXPECT_EQ(m.getPreviousStep(), 0);
    EXPECT_FLOAT_EQ(m.advance(slot), 0.2f * 2.0f - 1.0f); // the last value stays until the next step
    EXPECT_FLOAT_EQ(steps(m, 1)[0], 0.1f * 2.0f - 1.0f);

    // Lowered from 8 steps to 4 at step 6: step 6 plays once, then the cycle is 0..3.
    m.stop();
    m.setNumSteps(8);
    for (int s = 0; s < 8; ++s)
        grid().seqMod[0][(size_t)s] = (float)s / 10.0f;
    steps(m, 6);
    m.setNumSteps(4);
    std::vector<int> played;
    for (int i = 0; i < 6; ++i)
    {
        m.step();
        played.push_back(m.getPreviousStep());
    }
    EXPECT_EQ(played, (std::vector<int>{6, 0, 1, 2, 3, 0}));

    m.setNumSteps(0);
    EXPECT_EQ(m.getNumSteps(), 1);
    m.setNumSteps(500);
    EXPECT_EQ(m.getNumSteps(), 32);
}

TEST_F(ModSequencerFixture, ReadsTheFirstSequencersGridWhicheverPlays)
{
    h.engine->selectSequencer(2);
    grid(0).seqMod[5][0] = 1.0f;
    grid(2).seqMod[5][0] = 0.0f;
    EXPECT_EQ(steps(mod(5), 1)[0], 1.0f);
}

TEST_F(ModSequencerFixture, RunsOnItsClockFromTheKeys)
{
    // Only a mod sequencer with a target starts with the first key.
    Instrument& e = *h.engine;
    e.bindMacroControls();
    const int destination = 40; // "Osc1 Interp Osc Cycle", a global destination
    e.assignMacroControl(Modulator::sequencerIndex, destination, true, 0.5f, false, 6);
    ASSERT_TRUE(mod(6).hasTargets());

    e.setModSequencerSyncedRate(6, 4); // a sixteenth
    e.setModSequencerSyncedRate(6, 9); // not a rate: ignored
    e.setModSequencerSyncedRate(11, 0);
    EXPECT_DOUBLE_EQ(mod(6).getStepLength(), 0.25);

    grid().seqMod[6][0] = 1.0f;
    grid().seqMod[6][1] = 0.0f;
    h.noteOn(60);
    EXPECT_TRUE(mod(6).isRunning());
    EXPECT_FALSE(mod(1).isRunning());
    // Step 0 at once; the slot takes its value at the next control period: the top of its range.
    const MacroControl& target = *e.getMacroControl(destination);
    h.render(600);
    EXPECT_EQ(mod(6).getValue(), 1.0f);
    EXPECT_FLOAT_EQ(target.normalisedValue, 0.5f);
    h.render((int)(0.25 / h.app.beatsPerSample));
    EXPECT_EQ(mod(6).getValue(), 0.0f);
    EXPECT_EQ(mod(6).getPreviousStep(), 1);
    EXPECT_FLOAT_EQ(target.normalisedValue, 0.0f);

    h.noteOff(60);
    EXPECT_FALSE(mod(6).isRunning());
    EXPECT_EQ(mod(6).getPreviousStep(), 0);
}
