#include <gtest/gtest.h>

#include <cmath>

#include "core/DravelAudioProcessor.h"
#include "support/ProcessorUnits.h"

// A learned controller or key pressure inside a block can change the number of voices while that
// block renders; the rest of the block must play on the new voices.

namespace
{
constexpr int monoPolyMode = 408, polyphonySize = 409, unison = 411;
constexpr int learnedController = 20;
constexpr int blockSize = 256;

// Renders one block and fails on the first sample that is not a number.
void renderChecked(DravelAudioProcessor& p, juce::MidiBuffer& midi, const std::string& label)
{
    juce::AudioBuffer<float> buffer(2, blockSize);
    p.processBlock(buffer, midi);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            ASSERT_TRUE(std::isfinite(buffer.getSample(ch, i))) << label << " ch " << ch << " sample " << i;
}

struct MidBlockCase
{
    const char* label;
    int parameter;
    bool mono;        // start in mono mode
    int unisonCount;  // "Master Unison" before the block
    bool keyPressure; // drive the parameter by polyphonic key pressure instead of the controller
    int value;        // controller or pressure value, 0 to 127
    int expectedVoices;
};

const MidBlockCase midBlockCases[] = {
    {"polyphony to the smallest size", polyphonySize, false, 1, false, 0, 2},
    {"polyphony to the largest size", polyphonySize, false, 1, false, 127, 24},
    {"polyphony to a middle size", polyphonySize, false, 1, false, 64, 13},
    {"polyphony by key pressure", polyphonySize, false, 1, true, 0, 2},
    {"poly to mono", monoPolyMode, false, 3, false, 127, 3},
    {"mono to poly", monoPolyMode, true, 3, false, 0, 8},
    {"unison count in mono up", unison, true, 2, false, 127, 8},
    {"unison count in mono down", unison, true, 6, false, 40, 3},
    {"unison count in poly keeps the voices", unison, false, 1, false, 127, 8},
    {"filter type replaces the voices' filters", 286, false, 1, false, 100, 8},
    {"oversampling resets the voices", 501, false, 1, false, 127, 8},
};
} // namespace

TEST(MidBlockVoiceCount, ControllerAndPressureChangesPlayOnInTheSameBlock)
{
    for (const auto& c : midBlockCases)
    {
        DravelAudioProcessor p;
        p.prepareToPlay(48000.0, blockSize);
        setUnits(p, monoPolyMode, c.mono ? 2.0f : 1.0f);
        setUnits(p, unison, (float)c.unisonCount);
        if (c.keyPressure)
            p.instrument.setAftertouchTarget(c.parameter);
        else
            p.instrument.controllerMap[learnedController] = c.parameter;

        // Six sounding notes, so voices beyond the new count are playing when it changes.
        juce::MidiBuffer chord;
        for (int n = 0; n < 6; ++n)
            chord.addEvent(juce::MidiMessage::noteOn(1, 48 + 3 * n, (juce::uint8)100), n);
        renderChecked(p, chord, c.label);

        juce::MidiBuffer change;
        if (c.keyPressure)
            change.addEvent(juce::MidiMessage::aftertouchChange(1, 48, c.value), 10);
        else
            change.addEvent(juce::MidiMessage::controllerEvent(1, learnedController, c.value), 10);
        change.addEvent(juce::MidiMessage::noteOn(1, 72, (juce::uint8)90), 20);
        change.addEvent(juce::MidiMessage::noteOn(1, 76, (juce::uint8)90), 21);
        renderChecked(p, change, c.label);

        EXPECT_EQ(p.instrument.voicePool.getSlotCount(), c.expectedVoices) << c.label;
        EXPECT_EQ((int)p.instrument.polyphony, c.expectedVoices) << c.label;

        // The notes started after the change sound on the new voices.
        juce::MidiBuffer none;
        renderChecked(p, none, c.label);
        int active = 0;
        for (int v = 0; v < p.instrument.voicePool.getSlotCount(); ++v)
            active += p.instrument.voicePool.getSlot(v)->active ? 1 : 0;
        EXPECT_GT(active, 0) << c.label;
    }
}
