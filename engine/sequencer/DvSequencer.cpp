#include "engine/sequencer/DvSequencer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/Instrument.h"

namespace
{
constexpr int maxLabelDenominator = 256;

using Labels = std::array<juce::String, DvSequencer::numRates>;

// The rate labels of every denominator a host may send, made once, so that a tempo change on the
// audio thread only shares texts that already exist.
const Labels* labelsFor(int denominator)
{
    static const std::vector<Labels> table = []
    {
        std::vector<Labels> t((size_t)maxLabelDenominator + 1);
        for (int d = 1; d <= maxLabelDenominator; ++d)
            for (int i = 0; i < DvSequencer::numRates; ++i)
                t[(size_t)d][(size_t)i] = formatNoteLength(d, (float)DvSequencer::syncedRates[i]);
        return t;
    }();
    if (denominator < 1 || denominator > maxLabelDenominator)
        return nullptr;
    return &table[(size_t)denominator];
}

int wrapIndex(int k, int n)
{
    return ((k % n) + n) % n;
}

int velocityByte(float velocity)
{
    if (!(velocity > 0.0f)) // also NaN
        return 0;
    return juce::jlimit(0, 127, (int)std::lround(velocity * 127.0f));
}
} // namespace

const char* const DvSequencer::directionNames[numDirections] = {"UP", "DOWN", "UPDOWN", "DOWNUP", "CUSTOM"};

bool SeqTimelineEntry::lessByTime(const SeqTimelineEntry& a, const SeqTimelineEntry& b)
{
    if (a.time != b.time)
        return a.time < b.time;
    if (a.kind != b.kind)
        return a.kind == noteOff;
    return a.order < b.order;
}

juce::String formatNoteLength(int denominator, float beats)
{
    if (std::isnan(beats) || beats == std::numeric_limits<float>::infinity())
    {
        beats = 0.5f;
        denominator = 4;
    }
    float x = (float)denominator / beats;
    // Not a number, infinite or not a positive length: the label of an eighth.
    if (!std::isfinite(x) || !(x > 0.0f))
        x = 8.0f;
    x = std::min(x, 1.0e9f);
    if (x > 1.0f)
        return "1/" + juce::String((int)x);
    return juce::String((int)(1.0f / x));
}

DvSequencer::DvSequencer(Instrument* o) : owner(o), map(std::make_unique<DvSeqMap>(DvSeqMap::maxSteps))
{
    events.reserve((size_t)maxEvents);
    timeline.reserve((size_t)maxEntries);
    // The default rate (an eighth); parameters set the real one before any start.
    stepLength = syncedRates[3];
    updateRateLabels(4);
    rebuildEvents();
}

DvSequencer::~DvSequencer() = default;

void DvSequencer::setNumSteps(int steps)
{
    steps = juce::jlimit(1, DvSeqMap::maxSteps, steps);
    const juce::ScopedLock sl(lock);
    if (steps == numSteps)
        return;
    numSteps = steps;
    rebuildEvents();
}

void DvSequencer::setDirection(int d)
{
    if (d < 0 || d >= numDirections)
        return;
    const juce::ScopedLock sl(lock);
    const int old = direction;
    direction = d;
    // Only CUSTOM builds its events differently.
    if ((old == custom) != (d == custom))
        rebuildEvents();
}

void DvSequencer::setSwing(float s)
{
    if (std::isnan(s))
        return;
    s = juce::jlimit(0.0f, 0.99f, s);
    const juce::ScopedLock sl(lock);
    if (s == swing)
        return;
    swing = s;
    rebuildEvents();
}

void DvSequencer::setStepSeconds(float seconds)
{
    if (owner == nullptr)
        return;
    const double beats = (double)seconds * owner->app->beatsPerSecond;
    if (!std::isfinite(beats) || !(beats > 0.0))
        return;
    const juce::ScopedLock sl(lock);
    // A tempo change re-sends the time: the pattern is rebuilt only when its steps really change.
    if (beats == stepLength)
        return;
    stepLength = beats;
    rebuildEvents();
}

void DvSequencer::setSyncedRate(int index)
{
    if (index < 0 || index >= numRates)
        return;
    {
        const juce::ScopedLock sl(lock);
        if (syncedRates[index] != stepLength)
        {
            stepLength = syncedRates[index];
            rebuildEvents();
        }
    }
    if (owner != nullptr)
        updateRateLabels(owner->app->timeSigDenominator);
}

