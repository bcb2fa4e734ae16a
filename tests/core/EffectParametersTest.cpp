// Effect parameters through the processor: the dispatch, the sample-rate set-up and the host's
// prepare reach the effect units with the values a host sets.
#include <gtest/gtest.h>

#include "core/DravelAudioProcessor.h"
#include "engine/ParameterRanges.h"
#include "support/ProcessorUnits.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
void render(DravelAudioProcessor& p, int samples)
{
    juce::AudioBuffer<float> buffer(2, 512);
    juce::MidiBuffer midi;
    for (int done = 0; done < samples; done += 512)
        p.processBlock(buffer, midi);
}
} // namespace

TEST(EffectParameters, EngineRangesMatchTheParameterTable)
{
    DravelAudioProcessor p;
    using namespace parameter_ranges;
    const std::pair<int, skew::Range> cases[] = {{fxDistIndex, fxDist},
                                                 {phaserRateIndex, phaserRate},
                                                 {delayLoCutIndex, delayCut},
                                                 {delayHiCutIndex, delayCut}};
    for (const auto& [index, range] : cases)
    {
        const DvParameter& param = *p.getDvParameter(index);
        EXPECT_EQ(param.minValue, range.min) << param.id;
        EXPECT_EQ(param.maxValue, range.max) << param.id;
        EXPECT_EQ(param.skew, range.skew) << param.id;
    }
}

TEST(EffectParameters, DefaultsReachTheEffects)
{
    DravelAudioProcessor p;
    Instrument& e = p.instrument;
    for (int i = 0; i < Instrument::numEffectSwitches; ++i)
        EXPECT_FALSE(e.effectSwitches[i]) << i;
    EXPECT_TRUE(e.distortionLeft.cabinetBypass);
    EXPECT_EQ(e.equaliser.left[0].freq, 160.0f);
    EXPECT_EQ(e.equaliser.right[2].freq, 12000.0f);
    EXPECT_EQ(e.equaliser.left[1].gainDb, 0.0f);
    EXPECT_EQ(e.delay.loCutLeft.freq, parameter_ranges::delayCut(6241.0f));
    EXPECT_EQ(e.delay.hiCutRight.freq, parameter_ranges::delayCut(13213.0f));
    EXPECT_FLOAT_EQ(e.delay.feedback, 0.2f);
    EXPECT_FLOAT_EQ(e.chorus.lfoLeft.frequency, 0.5f);
    EXPECT_FLOAT_EQ(e.phaserLeft.depth, 0.6f);
    EXPECT_FLOAT_EQ(e.phaserRight.rate, parameter_ranges::phaserRate(0.7f));
    const auto& reverb = e.reverb.getParameters();
    EXPECT_FLOAT_EQ(reverb.wetLevel, 0.2f);
    EXPECT_FLOAT_EQ(reverb.dryLevel, 0.8f);
    EXPECT_FLOAT_EQ(reverb.roomSize, 0.5f);
    EXPECT_FLOAT_EQ(reverb.width, 0.5f);
    EXPECT_EQ(reverb.damping, 0.5f);
    // Both delay sides start synced: item 4 (an eighth) at 120 bpm in 4/4 is 0.25 s, item 6 is 0.125 s.
    EXPECT_FLOAT_EQ(e.delay.timeLeft, 0.25f);
    EXPECT_FLOAT_EQ(e.delay.timeRight, 0.125f);
    EXPECT_EQ(e.delay.lengthLeft, 11025);

    // The distortion follows its parameter's smoother towards the skewed default.
    render(p, 44100);
    EXPECT_NEAR(e.distortionLeft.getAppliedAmount(), parameter_ranges::fxDist(0.66f), 1e-4f);
}

TEST(EffectParameters, FreeDelayTimesWaitWhileTheirSideIsSynced)
{
    DravelAudioProcessor p;
    Instrument& e = p.instrument;
    setUnits(p, 322, 1.0f); // a whole note: 2 s at 120 bpm
    EXPECT_FLOAT_EQ(e.delay.timeLeft, 2.0f);
    setUnits(p, 314, 0.3f);
    EXPECT_FLOAT_EQ(e.delay.timeLeft, 2.0f) << "the synced time holds";
    setUnits(p, 320, 0.0f);
    EXPECT_FLOAT_EQ(e.delay.timeLeft, 0.3f);
    setUnits(p, 314, 1.5f);
    EXPECT_FLOAT_EQ(e.delay.timeLeft, 1.5f);
    setUnits(p, 320, 1.0f);
    EXPECT_FLOAT_EQ(e.delay.timeLeft, 2.0f);
    // The right side is its own.
    setUnits(p, 315, 0.7f);
    EXPECT_FLOAT_EQ(e.delay.timeRight, 0.125f);
}

