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

TEST(VoiceEngine, EveryCountOfVoicesOverOperatorLevelsOfEveryWidthRenders)
{
    // Operator 4 feeds operators 1 to 3: each voice takes one lane of the first level and three of the
    // second, so the levels' vectors start wherever the first level's padding leaves them (two voices:
    // four lanes, then six). A wide vector must still start where wide loads may read it.
    for (int voices = 1; voices <= 6; ++voices)
    {
        SCOPED_TRACE(voices);
        EngineHarness h;
        for (int op = 0; op < 4; ++op)
            h.engine->setOperatorMix(op, 1.0f);
        for (int op = 0; op < 3; ++op)
            h.engine->setFmAmount(op, 3, 0.5f);
        std::vector<juce::MidiMessage> chord;
        for (int i = 0; i < voices; ++i)
            chord.push_back(juce::MidiMessage::noteOn(1, 48 + 5 * i, (juce::uint8)100));
        h.render(4096, chord);
        for (size_t i = 0; i < h.left.size(); ++i)
            ASSERT_TRUE(std::isfinite(h.left[i]) && std::isfinite(h.right[i])) << i;
        EXPECT_GT(peakOf(h.left, 2048), 0.01f);
    }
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

TEST(VoiceEngine, VoicesWithNoHeldKeyEnterReleaseAtTheEndOfTheBlock)
{
    EngineHarness h;
    // Started without the note tracker: no key holds these voices.
    h.engine->voicePool.noteOn(60, 100, 1, true);
    h.engine->voicePool.noteOn(64, 100, 2, true);
    Voice* first = h.engine->voicePool.findSoundingVoice(60, 1);
    Voice* second = h.engine->voicePool.findSoundingVoice(64, 2);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(first->isReleasing());
    h.render(64);
    EXPECT_TRUE(first->isReleasing());
    EXPECT_TRUE(second->isReleasing());

    // A held key keeps its voice sounding across blocks.
    h.render(44100);
    h.noteOn(67);
    h.render(64);
    Voice* held = nullptr;
    for (int i = 0; i < h.engine->voicePool.getSlotCount(); ++i)
        if (auto* v = h.engine->voicePool.getSlot(i); v->active)
            held = v;
    ASSERT_NE(held, nullptr);
    EXPECT_FALSE(held->isReleasing());
}

TEST(VoiceEngine, FilterRoutingInSeriesAndInParallel)
{
    // One operator through filter 1 or filter 2 with filter 2 a low-pass at its lowest cutoff: in series
    // both routes pass filter 2 and come out dark; in parallel the route through filter 1 alone keeps
    // its brightness.
    auto energyAbove = [](int route, bool series)
    {
        EngineHarness h;
        for (int k = 0; k < 4; ++k)
        {
            h.engine->setOperatorMix(k, k == 0 ? 1.0f : 0.0f);
            h.engine->setOperatorFilterRoute(k, route);
        }
        h.engine->setFilterType(0, 0);
        h.engine->setFilterType(1, 0);
        h.engine->setFilterCutoff(0, 18000.0f);
        h.engine->setFilterCutoff(1, 30.0f);
        h.engine->setFilterSeries(series);
        h.noteOn(81);
        h.render(8820);
        return peakOf(h.left, 4410);
    };
    const float parallelThrough1 = energyAbove(0, false);
    const float seriesThrough1 = energyAbove(0, true);
    const float through2 = energyAbove(2, false);
    EXPECT_GT(parallelThrough1, 0.01f);
    EXPECT_LT(seriesThrough1, parallelThrough1 * 0.1f);
    EXPECT_LT(through2, parallelThrough1 * 0.1f);
}

TEST(VoiceEngine, AnOversamplingIndexOutsideTheTableChangesNothing)
{
    EngineHarness h;
    h.noteOn(60);
    h.render(512);
    ASSERT_EQ(h.activeVoices(), 1);
    const float rate = h.app.oversampledRate;
    for (int index : {-1, 3, 7})
    {
        h.engine->setOversampling(index);
        EXPECT_EQ(h.activeVoices(), 1) << index;
        EXPECT_EQ((int)h.app.oversamplingFactor, 2) << index;
        EXPECT_EQ((float)h.app.oversampledRate, rate) << index;
    }
    h.clearOutput();
    h.render(512);
    EXPECT_GT(peakOf(h.left), 0.001f) << "the note plays on";

    // A real change stops what plays, as its rate changes under it.
    h.engine->setOversampling(2);
    EXPECT_EQ(h.activeVoices(), 0);
    EXPECT_EQ((int)h.app.oversamplingFactor, 4);
}
