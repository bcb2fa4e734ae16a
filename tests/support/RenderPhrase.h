#pragma once

#include "core/DravelAudioProcessor.h"

#include <cmath>

// What a short musical phrase rendered through a processor sounds like, in numbers.
struct PhraseLevels
{
    float peak = 0.0f;
    double rms = 0.0;
    bool finite = true;
};

// Plays a phrase at 44.1 kHz in 512-sample blocks: a C minor chord held for the first half, then a
// short line of single notes (so mono patches, chords and sequenced patches all sound), then a tail.
inline PhraseLevels renderPhrase(DravelAudioProcessor& p, double seconds = 1.5)
{
    constexpr double rate = 44100.0;
    constexpr int block = 512;
    p.prepareToPlay(rate, block);
    const int total = (int)(seconds * rate);
    struct Event
    {
        int sample;
        juce::MidiMessage message;
    };
    const int half = total / 2;
    const Event events[] = {
        {0, juce::MidiMessage::noteOn(1, 48, (juce::uint8)100)},
        {0, juce::MidiMessage::noteOn(1, 51, (juce::uint8)96)},
        {0, juce::MidiMessage::noteOn(1, 55, (juce::uint8)92)},
        {half, juce::MidiMessage::noteOff(1, 48)},
        {half, juce::MidiMessage::noteOff(1, 51)},
        {half, juce::MidiMessage::noteOff(1, 55)},
        {half, juce::MidiMessage::noteOn(1, 60, (juce::uint8)110)},
        {half + total / 8, juce::MidiMessage::noteOff(1, 60)},
        {half + total / 8, juce::MidiMessage::noteOn(1, 63, (juce::uint8)100)},
        {half + total / 4, juce::MidiMessage::noteOff(1, 63)},
        {half + total / 4, juce::MidiMessage::noteOn(1, 67, (juce::uint8)105)},
        {total - total / 8, juce::MidiMessage::noteOff(1, 67)},
    };

    PhraseLevels levels;
    double sum = 0.0;
    juce::AudioBuffer<float> buffer(2, block);
    for (int start = 0; start < total; start += block)
    {
        juce::MidiBuffer midi;
        for (const auto& e : events)
            if (e.sample >= start && e.sample < start + block)
                midi.addEvent(e.message, e.sample - start);
        p.processBlock(buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < block; ++i)
            {
                const float s = buffer.getSample(ch, i);
                if (!std::isfinite(s))
                {
                    levels.finite = false;
                    continue;
                }
                levels.peak = std::max(levels.peak, std::abs(s));
                sum += (double)s * s;
            }
    }
    levels.rms = std::sqrt(sum / (2.0 * (double)total));
    return levels;
}