void DvSequencer::updateRateLabels(int denominator)
{
    if (denominator == rateLabelDenominator)
        return;
    // Writers take turns; one that finds the lock taken (a rebuild) leaves the update to the next call.
    const juce::ScopedTryLock sl(lock);
    if (!sl.isLocked())
        return;
    if (const Labels* labels = labelsFor(denominator))
    {
        for (int i = 0; i < numRates; ++i)
            rateLabels[i] = (*labels)[(size_t)i];
        rateLabelDenominator = denominator;
    }
}

int DvSequencer::directionFromName(const juce::String& name)
{
    for (int d = 0; d < numDirections; ++d)
        if (name == directionNames[d])
            return d;
    return up;
}

int DvSequencer::nextEventIndex(int index) const
{
    if (index < 0 || index >= (int)events.size())
        return -1;
    const double t = events[(size_t)index].startTime;
    for (int i = index + 1; i < (int)events.size(); ++i)
        if (events[(size_t)i].startTime > t)
            return i;
    return -1;
}

void DvSequencer::discardSoundingIfStopped()
{
    if (!soundingReleased.exchange(false))
        return;
    for (auto& e : events)
        e.sounding = false;
    pendingNoteOffs.fill(0);
    numPendingNoteOffs = 0;
}

void DvSequencer::rebuildEvents()
{
    const juce::ScopedLock sl(lock);
    discardSoundingIfStopped();

    // 1. The old pattern goes; what it sounds is owed a note-off, sent by the audio thread.
    for (auto& e : events)
        if (e.sounding)
        {
            auto& count = pendingNoteOffs[(size_t)(e.soundingNote & 0x7f)];
            if (count < 255)
            {
                ++count;
                ++numPendingNoteOffs;
            }
            e.sounding = false;
        }
    timeline.clear();
    events.clear();

    // 2 and 3. Events from the grid.
    extraSteps = 0;
    const int steps = numSteps;
    const double len = stepLength;
    const int dir = direction;
    const float sw = swing;
    const DvSeqMap& m = *map;
    auto value = [&m](int row, int s) { return DvSeqMap::sanitise(row, m.getRow(row)[(size_t)s]); };

    for (int s = 0; s < steps;)
    {
        int runLength = 1;
        if (!m.onOff[(size_t)s])
        {
            ++s;
            continue;
        }
        // A link on the next step ties it to this one; the last step looks at step 0, into the next
        // pass.
        if (m.link[(size_t)((s + 1) % steps)])
        {
            runLength = 2;
            for (int i = s + 2; i < steps && m.link[(size_t)i]; ++i)
                ++runLength;
        }
        const float noteLength = value(DvSeqMap::lengthRow, s);
        if (noteLength <= 0.0f)
        {
            s += runLength;
            continue;
        }
        int slices = (int)value(DvSeqMap::sliceRow, s);
        int stretch = (int)value(DvSeqMap::stretchRow, s);
        int nudge = (int)value(DvSeqMap::nudgeRow, s);
        if (sw != 0.0f)
        {
            slices = 1;
            stretch = 1;
            nudge = 0;
        }

        double start = (double)(extraSteps + s) * len;
        if (nudge != 0 && (nudge > 0 || s != 0))
            start += nudge / 100.0 * len * 0.5;

        const double run = runLength * len;
        const float velocity = value(DvSeqMap::velocityRow, s);
        const int noteOffset = (int)(value(DvSeqMap::octaveRow, s) * 12.0f + value(DvSeqMap::semitoneRow, s));
        const int mask = dir == custom ? (int)value(DvSeqMap::customRow, s) : 0;

        for (int k = 0; k < slices; ++k)
        {
            const double t0 = start + k * run / slices;
            const double t1 = t0 + noteLength * run * stretch / slices;
            auto add = [&](int keyIndex)
            {
                if ((int)events.size() >= maxEvents)
                    return;
                SeqEvent e;
                e.startTime = t0;
                e.endTime = t1;
                e.velocity = velocity;
                e.noteOffset = noteOffset;
                e.stepIndex = s;
                e.customKeyIndex = keyIndex;
                events.push_back(e);
            };
            if (dir != custom)
                add(-1);
            else
                for (int b = 0; b < 8; ++b)
                    if ((mask & (1 << b)) != 0)
                        add(b);
        }
        extraSteps += (stretch - 1) * runLength;
        s += runLength;
    }

    passLength = (double)(extraSteps + steps) * len;

    // An entry past the pass end (a run linked over it) is moved back by one pass, where it ends the
    // note the pass before began.
    auto place = [this](SeqTimelineEntry& entry)
    {
        entry.time = entry.kind == SeqTimelineEntry::noteOn ? entry.event->startTime : entry.event->endTime;
        entry.wrapped = passLength > 0.0 && entry.time >= passLength;
        if (entry.wrapped)
            entry.time = std::fmod(entry.time, passLength);
    };

    // 4. The timeline, in one order for all.
    int order = 0;
    for (auto& e : events)
        for (int kind : {(int)SeqTimelineEntry::noteOn, (int)SeqTimelineEntry::noteOff})
        {
            SeqTimelineEntry entry;
            entry.kind = kind;
            entry.event = &e;
            entry.order = order++;
            place(entry);
            timeline.push_back(entry);
        }
    std::sort(timeline.begin(), timeline.end(), SeqTimelineEntry::lessByTime);

    // 5. Swing, after the sort: every second group of events with its own start time starts later by
    // swing times its own length, and the event before it is held until then. Only the first event of
    // a group moves; the timeline keeps its order, so the others of a CUSTOM step (later in it) play
    // when the moved one does.
    if (sw > 0.0f)
    {
        int j0 = 0;
        for (;;)
        {
            const int j1 = nextEventIndex(j0);
            if (j1 < 0)
                break;
            auto& a = events[(size_t)j0];
            auto& b = events[(size_t)j1];
            const double d = b.endTime - b.startTime;
            a.endTime += sw * d;
            b.startTime += sw * d;
            j0 = nextEventIndex(j1);
            if (j0 < 0)
                break;
        }
        for (auto& entry : timeline)
            place(entry);
    }

    // 6. A running walk finds its place in the new timeline by time at its next tick.
    if (timelineIndex >= (int)timeline.size())
        timelineIndex = 0;
    placeAfterEdit = true;
}

