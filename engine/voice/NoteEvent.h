#pragma once

#include <cstdint>

// What a voice is started with: one unison member of one played note.
struct NoteEvent
{
    int32_t note = 0;
    int32_t velocity = 0;
    int32_t detune = 0;       // unison detune in cents
    float widthOffset = 0.0f; // unison stereo offset, in pan units (signed)
    int32_t serial = 0;       // serial of the played note; 0 matches no press
};

static_assert(sizeof(NoteEvent) == 20, "a note event is five 32-bit fields");
