/*
 * Runs a whole processor, assigns modulation sources to destinations and checks what reaches the
 * engine. assignMacroControl turns a source index and a destination id into slots: one per voice,
 * one per voice Synth operator, or one global. A slot's update() combines its parameter's knob
 * value with depth times source output, and hands the result in units to its owner, which writes
 * it where the parameter's own setter would. Rendered blocks supply the notes that start, release
 * and stop slots. The target, update and playing lists hold pointers to slots, so several tests
 * end by checking them after voices were rebuilt or modulations removed.
 */
#include <gtest/gtest.h>

#include "core/DravelAudioProcessor.h"
#include "support/AllocationCounter.h"
#include "support/ProcessorUnits.h"
#include "engine/modulation/ModulationDestinations.h"

#include <atomic>
#include <cmath>
#include <optional>
#include <set>
#include <thread>

namespace md = modulation_destinations;

namespace
{
// Two numberings of the same control: 62 is the parameter index the knob is set through, 132 the
// destination id a slot is assigned by. The pan runs from -100 to 100, so a normalised 0.5 is its
// centre, 0.
constexpr int osc1Pan = 62, panDestination = 132;

// Makes modulator m output `output` (-1 to 1) everywhere.
void flatCurve(DravelAudioProcessor& p, int m, float output)
{
    // Drag points are stored from 0 to 1 while the output runs from -1 to 1: output 1 gives height
    // 1, 0 gives 0.5, -1 gives 0.
    const float y = (output + 1.0f) * 0.5f;
    // Two end points of equal height make the output the same at every position, so a test can
    // call update() without first rendering to some known place on the curve.
    p.instrument.modulatorBank.getModulator(m)->setDragPoints({{0.0f, y}, {1.0f, y}}, {1.0f, 1.0f}, -1, -1);
}

Instrument& engineOf(DravelAudioProcessor& p)
{
    return p.instrument;
}

// Every slot the engine has now: each voice's four, each voice Synth operator's three, the global ones.
std::set<const MacroControl*> liveSlots(Instrument& e)
{
    // The slots are told apart by address, so the set describes the engine only until the next
    // polyphony change and has to be built again after it.
    std::set<const MacroControl*> live;
    for (int v = 0; v < e.voicePool.getSlotCount(); ++v)
        for (auto& s : e.voicePool.getSlot(v)->slots)
            live.insert(&s);
    for (auto* synth : e.voiceSynths)
        for (int k = 0; k < 4; ++k)
            for (auto& s : synth->getOperator(k)->pitchSlots)
                live.insert(&s);
    for (auto& s : e.globalSlots)
        live.insert(&s);
    return live;
}

// No target list and no playing list holds a slot that does not exist any more.
void expectListsHoldOnlyLiveSlots(Instrument& e)
{
    const auto live = liveSlots(e);
    // Index 8 is the velocity follower, which has targets like modulators 0 to 7. The callback
    // takes the address of a slot and reads nothing from it, so a stale entry becomes a failed
    // expectation, not a read of freed memory.
    for (int m = 0; m <= 8; ++m)
        e.modulatorBank.getModulator(m)->forEachTarget(
            [&](MacroControl& s) { EXPECT_TRUE(live.count(&s) == 1) << "target of modulator " << m; });
    // Here too the pointer is only looked up in the set and not followed.
    for (int m = 0; m < 8; ++m)
        for (auto* s : e.playingLists[m])
            EXPECT_TRUE(live.count(s) == 1) << "playing list " << m;
    for (auto* s : e.globalUpdateList)
        EXPECT_TRUE(live.count(s) == 1);
}

struct Block
{
    explicit Block(int n = 512) : buffer(2, n) {}
    // The MIDI comes by value because processBlock takes a buffer it may change; without an
    // argument the block has no events. The audio stays in the member afterwards for a test to
    // look at.
    void render(DravelAudioProcessor& p, juce::MidiBuffer midi = {}) { p.processBlock(buffer, midi); }
    juce::AudioBuffer<float> buffer;
};

juce::MidiBuffer noteOn(int note, int velocity)
{
    juce::MidiBuffer m;
    // The cast picks JUCE's overload with a velocity from 0 to 127; the other one takes a float
    // from 0 to 1. The event sits at sample 0, so it acts on the whole block.
    m.addEvent(juce::MidiMessage::noteOn(1, note, (juce::uint8)velocity), 0);
    return m;
}

juce::MidiBuffer noteOff(int note)
{
    juce::MidiBuffer m;
    m.addEvent(juce::MidiMessage::noteOff(1, note), 0);
    return m;
}
} // namespace

TEST(ModulationRouting, ConstructorBindsEverySlotToItsParameter)
{
    DravelAudioProcessor p;
    Instrument& e = engineOf(p);
    for (int id = 0; id < md::numDestinations; ++id)
    {
        // getMacroControl gives one slot for an id, even where voices or operators hold copies of
        // it. The checks after the loop therefore look at some of the copies directly.
        const MacroControl* slot = e.getMacroControl(id);
        ASSERT_NE(slot, nullptr) << id;
        EXPECT_EQ(slot->destinationId, id);
        EXPECT_EQ(slot->parameter, p.getEngineParameter(md::table[(size_t)id].parameterIndex)) << id;
    }
    // Ids run from 0 to 151, so these are the neighbours just outside each end.
    EXPECT_EQ(e.getMacroControl(-1), nullptr);
    EXPECT_EQ(e.getMacroControl(152), nullptr);
    // Every voice and every operator copy, not only the ones getMacroControl shows.
    EXPECT_EQ(e.voicePool.getSlot(7)->slots[3].parameter, p.getEngineParameter(288));
    // An oscillator has 67 parameters, so 61 + 67 * 3 = 262 is the fourth oscillator's Pitch
    // Harmonic, the third of an operator's pitch slots. This is the last slot of the last operator
    // of voice Synth 23.
    EXPECT_EQ(e.voiceSynths[23]->getOperator(3)->pitchSlots[2].parameter, p.getEngineParameter(61 + 67 * 3));
}

