/*
 * Turns played notes into voice starts and keeps track of which voices sound. noteOn builds the
 * unison events, asks getFreeVoice for a voice per event and lists the started ones in active;
 * once that list is full, stealVoice picks a voice to reuse or fade. Slots point into the owned
 * voices and bound the playable count, while active holds the voices started and not yet swept
 * out. The voice set changes through createVoices, or through prepareSpare followed by
 * swapInSpare, and bindSynths links Synths to whatever slots are then in place.
 */
#include "engine/voice/VoicePool.h"

#include "engine/EngineMath.h"
#include "engine/Instrument.h"
#include "engine/voice/Synth.h"
#include "engine/voice/Voice.h"

VoicePool::VoicePool(Instrument* o) : owner(o)
{
    active.ensureStorageAllocated(maxVoices);
    // getAwakeSlots shifts 1u by slotCount, which can equal maxVoices; a shift by 32 would be
    // undefined.
    static_assert(maxVoices < 32);
    for (int i = 0; i < maxVoices; ++i)
    {
        voices[i] = std::make_unique<Voice>(owner);
        voices[i]->trackAwakeIn(&awake, 1u << i);
        spare[i] = std::make_unique<Voice>(owner);
    }
    createVoices();
}

VoicePool::~VoicePool()
{
    deleteVoices();
}

int VoicePool::makeUnisonEvents(int note, int velocity, int serial, int count, int detune, int width,
                                NoteEvent* out)
{
    // The clamp to maxUnison is what lets noteOn pass a fixed array of that size as out.
    const int n = juce::jlimit(1, maxUnison, count);
    const int pairs = n / 2;
    int written = 0;
    for (int p = 0; p < pairs; ++p)
    {
        // Pairs alternate between half and full detune; their widths grow to the full width on the last pair.
        const double sign = (p % 2 == 0) ? 1.0 : -1.0;
        // With count 5, detune 50 and width 100, the pairs are +25/+50 with -25/-50, then -50/+100
        // with +50/-100, and the odd voice follows at 0/0. The flipped sign puts the raised voice
        // on the opposite side in every other pair.
        const double spread = (double)detune / 100.0 * ((p % 2 == 0) ? 50.0 : 100.0) * sign;
        const double w = (double)width * (double)(p + 1) / (double)pairs;
        out[written++] = {note, velocity, (int)spread, (float)w, serial};
        out[written++] = {note, velocity, (int)-spread, (float)-w, serial};
    }
    if (n % 2 == 1)
        out[written++] = {note, velocity, 0, 0.0f, serial};
    return written;
}

void VoicePool::noteOn(int note, int velocity, int serial, bool retrigger)
{
    // Bounded by slotCount too, so a note never asks for more voices than there are slots.
    const int count = juce::jmin((int)owner->unisonCount, (int)owner->polyphony, slotCount);
    if (count <= 0)
        return;

    // stealVoice marks each voice it hands out, so the events of one legato unison note land on
    // different voices. Marks left from an earlier note would hide voices from that search.
    const bool legato = owner->legato;
    if (legato)
        for (auto* v : active)
            v->legatoMark = 0;

    NoteEvent events[maxUnison];
    const int n =
        makeUnisonEvents(note, velocity, serial, count, owner->unisonDetune, owner->unisonWidth, events);

    for (int i = 0; i < n; ++i)
    {
        Voice* voice = getFreeVoice(events[i]);
        if (voice == nullptr || voice->pending)
            continue; // a pending voice is fading out for this event and starts it afterwards
        voice->startNote(events[i], retrigger);
        // The voice may be listed already, when legato reuses it or when it has stopped but was
        // not swept out yet. A second entry would make the list count it twice.
        if (!contains(voice))
            active.add(voice);
    }

    if (legato)
        for (auto* v : active)
            v->legatoMark = 0;
}

Voice* VoicePool::getFreeVoice(const NoteEvent& event)
{
    // The slot count is the polyphony (at most 24); comparing with it keeps a free slot guaranteed.
    if (active.size() < slotCount)
    {
        for (int i = 0; i < slotCount; ++i)
            if (slots[i] != nullptr && !slots[i]->active)
                return slots[i];
    }
    return stealVoice(event);
}

Voice* VoicePool::stealVoice(const NoteEvent& event)
{
    if (active.isEmpty())
        return nullptr;

    Voice* candidate = nullptr;
    if (owner->legato)
    {
        // Takes the first voice this note has not used yet; when all are marked, the first in the
        // list serves again.
        for (auto* v : active)
            if (v->legatoMark == 0)
            {
                candidate = v;
                candidate->legatoMark = 1;
                break;
            }
        if (candidate == nullptr)
            candidate = active.getFirst();
        // A sounding voice is reused as it is: the caller restarts it, gliding when not retriggered.
        if (!candidate->isReleasing())
            return candidate;
    }
    else
    {
        // The unsigned difference read as signed survives a clock wrap: a start at 0xFFFFFFF0
        // against one at 0x00000010 gives -32, so the first counts as older.
        candidate = active.getFirst();
        for (auto* v : active)
        {
            // Wrap-safe: older; in the same millisecond, the one started first.
            const auto ms = (int32_t)((uint32_t)v->startTime - (uint32_t)candidate->startTime);
            if (ms < 0 || (ms == 0 && (int32_t)(v->startOrder - candidate->startOrder) < 0))
                candidate = v;
        }
    }

    // Steal: fade out in about 1 ms, then the voice starts the event itself.
    candidate->setPendingNote(true, event);
    candidate->fadeOut();
    return candidate;
}

