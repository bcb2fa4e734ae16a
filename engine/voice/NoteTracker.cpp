#include "engine/voice/NoteTracker.h"

#include <algorithm>

#include "engine/EngineMath.h"
#include "engine/Instrument.h"

namespace
{
constexpr int pitchBendParameter = 416;
constexpr int keySwitchModulatorParameter = 407;
constexpr int firstDynamicNoteParameter = 333; // + 10 per modulator
constexpr int morphXParameter = 490;
constexpr int morphYParameter = 491;

// The normalised value of a step of a stepped (not boolean) parameter: the upper end of its band.
float steppedNormalised(int value, int min, int max)
{
    return (float)(value - min + 1) / (float)(max - min + 1);
}

int32_t nowMs()
{
    return (int32_t)engine_math::monotonicMilliseconds();
}
} // namespace

NoteTracker::NoteTracker(Instrument* o) : owner(o)
{
    played.reserve(listCapacity);
    pressed.reserve(listCapacity);
}

NoteTracker::~NoteTracker() = default;

void NoteTracker::handleMidiMessage(const juce::MidiMessage& message, bool fromSequencer)
{
    const int size = message.getRawDataSize();
    if (size != 2 && size != 3)
        return;

    const juce::ScopedLock sl(lock);
    const juce::uint8* data = message.getRawData();
    const int kind = data[0] & 0xf0;
    // Data bytes are 7 bits; a stray high bit must not index past the controller map or scale velocities.
    const int data1 = data[1] & 0x7f;
    const int data2 = size > 2 ? (data[2] & 0x7f) : 0;

    switch (kind)
    {
    case 0x90:
        if (data2 > 0)
            noteOn(data1, data2, fromSequencer);
        else
            noteOff(data1, data2, fromSequencer);
        break;
    case 0x80:
        noteOff(data1, data2, fromSequencer);
        break;
    case 0xe0:
        owner->app->setParameterValue(pitchBendParameter, (float)((data2 * 128 + data1) / 16383.0), false);
        break;
    case 0xa0:
        if (PluginApp::isParameterIndex(owner->aftertouchTarget))
            owner->app->setParameterValue(owner->aftertouchTarget, (float)(data2 / 127.0), false);
        break;
    case 0xb0:
        controlChange(data1, data2);
        break;
    default:
        break; // channel pressure, program change and system messages are not used
    }
}

void NoteTracker::noteOn(int note, int velocity, bool fromSequencer)
{
    Instrument& in = *owner;

    // 1. Key-switch learn: the note becomes the armed modulator's key switch, unless it already is one.
    const int learn = in.keySwitchLearn;
    if (learn >= 0 && learn < Instrument::numKeySwitches)
    {
        if (findKeySwitchModulator(note) >= 0)
            return;
        in.keySwitchNotes[learn] = note;
        in.app->notifyEditor(EditorNotification::firstDynamicNote + learn, note);
        in.app->setParameterValue(firstDynamicNoteParameter + 10 * learn, steppedNormalised(3, 1, 3), true);
        in.keySwitchLearn = -1;
        return;
    }

    // 2. Key switch: selects a modulator and plays nothing.
    if (in.modulatorBank.anyModulatorDynamic())
    {
        const int m = findKeySwitchModulator(note);
        if (m >= 0)
        {
            in.app->setParameterValue(keySwitchModulatorParameter, steppedNormalised(m, 0, 7), true);
            return;
        }
    }

    // 3. The note is accepted.
    ++serial;
    const bool wasEmpty = pressed.empty();
    if (!fromSequencer)
    {
        if (addPressed(note, velocity))
            return;
        if (wasEmpty)
            in.resetPointLfoPhases(); // the first key of a phrase restarts the control-point LFOs
    }

    // 4. The note sequencer plays the held keys.
    if (in.sequencerOn)
    {
        DvSequencer& seq = in.getActiveSequencerUnlocked();
        if (!seq.isRunning())
        {
            if (played.empty())
            {
                seq.start(1.0, seq.getStepLength(), in.app->beatsPerSample, in.songPosition,
                          !in.sequencerInputQuantize, true);
                if (wasEmpty)
                    retrigger(velocity);
                return;
            }
        }
        else if (!fromSequencer)
            return;
    }

    // 5. Modulation sequencers and the morph motion follow the keys.
    startClocksAndMotion();

    // 6. Voice start.
    bool retriggerVoices = true;
    int voiceVelocity = velocity;
    if (in.mono)
    {
        if (in.legato && !played.empty())
        {
            retriggerVoices = false;
            voiceVelocity = played.back().velocity; // the note glides and keeps the earlier velocity
        }
        else
            in.voicePool.fadeOutAll();
    }
    in.voicePool.noteOn(note, voiceVelocity, serial, retriggerVoices);

    // 7 and 8.
    if ((!in.sequencerOn && !in.legato) || wasEmpty)
        retrigger(velocity);

    // 9.
    addPlayed(note, velocity);
}