TEST(ModulationRouting, EveryDestinationNamesItsParameterAndReachesItsSetter)
{
    // The ids of the Part's groups, written out here by name; the table must agree with them.
    std::vector<juce::String> names(md::numDestinations);
    names[0] = "FX Filter1 Cutoff";
    names[1] = "FX Filter2 Cutoff";
    names[2] = "FX Filter1 Resonance";
    names[3] = "FX Filter2 Resonance";
    const char* effects[] = {
        "FX Dist",         "FX Dist Gain",        "FX Dist Mix",         "FX Chorus Freq",
        "FX Chorus Depth", "FX Chorus Mix",       "FX Phaser Rate",      "FX Phaser Feedback",
        "FX Phaser Depth", "FX Delay Feedback",   "FX Delay Mix",        "FX Reverb Width",
        "FX Reverb Size",  "FX Reverb Mix",       "FX EQ Low Freq",      "FX EQ Mid Freq",
        "FX EQ High Freq", "FX EQ Low Freq Gain", "FX EQ Mid Freq Gain", "FX EQ High Freq Gain"};
    // The twenty effect names fill ids 4 to 23 in the order listed, so that order is part of what
    // is tested.
    for (int i = 0; i < 20; ++i)
        names[(size_t)(4 + i)] = effects[i];
    for (int k = 0; k < 4; ++k)
    {
        const juce::String osc = "Osc" + juce::String(k + 1) + " ";
        names[(size_t)(24 + k)] = osc + "Pitch Cent";
        names[(size_t)(28 + k)] = osc + "Pitch Continuous";
        names[(size_t)(32 + k)] = osc + "Pitch Harmonic";
        names[(size_t)(36 + k)] = osc + "Interp Osc Amp";
        names[(size_t)(40 + k)] = osc + "Interp Osc Cycle";
        names[(size_t)(44 + k)] = osc + "PD Depth";
        for (int pt = 0; pt < 4; ++pt)
        {
            // Four blocks of sixteen ids, oscillator first and point second. Osc3 Point2 Y Speed
            // has k = 2 and pt = 1, which makes 80 + 8 + 1 = 89.
            const juce::String point = osc + "Point" + juce::String(pt + 1) + " ";
            names[(size_t)(64 + 4 * k + pt)] = point + "X Speed";
            names[(size_t)(80 + 4 * k + pt)] = point + "Y Speed";
            names[(size_t)(96 + 4 * k + pt)] = point + "X Range";
            names[(size_t)(112 + 4 * k + pt)] = point + "Y Range";
        }
        names[(size_t)(128 + k)] = osc + "Mix";
        names[(size_t)(132 + k)] = osc + "Pan";
        names[(size_t)(136 + k)] = osc + "Wave Type Mix";
        names[(size_t)(140 + k)] = osc + "Osc Type Mix";
    }
    // The digits count from 1: j = 6 is FM23, id 54.
    for (int j = 0; j < 16; ++j)
        names[(size_t)(48 + j)] = "FM" + juce::String(j / 4 + 1) + juce::String(j % 4 + 1);
    for (int m = 0; m < 8; ++m)
        names[(size_t)(144 + m)] = "Mod Modulator " + juce::String(m + 1) + " Offset";

    DravelAudioProcessor p;
    Instrument& e = engineOf(p);
    // Point-LFO speeds apply only while their sync switches are off.
    for (int k = 0; k < 4; ++k)
        for (int j = 17; j <= 24; ++j)
            setUnits(p, 67 * k + j, 0.0f);

    // What the engine holds for a parameter index, read where that parameter's own setter writes.
    // Every global destination has one.
    auto probe = [&](int index) -> std::optional<float>
    {
        Voice& voice = *e.voicePool.getSlot(0);
        // Cutoff is read from channel 0 and resonance from channel 1. The per-voice branch further
        // down compares both values on both channels.
        if (index == 284 || index == 287)
            return voice.getFilter(index == 284 ? 0 : 1, 0)->getAppliedCutoff();
        if (index == 285 || index == 288)
            return voice.getFilter(index == 285 ? 0 : 1, 1)->getResonance();
        if (index >= 268 && index < 284)
        {
            // The second digit of an FM name picks the operator and the first its input: j = 6,
            // FM23, reads fmInputs[1] of operator 2.
            const int j = index - 268;
            return (float)e.voiceSynths[5]->getOperator(j % 4)->fmInputs[j / 4].amount;
        }
        // Ten parameters for each of the eight modulators: index 350 gives (350 - 327) / 10 = 2,
        // the third one.
        if (index >= 327 && index < 407)
            return e.modulatorBank.getModulator((index - 327) / 10)->getStartPosition();
        if (index >= 293 && index <= 295)
            return (float)e.equaliser.left[index - 293].gainDb;
        if (index >= 296 && index <= 298)
            return (float)e.equaliser.left[index - 296].freq;
        // Where a value has a target, that is what is read: this test renders no block, so nothing
        // would carry the value there.
        switch (index)
        {
        case 305:
            return e.distortionLeft.amount.target;
        case 306:
            return e.distortionLeft.drive.target;
        case 307:
            return e.distortionLeft.mix.target;
        case 308:
            return e.chorus.lfoLeft.frequency;
        case 309:
            return e.chorus.depth.target;
        case 310:
            return e.chorus.mix.target;
        case 311:
            return e.phaserLeft.rate;
        case 312:
            return e.phaserLeft.feedback;
        case 313:
            return e.phaserLeft.depth;
        case 316:
            return e.delay.feedback;
        case 319:
            return e.delay.mix.target;
        case 324:
            return e.reverb.getParameters().width;
        case 325:
            return e.reverb.getParameters().roomSize;
        case 326:
            return e.reverb.getParameters().wetLevel;
        default:
            break;
        }
        if (index >= 268)
            return std::nullopt;
        // Four oscillators of 67 parameters fill indices 0 to 267. Index 196 gives k = 2 and r =
        // 62, the third oscillator's pan.
        const int k = index / 67, r = index % 67;
        CtrlPtWavetable& t = *e.templateSynth.getOperator(k);
        // This has to be the Synth whose pitch slots are updated in the loop below. Those slots
        // belong to one operator copy, so reading another Synth would not test that delivery.
        CtrlPtWavetable& v = *e.voiceSynths[9]->getOperator(k);
        // The first sixteen parameters are four groups of four points: X speed, X range, Y speed
        // and Y range. A range is held as the LFO's amplitude.
        if (r <= 3)
            return (float)v.xLfos[r].frequency;
        if (r <= 7)
            return (float)v.xLfos[r - 4].amplitude;
        if (r <= 11)
            return (float)v.yLfos[r - 8].frequency;
        if (r <= 15)
            return (float)v.yLfos[r - 12].amplitude;
        switch (r)
        {
        case 43:
            return (float)v.waveTypeMix;
        case 46:
            return (float)v.interpTypeMix;
        case 48:
            return (float)t.interpCycles;
        case 49:
            return (float)v.interpAmp;
        case 51:
            return v.depth.target;
        case 59:
            return (float)v.cents;
        case 60:
            return (float)v.continuous;
        case 61:
            return (float)v.harmonic;
        case 62:
            return (float)e.operatorPans[k];
        case 64:
            return (float)e.operatorMixTargets[k];
        default:
            // A parameter without a reading here gives no value, and the loop below fails on that
            // for a destination, so a new destination needs a case of its own.
            return std::nullopt;
        }
    };

    for (int id = 0; id < md::numDestinations; ++id)
    {
        const md::Destination d = md::table[(size_t)id];
        DvParameter* param = p.getDvParameter(d.parameterIndex);
        ASSERT_NE(param, nullptr) << id;
        EXPECT_EQ(param->id, names[(size_t)id]) << id;
        // The table is also read backwards, from parameter to destination, so two ids sharing one
        // parameter could not both pass.
        EXPECT_EQ(md::destinationOfParameter(d.parameterIndex), id);
        EXPECT_EQ(d.kind, id <= 3 ? md::Kind::perVoice
                                  : (id >= 24 && id <= 35 ? md::Kind::perVoiceOperator : md::Kind::global))
            << id;

        // A value in units that the parameter can hold exactly, away from its default.
        const float u = param->denormalise(
            param->normalise(param->minValue + 0.3f * (param->maxValue - param->minValue)));
        // This is the normalised value, kept so that the parameter can be put back through
        // setValue between the two ways of setting it and again before the next id.
        const float own = param->getValue();
        const auto before = probe(d.parameterIndex);
        ASSERT_TRUE(before.has_value()) << names[(size_t)id];
        if (id <= 3)
        {
            // The filters ramp from where they are: compare two engines that start alike.
            DravelAudioProcessor modulatedEngine, directEngine;
            Voice& voice = *modulatedEngine.instrument.voicePool.getSlot(0);
            // The value goes straight to the voice that owns the slot, without a source or a
            // depth, so only the step from slot to filter is compared with the setter.
            voice.modulationValueChanged(voice.slots[id], u);
            setUnits(directEngine, d.parameterIndex, u);
            const int filterSlot = d.a;
            for (int channel = 0; channel < 2; ++channel)
            {
                const VxFilter& a = *voice.getFilter(filterSlot, channel);
                const VxFilter& b =
                    *directEngine.instrument.voicePool.getSlot(0)->getFilter(filterSlot, channel);
                EXPECT_EQ(a.getAppliedCutoff(), b.getAppliedCutoff()) << names[(size_t)id];
                EXPECT_EQ(a.getResonance(), b.getResonance()) << names[(size_t)id];
            }
            // Equal results would also come from two paths that both do nothing. The value must
            // therefore differ from the one the untouched engine had.
            EXPECT_NE(d.effect == md::Effect::filterCutoff
                          ? voice.getFilter(filterSlot, 0)->getAppliedCutoff()
                          : voice.getFilter(filterSlot, 0)->getResonance(),
                      *before)
                << names[(size_t)id];
            continue;
        }

        // Through the slot's owner, as an update delivers it...
        MacroControl& slot =
            id <= 3 ? e.voicePool.getSlot(0)->slots[id]
                    : (id <= 35 && id >= 24 ? e.voiceSynths[9]->getOperator(d.a)->pitchSlots[(id - 24) / 4]
                                            : *e.getGlobalSlot(id));
        // No source is assigned: the owner is called as update() would call it. Id 29, for
        // example, uses pitchSlots[(29 - 24) / 4] = pitchSlots[1] of operator 1.
        slot.owner->modulationValueChanged(slot, u);
        const auto modulated = probe(d.parameterIndex);
        // ...and through the parameter's own setter, from the same starting point.
        param->setValue(own);
        // The line before has put the engine back to its starting value; otherwise the modulated
        // value would still be there and the comparison would pass even if the setter wrote
        // nothing.
        setUnits(p, d.parameterIndex, u);
        const auto direct = probe(d.parameterIndex);
        param->setValue(own);

        EXPECT_NE(*modulated, *before) << names[(size_t)id];
        EXPECT_EQ(*modulated, *direct) << names[(size_t)id];
    }
}

