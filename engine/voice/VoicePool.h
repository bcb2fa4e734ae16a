#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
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

    // A second set of 24 voices lets a rebuild do its work off the engine lock: the spare set is reset
    // and given its filters on the setter's thread while the render plays the live one, then the two
    // trade places under the lock. The render never reaches a spare voice: a retired voice keeps no
    // Synth, no awake-mask bit and no slot in any modulation list.
    // The first n spare voices as createVoices leaves them, with both filter slots of the given types.
    // Only one thread at a time may prepare (see claimSpare); it needs no lock.
    void prepareSpare(int n, const int filterTypes[2]);
    // Under the engine lock, with the live voices stopped and their modulation slots detached: the live
    // set retires and the prepared voices take the first n slots.
    void swapInSpare(int n);
    // The right to prepare the spare set; false while another thread holds it.
    bool claimSpare() { return !spareClaimed.exchange(true); }
    void releaseSpare() { spareClaimed.store(false); }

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
    std::unique_ptr<Voice> spare[maxVoices];
    std::atomic<bool> spareClaimed{false};
    Voice* slots[maxVoices] = {};
    int slotCount = 0;
    uint32_t awake = 0;
    // Capacity for every slot is reserved up front, so a note start never allocates on the audio thread.
    VoiceList active;
};
