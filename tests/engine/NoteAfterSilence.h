#pragma once

#include <algorithm>
#include <functional>
#include <vector>

#include "engine/Instrument.h"

// Renders an engine from its activation on: silence, a note at noteAt, its release 3000 samples later,
// then its tail, 9000 samples after the note in all. The blocks are 173 samples long (odd, so that the
// note, the changes and the steps fall anywhere in a block). beforeBlock(start) runs between blocks,
// afterBlock(start, length) after each block.
inline void renderNoteAfterSilence(Instrument& e, int noteAt, std::vector<float>& outLeft,
                                   std::vector<float>& outRight, const std::function<void(int)>& beforeBlock,
                                   const std::function<void(int, int)>& afterBlock)
{
    constexpr int block = 173;
    const int samples = noteAt + 9000;
    std::vector<float> left(block), right(block);
    for (int start = 0; start < samples; start += block)
    {
        const int n = std::min(block, samples - start);
        beforeBlock(start);
        juce::MidiBuffer midi;
        if (noteAt >= start && noteAt < start + n)
            midi.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8)100), noteAt - start);
        if (noteAt + 3000 >= start && noteAt + 3000 < start + n)
            midi.addEvent(juce::MidiMessage::noteOff(1, 60), noteAt + 3000 - start);
        float* channels[2] = {left.data(), right.data()};
        e.render(channels, 2, midi, n);
        afterBlock(start, n);
        outLeft.insert(outLeft.end(), left.begin(), left.begin() + n);
        outRight.insert(outRight.end(), right.begin(), right.begin() + n);
    }
}