void DvSequencer::restartKeyWalk()
{
    switch ((int)direction)
    {
    case up:
    case upDown:
        keyIndex = 0;
        passUp = true;
        break;
    case down:
    case downUp:
        keyIndex = -1;
        passUp = false;
        break;
    default:
        keyIndex = 0;
        break;
    }
}

void DvSequencer::completePass()
{
    timelineIndex = 0;
    restartKeyWalk();
    loopOffset += passLength;
}

void DvSequencer::placeWalk(double handledUpTo)
{
    // Whole passes that lie behind are skipped, not played in a burst.
    if (passLength > 0.0 && handledUpTo - loopOffset >= passLength)
    {
        const double passes = std::floor((handledUpTo - loopOffset) / passLength);
        loopOffset += passes * passLength;
        restartKeyWalk();
    }
    const int size = (int)timeline.size();
    int i = 0;
    while (i < size && timeline[(size_t)i].time + loopOffset <= handledUpTo)
        ++i;
    if (i >= size)
        completePass();
    else
        timelineIndex = i;
}

void DvSequencer::sendNote(const juce::MidiMessage& message)
{
    if (owner != nullptr)
        owner->handleMidiMessage(message, true);
}

void DvSequencer::sendNoteOff(int note)
{
    sendNote(juce::MidiMessage::noteOff(1, note, (juce::uint8)0));
}

void DvSequencer::flushPendingNoteOffs()
{
    if (numPendingNoteOffs == 0)
        return;
    for (int note = 0; note < 128; ++note)
        for (; pendingNoteOffs[(size_t)note] > 0; --pendingNoteOffs[(size_t)note])
            sendNoteOff(note);
    numPendingNoteOffs = 0;
}