// The expected value is the knob plus depth times output, held between 0 and 1. With depth 0.5, a
// knob at 0.2 and output 1 give 0.7, a pan of 40; a knob at 0.9 would reach 1.4 and stops at 1.
TEST(ModulationRouting, DepthSpansTheParameterAroundItsKnobAndClamps)
{
    const struct
    {
        float base, output, expected;
    } cases[] = {
        {0.5f, 1.0f, 1.0f}, {0.5f, -1.0f, 0.0f}, {0.9f, 1.0f, 1.0f}, {0.5f, 0.0f, 0.5f}, {0.2f, 1.0f, 0.7f}};
    for (const auto& c : cases)
    {
        DravelAudioProcessor p;
        Instrument& e = engineOf(p);
        p.getDvParameter(osc1Pan)->setValue(c.base);
        flatCurve(p, 0, c.output);
        // The arguments are source, destination, on or off, depth, whether the slot follows the
        // key switch, and the mod sequencer, which counts only for sources from 9 up.
        e.assignMacroControl(0, panDestination, true, 0.5f, false, 0);
        MacroControl& slot = *e.getGlobalSlot(panDestination);
        // One update() by hand computes the normalised value and the value in units and delivers
        // the latter to the engine, so no block has to be rendered.
        slot.update();
        EXPECT_FLOAT_EQ(slot.normalisedValue, c.expected) << c.base << " " << c.output;
        EXPECT_FLOAT_EQ(slot.realValue, -100.0f + 200.0f * c.expected);
        EXPECT_FLOAT_EQ(e.operatorPans[0], slot.realValue);             // the engine's pan follows
        EXPECT_FLOAT_EQ(p.getDvParameter(osc1Pan)->getValue(), c.base); // the knob stays the centre
    }
}