TEST(EffectParameters, SyncedTimesBeyondEightSecondsKeepThePreviousTime)
{
    DravelAudioProcessor p;
    setUnits(p, 322, 1.0f);
    EXPECT_FLOAT_EQ(p.instrument.delay.timeLeft, 2.0f);
    p.setTempo(20.0, 4); // a whole note is 12 s
    p.instrument.tempoChanged();
    EXPECT_FLOAT_EQ(p.instrument.delay.timeLeft, 2.0f);
    p.setTempo(30.0, 4); // exactly 8 s
    p.instrument.tempoChanged();
    EXPECT_FLOAT_EQ(p.instrument.delay.timeLeft, 8.0f);
}

TEST(EffectParameters, HostRateChangeRedesignsTheEffects)
{
    DravelAudioProcessor p;
    Instrument& e = p.instrument;
    setUnits(p, 294, 9.0f); // "FX EQ Mid Freq Gain"
    setUnits(p, 311, 5.0f);
    p.prepareToPlay(48000.0, 512);
    EXPECT_EQ(e.delay.lengthLeft, 12000);
    EXPECT_EQ(e.reverb.comb(0, 0).size, 1214);
    EXPECT_EQ(e.chorus.lineRight.size, 4800);
    EXPECT_EQ(e.distortionRight.getSampleRate(), 48000.0f);
    EXPECT_FLOAT_EQ(e.phaserLeft.lfoIncrement, parameter_ranges::phaserRate(5.0f) / 48000.0f * 6.2831855f);
    EXPECT_NEAR(20.0 * std::log10(e.equaliser.right[1].magnitudeAt(4000.0, 48000.0)), 9.0, 0.01);
    EXPECT_EQ(e.reverb.getParameters().damping, 0.5f);
    EXPECT_FLOAT_EQ(e.reverb.getParameters().wetLevel, 0.2f);
}

TEST(EffectParameters, SwitchesTurnEachEffectOn)
{
    DravelAudioProcessor p;
    Instrument& e = p.instrument;
    struct Case
    {
        int index;
        int effect;
    };
    const Case cases[] = {{292, Instrument::fxEqualiser}, {299, Instrument::fxDistortion},
                          {301, Instrument::fxChorus},    {302, Instrument::fxPhaser},
                          {303, Instrument::fxDelay},     {304, Instrument::fxReverb}};
    for (const auto& c : cases)
    {
        setUnits(p, c.index, 1.0f);
        EXPECT_TRUE(e.effectSwitches[c.effect]) << c.index;
        setUnits(p, c.index, 0.0f);
        EXPECT_FALSE(e.effectSwitches[c.effect]) << c.index;
    }
    setUnits(p, 300, 1.0f);
    EXPECT_FALSE(e.distortionLeft.cabinetBypass);
    EXPECT_FALSE(e.distortionRight.cabinetBypass);
}

TEST(EffectParameters, TheDistortionsToneFollowsItsDriveWhileSwitchedOff)
{
    // The drive's smoother and the tone keep moving while the distortion is off (it renders nothing then,
    // but what it plays when switched on again has followed), step for step as they do while it is on.
    DravelAudioProcessor off, on;
    for (DravelAudioProcessor* p : {&off, &on})
    {
        p->prepareToPlay(44100.0, 512);
        render(*p, 4096); // the smoothers settle on the defaults
    }
    on.getParameters()[299]->setValueNotifyingHost(1.0f);
    for (DravelAudioProcessor* p : {&off, &on})
        p->getParameters()[305]->setValueNotifyingHost(0.05f);
    const float before = off.instrument.distortionLeft.getAppliedAmount();
    for (int samples : {512, 20000})
    {
        render(off, samples);
        render(on, samples);
        off.instrument.settleDistortionDrive(); // the steps it owes while nobody hears them
        EXPECT_NE(off.instrument.distortionLeft.getAppliedAmount(), before);
        EXPECT_EQ(off.instrument.distortionLeft.getAppliedAmount(),
                  on.instrument.distortionLeft.getAppliedAmount());
        EXPECT_EQ(off.instrument.distortionRight.getAppliedAmount(),
                  on.instrument.distortionRight.getAppliedAmount());
    }
}