bool DvSequencer::tick()
{
    if (!running)
        return false;
    position += increment;
    // A rebuild holds the pattern only briefly; rather than wait, the due entries play next tick.
    const juce::ScopedTryLock sl(lock);
    if (!sl.isLocked())
        return false;
    discardSoundingIfStopped();
    flushPendingNoteOffs();

    const double now = position - origin;
    const int size = (int)timeline.size();
    bool r = false;
    if (size > 0)
    {
        if (placeAfterEdit.exchange(false))
            placeWalk(walked ? walkedUpTo : -std::numeric_limits<double>::infinity());
        // The host jumped ahead by a pass or more.
        if (passLength > 0.0 && now - loopOffset >= passLength)
            placeWalk(now - increment);

        // Every entry due now, each once; the next pass begins at the next tick.
        for (int guard = 0; guard < size; ++guard)
        {
            if (timelineIndex >= size)
                timelineIndex = 0;
            if (now < timeline[(size_t)timelineIndex].time + loopOffset)
                break;
            r = step();
            if (timelineIndex >= size)
            {
                completePass();
                break;
            }
        }
    }
    walkedUpTo = now;
    walked = true;
    return r;
}

void DvSequencer::advanceQuietly()
{
    if (!running)
        return;
    position += increment;
    walkedUpTo = position - origin;
    walked = true;
}

int DvSequencer::quietTicks(int limit) const
{
    if (!running)
        return limit;
    // A rebuild under way, owed note-offs or an edit to place: the next tick has work.
    const juce::ScopedTryLock sl(lock);
    if (!sl.isLocked() || numPendingNoteOffs > 0 || placeAfterEdit.load())
        return 0;
    const int size = (int)timeline.size();
    if (size == 0)
        return limit;
    // The tick's own arithmetic, sample by sample, so the count is exact.
    const int index = timelineIndex >= size ? 0 : (int)timelineIndex;
    const double due = timeline[(size_t)index].time;
    const double perTick = increment;
    // Subtraction and comparison keep the order of positions, so where a bound on the furthest one ends no
    // pass and reaches no entry, no tick does.
    const double furthest = reachBound(position, perTick, limit) - origin;
    if (!(passLength > 0.0 && furthest - loopOffset >= passLength) && furthest < due + loopOffset)
        return limit;
    double p = position;
    for (int n = 0; n < limit; ++n)
    {
        p += perTick;
        const double now = p - origin;
        if ((passLength > 0.0 && now - loopOffset >= passLength) || !(now < due + loopOffset))
            return n;
    }
    return limit;
}

int DvSequencer::chooseKey(const SeqEvent& e, const int* keys, int n)
{
    if (owner != nullptr && owner->mono)
        return keys[n - 1];
    switch ((int)direction)
    {
    case up:
        return keys[wrapIndex(keyIndex++, n)];
    case down:
    {
        const int r = keyIndex % n;
        --keyIndex;
        return keys[wrapIndex(n + r, n)];
    }
    case upDown:
    case downUp:
    {
        if (keyIndex < 0)
            keyIndex = n - 1;
        const int i = keyIndex;
        if (i + 1 >= n)
        {
            keyIndex = i - 1;
            passUp = false;
            return keys[wrapIndex(i - 1, n)];
        }
        if (i - 1 < 0)
        {
            keyIndex = i + 1;
            passUp = true;
            return keys[i + 1];
        }
        keyIndex = passUp ? i + 1 : i - 1;
        return keys[keyIndex];
    }
    default:
        return e.customKeyIndex >= 0 && e.customKeyIndex < n ? keys[e.customKeyIndex] : -1;
    }
}

bool DvSequencer::step()
{
    int keys[NoteTracker::listCapacity];
    const int n = owner != nullptr ? owner->noteTracker.copyPressedNotes(keys, NoteTracker::listCapacity) : 0;

    const int index = timelineIndex;
    const SeqTimelineEntry& entry = timeline[(size_t)index];
    SeqEvent& e = *entry.event;

    if (entry.kind == SeqTimelineEntry::noteOff)
    {
        // Sent whether or not keys are held: nothing the sequencer started is left sounding.
        if (e.sounding)
        {
            sendNoteOff(e.soundingNote);
            e.sounding = false;
        }
    }
    else if (n > 0 && !(entry.wrapped && loopOffset == 0.0))
    {
        const int key = chooseKey(e, keys, n);
        const int note = key + e.noteOffset;
        const int velocity = velocityByte(e.velocity);
        // A note outside MIDI's range or a silent velocity plays nothing (a velocity of 0 would be
        // read as a note-off).
        if (key >= 0 && note >= 0 && note < 128 && velocity > 0)
        {
            if (e.sounding)
                sendNoteOff(e.soundingNote);
            e.soundingNote = note;
            sendNote(juce::MidiMessage::noteOn(1, note, (juce::uint8)velocity));
            e.sounding = true;
            e.hasSounded = true;
            lastPlayedStep = e.stepIndex;
        }
    }

    timelineIndex = index + 1;
    counter += 1.0;
    return n > 0;
}