TEST(ModulationRouting, VelocityFollowerMovesByTheNoteVelocity)
{
    DravelAudioProcessor p;
    Instrument& e = engineOf(p);
    setUnits(p, 496, 0.0f); // "Mod Velocity Attack" 0: the follower jumps to 1
    EXPECT_EQ(e.modulatorBank.getVelocityModulator().getAttackCoefficient(), 1.0f);
    e.assignMacroControl(8, panDestination, true, 0.5f, false, 0);
    MacroControl& slot = *e.getGlobalSlot(panDestination);

    Block b;
    // The note must be rendered before update(), since the follower takes its level from it. 64 /
    // 127 is about 0.504; with depth 0.5 around a centred knob that is 0.752 normalised, a pan of
    // about 50.4. Unlike a curve, the follower moves the value to one side only.
    b.render(p, noteOn(60, 64));
    slot.update();
    EXPECT_NEAR(slot.normalisedValue, 0.5f + 0.5f * 64.0f / 127.0f, 1e-6f);
    EXPECT_NEAR(e.operatorPans[0], 100.0f * 64.0f / 127.0f, 1e-3f);
}

TEST(ModulationRouting, FindsDestinationsByParameterId)
{
    DravelAudioProcessor p;
    Instrument& e = engineOf(p);
    // Ids count oscillators and modulators from 0: Osc2 Pitch Cent is 24 + 1, and Modulator 8
    // Offset is 144 + 7.
    EXPECT_EQ(e.findMacroControlId("Osc2 Pitch Cent"), 25);
    EXPECT_EQ(e.findMacroControlId("FX Filter1 Cutoff"), 0);
    EXPECT_EQ(e.findMacroControlId("Mod Modulator 8 Offset"), 151);
    EXPECT_EQ(e.findMacroControlId("Osc1 Pitch Oct"), -1); // a parameter, but no destination
    EXPECT_EQ(e.findMacroControlId("OP1 Pan"), -1);        // display names are not ids
    EXPECT_EQ(e.findMacroControlId(""), -1);
}

