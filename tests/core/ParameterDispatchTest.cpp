/*
 * Sets parameters by index and checks what arrives in the engine: operator fields in the template
 * synth and the voice copies, FM inputs, filter routing, pitch ratios and mix levels. Each test
 * builds its own processor. Values pass through setUnits, which normalises them and calls the
 * parameter's setValue, and the expectations read the instrument's fields straight afterwards,
 * without rendering a block. Where one parameter moves another, the second one's value is read
 * back too. The last test sets nothing and compares the engine's range constants with the
 * parameter table.
 */
#include <gtest/gtest.h>

#include "core/DravelAudioProcessor.h"
#include "engine/ParameterRanges.h"

#include <cmath>

namespace
{
struct HostListener : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float) override
    {
        // Indices are kept in order of arrival, with repeats; the value is dropped because the
        // tests here only ask which parameter was reported.
        changed.push_back(index);
    }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    std::vector<int> changed;
};

// Sets a parameter in its own units, as the editor does.
void setUnits(DravelAudioProcessor& p, int index, float units)
{
    // A fatal assertion in a helper leaves only the helper, so on a bad index the calling test
    // runs on after the failure is recorded.
    auto* param = p.getDvParameter(index);
    ASSERT_NE(param, nullptr);
    param->setValue(param->normalise(units));
}

CtrlPtWavetable& templateOp(DravelAudioProcessor& p, int op)
{
    return *p.instrument.templateSynth.getOperator(op);
}
} // namespace

TEST(ParameterDispatch, PointLfoSpeedFollowsItsSyncSwitch)
{
    DravelAudioProcessor p;
    // "Osc2 Point3 X Speed" (69) while "Osc2 Point3 X SyncSwitch" (86) is on: stored, not applied.
    setUnits(p, 86, 1.0f);
    // An operator's parameters span 67 indices, so 69 = 67 + 2 is operator index 1, point index 2.
    // The rate is read before the speed is set, to show that the setting leaves it alone.
    const float syncedHz = templateOp(p, 1).xLfos[2].frequency;
    setUnits(p, 69, 6.5f);
    EXPECT_EQ((float)templateOp(p, 1).xLfos[2].frequency, syncedHz);
    // Switching it off applies the stored speed, skewed as the knob shows it.
    setUnits(p, 86, 0.0f);
    // 6.5 is half of 13, and 0.5 to the power 1 / 0.4 = 2.5 is about 0.1768, which gives about
    // 2.298.
    EXPECT_NEAR((float)templateOp(p, 1).xLfos[2].frequency, 13.0f * std::pow(0.5f, 1.0f / 0.4f), 1e-4f);
    // A voice copy has to carry the same rate as the template.
    EXPECT_EQ((float)p.instrument.voiceSynths[23]->getOperator(1)->xLfos[2].frequency,
              (float)templateOp(p, 1).xLfos[2].frequency);
}

TEST(ParameterDispatch, SyncedPointLfoTakesItsRateFromTheTempo)
{
    DravelAudioProcessor p;
    setUnits(p, 17, 1.0f); // "Osc1 Point1 X SyncSwitch"
    setUnits(p, 25, 3.0f); // "Osc1 Point1 X SyncValue" item 3: one cycle per four beats
    // One cycle per four beats at 0.5 Hz means two beats per second: a fresh processor runs at 120
    // beats per minute.
    EXPECT_FLOAT_EQ(templateOp(p, 0).xLfos[0].frequency, 0.5f);
}

TEST(ParameterDispatch, FmMatrixNamesSourceThenTarget)
{
    DravelAudioProcessor p;
    setUnits(p, 274, 0.25f); // "FM23": operator 2 modulates operator 3
    Synth& s = *p.instrument.voiceSynths[5];
    CtrlPtWavetable& target = *s.getOperator(2);
    // Inputs are found by their source pointer, so the test does not depend on their order. The
    // flag makes a missing input fail, where the loop alone would pass without checking anything.
    bool found = false;
    for (auto& input : target.fmInputs)
        if (input.source == s.getOperator(1))
        {
            found = true;
            EXPECT_FLOAT_EQ(input.amount, 0.0625f); // skew 0.5: 0.25^2
            EXPECT_TRUE(input.enabled);
        }
    EXPECT_TRUE(found);
    // A zero amount keeps the input on.
    setUnits(p, 274, 0.0f);
    for (auto& input : target.fmInputs)
    {
        if (input.source == s.getOperator(1))
        {
            EXPECT_TRUE(input.enabled);
        }
    }
}

TEST(ParameterDispatch, LegatoAndMonoPolyKeepEachOtherConsistent)
{
    DravelAudioProcessor p;
    HostListener host;
    p.addListener(&host);
    ASSERT_EQ((int)p.getParameterUnits(408), 1);
    setUnits(p, 410, 1.0f); // legato on in poly mode
    EXPECT_EQ((int)p.getParameterUnits(408), 2);
    EXPECT_TRUE(p.instrument.legato);
    EXPECT_TRUE(p.instrument.mono);
    // setUnits goes through setValue, which does not itself tell the host. The report for 408
    // therefore comes from the engine's own correction of the mode.
    EXPECT_NE(std::find(host.changed.begin(), host.changed.end(), 408), host.changed.end());

    setUnits(p, 408, 1.0f); // back to poly: legato off
    EXPECT_EQ(p.getParameterUnits(410), 0.0f);
    EXPECT_FALSE(p.instrument.legato);
    EXPECT_FALSE(p.instrument.mono);
    // The listener is declared after the processor and dies first, so it has to be taken off the
    // processor's list before the test ends.
    p.removeListener(&host);
}