Voice* VoicePool::findSoundingVoice(int note, int serial) const
{
    for (auto* v : active)
        if (v->active && v->synth != nullptr && !v->isReleasing() && v->synth->note == note &&
            v->currentNote.serial == serial)
            return v;
    return nullptr;
}

void VoicePool::releaseNote(int note, int serial)
{
    // A released voice is no longer found, so this ends after at most one pass per voice.
    for (int guard = 0; guard <= maxVoices; ++guard)
    {
        // Unison gives several voices the same note and serial, and each pass releases one of
        // them.
        Voice* v = findSoundingVoice(note, serial);
        if (v == nullptr)
            break;
        v->release();
    }
}

void VoicePool::releaseAllActive()
{
    for (auto* v : active)
        v->release();
}

void VoicePool::fadeOutAll()
{
    for (auto* v : active)
        v->fadeOut();
}

void VoicePool::resetAll()
{
    for (int i = 0; i < slotCount; ++i)
    {
        Voice* v = slots[i];
        if (v == nullptr || !v->active)
            continue;
        // The waiting event is dropped along with the sound; otherwise a voice being stolen would
        // still have a note to start.
        v->pending = false;
        v->markStartTime();
        if (v->synth != nullptr)
            v->synth->setFastRelease();
        v->pendingNote = {};
        v->stop();
    }
    active.clearQuick();
}

void VoicePool::removeFinishedVoices()
{
    // Collects survivors in list order, which the legato search relies on for its first voice.
    // From A, B, C with B finished, the list becomes A, C.
    Voice* kept[maxVoices];
    int count = 0;
    for (auto* v : active)
        if (v->active && count < maxVoices)
            kept[count++] = v;
    if (count == active.size())
        return;
    // Emptied and refilled: the list's own removals shrink its storage, which would free and allocate
    // on the audio thread.
    active.clearQuick();
    for (int i = 0; i < count; ++i)
        active.add(kept[i]);
}

bool VoicePool::contains(const Voice* voice) const
{
    for (auto* v : active)
        if (v == voice)
            return true;
    return false;
}

void VoicePool::createVoices()
{
    // Every slot is cleared, not just those about to be filled, so a lower polyphony leaves no
    // pointer behind above slotCount.
    for (auto*& s : slots)
        s = nullptr;
    slotCount = juce::jlimit(0, maxVoices, (int)owner->polyphony);
    for (int i = 0; i < slotCount; ++i)
    {
        voices[i]->resetToInitialState();
        slots[i] = voices[i].get();
    }
}

void VoicePool::prepareSpare(int n, const int filterTypes[2])
{
    n = juce::jlimit(0, maxVoices, n);
    for (int i = 0; i < n; ++i)
    {
        // Touches neither slots nor the awake mask, which belong to the live set.
        Voice& v = *spare[i];
        v.resetToInitialState();
        for (int s = 0; s < Voice::numFilterSlots; ++s)
            v.installFilterType(s, filterTypes[s]);
    }
}

void VoicePool::swapInSpare(int n)
{
    // The slots still point at the voices about to retire, so they are emptied before the
    // exchange.
    deleteVoices();
    for (int i = 0; i < maxVoices; ++i)
    {
        voices[i]->trackAwakeIn(nullptr, 0);
        voices[i]->synth = nullptr;
        std::swap(voices[i], spare[i]);
    }
    // Cleared after the old voices let go of the mask and before the new ones take it, so no
    // retired voice's bit passes to its successor at the same index.
    awake = 0;
    for (int i = 0; i < maxVoices; ++i)
        voices[i]->trackAwakeIn(&awake, 1u << i);
    slotCount = juce::jlimit(0, maxVoices, n);
    for (int i = 0; i < slotCount; ++i)
        slots[i] = voices[i].get();
}

void VoicePool::deleteVoices()
{
    // Destroys no Voice: only the list and the slots are emptied, and the unique_ptrs keep
    // ownership.
    active.clearQuick();
    for (int i = 0; i < slotCount; ++i)
        slots[i] = nullptr;
    slotCount = 0;
}

void VoicePool::bindSynths(Synth* const* synths, int count)
{
    // Covers Synths beyond the slots as well: with count 24 and 8 slots, Synths 8 to 23 end up
    // with no voice.
    for (int i = 0; i < count; ++i)
        if (synths[i] != nullptr)
            synths[i]->voice = nullptr;
    for (int i = 0; i < slotCount && i < count; ++i)
        if (slots[i] != nullptr)
            slots[i]->attachSynth(synths[i]);
}