TEST(ModulationRouting, AssigningTwiceListsOnceAndAnotherSourceTakesTheSlotOver)
{
    DravelAudioProcessor p;
    Instrument& e = engineOf(p);
    ModulatorBank& bank = e.modulatorBank;
    MacroControl& global = *e.getGlobalSlot(panDestination);

    for (int pass = 0; pass < 2; ++pass)
    {
        // The first pass assigns with depth 0.25 and the second with 0.5, so the depth shows that
        // the repeat was taken in while the list sizes show that it added no entry.
        e.assignMacroControl(2, panDestination, true, 0.25f + 0.25f * (float)pass, false, 0);
        e.assignMacroControl(2, 0, true, 0.3f, false, 0);
    }
    EXPECT_FLOAT_EQ(global.depth, 0.5f); // a second assignment changes the depth
    EXPECT_EQ(e.globalUpdateList.size(), 1);
    // The global destination is one target; the per-voice one adds a target for each voice,
    // sounding or not.
    EXPECT_EQ(bank.getModulator(2)->getNumTargets(), 1 + e.voicePool.getSlotCount());
    EXPECT_TRUE(e.isPlayingMacroControl(2, &global));
    // A global slot plays from the moment it is assigned. No note has been played, so the voices'
    // slots are targets but not in this list.
    EXPECT_EQ(e.playingLists[2].size(), 1);

    // Assigning an enabled slot to another source moves it there.
    e.assignMacroControl(4, panDestination, true, 0.5f, false, 0);
    // A slot has one source at a time, so the move has to take it out of the old modulator's
    // target and playing lists as well as enter it in the new ones.
    EXPECT_FALSE(bank.getModulator(2)->hasTarget(&global));
    EXPECT_TRUE(bank.getModulator(4)->hasTarget(&global));
    EXPECT_FALSE(e.isPlayingMacroControl(2, &global));
    EXPECT_TRUE(e.isPlayingMacroControl(4, &global));

    // Sources and destinations outside their ranges change nothing.
    e.assignMacroControl(-1, 133, true, 0.5f, false, 0);
    e.assignMacroControl(0, 152, true, 0.5f, false, 0);
    e.assignMacroControl(9, 133, true, 0.5f, false, 8); // no ninth mod sequencer
    EXPECT_FALSE(e.getGlobalSlot(133)->enabled);
    EXPECT_EQ(e.globalUpdateList.size(), 1);

    // A depth that is not a number modulates nothing.
    e.assignMacroControl(4, panDestination, true, std::nanf(""), false, 0);
    // A NaN that got through would fail this too, as it equals nothing.
    EXPECT_EQ(global.depth, 0.0f);
}

TEST(ModulationRouting, EverySourceFromNineUpIsTheModSequencerItsIndexNames)
{
    DravelAudioProcessor p;
    Instrument& e = engineOf(p);
    // From 9 up the source number itself does not matter: 255 with sequencer 5 means
    // modSequencers[5]. Sequencers run from 0 to 7, so 8 and -1 name none, and a negative source
    // is refused even with a good sequencer index.
    const struct
    {
        int source, sequencer;
        int expected; // the mod sequencer that drives the destination, -1 none
    } cases[] = {
        {9, 0, 0}, {10, 3, 3}, {12, 7, 7}, {255, 5, 5}, {9, 8, -1}, {11, -1, -1}, {-1, 2, -1}, {-9, 2, -1},
    };
    for (int id : {panDestination, 0}) // a global destination and a per-voice one
        for (const auto& c : cases)
        {
            SCOPED_TRACE(testing::Message()
                         << "destination " << id << " source " << c.source << " sequencer " << c.sequencer);
            e.assignMacroControl(c.source, id, true, 0.4f, false, c.sequencer);
            MacroControl& slot = *e.getMacroControl(id);
            if (c.expected < 0)
            {
                // Each accepted case is unassigned before the next begins, so a disabled slot here
                // means that this call enabled nothing.
                EXPECT_FALSE(slot.enabled);
                continue;
            }
            Modulator* sequencer = e.modSequencers[c.expected];
            ASSERT_TRUE(slot.enabled);
            EXPECT_EQ(slot.source.get(), sequencer);
            // Whatever number was passed, the slot reports the one shared index for sequencers;
            // which of them it is stands in sequencerIndex.
            EXPECT_EQ(slot.getSourceIndex(), Modulator::sequencerIndex);
            EXPECT_EQ(slot.sequencerIndex, c.expected);
            EXPECT_TRUE(sequencer->hasTarget(&slot));

            // Unassigned through the same source index, whatever it is.
            e.assignMacroControl(c.source, id, false, 0.4f, false, c.sequencer);
            EXPECT_FALSE(slot.enabled);
            // For destination 0 this covers the slots of all voices, though only one of them is
            // looked at above.
            EXPECT_EQ(sequencer->getNumTargets(), 0);
        }
    expectListsHoldOnlyLiveSlots(e);
}

TEST(ModulationRouting, UnassigningReturnsTheDestinationToItsKnobOnce)
{
    DravelAudioProcessor p;
    Instrument& e = engineOf(p);
    // A pan of 20 is 0.6 normalised. Output 1 at depth 0.5 would make 1.1, which is held at 1,
    // hence the 100 expected after the update.
    setUnits(p, osc1Pan, 20.0f);
    flatCurve(p, 1, 1.0f);
    e.assignMacroControl(1, panDestination, true, 0.5f, false, 0);
    MacroControl& slot = *e.getGlobalSlot(panDestination);
    slot.update();
    EXPECT_FLOAT_EQ(e.operatorPans[0], 100.0f);

    // Stands in for the slot's owner and records what is delivered, so that the number of
    // deliveries can be checked and not just the final pan.
    struct Spy : ModulatorListener
    {
        void modulationValueChanged(const MacroControl&, float v) override { values.push_back(v); }
        std::vector<float> values;
    } spy;
    ModulatorListener* engineOwner = slot.owner;
    slot.owner = &spy;
    e.assignMacroControl(1, panDestination, false, 0.5f, false, 0);
    e.assignMacroControl(1, panDestination, false, 0.5f, false, 0);
    // The real owner must be back before the slot is used again: the spy is a local that is gone
    // before the processor, and the pan checks below need deliveries to reach the engine.
    slot.owner = engineOwner;
    // The first call delivers the knob's 20; the second finds the slot already off and delivers
    // nothing.
    EXPECT_EQ(spy.values, std::vector<float>{20.0f});

    // The same round again with the real owner in place, to see the knob's value arrive in the
    // engine's pan.
    e.assignMacroControl(1, panDestination, true, 0.5f, false, 0);
    slot.update();
    e.assignMacroControl(1, panDestination, false, 0.5f, false, 0);
    EXPECT_FLOAT_EQ(e.operatorPans[0], 20.0f);
    EXPECT_FALSE(slot.enabled);
    EXPECT_EQ(slot.source.get(), nullptr);
    EXPECT_TRUE(e.globalUpdateList.isEmpty());
    EXPECT_FALSE(e.isPlayingMacroControl(1, &slot));
    EXPECT_EQ(e.modulatorBank.getModulator(1)->getNumTargets(), 0);

    // An enabled slot without a source (never made by the routing) updates nothing.
    slot.enabled = true;
    slot.update();
    EXPECT_FLOAT_EQ(e.operatorPans[0], 20.0f);
    slot.enabled = false;
}