TEST(ParameterDispatch, FilterSwitchesAreARadioPair)
{
    DravelAudioProcessor p;
    // Switching 291 on selects 1 and clears 290; switching 290 on selects 0 and clears 291.
    setUnits(p, 291, 1.0f);
    EXPECT_EQ((int)p.instrument.filterSeries, 1);
    EXPECT_EQ(p.getParameterUnits(290), 0.0f);
    setUnits(p, 290, 1.0f);
    EXPECT_EQ((int)p.instrument.filterSeries, 0);
    EXPECT_EQ(p.getParameterUnits(291), 0.0f);
    setUnits(p, 290, 0.0f); // switching one off changes nothing
    EXPECT_EQ((int)p.instrument.filterSeries, 0);
}

TEST(ParameterDispatch, PitchBendAndConcertPitch)
{
    DravelAudioProcessor p;
    // At full downward bend, item 13 gives a ratio of 0.5, an octave or twelve semitones down, and
    // item 1 gives no bend. With the bend at 0 the item does not matter.
    struct Case
    {
        float bottom, bend, ratio;
    } cases[] = {{13.0f, -1.0f, 0.5f}, {1.0f, -1.0f, 1.0f}, {13.0f, 0.0f, 1.0f}};
    for (const auto& c : cases)
    {
        setUnits(p, 417, c.bottom);
        setUnits(p, 416, c.bend);
        EXPECT_NEAR((float)p.instrument.pitchBendRatio, c.ratio, 1e-5f) << c.bottom << " " << c.bend;
    }

    setUnits(p, 502, 432.0f);
    // The expected ratio is 32 cents down, about 0.98169, and not the plain quotient 432 / 440,
    // about 0.98182. The float comparison is tight enough to tell them apart.
    EXPECT_FLOAT_EQ(p.instrument.concertPitchRatio, std::pow(2.0f, -32.0f / 1200.0f));
    setUnits(p, 502, 440.0f);
    EXPECT_FLOAT_EQ(p.instrument.concertPitchRatio, 1.0f);
}

TEST(ParameterDispatch, MixAndMasterVolumeReachTheRender)
{
    DravelAudioProcessor p;
    setUnits(p, 64 + 67 * 2, 0.75f); // "Osc3 Mix"
    EXPECT_FLOAT_EQ(p.instrument.operatorMixTargets[2], 0.75f);
    setUnits(p, 419, 0.4f);
    EXPECT_FLOAT_EQ(p.instrument.masterVolume, 0.4f);
    setUnits(p, 63, 2.0f); // "Osc1 Filter Mix"
    EXPECT_EQ((int)p.instrument.operatorRoutes[0], 2);
}

TEST(ParameterDispatch, OperatorSettingsReachTemplateAndEveryVoiceCopy)
{
    DravelAudioProcessor p;
    setUnits(p, 57 + 67, 1.0f); // "Osc2 Pitch Oct"
    setUnits(p, 41 + 67, 6.0f); // "Osc2 Wave Type" item 6
    EXPECT_EQ((int)templateOp(p, 1).octave, 1);
    // Items count from 1 and the engine's wave types from 0, so item 6 arrives as 5.
    EXPECT_EQ((int)templateOp(p, 1).waveType, 5);
    for (auto* s : p.instrument.voiceSynths)
    {
        EXPECT_EQ((int)s->getOperator(1)->octave, 1);
        EXPECT_EQ((int)s->getOperator(1)->waveType, 5);
    }
}

TEST(ParameterDispatch, EngineRangesMatchTheParameterTable)
{
    DravelAudioProcessor p;
    using namespace parameter_ranges;
    struct Case
    {
        int index;
        skew::Range range;
    };
    // Besides the first index of a group, the cases take later members to check the strides: 67
    // per operator, 7 per sequencer and 4 per seq-mod. The long seq-mod has a range of its own, so
    // the entry after the strides must not be assumed to share one range.
    const Case cases[] = {{pointLfoSpeedIndex, pointLfoSpeed},
                          {pointLfoSpeedIndex + 8, pointLfoSpeed},
                          {pointLfoSpeedIndex + 67 * 3, pointLfoSpeed},
                          {fmAmountIndex, fmAmount},
                          {fmAmountIndex + 15, fmAmount},
                          {filterCutoffIndex, filterCutoff},
                          {filterCutoffIndex + 3, filterCutoff},
                          {glideIndex, glide},
                          {envelopeIndex, envelope[0]},
                          {envelopeIndex + 1, envelope[1]},
                          {envelopeIndex + 2, envelope[2]},
                          {envelopeIndex + 3, envelope[3]},
                          {envelopeIndex + 4 + 67 * 2, envelope[4]},
                          {sequencerTimeIndex, sequencerTime},
                          {sequencerTimeIndex + 7 * 3, sequencerTime},
                          {seqModTimeIndex, seqModTime},
                          {seqModTimeIndex + 4 * longSeqMod, longSeqModTime},
                          {seqModTimeIndex + 4 * 7, seqModTime}};
    for (const auto& c : cases)
    {
        const DvParameter& param = *p.getDvParameter(c.index);
        // The comparison is exact on purpose: a range changed on one side only has to fail here,
        // however small the difference.
        EXPECT_EQ(param.minValue, c.range.min) << param.id;
        EXPECT_EQ(param.maxValue, c.range.max) << param.id;
        EXPECT_EQ(param.skew, c.range.skew) << param.id;
    }
}
