#pragma once

#include <juce_core/juce_core.h>

#include <memory>

#include "engine/voice/NoteEvent.h"

class Instrument;
class Synth;
class Voice;

// The engine's playable voices: which ones sound, how one played note becomes one or more voice starts
// (unison), and how voices are found, stolen, released, faded and reset. Every operation runs under the
// engine lock; the pool has no lock of its own.
class VoicePool
{
public:
    static constexpr int maxVoices = 24;
    static constexpr int maxUnison = 8;

    explicit VoicePool(Instrument* owner);
    ~VoicePool();

    void noteOn(int note, int velocity, int serial, bool retrigger);
    Voice* getFreeVoice(const NoteEvent& event);
    Voice* stealVoice(const NoteEvent& event);
    Voice* findSoundingVoice(int note, int serial) const;
    void releaseNote(int note, int serial);
    void releaseAllActive();
    void fadeOutAll();
    void resetAll();
    void removeInactive()
    {
        if (!active.isEmpty())
            removeFinishedVoices();
    }
    bool contains(const Voice* voice) const;

    // A rebuild takes the first polyphony voices back in their initial state and drops the rest from the
    // slots; the 24 voices themselves live as long as the pool, so a rebuild allocates nothing.
    void createVoices();
    void deleteVoices();
    void bindSynths(Synth* const* synths, int count);

    // The unison events of one note in start order; returns how many (at most maxUnison).
    static int makeUnisonEvents(int note, int velocity, int serial, int count, int detune, int width,
                                NoteEvent* out);

    int getSlotCount() const { return slotCount; }
    Voice* getSlot(int index) const { return index >= 0 && index < slotCount ? slots[index] : nullptr; }
    // Bit i set: slot i holds a voice that is not quiet (slot i holds voice i).
    uint32_t getAwakeSlots() const { return awake & ((1u << slotCount) - 1u); }
    // Never shrinks below one entry per slot, so removals do not free storage on the audio thread.
    using VoiceList = juce::Array<Voice*, juce::DummyCriticalSection, maxVoices>;
    const VoiceList& getActiveVoices() const { return active; }

private:
    void removeFinishedVoices();

    Instrument* owner;
    std::unique_ptr<Voice> voices[maxVoices];
    Voice* slots[maxVoices] = {};
    int slotCount = 0;
    uint32_t awake = 0;
    // Capacity for every slot is reserved up front, so a note start never allocates on the audio thread.
    VoiceList active;
};
