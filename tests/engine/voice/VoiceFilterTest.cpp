/*
 * Checks that a filter type set on the engine reaches the filter objects in the voices, and that a
 * stolen voice starts its new note at the right cutoff. Settings go in through the engine and the
 * results are read back from the pool's slots. kindOf turns a filter's concrete class into a value
 * that can be compared with a table.
 */
#include <gtest/gtest.h>

#include "EngineHarness.h"
#include "engine/filter/StmlibSvf.h"
#include "engine/filter/Svf.h"
#include "engine/filter/VxBiquad.h"

namespace
{
enum class Kind
{
    stateVariable,
    biquad,
    seriesBiquad,
    other
};

Kind kindOf(VxFilter* f)
{
    if (dynamic_cast<stmlib::Svf*>(f) != nullptr)
        return Kind::stateVariable;
    // Asked before VxBiquad: a series biquad that is also a VxBiquad would otherwise be reported
    // as a plain one.
    if (dynamic_cast<VxSeriesBiquad*>(f) != nullptr)
        return Kind::seriesBiquad;
    if (dynamic_cast<VxBiquad*>(f) != nullptr)
        return Kind::biquad;
    return Kind::other;
}
} // namespace

TEST(VoiceFilters, NewVoicesHoldTrapezoidalSvfs)
{
    EngineHarness h;
    Voice* v = h.engine->voicePool.getSlot(0);
    for (int s = 0; s < 2; ++s)
        for (int c = 0; c < 2; ++c)
        {
            EXPECT_NE(dynamic_cast<Svf*>(v->getFilter(s, c)), nullptr);
            EXPECT_EQ(v->getFilter(s, c)->getMode(), 0);
        }
}

TEST(VoiceFilters, TypesZeroToEightPickClassAndMode)
{
    EngineHarness h;
    // Set once before the loop, so each filter a type change brings in must take the resonance
    // over.
    h.engine->setFilterResonance(1, 3.0f);
    const Kind kinds[3] = {Kind::stateVariable, Kind::biquad, Kind::seriesBiquad};
    for (int type = 0; type < 9; ++type)
    {
        h.engine->setFilterType(1, type);
        for (int v = 0; v < h.engine->voicePool.getSlotCount(); ++v)
            for (int c = 0; c < 2; ++c)
            {
                VxFilter* f = h.engine->voicePool.getSlot(v)->getFilter(1, c);
                // Type 7, for example, gives 7 / 3 = 2, the series biquad, and 7 % 3 = 1 as its
                // mode.
                EXPECT_EQ(kindOf(f), kinds[type / 3]) << type;
                EXPECT_EQ(f->getMode(), type % 3) << type;
                EXPECT_FLOAT_EQ(f->getResonance(), 3.0f) << type;
                EXPECT_EQ(f->getRampLength(), 44) << type;
            }
        // Filter 1 keeps its own type.
        EXPECT_NE(dynamic_cast<Svf*>(h.engine->voicePool.getSlot(0)->getFilter(0, 0)), nullptr);
    }
    // A type from damaged data is limited to the range.
    h.engine->setFilterType(1, 12);
    // 12 becomes 8, the last type: 8 / 3 = 2 and 8 % 3 = 2.
    EXPECT_EQ(kindOf(h.engine->voicePool.getSlot(0)->getFilter(1, 0)), Kind::seriesBiquad);
    EXPECT_EQ(h.engine->voicePool.getSlot(0)->getFilter(1, 0)->getMode(), 2);

    // Voices built by a polyphony change get the types set before.
    h.engine->setPolyphony(5);
    EXPECT_EQ(kindOf(h.engine->voicePool.getSlot(4)->getFilter(1, 1)), Kind::seriesBiquad);
}

TEST(VoiceFilters, AStolenVoiceJumpsToTheParameterCutoffWhenItsSlotIsUnassigned)
{
    EngineHarness h;
    h.engine->setPolyphony(2);
    h.engine->setFilterType(0, 3);
    h.engine->setFilterCutoff(0, 1000.0f);
    h.render(441, {juce::MidiMessage::noteOn(1, 60, (juce::uint8)100),
                   juce::MidiMessage::noteOn(1, 62, (juce::uint8)100)});
    const float expected = Voice::cutoffHz(1000.0f);
    ASSERT_FLOAT_EQ(h.engine->voicePool.getSlot(0)->getFilter(0, 0)->getAppliedCutoff(), expected);

    h.noteOn(64);
    Voice* stolen = nullptr;
    for (auto* v : h.engine->voicePool.getActiveVoices())
        if (v->pending)
            stolen = v;
    ASSERT_NE(stolen, nullptr);
    ASSERT_FALSE(stolen->slots[0].enabled);
    // Ticking the voice directly stops at the sample where the pending note starts. The limit
    // turns a fade that never ends into a failed assertion instead of a hang.
    for (int i = 0; i < 4410 && stolen->pending; ++i)
        stolen->tick();
    ASSERT_FALSE(stolen->pending);
    // The new note starts at the filter's own cutoff, not at the bottom of the range.
    for (int c = 0; c < 2; ++c)
        EXPECT_FLOAT_EQ(stolen->getFilter(0, c)->getAppliedCutoff(), expected);
}

// Values outside the range are clamped to its ends. 9015 is half way, (9015 - 30) / 17970 = 0.5,
// and 0.5 to the power 1 / 0.2065 is about 0.035, which gives about 656 Hz.
TEST(VoiceFilters, CutoffSkew)
{
    EXPECT_FLOAT_EQ(Voice::cutoffHz(30.0f), 30.0f);
    EXPECT_FLOAT_EQ(Voice::cutoffHz(18000.0f), 18000.0f);
    EXPECT_FLOAT_EQ(Voice::cutoffHz(-5.0f), 30.0f);
    EXPECT_FLOAT_EQ(Voice::cutoffHz(40000.0f), 18000.0f);
    // Half way in units is far below half way in Hz.
    EXPECT_NEAR(Voice::cutoffHz(9015.0f), 30.0f + 17970.0f * std::pow(0.5f, 1.0f / 0.2065f), 0.01f);
}
