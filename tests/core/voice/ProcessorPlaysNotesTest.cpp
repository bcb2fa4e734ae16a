/*
 * Plays one note through consecutive 512-sample blocks and judges sound and silence by the peak
 * over both channels.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/DravelAudioProcessor.h"

// The processor as a host drives it: a note-on in a block makes sound, its note-off falls silent.
TEST(ProcessorVoices, PlaysAndReleasesANote)
{
    DravelAudioProcessor p;
    p.prepareToPlay(48000.0, 512);
    juce::AudioBuffer<float> buffer(2, 512);

    auto runBlocks = [&](int blocks, juce::MidiBuffer first)
    {
        float peak = 0.0f;
        for (int b = 0; b < blocks; ++b)
        {
            juce::MidiBuffer midi;
            // Only the first block gets the events; later ones run with empty MIDI, so the note is
            // neither struck nor released twice.
            if (b == 0)
                midi = first;
            p.processBlock(buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                {
                    EXPECT_TRUE(std::isfinite(buffer.getSample(ch, i)));
                    peak = std::max(peak, std::abs(buffer.getSample(ch, i)));
                }
        }
        return peak;
    };

    juce::MidiBuffer on;
    on.addEvent(juce::MidiMessage::noteOn(1, 64, (juce::uint8)110), 100);
    EXPECT_GT(runBlocks(40, on), 0.01f);

    juce::MidiBuffer off;
    off.addEvent(juce::MidiMessage::noteOff(1, 64), 0);
    // Lets the release ring out, 10240 samples or about 0.21 seconds; its peak is ignored and only
    // the ten blocks after it must be silent.
    runBlocks(20, off);
    EXPECT_LT(runBlocks(10, {}), 1.0e-5f);
}
