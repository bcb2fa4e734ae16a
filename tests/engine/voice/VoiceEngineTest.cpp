#include <gtest/gtest.h>

#include <cmath>

#include "EngineHarness.h"

// Whole-engine checks: the default sound, many voices at once, and release to silence.

TEST(VoiceEngine, DefaultSoundPlaysA440)
{
    EngineHarness h;
    h.render(4410, {juce::MidiMessage::noteOn(1, 69, (juce::uint8)100)});
    h.clearOutput();
    h.render(44100);

    EXPECT_GT(peakOf(h.left), 0.01f);
    EXPECT_GT(peakOf(h.right), 0.01f);
    const double f = dominantFrequency(h.left, 44100.0, 200.0, 1000.0);
    const double cents = 1200.0 * std::log2(f / 440.0);
    EXPECT_NEAR(cents, 0.0, 2.0) << f << " Hz";
}

TEST(VoiceEngine, TwentyFourHeldNotesWithUnisonStayFinite)
{
    EngineHarness h;
    h.engine->setPolyphony(24);
    h.engine->setUnison(0, 4);
    h.engine->setUnison(1, 100);
    std::vector<juce::MidiMessage> chord;
    for (int i = 0; i < 24; ++i)
        chord.push_back(juce::MidiMessage::noteOn(1, 40 + i * 2, (juce::uint8)(60 + i)));
    h.render(22050, chord);

    EXPECT_EQ(h.engine->voicePool.getSlotCount(), 24);
    EXPECT_EQ(h.activeVoices(), 24);
    for (size_t i = 0; i < h.left.size(); ++i)
    {
        ASSERT_TRUE(std::isfinite(h.left[i])) << i;
        ASSERT_TRUE(std::isfinite(h.right[i])) << i;
    }
    EXPECT_GT(peakOf(h.left, 11025), 0.01f);
}

TEST(VoiceEngine, NoteOffFallsSilentAfterTheRelease)
{
    EngineHarness h;
    h.render(8820, {juce::MidiMessage::noteOn(1, 60, (juce::uint8)127)});
    ASSERT_GT(peakOf(h.left), 0.01f);
    h.clearOutput();

    // Default release 0.01 s: after 0.25 s nothing is left.
    h.render(11025, {juce::MidiMessage::noteOff(1, 60)});
    EXPECT_EQ(h.activeVoices(), 0);
    EXPECT_TRUE(h.engine->voicePool.getActiveVoices().isEmpty());
    EXPECT_LT(peakOf(h.left, 4410), 1.0e-6f);
    EXPECT_LT(peakOf(h.right, 4410), 1.0e-6f);
}