void DvSequencer::start(double newRate, double newStepLength, double newIncrement, double startPosition,
                        bool exact, bool newHostSync)
{
    VxClock::start(newRate, newStepLength, newIncrement, startPosition, exact, newHostSync);
    timelineIndex = 0;
    if (direction == up)
    {
        keyIndex = 0;
        passUp = true;
    }
    else if (direction == down)
    {
        keyIndex = -1;
        passUp = false;
    }
    loopOffset = 0.0;
    walked = false;
}

void DvSequencer::stop()
{
    running = false;
    lastPlayedStep = 0;
    timelineIndex = 0;
    // The engine releases what sounded; a later rebuild must not cut a key that now plays the same note.
    soundingReleased = true;
}

void DvSequencer::stopAndRelease()
{
    {
        const juce::ScopedLock sl(lock);
        discardSoundingIfStopped();
        flushPendingNoteOffs();
        for (auto& e : events)
            if (e.sounding)
            {
                sendNoteOff(e.soundingNote);
                e.sounding = false;
            }
    }
    stop();
}

int DvSequencer::getNumEvents()
{
    const juce::ScopedLock sl(lock);
    return (int)events.size();
}

std::vector<SeqTimelineEntry> DvSequencer::getTimeline()
{
    const juce::ScopedLock sl(lock);
    return timeline;
}

double DvSequencer::getPassLength()
{
    const juce::ScopedLock sl(lock);
    return passLength;
}

juce::MidiMessageSequence DvSequencer::collectPlayedNotes()
{
    struct Note
    {
        double time;
        int note, velocity;
        bool on;
    };
    std::vector<Note> notes;
    {
        const juce::ScopedLock sl(lock);
        notes.reserve(timeline.size());
        for (const auto& entry : timeline)
        {
            const SeqEvent& e = *entry.event;
            if (!e.hasSounded)
                continue;
            notes.push_back({entry.time + (entry.wrapped ? passLength : 0.0), e.soundingNote,
                             (int)(e.velocity * 127.0f), entry.kind == SeqTimelineEntry::noteOn});
        }
    }

    juce::MidiMessageSequence sequence;
    for (const auto& n : notes)
    {
        const int note = juce::jlimit(0, 127, n.note);
        // A note-on of velocity 0 would read back as a note-off.
        const auto velocity = (juce::uint8)juce::jlimit(1, 127, n.velocity);
        sequence.addEvent(n.on ? juce::MidiMessage::noteOn(1, note, velocity)
                               : juce::MidiMessage::noteOff(1, note, velocity),
                          n.time * ticksPerQuarterNote);
    }
    return sequence;
}

juce::File DvSequencer::exportFile()
{
    const auto sequence = collectPlayedNotes();
    if (sequence.getNumEvents() == 0)
        return {};

    juce::MidiFile midi;
    midi.setTicksPerQuarterNote(ticksPerQuarterNote);
    midi.addTrack(sequence);

    const auto folder =
        juce::File::getSpecialLocation(juce::File::userDocumentsDirectory).getChildFile("Vastrel");
    if (!folder.createDirectory())
        return {};
    const auto file = folder.getChildFile(
        "Torvex-TempSeq-" + juce::Time::getCurrentTime().formatted("%Y-%m-%d-%H-%M-%S") + ".mid");
    // A second export in the same second replaces the first.
    if (file.exists() && !file.deleteFile())
        return {};
    bool written = false;
    {
        juce::FileOutputStream out(file, 16384);
        written = out.openedOk() && midi.writeTo(out, 1);
        out.flush();
        written = written && out.getStatus().wasOk();
    }
    if (!written)
    {
        file.deleteFile();
        return {};
    }
    return file;
}
