/*
 * Turns a parameter's value into the matching engine call. dispatchTo packs processor, engine,
 * parameter, index and value into a Context and picks an entry function by index range; that
 * function works out the position inside its block and makes the call. Nothing is kept between
 * calls, so an entry that depends on another parameter, such as a sync switch, reads it from the
 * processor at that moment. Free and synced partners feed one engine setting: the inactive one is
 * skipped, and the switch reapplies whichever becomes active. Some entries also set other
 * parameters, so their guards must keep two entries from triggering each other endlessly.
 */
#pragma once

// The entries of the parameter dispatch: what each parameter index does to the engine, written once
// for any engine type with the engine's operations (the sound engine itself, or a test's recorder).
#include "core/DravelAudioProcessor.h"
#include "core/parameters/ParameterTable.h"
#include "engine/PitchTables.h"

namespace parameter_dispatch
{
namespace entries
{
using namespace parameter_table;

inline constexpr int opStride = operatorBlockSize;

// Point-LFO sync divisors and delay sync divisors, by list item - 1.
inline constexpr float pointLfoDivisors[12] = {0.25f, 0.5f,  1.0f,  2.0f,  4.0f, 8.0f,
                                               12.0f, 16.0f, 24.0f, 32.0f, 3.0f, 6.0f};
// A larger divisor gives a shorter time, but the list is not sorted: item 9 (1.3333334) is longer
// than item 2 (2.0). Items are looked up by position, so reordering a table changes what each list
// item means.
inline constexpr float delayDivisors[13] = {1.0f,  2.0f,       4.0f, 8.0f,       12.0f, 16.0f,     24.0f,
                                            32.0f, 1.3333334f, 3.0f, 2.6666667f, 6.0f,  5.3333335f};
// This table has 64 as item 11, so the divisors 3 and 6 are items 12 and 13 here, not 11 and 12 as
// for the point LFOs.
inline constexpr float motionDivisors[13] = {0.25f, 0.5f,  1.0f,  2.0f,  4.0f, 8.0f, 12.0f,
                                             16.0f, 24.0f, 32.0f, 64.0f, 3.0f, 6.0f};

// What one dispatch works with. It holds references and is filled by position in dispatchTo, so
// the order of the fields must match the initialiser there.
template <typename Engine> struct Context
{
    DravelAudioProcessor& processor;
    Engine& engine;
    DvParameter& parameter;
    int index;
    // The value in the parameter's own units, not normalised, read once when the dispatch starts.
    float v;

    int i() const { return (int)v; } // truncated toward zero; the value is always finite here
    // Any non-zero value counts as on, unlike the guards elsewhere that compare a truncated switch
    // value with 1.
    bool on() const { return v != 0.0f; }
    // List items count from 1; entries whose engine setter takes an index from 0 subtract 1
    // themselves.
    int item() const { return (int)v; }

    // Another parameter's present value in its units. A parameter that does not exist reads as 0,
    // which the sync guards take as switched off.
    float unitsOf(int other) const
    {
        auto* p = processor.getDvParameter(other);
        return p != nullptr ? (float)p->value : 0.0f;
    }
    // Used by the sync switches to have a partner applied under the new mode. The partner's guard
    // reads the switch back through unitsOf, so the switch's new value must be stored before its
    // entry runs.
    void reapply(int other) const { processor.reapplyParameter(other); }
    // Sets another parameter in its units and tells the host.
    void setWithHost(int other, float units) const
    {
        // setParameterValue takes a normalised value, hence the conversion from units; an unknown
        // index does nothing.
        if (auto* p = processor.getDvParameter(other))
            processor.setParameterValue(other, p->normalise(units), true);
    }
    double secondsPerBeat() const { return processor.secondsPerBeat; }
    double beatsPerSecond() const { return processor.beatsPerSecond; }
    int denominator() const { return processor.timeSigDenominator; }
};

// The item is clamped to the table, so 0 or less gives the first divisor and anything past the end
// gives the last.
template <size_t N> float divisor(const float (&table)[N], int item)
{
    return table[(size_t)juce::jlimit(1, (int)N, item) - 1];
}

// One operator's block, where r is the offset that means the same thing for each operator. Offsets
// 0 to 40 come in groups of four, one parameter per point, apart from the enable switch at 16. The
// LFO calls number the points 0 to 3, while the position calls number them 1 to 4.
template <typename Engine> void operatorEntry(const Context<Engine>& c)
{
    const int k = c.parameter.operatorIndex;
    const int r = c.index - opStride * k;
    Engine& e = c.engine;

    if (r <= 3)
    {
        // A free speed counts only while this point's sync switch, 17 further on, is off. For
        // offset 2 that is offset 19.
        if ((int)c.unitsOf(c.index + 17) == 0)
            e.setPointLfoSpeed(0, k, r, c.v);
    }
    else if (r <= 7)
        e.setPointLfoRange(0, k, r - 4, c.v);
    else if (r <= 11)
    {
        // The second axis has its switches at offsets 21 to 24, so the distance is 13 here.
        if ((int)c.unitsOf(c.index + 13) == 0)
            e.setPointLfoSpeed(1, k, r - 8, c.v);
    }
    else if (r <= 15)
        e.setPointLfoRange(1, k, r - 12, c.v);
    else if (r == 16)
        e.setPointLfosEnabled(k, c.on());
    else if (r <= 20)
    {
        e.setPointLfoSync(0, k, r - 17, c.on());
        // On applies the synced rate, off the free speed: the switch at offset 18 leads to 26 or
        // to 1. Without this the engine would keep the speed of the mode just left until the
        // partner next changed.
        c.reapply(c.on() ? c.index + 8 : c.index - 17);
    }
    else if (r <= 24)
    {
        e.setPointLfoSync(1, k, r - 21, c.on());
        // The same for the second axis: offset 22 leads to 30 when on and to 9 when off.
        c.reapply(c.on() ? c.index + 8 : c.index - 13);
    }
    else if (r <= 32)
    {
        // Offsets 25 to 28 are the first axis and 29 to 32 the second; offset 30 gives axis 1,
        // point 1, whose switch is at 22.
        const int axis = r <= 28 ? 0 : 1;
        const int point = r - (axis == 0 ? 25 : 29);
        if ((int)c.unitsOf(c.index - 8) == 1)
        {
            // With denominator 4 and 0.5 seconds per beat the base period is 2 seconds, so item 3
            // (divisor 1) gives 0.5 Hz and item 5 (divisor 4) gives 2 Hz.
            const double hz = divisor(pointLfoDivisors, c.item()) / (c.denominator() * c.secondsPerBeat());
            e.setPointLfoSpeed(axis, k, point, (float)hz);
        }
    }
    else if (r <= 36)
        e.setControlPointPosition(0, k, r - 32, c.v);
    else if (r <= 40)
        e.setControlPointPosition(1, k, r - 36, c.v);
    else
        switch (r)
        {
        case 41:
            e.setWaveType(k, c.item() - 1);
            break;
        case 42:
            e.setDestWaveType(k, c.item() - 1);
            break;
        case 43:
            e.setWaveTypeMix(k, c.v);
            break;
        case 44:
            e.setInterpType(k, c.item() - 1);
            break;
        case 45:
            e.setDestInterpType(k, c.item() - 1);
            break;
        case 46:
            e.setInterpTypeMix(k, c.v);
            break;
        case 47:
            e.setInterpWindow(k, c.item() - 1);
            break;
        case 48:
            e.setInterpCycle(k, (double)c.v);
            break;
        case 49:
            e.setInterpAmp(k, c.v);
            break;
        case 50:
            e.setPhaseMapMode(k, c.item() - 1);
            break;
        case 51:
            e.setPhaseMapDepth(k, c.v);
            break;
        case 52:
        case 53:
        case 54:
        case 55:
        case 56:
            // Five neighbouring parameters map to stages 0 to 4, so offset 54 is stage 2.
            e.setEnvelopeStage(k, r - 52, c.v);
            break;
        case 57:
        case 58:
        case 59:
            e.setOperatorPitch(k, r - 57, c.i());
            break;
        case 60:
            e.setOperatorContinuous(k, c.v);
            break;
        case 61:
            e.setOperatorHarmonic(k, c.v);
            break;
        case 62:
            e.setOperatorPan(k, c.v);
            break;
        case 63:
            e.setOperatorFilterRoute(k, c.i());
            break;
        case 64:
            e.setOperatorMix(k, c.v);
            break;
        case 65:
            e.setOperatorSolo(k, c.on());
            break;
        case 66:
            e.setOperatorRandomPhase(k, c.on());
            break;
        default:
            break;
        }
}

// Indices here are absolute, since this block exists once. The switch takes the special cases and
// returns; what falls through is handled by range below, so an index must not be served by both.
template <typename Engine> void effectEntry(const Context<Engine>& c)
{
    Engine& e = c.engine;
    const int index = c.index;
    switch (index)
    {
    case 284:
    case 287:
        e.setFilterCutoff(index == 284 ? 0 : 1, c.v);
        return;
    case 285:
    case 288:
        e.setFilterResonance(index == 285 ? 0 : 1, c.v);
        return;
    case 286:
    case 289:
        e.setFilterType(index == 286 ? 0 : 1, c.item() - 1);
        return;
    case 290:
        // 290 and 291 are a pair of which one is on. Only the value 1 acts, so clearing the
        // partner cannot bounce back, and switching one off by itself leaves the routing as it
        // was.
        if (c.i() == 1)
        {
            e.setFilterSeries(false);
            c.setWithHost(291, 0.0f);
        }
        return;
    case 291:
        if (c.i() == 1)
        {
            e.setFilterSeries(true);
            c.setWithHost(290, 0.0f);
        }
        return;
    case 292:
        // Effect 6 has its switch apart from the others; effects 0 to 5 use 299 to 304.
        e.setEffectEnabled(c.on(), 6);
        return;
    case 314:
    case 315:
        // A free time is kept but not applied while its side is synced: the synced time holds.
        if ((int)c.unitsOf(index + 6) == 0)
            e.setEffectParameter(c.v, index == 314 ? 9 : 10);
        return;
    case 320:
    case 321:
        // 320 leads to 322 when on and to 314 when off; 321 leads to 323 or 315.
        c.reapply(c.on() ? index + 2 : index - 6);
        return;
    case 322:
    case 323:
        // The synced time is the inverse of a rate: with denominator 4 and 0.5 seconds per beat,
        // item 3 (divisor 4) gives 2 / 4 = 0.5. It goes to the same engine parameter, 9 or 10, as
        // the free time.
        if ((int)c.unitsOf(index - 2) == 1)
            e.setEffectParameter(
                (float)(c.denominator() * c.secondsPerBeat() / divisor(delayDivisors, c.item())),
                index == 322 ? 9 : 10);
        return;
    case 324:
        // 324 to 326 continue the numbering at 15 to 17, after the 0 to 14 that come from 305 to
        // 319.
        e.setEffectParameter(c.v, 15);
        return;
    case 325:
        e.setEffectParameter(c.v, 16);
        return;
    case 326:
        e.setEffectParameter(c.v, 17);
        return;
    default:
        break;
    }
    // The two groups of three are in reverse order: 293 to 295 pass 1 as the first argument, 296
    // to 298 pass 0.
    if (index >= 293 && index <= 295)
        e.setEqBand(1, index - 293, c.v);
    else if (index >= 296 && index <= 298)
        e.setEqBand(0, index - 296, c.v);
    else if (index >= 299 && index <= 304)
        e.setEffectEnabled(c.on(), index - 299);
    else if (index >= 305 && index <= 319)
        e.setEffectParameter(c.v, index - 305);
}

template <typename Engine> void modulatorEntry(const Context<Engine>& c)
{
    Engine& e = c.engine;
    auto& bank = e.modulatorBank;
    const int m = (c.index - firstModulatorIndex) / modulatorBlockSize;
    const int base = firstModulatorIndex + modulatorBlockSize * m;
    switch (c.index - base)
    {
    case 0: // Length: a sync length while FreeSync Mode is on
        if ((int)c.unitsOf(base + 2) == 1)
            bank.setModulatorSyncRate(m, c.item() - 1);
        return;
    case 1: // Length Time: seconds while it is off
        if ((int)c.unitsOf(base + 2) == 0)
            bank.setModulatorLength(m, c.v);
        return;
    case 2:
        // Length and Length Time set the same modulator's length, so the one now in force is
        // applied again.
        c.reapply(c.on() ? base : base + 1);
        return;
    case 4:
        e.setModulatorFreeRun(m, c.on());
        return;
    case 5:
        bank.setModulatorDynamic(m, c.on());
        return;
    case 6: // Dynamic Note: 1 unset, 2 learn, 3 the learned note
        // Item 3 changes nothing, which keeps the note already learned. The other items drop the
        // old note first, so a learn starts with none assigned.
        if (c.item() != 3)
        {
            e.setKeySwitchNote(m, -1);
            if (c.item() == 2)
                e.setKeySwitchLearn(m);
            else if ((int)e.keySwitchLearn == m)
                e.setKeySwitchLearn(-1); // unset also ends a learn still waiting for its note
        }
        return;
    case 7:
        bank.setModulatorStartOffset(m, c.v);
        return;
    case 9:
        bank.setModulatorRetrigger(m, c.on());
        return;
    default: // Grid and SnapToGrid belong to the editor
        return;
    }
}

inline constexpr int firstMorphIndex = 484, lastMorphIndex = 495;
inline constexpr int morphSyncRate = 487, morphQuantizeTime = 488, morphSyncSwitch = 489;
inline constexpr int morphX = 490, morphY = 491, morphXLearn = 492, morphYLearn = 493;

// The learn selector of one main-point axis: 1 unset, 2 learn, 3-21 controllers 12-30, 22 the learned
// controller the editor shows.
template <typename Engine> void morphLearnEntry(const Context<Engine>& c)
{
    Engine& e = c.engine;
    const bool isX = c.index == morphXLearn;
    const int target = isX ? morphX : morphY;
    const int other = isX ? morphY : morphX;
    const int item = c.item();

    // Choosing anything else ends a learn still waiting for its controller.
    if (item != 2 && (int)e.controllerLearnTarget == target)
        e.setCcLearnTarget(-1);
    // Leaves before the map is touched, so the learned controller keeps driving this axis.
    if (item == 22)
        return;
    // The axis lets go of its old controller before any new choice; otherwise two controllers
    // could drive it at once. For item 1 this is all that happens.
    const int previous = e.findControllerOfParameter(target);
    if (previous >= 0)
        e.controllerMap[previous] = -1;
    if (item == 2)
        e.setCcLearnTarget(target);
    else if (item >= 3 && item <= 21)
    {
        // Item 3 is controller 12 and item 21 is controller 30.
        const int controller = item + 9;
        if ((int)e.controllerMap[controller] == other)
        {
            // One controller drives one axis: the other axis lets go of it.
            const int otherSelector = isX ? morphYLearn : morphXLearn;
            // Item 1 is unset. The selector is set directly, without the host-notifying path, and
            // the editor is told separately with -1 for no controller.
            if (auto* selector = c.processor.getDvParameter(otherSelector))
                selector->setValue(selector->normalise(1.0f));
            c.processor.notifyEditor(isX ? EditorNotification::morphYLearn : EditorNotification::morphXLearn,
                                     -1);
        }
        e.controllerMap[controller] = target;
    }
}

template <typename Engine> void morphEntry(const Context<Engine>& c)
{
    Engine& e = c.engine;
    auto& snapshot = e.snapshot;
    switch (c.index)
    {
    case 484:
        snapshot.setMotionEnabled(c.on());
        return;
    case 485:
        snapshot.setDirection(c.item() - 1);
        return;
    case 486:
        snapshot.setSpeedCurve(c.item() - 1);
        return;
    case morphSyncRate:
        // The synced motion time needs no tempo: with denominator 4, item 3 (divisor 1) gives 4
        // and item 5 (divisor 4) gives 1.
        if ((int)c.unitsOf(morphSyncSwitch) == 1)
            e.setMorphMotionTime((float)(c.denominator() / divisor(motionDivisors, c.item())));
        return;
    case morphQuantizeTime:
        // Multiplying by beats per second brings the free time to the same scale as the synced
        // one: 1.5 at 2 beats per second gives 3.
        if ((int)c.unitsOf(morphSyncSwitch) == 0)
            e.setMorphMotionTime((float)(c.v * c.beatsPerSecond()));
        return;
    case morphSyncSwitch:
        c.reapply(c.on() ? morphSyncRate : morphQuantizeTime);
        return;
    case morphX:
    case morphY:
        // The running motion owns the main point.
        if (snapshot.isMotionRunning())
            return;
        // One axis changes and morphTo receives the whole point, so the other axis stays where it
        // was.
        if (c.index == morphX)
            snapshot.setMainPointX(c.v);
        else
            snapshot.setMainPointY(c.v);
        snapshot.morphTo(snapshot.getMainPoint());
        return;
    case morphXLearn:
    case morphYLearn:
        morphLearnEntry(c);
        return;
    case 494:
        snapshot.setRetrigger(c.on());
        return;
    case 495:
        snapshot.setHold(c.on());
        return;
    default:
        return;
    }
}

template <typename Engine> void masterEntry(const Context<Engine>& c)
{
    // The morph range lies inside the indices that reach this function and is split off first.
    if (c.index >= firstMorphIndex && c.index <= lastMorphIndex)
    {
        morphEntry(c);
        return;
    }
    Engine& e = c.engine;
    switch (c.index)
    {
    case 407:
        e.modulatorBank.selectKeySwitchModulator(c.i());
        return;
    case 408:
    {
        const int mode = c.i();
        e.setVoiceMode(mode);
        // Re-send the unison count so the mono voice count follows it.
        if (auto* unison = c.processor.getDvParameter(411))
            c.processor.setValueTellingHost(*unison, unison->getValue());
        // Mode 1 switches legato (410) off, and mode 2 leaves it alone. Entry 410 changes the mode
        // only when legato goes on, so the two entries cannot chase each other. The editor then
        // shows the count that belongs to the mode: 409 for mode 1, 411 for mode 2.
        if (mode == 1)
        {
            c.setWithHost(410, 0.0f);
            c.processor.notifyEditor(EditorNotification::polyphony, (int)c.unitsOf(409));
        }
        else if (mode == 2)
            c.processor.notifyEditor(EditorNotification::polyphony, (int)c.unitsOf(411));
        return;
    }
    case 409:
        // The polyphony is passed on in voice mode 1 alone; in another mode the parameter just
        // keeps its value.
        if ((int)c.unitsOf(408) == 1)
            e.setPolyphony(c.i());
        return;
    case 410:
        if (c.v == 0.0f)
            e.setLegato(false);
        else
        {
            // Legato needs voice mode 2, so the mode is set before legato is switched on.
            c.setWithHost(408, 2.0f);
            e.setLegato(true);
        }
        return;
    case 411:
    case 412:
    case 413:
        e.setUnison(c.index - 411, c.i());
        return;
    case 414:
        e.setGlide(c.v);
        return;
    case 415:
        e.setVelocityCurve(c.item() - 1);
        return;
    case 416:
    {
        // Upward bends take their range from 418 and downward ones from 417. The range is a list
        // item counting from 1, hence the subtraction: item 3 is 2 semitones, so a bend of 0.5
        // gives 1 semitone, and item 1 gives no bend.
        const float range = c.unitsOf(c.v >= 0.0f ? 418 : 417);
        e.setPitchBendRatio(semitonesToPitchRatio((range - 1.0f) * c.v));
        return;
    }
    case 419:
        e.setMasterVolume(c.v);
        return;
    case 420:
        // The pedal is down only above the midpoint, where on() would accept any non-zero value.
        e.setSustainPedal(c.v > 0.5f);
        return;
    case 421:
        e.setSequencerEnabled(c.on());
        return;
    case 422:
        e.setSequencerHold(c.on());
        return;
    case 423:
        e.setSequencerInputQuantize(c.on());
        return;
    case 496:
        e.setVelocityModAttack(c.v);
        return;
    case 497:
        e.setVelocityModRelease(c.v);
        return;
    case 498:
        e.setVelocityModReverse(c.on());
        return;
    case 501:
        e.setOversampling(c.item() - 1);
        return;
    case 502:
        e.setConcertPitch(c.i());
        return;
    default:
        return;
    }
}

// Note sequencers (424 + 7s) and mod sequencers (452 + 4m).
template <typename Engine> void sequencerEntry(const Context<Engine>& c)
{
    Engine& e = c.engine;
    // The note sequencers come first: index 431 is 7 past the start, so sequencer 1, offset 0.
    if (c.index < firstSeqModIndex)
    {
        const int s = (c.index - firstSequencerIndex) / sequencerBlockSize;
        auto& sequencer = *e.sequencers[s];
        switch ((c.index - firstSequencerIndex) % sequencerBlockSize)
        {
        case 0: // Rate, while synced
            if ((int)c.unitsOf(c.index + 5) == 1)
                sequencer.setSyncedRate(c.item() - 1);
            return;
        case 1: // Quantize Time, while free
            if ((int)c.unitsOf(c.index + 4) == 0)
                e.setSequencerTime(s, c.v);
            return;
        case 2:
            e.setSequencerSwing(s, c.v);
            return;
        case 3:
            sequencer.setDirection(c.item() - 1);
            return;
        case 4:
            e.setSequencerSteps(s, c.i());
            return;
        case 5: // Sync Switch
            c.reapply(c.on() ? c.index - 5 : c.index - 4);
            return;
        default: // Switch: the four form a radio group
            // Switching one off does nothing, so clearing the others below cannot select anything,
            // and the last chosen sequencer stays selected.
            if (c.i() != 1)
                return;
            e.selectSequencer(s);
            for (int other = 0; other < 4; ++other)
                if (other != s)
                    if (auto* p =
                            c.processor.getDvParameter(firstSequencerIndex + sequencerBlockSize * other + 6))
                        p->setValue(0.0f);
            return;
        }
    }

    // Index 458 is 6 past the start of this range: sequencer 1, offset 2, its steps.
    const int m = (c.index - firstSeqModIndex) / seqModBlockSize;
    switch ((c.index - firstSeqModIndex) % seqModBlockSize)
    {
    case 0: // Rate, while synced
        if ((int)c.unitsOf(c.index + 3) == 1)
            e.setModSequencerSyncedRate(m, c.item() - 1);
        return;
    case 1: // Quantize Time, while free
        if ((int)c.unitsOf(c.index + 2) == 0)
            e.setModSequencerTime(m, c.v);
        return;
    case 2:
        e.setModSequencerSteps(m, c.i());
        return;
    default: // Sync Switch
        // The switch is the last of its four, so Rate is 3 back and Quantize Time 2 back.
        c.reapply(c.on() ? c.index - 3 : c.index - 2);
        return;
    }
}

} // namespace entries

// Runs parameter's entry on engine; the parameter belongs to processor.
template <typename Engine>
void dispatchTo(DravelAudioProcessor& processor, Engine& engine, DvParameter& parameter)
{
    using namespace entries;
    // Index and value are copied here; if an entry causes this parameter to change again, the
    // running entry still works with the old value.
    const Context<Engine> c{processor, engine, parameter, parameter.getParameterIndex(), parameter.value};
    if (c.index < firstFmIndex)
        operatorEntry(c);
    else if (c.index < firstEffectIndex)
    {
        // Sixteen amounts would fill a 4 by 4 grid row by row: j = 6 gives the arguments 2 and 1.
        const int j = c.index - firstFmIndex;
        c.engine.setFmAmount(j % 4, j / 4, c.v);
    }
    else if (c.index < firstModulatorIndex)
        effectEntry(c);
    else if (c.index < firstMasterIndex)
        modulatorEntry(c);
    else if (c.index >= firstSequencerIndex && c.index < firstMorphIndex)
        sequencerEntry(c);
    else
        masterEntry(c);
}
} // namespace parameter_dispatch