TEST(ModulationRouting, PointLfoSpeedsHoldWhileTheirSyncSwitchIsOn)
{
    DravelAudioProcessor p;
    Instrument& e = engineOf(p);
    for (int id = 64; id < 96; ++id)
    {
        const md::Destination d = md::table[(size_t)id];
        const int sync = md::syncSwitchOf(id);
        // Ids 64 to 79 are the X speeds and 80 to 95 the Y speeds; the table gives the oscillator
        // in a and the point in b.
        const bool x = id < 80;
        auto speed = [&]
        {
            return (float)(x ? e.voiceSynths[0]->getOperator(d.a)->xLfos[d.b]
                             : e.voiceSynths[0]->getOperator(d.a)->yLfos[d.b])
                .frequency;
        };
        ASSERT_EQ(p.getDvParameter(sync)->id, "Osc" + juce::String(d.a + 1) + " Point" +
                                                  juce::String(d.b + 1) + (x ? " X" : " Y") + " SyncSwitch");
        setUnits(p, sync, 1.0f);
        const float synced = speed();
        // The same value is delivered twice, with the switch on and then off. The second delivery
        // shows that the first was held back by the switch and not lost for another reason.
        e.modulationValueChanged(*e.getGlobalSlot(id), 6.0f);
        EXPECT_EQ(speed(), synced) << id;
        setUnits(p, sync, 0.0f);
        e.modulationValueChanged(*e.getGlobalSlot(id), 6.0f);
        EXPECT_NE(speed(), synced) << id;
    }
}

TEST(ModulationRouting, EnvelopeSlotsRetriggerAtNoteOnAndReleaseWhenTheLastKeyIsUp)
{
    DravelAudioProcessor p;
    Instrument& e = engineOf(p);
    setUnits(p, 327 + 4, 0.0f); // "Mod Modulator 1 Loop Switch" off: an envelope
    e.assignMacroControl(0, panDestination, true, 0.5f, false, 0);
    MacroControl& slot = *e.getGlobalSlot(panDestination);

    Block b;
    b.render(p, noteOn(60, 100));
    b.render(p, noteOn(64, 100));
    EXPECT_FALSE(slot.released);
    EXPECT_GT(slot.position, 0.0f);
    // Both notes share the one global slot, so its release waits for the last held key, not for
    // the note that started it.
    b.render(p, noteOff(60));
    EXPECT_FALSE(slot.released); // a key is still held
    b.render(p, noteOff(64));
    EXPECT_TRUE(slot.released);
    b.render(p, noteOn(67, 100));
    EXPECT_FALSE(slot.released);
    EXPECT_LT(slot.position, 50.0f); // started again from the start offset
}

TEST(ModulationRouting, AReleasedVoiceSlotKeepsItsReleaseThroughLaterNoteOffs)
{
    DravelAudioProcessor p;
    Instrument& e = engineOf(p);
    setUnits(p, 327 + 4, 0.0f); // modulator 1 as an envelope
    setUnits(p, 284, 2000.0f);
    setUnits(p, 56, 10.0f); // "Osc1 AmpEnv Release" about 2 s: the released voice sounds on
    // Destination 0 is per voice, so each note has a slot of its own and lets go of it with its
    // own key, unlike the global slot in the test before.
    e.assignMacroControl(0, 0, true, 0.5f, false, 0);

    Block b;
    b.render(p, noteOn(60, 100));
    for (int i = 0; i < 60; ++i) // past the sustain point
        b.render(p);
    b.render(p, noteOn(64, 100));
    b.render(p, noteOff(60));
    // The voice is found by its note, since nothing here fixes which pool slot it was given. Its
    // long release keeps it among the active ones.
    Voice* first = nullptr;
    for (auto* v : e.voicePool.getActiveVoices())
        if (v->currentNote.note == 60)
            first = v;
    ASSERT_NE(first, nullptr);
    const MacroControl& slot = first->slots[0];
    ASSERT_TRUE(slot.released);
    const float scale = slot.releaseScale;
    // The release moves on for five blocks, so a scale taken again at the next note off would
    // differ from the one stored.
    for (int i = 0; i < 5; ++i)
        b.render(p);
    // This is the last key up, the event that releases global slots. A voice slot that is already
    // in its release must not start it a second time.
    b.render(p, noteOff(64));
    EXPECT_EQ(slot.releaseScale, scale);
}

