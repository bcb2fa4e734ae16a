#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

#include "engine/Relaxed.h"
#include "engine/sequencer/DvSeqMap.h"
#include "engine/sequencer/VxClock.h"
#include "engine/VxFileExporter.h"

class Instrument;

// One note of the pattern.
struct SeqEvent
{
    double startTime = 0.0; // beats from the pattern start
    double endTime = 0.0;
    float velocity = 0.0f;
    int soundingNote = 0; // the note last sent for it
    int noteOffset = 0;
    int stepIndex = 0;
    int customKeyIndex = -1;
    bool sounding = false;
    bool hasSounded = false; // since the last rebuild: what the export writes
};

// One scheduled message. The event belongs to the sequencer's event storage, never to the entry.
struct SeqTimelineEntry
{
    enum Kind
    {
        noteOn = 0,
        noteOff = 1
    };

    double time = 0.0; // beats from the pass start
    int kind = noteOn;
    SeqEvent* event = nullptr;
    // The entry belongs to the event of the pass before (a linked run over the pass end): it was moved
    // back by one pass length.
    bool wrapped = false;
    int order = 0; // build order, so that equal entries sort the same way every time

    // The earlier time first; at equal times the note-off before the note-on.
    static bool lessByTime(const SeqTimelineEntry& a, const SeqTimelineEntry& b);
};

// A note step sequencer: turns its step grid into a sorted timeline of note-ons and note-offs and
// plays it on its step clock over the keys the player holds, through the engine's own MIDI handling.
//
// Threads: the audio thread ticks, starts and stops it (start and stop take no lock: the note tracker
// calls them under its own lock, and the tick takes the sequencer lock before the tracker's). Setters
// and rebuilds come from parameter threads and the message thread and hold the sequencer lock; they
// never send MIDI themselves: the note-offs of events that sound when the pattern is rebuilt are queued
// and sent by the next tick. All storage is made once, so nothing here allocates after construction
// (the export excepted, on the message thread).
class DvSequencer : public VxClock, public VxFileExporter
{
public:
    enum Direction
    {
        up = 0,
        down = 1,
        upDown = 2,
        downUp = 3,
        custom = 4
    };

    static constexpr int numDirections = 5;
    static constexpr int numRates = 7;
    static constexpr int maxEvents = DvSeqMap::maxSteps * 8 * 8; // steps x slices x custom keys
    static constexpr int maxEntries = 2 * maxEvents;
    static constexpr int ticksPerQuarterNote = 960;

    static const char* const directionNames[numDirections];
    // Beats per step of the seven synced rates.
    static constexpr double syncedRates[numRates] = {4.0, 2.0, 1.0, 0.5, 0.25, 0.125, 0.0625};

    explicit DvSequencer(Instrument* owner);
    ~DvSequencer() override;

    // Setters (any thread but the audio thread's start and stop): each rebuilds only when the pattern
    // changes. Values outside their ranges are brought into them; values that are not numbers are
    // ignored.
    void setNumSteps(int steps);
    void setDirection(int direction);
    void setSwing(float swing);
    void setStepSeconds(float seconds);
    // Index 0..6 of the synced rates; any other index is ignored.
    void setSyncedRate(int index);
    // The seven rate labels for a time-signature denominator: shared texts of a table made once, so no
    // allocation. They change only with the denominator.
    void updateRateLabels(int denominator);

    // Rebuilds the timeline from the grid.
    void rebuildEvents();
    // The first event after index whose start is later than that of event index; -1 when none.
    int nextEventIndex(int index) const;
    static int directionFromName(const juce::String& name);

    bool tick() override;
    // The tick of a sample the engine renders ahead (quietTicks found nothing due there): only the clock
    // moves. Note-offs a rebuild queued meanwhile and entries an edit made due wait for the next tick.
    void advanceQuietly();
    int quietTicks(int limit) const override;
    void start(double rate, double stepLength, double increment, double startPosition, bool exact,
               bool hostSync) override;
    void stop() override;
    bool step() override;

    // Sends the note-offs of whatever the sequencer sounds and stops it (the engine lock is held: the
    // active sequencer is switched).
    void stopAndRelease();

    // The pattern as it last played, as a standard MIDI file in the documents folder; an empty file
    // when nothing has played since the last rebuild or the file cannot be written.
    juce::File exportFile() override;
    // The export's content: one track at 960 ticks per quarter note.
    juce::MidiMessageSequence collectPlayedNotes();

    DvSeqMap& getMap() { return *map; }
    const DvSeqMap& getMap() const { return *map; }
    int getNumSteps() const { return numSteps; }
    int getDirection() const { return direction; }
    float getSwing() const { return swing; }
    int getLastPlayedStep() const { return lastPlayedStep; }
    // Copies for tests and the editor (message thread).
    int getNumEvents();
    std::vector<SeqTimelineEntry> getTimeline();
    double getPassLength();

    juce::String rateLabels[numRates];

protected:
    // Every note goes through the engine's MIDI handling, marked as from the sequencer.
    virtual void sendNote(const juce::MidiMessage& message);

private:
    void sendNoteOff(int note);
    void flushPendingNoteOffs();
    void discardSoundingIfStopped();
    // Puts the walk on the first entry after handledUpTo (beats from the origin).
    void placeWalk(double handledUpTo);
    void restartKeyWalk();
    int chooseKey(const SeqEvent& e, const int* keys, int n);
    void completePass();

    mutable juce::CriticalSection lock;
    Instrument* const owner;
    std::unique_ptr<DvSeqMap> map;
    std::vector<SeqTimelineEntry> timeline; // capacity maxEntries, never grown
    std::vector<SeqEvent> events;           // capacity maxEvents, never grown: entries point into it
    Relaxed<int> numSteps{DvSeqMap::maxSteps};
    Relaxed<int> timelineIndex{0};
    int keyIndex = 0;
    double loopOffset = 0.0;
    int extraSteps = 0;
    Relaxed<int> direction{up};
    Relaxed<int> lastPlayedStep{0};
    bool passUp = true;
    Relaxed<float> swing{0.5f};

    double passLength = 0.0; // beats of one pass, as last built
    // Where the walk has got to, in beats from the origin: entries up to here have been handled.
    double walkedUpTo = 0.0;
    bool walked = false;
    std::atomic<bool> placeAfterEdit{false};
    // Set by stop: the next tick or rebuild forgets what sounded (the engine released it).
    std::atomic<bool> soundingReleased{false};
    // Note-offs a rebuild owes to the notes it took away, sent by the next tick.
    std::array<uint8_t, 128> pendingNoteOffs{};
    int numPendingNoteOffs = 0;
    Relaxed<int> rateLabelDenominator{0};

    JUCE_DECLARE_NON_COPYABLE(DvSequencer)
};

// The text of a synced rate: "1/" and the note value, or the number of whole notes.
juce::String formatNoteLength(int denominator, float beats);