TEST(EffectParameters, DriveStepsOwedWhileTheDistortionIsOffPlayAsIfTakenOneByOne)
{
    // Off, the distortion owes its drive steps and takes them when it plays again (or when what they
    // follow changes); switched on at any sample, with a note sounding through it, it must give the bits
    // of the steps taken as they fell. Events fall at sample positions counted from activation.
    enum Action
    {
        switchOn,
        switchOff,
        setDrive,
        prepareAt,
        modulate,       // the first modulator, free running, on the drive (value 1) or off it (0)
        resetParameters // as a state load starts: defaults, and the drive's smoother back to 0
    };
    struct Event
    {
        int at;
        Action action;
        float value;
    };
    struct Case
    {
        const char* name;
        std::vector<Event> events;
    };
    std::vector<Case> cases;
    // Switched on during the smoother's glide from 0 (mapped to the bottom of the range, then beyond it),
    // at a block's edge and inside blocks, and long after it rests.
    for (int at : {0, 1, 300, 441, 512, 777, 4000, 4100, 9000, 26000, 50000})
        cases.push_back({"switch on", {{at, switchOn, 1.0f}}});
    cases.push_back(
        {"new drive while off", {{700, setDrive, 0.05f}, {3000, setDrive, 0.9f}, {3100, switchOn, 1}}});
    cases.push_back({"drive moved then off again",
                     {{200, switchOn, 1},
                      {900, setDrive, 0.2f},
                      {1000, switchOff, 0},
                      {1700, setDrive, 0.8f},
                      {6000, switchOn, 1}}});
    cases.push_back({"modulated drive while off", {{100, modulate, 1}, {5000, switchOn, 1}}});
    cases.push_back(
        {"modulation ends while off", {{100, modulate, 1}, {3000, modulate, 0}, {8000, switchOn, 1}}});
    cases.push_back({"parameters reset while off",
                     {{600, setDrive, 0.3f}, {2000, resetParameters, 0}, {2600, switchOn, 1}}});
    cases.push_back({"new host rate while off", {{2000, prepareAt, 48000.0f}, {2500, switchOn, 1}}});

    constexpr int tail = 1500;
    for (const Case& c : cases)
    {
        DravelAudioProcessor owing, stepping;
        stepping.instrument.distortionOwesDriveSteps = false;
        std::vector<float> out[2][2];
        int k = 0;
        for (DravelAudioProcessor* p : {&owing, &stepping})
        {
            p->prepareToPlay(44100.0, 512);
            const int end = c.events.back().at + tail;
            int done = 0;
            size_t next = 0;
            juce::MidiBuffer midi;
            midi.addEvent(juce::MidiMessage::noteOn(1, 48, (juce::uint8)100), 0);
            while (done < end)
            {
                while (next < c.events.size() && c.events[next].at == done)
                {
                    const Event& e = c.events[next++];
                    if (e.action == prepareAt)
                        p->prepareToPlay((double)e.value, 512);
                    else if (e.action == resetParameters)
                        p->resetParameters(false);
                    else if (e.action == modulate)
                    {
                        p->instrument.setModulatorFreeRun(0, true);
                        p->instrument.assignMacroControl(0, 4, e.value > 0.0f, 0.7f, false, 0);
                    }
                    else
                        p->getParameters()[e.action == setDrive ? 305 : 299]->setValueNotifyingHost(e.value);
                }
                int n = std::min(512, end - done);
                if (next < c.events.size())
                    n = std::min(n, c.events[next].at - done);
                juce::AudioBuffer<float> buffer(2, n);
                buffer.clear();
                p->processBlock(buffer, midi);
                midi.clear();
                for (int ch = 0; ch < 2; ++ch)
                    out[k][ch].insert(out[k][ch].end(), buffer.getReadPointer(ch),
                                      buffer.getReadPointer(ch) + n);
                done += n;
            }
            ++k;
        }
        for (int ch = 0; ch < 2; ++ch)
        {
            ASSERT_EQ(out[0][ch].size(), out[1][ch].size()) << c.name;
            int firstDifference = -1;
            for (size_t i = 0; i < out[0][ch].size() && firstDifference < 0; ++i)
                if (std::memcmp(&out[0][ch][i], &out[1][ch][i], sizeof(float)) != 0)
                    firstDifference = (int)i;
            EXPECT_EQ(firstDifference, -1) << c.name << " at " << c.events.front().at << ", channel " << ch;
        }
        owing.instrument.settleDistortionDrive();
        EXPECT_EQ(owing.getDvParameter(305)->getSmoothedValue(),
                  stepping.getDvParameter(305)->getSmoothedValue())
            << c.name;
        EXPECT_EQ(owing.instrument.distortionRight.getAppliedAmount(),
                  stepping.instrument.distortionRight.getAppliedAmount())
            << c.name;
    }
}