TEST(ModulationRouting, PolyphonyChangeReassignsVoiceSlotsAndLeavesNoStaleEntries)
{
    DravelAudioProcessor p;
    Instrument& e = engineOf(p);
    setUnits(p, 284, 2000.0f);                        // room for the modulation to move the cutoff
    e.assignMacroControl(1, 0, true, 0.4f, false, 0); // filter 1 cutoff from modulator 2
    e.assignMacroControl(8, 3, true, 0.2f, false, 0); // filter 2 resonance from velocity

    Block b;
    for (int note : {60, 62, 64, 65, 67})
        b.render(p, noteOn(note, 90));
    EXPECT_GT(e.playingLists[1].size(), 0);
    // Unassigned while its voices still sound: the stopping voices must not leave entries behind.
    e.assignMacroControl(8, 3, false, 0.2f, false, 0);
    e.assignMacroControl(8, 3, true, 0.2f, false, 0);
    e.assignMacroControl(1, 1, true, 0.5f, false, 0);
    b.render(p, noteOn(69, 90));
    e.assignMacroControl(1, 1, false, 0.5f, false, 0);
    // Unassigning switches a slot off, so a disabled entry in a playing list is one that was left
    // behind when its voice was stopped or its destination freed.
    for (auto& list : e.playingLists)
        for (auto* s : list)
            EXPECT_TRUE(s->enabled);

    e.setPolyphony(4);
    ASSERT_EQ(e.voicePool.getSlotCount(), 4);
    expectListsHoldOnlyLiveSlots(e);
    for (int v = 0; v < 4; ++v)
    {
        const Voice& voice = *e.voicePool.getSlot(v);
        // The assignments must survive the rebuild with source and depth, and destination 1, freed
        // above, must stay off. The owner has to be this voice itself: a pointer carried over from
        // an earlier voice would send the modulation elsewhere.
        EXPECT_TRUE(voice.slots[0].enabled);
        EXPECT_EQ(voice.slots[0].getSourceIndex(), 1);
        EXPECT_FLOAT_EQ(voice.slots[0].depth, 0.4f);
        EXPECT_EQ(voice.slots[0].owner, &voice);
        EXPECT_TRUE(voice.slots[3].enabled);
        EXPECT_EQ(voice.slots[3].getSourceIndex(), 8);
        EXPECT_FALSE(voice.slots[1].enabled);
    }
    // Exactly one target per voice: more would mean that slots of the former voices are still
    // listed.
    EXPECT_EQ(e.modulatorBank.getModulator(1)->getNumTargets(), 4);
    EXPECT_EQ(e.modulatorBank.getVelocityModulator().getNumTargets(), 4);

    // The new voices play their modulation.
    for (int note : {60, 64, 67})
        b.render(p, noteOn(note, 90));
    for (int i = 0; i < 20; ++i)
        b.render(p);
    expectListsHoldOnlyLiveSlots(e);
    // Compares with the cutoff the knob alone gives, so the modulation must have reached the
    // filter of a voice in the new pool.
    EXPECT_NE(e.voicePool.getSlot(0)->getFilter(0, 0)->getAppliedCutoff(),
              Voice::cutoffHz(p.getDvParameter(284)->value));

    e.setPolyphony(12);
    expectListsHoldOnlyLiveSlots(e);
    EXPECT_EQ(e.modulatorBank.getModulator(1)->getNumTargets(), 12);
}

TEST(ModulationRouting, ClearAllModulationsEmptiesEveryList)
{
    DravelAudioProcessor p;
    Instrument& e = engineOf(p);
    // Covers a per-voice, a per-operator and two global destinations, one of them driven by a mod
    // sequencer and one following the key switch, so that each kind of list has something to
    // empty.
    e.assignMacroControl(0, 0, true, 0.4f, false, 0);
    e.assignMacroControl(3, 25, true, 0.4f, false, 0);
    e.assignMacroControl(9, 140, true, 0.4f, false, 2);
    e.assignMacroControl(5, 50, true, 0.4f, true, 0);
    // This leaves modulator 4 with two points, so the three counted at the end show that clearing
    // resets the curve as well.
    flatCurve(p, 3, 1.0f);
    Block b;
    b.render(p, noteOn(60, 90));

    e.clearAllModulations();
    // Goes through the copies in all voices and operators, not just the one getMacroControl shows.
    for (int id = 0; id < md::numDestinations; ++id)
        e.forEachSlotOf(id,
                        [&](MacroControl& s)
                        {
                            EXPECT_FALSE(s.enabled) << id;
                            EXPECT_FALSE(s.followKeySwitch) << id;
                        });
    for (int m = 0; m <= 8; ++m)
        EXPECT_EQ(e.modulatorBank.getModulator(m)->getNumTargets(), 0);
    EXPECT_FALSE(e.modSequencers[2]->hasTargets());
    EXPECT_TRUE(e.globalUpdateList.isEmpty());
    for (auto& list : e.playingLists)
        EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(e.modulatorBank.getModulator(3)->getDragPoints().size(), 3u); // the default curve again
}

