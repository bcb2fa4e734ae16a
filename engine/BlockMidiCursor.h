#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <limits>

// Walks a block's MIDI buffer alongside the per-sample loop: each event is handled once, at its own
// sample, in buffer order. Events stamped before 0 or at/after the block's length are never handled.
class BlockMidiCursor
{
public:
    explicit BlockMidiCursor(const juce::MidiBuffer& buffer) : next(buffer.cbegin()), end(buffer.cend()) {}

    template <typename Handler> void handleEventsAt(int sample, Handler&& handle)
    {
        while (next != end && (*next).samplePosition <= sample)
        {
            const auto meta = *next;
            if (meta.samplePosition == sample)
                handle(meta.getMessage());
            ++next;
        }
    }

    // Position of the first event after sample, or INT_MAX.
    int nextPositionAfter(int sample) const
    {
        for (auto it = next; it != end; ++it)
            if ((*it).samplePosition > sample)
                return (*it).samplePosition;
        return std::numeric_limits<int>::max();
    }

private:
    juce::MidiBufferIterator next, end;
};
