#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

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

private:
    juce::MidiBufferIterator next, end;
};