TEST(ModulationRouting, CurveEditsWhileTheEngineRenders)
{
    DravelAudioProcessor p;
    Instrument& e = engineOf(p);
    setUnits(p, 284, 2000.0f);
    setUnits(p, 327 + 1, 0.1f); // "Mod Modulator 1 Length Time"
    setUnits(p, 327 + 2, 0.0f); // free lengths
    e.assignMacroControl(0, 0, true, 0.5f, false, 0);
    Block b;
    b.render(p, noteOn(57, 110));

    std::atomic<bool> done{false};
    // This thread plays the part of the curve editor and replaces the curve again and again while
    // the test's own thread renders with it.
    std::thread editor(
        [&]
        {
            for (int i = 0; i < 300; ++i)
            {
                const float y = (float)(i % 10) / 10.0f;
                e.modulatorBank.getModulator(0)->setDragPoints({{0.0f, y}, {0.3f, 1.0f - y}, {1.0f, y}},
                                                               {1.0f, 2.0f, 1.0f}, 0, 1);
            }
            // Set after the last edit, so the render loop below overlaps the edits until they end.
            done = true;
        });
    int blocks = 0;
    // The count keeps at least 20 blocks rendering even if the editor finishes at once. A curve
    // read half changed could show up as a sample that is not finite.
    while (!done || blocks < 20)
    {
        b.render(p);
        ++blocks;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < b.buffer.getNumSamples(); ++i)
                ASSERT_TRUE(std::isfinite(b.buffer.getSample(c, i)));
    }
    // Joined before the table is read, so no edit can still be under way.
    editor.join();
    // The last edit is what plays.
    const float y = 0.9f;
    // The last pass has i = 299, so y = 0.9, and the table holds outputs from -1 to 1: 0.9 * 2 - 1
    // = 0.8.
    EXPECT_NEAR(e.modulatorBank.getModulator(0)->getCurveTable()[0], y * 2.0f - 1.0f, 1e-6f);
}

TEST(ModulationRouting, ModulatedVoicesKeySwitchesAndRebuildsAllocateNothing)
{
    if (!allocation_counter::available())
        GTEST_SKIP() << "the sanitizer owns the allocator";

    DravelAudioProcessor p;
    Instrument& e = engineOf(p);
    setUnits(p, 284, 2000.0f);
    setUnits(p, 327 + 10 * 2 + 5, 1.0f); // modulator 3 takes part in key switching
    setUnits(p, 327 + 5, 1.0f);          // and modulator 1
    // Note 30 selects modulator 3 and note 31 modulator 1, so these two keys switch sources in the
    // middle of a block.
    e.setKeySwitchNote(2, 30);
    e.setKeySwitchNote(0, 31);
    // With the polyphony on a controller, the voices are rebuilt inside processBlock, where the
    // allocations are counted.
    e.controllerMap[20] = 409;                        // "Master Polyphony Size"
    e.assignMacroControl(0, 0, true, 0.4f, true, 0);  // filter 1 cutoff, following the key switch
    e.assignMacroControl(8, 3, true, 0.3f, false, 0); // filter 2 resonance from velocity
    e.assignMacroControl(4, 25, true, 0.2f, false, 0);
    e.assignMacroControl(5, panDestination, true, 0.5f, false, 0);
    e.assignMacroControl(6, 52, true, 0.5f, true, 0);

    // Audio and MIDI buffers are filled before counting starts, as building them allocates.
    juce::AudioBuffer<float> buffer(2, 256);
    juce::MidiBuffer none;
    juce::MidiBuffer chord;
    for (int n = 0; n < 6; ++n)
        chord.addEvent(juce::MidiMessage::noteOn(1, 48 + 3 * n, (juce::uint8)(60 + 10 * n)), n);
    juce::MidiBuffer switches;
    // The sample offsets fix the order: switch, shrink, play a note in the smaller pool, switch
    // back, grow. Both rebuilds thus happen with a modulation that follows the key switch.
    switches.addEvent(juce::MidiMessage::noteOn(1, 30, (juce::uint8)100), 10); // selects modulator 3
    switches.addEvent(juce::MidiMessage::controllerEvent(1, 20, 30), 20);      // fewer voices
    switches.addEvent(juce::MidiMessage::noteOn(1, 70, (juce::uint8)90), 30);
    switches.addEvent(juce::MidiMessage::noteOn(1, 31, (juce::uint8)100), 40); // back to modulator 1
    switches.addEvent(juce::MidiMessage::controllerEvent(1, 20, 127), 50);     // all 24
    juce::MidiBuffer release;
    for (int n = 0; n < 6; ++n)
        release.addEvent(juce::MidiMessage::noteOff(1, 48 + 3 * n), n);
    release.addEvent(juce::MidiMessage::noteOff(1, 70), 7);

    // One block runs before the count, so that whatever the first block sets up is left out.
    p.processBlock(buffer, none);
    const allocation_counter::Scope scope;
    p.processBlock(buffer, chord);
    for (int b = 0; b < 10; ++b)
        p.processBlock(buffer, none);
    p.processBlock(buffer, switches);
    for (int b = 0; b < 10; ++b)
        p.processBlock(buffer, none);
    // The key releases are counted as well, and the empty blocks after them let the envelopes run
    // on within the count.
    p.processBlock(buffer, release);
    for (int b = 0; b < 10; ++b)
        p.processBlock(buffer, none);
    EXPECT_EQ(scope.count(), 0);
    EXPECT_EQ(e.voicePool.getSlotCount(), 24);
    EXPECT_EQ(e.modulatorBank.getSelectedModulator(), 0);
    // Id 52 was assigned to source 6 but follows the key switch, so it ends on the selected
    // modulator 0 next to the 24 filter slots.
    EXPECT_EQ(e.modulatorBank.getModulator(0)->getNumTargets(), 24 + 1); // 24 voices and id 52
    expectListsHoldOnlyLiveSlots(e);
}
