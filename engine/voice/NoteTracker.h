#pragma once

#include <cstdint>
#include <vector>

#include <juce_audio_basics/juce_audio_basics.h>

class Instrument;

// A key or played note the tracker remembers.
struct HeldNote
{
    int32_t note = 0;
    int32_t velocity = 0;
    int32_t serial = 0;
    int32_t startTime = 0; // milliseconds at insertion

    static bool lessByNote(const HeldNote& a, const HeldNote& b) { return a.note < b.note; }
};

// Turns every MIDI event that reaches the engine into voice starts and releases, parameter changes,
// learned controllers and key switches, and keeps the keys held (pressed) and the notes sounding (played).
class NoteTracker
{
public:
    // Room for every key twice over; the lists never grow on the audio thread.
    static constexpr int listCapacity = 256;

    explicit NoteTracker(Instrument* owner);
    ~NoteTracker();

    void handleMidiMessage(const juce::MidiMessage& message, bool fromSequencer);

    // True when the key is to be ignored (a repeated key while the sequencer is latched).
    bool addPressed(int note, int velocity);
    void removePressed(int note);
    void addPlayed(int note, int velocity);
    // Erases the first played entry of note; returns its serial (0 when there is none) and its start time.
    int removePlayed(int note, int* time);
    void releaseAll();
    int findKeySwitchModulator(int note) const;

    // Locked reads for the engine's end-of-block release rule and for tests.
    bool isIdle() const;
    bool hasPressedKeys() const;
    // The held keys' notes, ascending, into notes (at most capacity); returns their count. No allocation:
    // the note sequencer reads them on the audio thread.
    int copyPressedNotes(int* notes, int capacity) const;
    std::vector<HeldNote> getPressed() const;
    std::vector<HeldNote> getPlayed() const;
    int getSerial() const { return serial; }

    // Empties the pressed list (clearing the sequencer hold).
    void clearPressed();

    juce::CriticalSection lock;

private:
    void noteOn(int note, int velocity, bool fromSequencer);
    void noteOff(int note, int velocity, bool fromSequencer);
    void controlChange(int controller, int value);
    void startClocksAndMotion();
    void retrigger(int velocity);

    Instrument* owner;
    std::vector<HeldNote> played;
    std::vector<HeldNote> pressed;
    int serial = 0;
};