void NoteTracker::startClocksAndMotion()
{
    Instrument& in = *owner;
    const double beatsPerSample = in.app->beatsPerSample;
    const bool exact = !in.sequencerInputQuantize;
    for (auto* ms : in.modSequencers)
        if (ms != nullptr && !ms->isRunning() && ms->hasTargets())
            ms->start(1.0, ms->getStepLength(), beatsPerSample, in.songPosition, exact, true);
    if (in.snapshot.isMotionEnabled() && !in.snapshot.isHeld())
        in.snapshot.start(1.0, Snapshot::motionStepLength, beatsPerSample, in.songPosition, exact, true);
}

void NoteTracker::retrigger(int velocity)
{
    owner->retriggerGlobalMacroControls();
    owner->modulatorBank.getVelocityModulator().setVelocityScale((float)(velocity / 127.0));
}

void NoteTracker::noteOff(int note, int velocity, bool fromSequencer)
{
    Instrument& in = *owner;

    if (!fromSequencer)
    {
        if (in.sequencerHold)
            return; // latched keys stay pressed
        removePressed(note);
    }

    int releasedTime = 0;
    const int releasedSerial = removePlayed(note, &releasedTime);

    if (in.mono && !played.empty())
    {
        // Fall back to the newest note played before the released one. Serials order the notes exactly;
        // two keys pressed within one millisecond would look simultaneous by time.
        const HeldNote* fallback = nullptr;
        if (releasedSerial != 0)
            for (auto it = played.rbegin(); it != played.rend(); ++it)
                if (it->serial < releasedSerial)
                {
                    fallback = &*it;
                    break;
                }

        if (!in.legato)
        {
            in.modulatorBank.retriggerAll();
            in.voicePool.releaseNote(note, releasedSerial);
            if (fallback != nullptr)
                in.voicePool.noteOn(fallback->note, fallback->velocity, fallback->serial, true);
        }
        else if (fallback != nullptr)
            in.voicePool.noteOn(fallback->note, fallback->velocity, fallback->serial, false);
    }
    else
        in.voicePool.releaseNote(note, releasedSerial);

    in.modulatorBank.releaseTargets();

    if (in.sequencerOn && pressed.empty())
    {
        DvSequencer& seq = in.getActiveSequencerUnlocked();
        if (seq.isRunning())
        {
            seq.stop();
            releaseAll();
        }
    }

    if (pressed.empty())
        for (auto* ms : in.modSequencers)
            if (ms != nullptr)
                ms->stop();

    if (in.snapshot.isMotionEnabled() && pressed.empty() && !in.snapshot.isHeld())
        in.snapshot.stop();
}

