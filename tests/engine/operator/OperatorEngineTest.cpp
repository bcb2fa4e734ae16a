/*
 * Plays notes through a whole engine and judges the rendered left channel and the number of active
 * voices.
 */
#include "../voice/EngineHarness.h"

#include <gtest/gtest.h>

// The operators inside a whole engine: what only shows with voices, pedal and panic together.
TEST(OperatorEngine, PanicSilencesVoicesTheSustainPedalHolds)
{
    EngineHarness h;
    h.app.units[420] = 1.0f;
    h.engine->setSustainPedal(true);
    h.noteOn(60);
    h.noteOn(64);
    h.render(2000);
    h.noteOff(60);
    h.noteOff(64);
    h.render(20000);
    ASSERT_EQ(h.activeVoices(), 2) << "the pedal holds the released notes";
    ASSERT_GT(peakOf(h.left, h.left.size() - 1000), 1.0e-3f);

    h.engine->fadeOutAllVoices();
    h.clearOutput();
    h.render(4410);
    EXPECT_EQ(h.activeVoices(), 0);
    EXPECT_EQ(peakOf(h.left, 2205), 0.0f);
}

TEST(OperatorEngine, HighestNoteWithLargeHarmonicRendersFiniteOutput)
{
    EngineHarness h;
    // Note 127 is about 12544 Hz, so a harmonic of 10 asks for about 125 kHz, far beyond what the
    // usual sample rates can carry.
    for (auto* s : h.engine->voiceSynths)
        s->getOperator(0)->harmonic = 10.0f;
    h.noteOn(127);
    h.render(8192);
    for (float v : h.left)
        ASSERT_TRUE(std::isfinite(v));
    EXPECT_GT(peakOf(h.left), 0.0f);
}