void NoteTracker::controlChange(int controller, int value)
{
    Instrument& in = *owner;
    const int target = in.controllerLearnTarget;
    if (target >= 0)
    {
        if (target == morphXParameter || target == morphYParameter)
        {
            // One controller drives one morph axis only.
            const int mapped = in.controllerMap[controller];
            if (mapped == morphXParameter || mapped == morphYParameter)
                return;
            in.app->notifyEditor(target == morphXParameter ? EditorNotification::morphXLearn
                                                           : EditorNotification::morphYLearn,
                                 controller);
        }
        in.controllerMap[controller] = target;
        in.controllerLearnTarget = -1;
        return;
    }

    const int t = in.controllerMap[controller];
    if (!PluginApp::isParameterIndex(t))
        return;
    const int v = t == morphYParameter ? 127 - value : value;
    in.app->setParameterValue(t, (float)(v / 127.0), false);
}

bool NoteTracker::addPressed(int note, int velocity)
{
    const juce::ScopedLock sl(lock);
    for (size_t i = 0; i < pressed.size();)
    {
        if (pressed[i].note != note)
        {
            ++i;
            continue;
        }
        if (owner->sequencerHold)
            return true; // a repeated key is ignored while the sequencer is latched
        // Release the earlier press first, so the list never holds a key twice.
        const size_t before = pressed.size();
        handleMidiMessage(juce::MidiMessage::noteOff(1, note, (float)(velocity / 127.0)), false);
        if (pressed.size() == before)
            ++i; // nothing was removed; do not loop on the same entry
    }

    if (pressed.size() >= pressed.capacity())
        pressed.erase(pressed.begin()); // never reached with 128 keys; keeps the list from growing
    const HeldNote held{note, velocity, serial, nowMs()};
    pressed.insert(std::upper_bound(pressed.begin(), pressed.end(), held, HeldNote::lessByNote), held);
    return false;
}

void NoteTracker::removePressed(int note)
{
    const juce::ScopedLock sl(lock);
    for (auto it = pressed.begin(); it != pressed.end(); ++it)
        if (it->note == note)
        {
            pressed.erase(it);
            return;
        }
}

void NoteTracker::addPlayed(int note, int velocity)
{
    const juce::ScopedLock sl(lock);
    if (played.size() >= played.capacity())
        played.erase(played.begin()); // drop the oldest rather than allocate on the audio thread
    played.push_back({note, velocity, serial, nowMs()});
}

int NoteTracker::removePlayed(int note, int* time)
{
    const juce::ScopedLock sl(lock);
    for (auto it = played.begin(); it != played.end(); ++it)
        if (it->note == note)
        {
            const int s = it->serial;
            if (time != nullptr)
                *time = it->startTime;
            played.erase(it);
            return s;
        }
    return 0;
}

void NoteTracker::releaseAll()
{
    const juce::ScopedLock sl(lock);
    for (const auto& p : played)
        owner->voicePool.releaseNote(p.note, p.serial);
    owner->voicePool.releaseAllActive();
    played.clear();
}

int NoteTracker::findKeySwitchModulator(int note) const
{
    for (int i = 0; i < Instrument::numKeySwitches; ++i)
        if (owner->keySwitchNotes[i] == note)
            return i;
    return -1;
}

bool NoteTracker::isIdle() const
{
    const juce::ScopedLock sl(lock);
    return played.empty() && pressed.empty();
}

bool NoteTracker::hasPressedKeys() const
{
    const juce::ScopedLock sl(lock);
    return !pressed.empty();
}

int NoteTracker::copyPressedNotes(int* notes, int capacity) const
{
    const juce::ScopedLock sl(lock);
    const int n = std::min(capacity, (int)pressed.size());
    for (int i = 0; i < n; ++i)
        notes[i] = pressed[(size_t)i].note;
    return n;
}

std::vector<HeldNote> NoteTracker::getPressed() const
{
    const juce::ScopedLock sl(lock);
    return pressed;
}

std::vector<HeldNote> NoteTracker::getPlayed() const
{
    const juce::ScopedLock sl(lock);
    return played;
}

void NoteTracker::clearPressed()
{
    const juce::ScopedLock sl(lock);
    pressed.clear();
}
