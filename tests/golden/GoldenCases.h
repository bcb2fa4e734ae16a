#pragma once

// Fixed renders of the whole engine, stored under tests/golden/data and compared by the golden test: every
// change to the render path must leave them as they are. Each case builds an engine at 44100 Hz, sets it
// up, then renders in 200-sample blocks (so events fall inside blocks) with notes starting, stopping and
// starting again, and keeps the stereo output interleaved.
//
// Regenerate (only when a change of sound is intended, never from the test suite):
//   build/tests/torvex_golden_writer tests/golden/data

#include <cstdint>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/FakePluginApp.h"
#include "engine/Instrument.h"

namespace golden
{
struct Case
{
    std::string name;
    int oversamplingIndex; // 0, 1, 2: 1x, 2x, 4x
    int polyphony;
    int notes;       // played together at `noteOnAt`
    int samples;     // rendered in all
    int noteOnAt;    // first chord
    int noteOffAt;   // its release
    int secondChord; // the same chord again (after the voices went quiet), or -1
    std::function<void(FakePluginApp&, Instrument&)> setUp;
    // Applied at `changeAt` (between blocks), or nothing.
    int changeAt = -1;
    std::function<void(FakePluginApp&, Instrument&)> change;
    // Semitones between the first chord and the second.
    int secondChordShift = 0;
    // Frames kept from here on (the ones before are rendered and dropped).
    int keepFrom = 0;
    // Further MIDI for the block of n samples from start (positions within the block), or nothing.
    std::function<void(int start, int n, juce::MidiBuffer&)> events = {};
    // Called before each block with the block's start (settings that change while notes play), or nothing.
    std::function<void(FakePluginApp&, Instrument&, int start)> atBlock = {};
};

inline void fourOperators(FakePluginApp&, Instrument& e)
{
    static constexpr float mixes[4] = {1.0f, 0.7f, 0.5f, 0.35f};
    static constexpr int waves[4] = {0, 5, 6, 4};
    for (int k = 0; k < 4; ++k)
    {
        e.setOperatorMix(k, mixes[k]);
        e.setWaveType(k, waves[k]);
        e.setOperatorPitch(k, 0, k == 3 ? 1 : 0); // one operator an octave up
    }
    e.setOperatorHarmonic(2, 2.0f);
    e.setOperatorFilterRoute(3, 1); // straight to the output
}

inline void fmMatrix(FakePluginApp& app, Instrument& e)
{
    fourOperators(app, e);
    // Sources feed targets in both directions, and operator 0 feeds itself.
    const float amounts[4][4] = {{0.1f, 0.3f, 0.0f, 0.0f},
                                 {0.0f, 0.0f, 0.25f, 0.0f},
                                 {0.2f, 0.0f, 0.0f, 0.15f},
                                 {0.0f, 0.05f, 0.0f, 0.0f}};
    for (int target = 0; target < 4; ++target)
        for (int source = 0; source < 4; ++source)
            if (amounts[target][source] > 0.0f)
                e.setFmAmount(target, source, amounts[target][source]);
}

inline void filterRoutes(Instrument& e, int type1, int type2)
{
    e.setOperatorMix(1, 0.8f);
    e.setOperatorMix(2, 0.6f);
    e.setWaveType(1, 5);
    e.setWaveType(2, 1);
    e.setOperatorFilterRoute(0, 0);
    e.setOperatorFilterRoute(1, 0);
    e.setOperatorFilterRoute(2, 2);
    e.setFilterType(0, type1);
    e.setFilterType(1, type2);
    e.setFilterCutoff(0, 1500.0f);
    e.setFilterCutoff(1, 4000.0f);
    e.setFilterResonance(0, 2.5f);
    e.setFilterResonance(1, 1.2f);
}

// The ranges and values of the parameters that modulation drives, as the slots read them: both filter
// cutoffs at 3000 Hz, every operator's three pitch destinations, and the sixteen FM amounts at 0.2.
inline void modulatedParameterRanges(FakePluginApp& app)
{
    for (int index : {284, 287})
    {
        app.parameters[(size_t)index].setRange(30.0f, 18000.0f, 0.2065f);
        app.parameters[(size_t)index].units = 3000.0f;
    }
    for (int k = 0; k < 4; ++k)
    {
        app.parameters[(size_t)(59 + 67 * k)].setRange(-100.0f, 100.0f);
        app.parameters[(size_t)(60 + 67 * k)].setRange(-24.0f, 24.0f);
        app.parameters[(size_t)(61 + 67 * k)].setRange(1.0f, 10.0f);
        app.parameters[(size_t)(61 + 67 * k)].units = 1.0f;
    }
    for (int j = 0; j < 16; ++j)
        app.parameters[(size_t)(268 + j)].units = 0.2f;
}

inline void modulateMany(FakePluginApp& app, Instrument& e)
{
    modulatedParameterRanges(app);
    for (int k = 0; k < 4; ++k)
    {
        app.parameters[(size_t)(51 + 67 * k)].units = 0.2f; // phase-map depth
        app.parameters[(size_t)(62 + 67 * k)].setRange(-100.0f, 100.0f);
    }
    fmMatrix(app, e);
    e.setFilterCutoff(0, 3000.0f);
    e.setFilterCutoff(1, 3000.0f);
    e.setOperatorFilterRoute(2, 2);
    e.setPhaseMapMode(1, 1);
    e.bindMacroControls();
    e.assignMacroControl(0, 0, true, 0.3f, false, 0);
    e.assignMacroControl(1, 1, true, 0.3f, false, 0);
    for (int id = 24; id < 36; ++id)
        e.assignMacroControl(2 + (id - 24) / 3, id, true, 0.05f, false, 0);
    for (int id = 48; id < 64; ++id)
        e.assignMacroControl(6 + (id - 48) % 2, id, true, 0.2f, false, 0);
    e.assignMacroControl(3, 45, true, 0.4f, false, 0);  // operator 1's phase-map depth
    e.assignMacroControl(4, 132, true, 0.5f, false, 0); // operator 0's pan
    e.assignMacroControl(8, 2, true, 0.5f, false, 0);   // velocity to filter 1's resonance
    for (int m = 0; m < 8; ++m)
        e.modulatorBank.setModulatorSyncRate(m, m % 4);
}

// Keys started one after another, `spacing` samples apart from `first`, each held for `length` samples
// and then let go, so that releases overlap new notes (and steal voices where the polyphony is short).
inline std::function<void(int, int, juce::MidiBuffer&)> playedPhrase(int first, int spacing, int length,
                                                                     int count)
{
    return [=](int start, int n, juce::MidiBuffer& midi)
    {
        static constexpr int keys[8] = {48, 55, 60, 64, 67, 52, 59, 71};
        for (int i = 0; i < count; ++i)
        {
            const int on = first + i * spacing, off = on + length, key = keys[i % 8] + (i / 8) % 2 * 2;
            if (on >= start && on < start + n)
                midi.addEvent(juce::MidiMessage::noteOn(1, key, (juce::uint8)(50 + (i * 17) % 70)),
                              on - start);
            if (off >= start && off < start + n)
                midi.addEvent(juce::MidiMessage::noteOff(1, key), off - start);
        }
    };
}

// Frequency modulation without a loop, as the factory sounds use it: operator 2 (not in the mix) and 1
// feed 0, 3 feeds 1, 3 feeds itself; operator 0's phase map bends.
inline void fmChain(FakePluginApp& app, Instrument& e)
{
    fourOperators(app, e);
    e.setOperatorMix(2, 0.0f);
    e.setFmAmount(0, 2, 0.35f);
    e.setFmAmount(0, 1, 0.1f);
    e.setFmAmount(1, 3, 0.2f);
    e.setFmAmount(3, 3, 0.15f);
    e.setPhaseMapMode(0, 1);
    e.setPhaseMapDepth(0, 0.4f);
}

// Each operator's release (in the stage's units) and, for operators 1 to 3, a shorter one.
inline void releases(Instrument& e, float units)
{
    for (int k = 0; k < 4; ++k)
        e.setEnvelopeStage(k, 4, units * (1.0f - 0.2f * (float)k));
}

// Operators 0 and 1 in the morph with different wave points in each corner, and a motion path across the
// pad that runs while notes play.
inline void morphMotion(FakePluginApp& app, Instrument& e)
{
    fourOperators(app, e);
    Snapshot& s = e.snapshot;
    s.setOperatorInMorph(0, true);
    s.setOperatorInMorph(1, true);
    for (int corner = 0; corner < 4; ++corner)
    {
        for (int op = 0; op < 2; ++op)
        {
            const float y = 0.8f - 0.4f * (float)corner + 0.3f * (float)op;
            const CurvePoint list[6] = {{0.0f, 0.0f},     {0.2f, y},     {0.4f, -y},
                                        {0.6f, 0.5f * y}, {0.8f, -0.2f}, {1.0f, 0.0f}};
            e.setOperatorControlPoints(op, list, 6);
        }
        s.storeCorner(corner);
    }
    for (const CurvePoint p : {CurvePoint{0.1f, 0.1f}, CurvePoint{0.9f, 0.8f}, CurvePoint{0.3f, 0.9f}})
        s.addMotionPoint(p);
    s.setMotionTime(0.5f);
    s.setMotionEnabled(true);
}

inline std::vector<Case> cases()
{
    std::vector<Case> list;
    auto none = [](FakePluginApp&, Instrument&) {};
    list.push_back({"silence-1x", 0, 8, 0, 4000, 0, 0, -1, none, -1, {}});
    list.push_back({"silence-24-voices-2x", 1, 24, 0, 4000, 0, 0, -1, none, -1, {}});
    list.push_back({"default-1-note-1x", 0, 8, 1, 6000, 300, 3000, 4700, none, -1, {}});
    list.push_back({"default-1-note-2x", 1, 8, 1, 6000, 300, 3000, 4700, none, -1, {}});
    list.push_back({"default-1-note-4x", 2, 8, 1, 6000, 300, 3000, 4700, none, -1, {}});
    list.push_back({"default-8-notes-2x", 1, 8, 8, 6000, 300, 3000, 4700, none, -1, {}});
    list.push_back({"default-24-notes-2x", 1, 24, 24, 6000, 300, 3000, 4700, none, -1, {}});
    list.push_back({"four-operators-24-notes-2x", 1, 24, 24, 6000, 300, 3000, 4700, fourOperators, -1, {}});
    list.push_back({"four-operators-8-notes-4x", 2, 8, 8, 5000, 300, 3000, -1, fourOperators, -1, {}});
    list.push_back({"fm-24-notes-2x", 1, 24, 24, 6000, 300, 3000, 4700, fmMatrix, -1, {}});
    list.push_back({"fm-8-notes-1x", 0, 8, 8, 5000, 300, 3000, -1, fmMatrix, -1, {}});
    list.push_back({"fm-8-notes-4x", 2, 8, 8, 5000, 300, 3000, -1, fmMatrix, -1, {}});
    list.push_back({"phase-map-depth-8-notes-2x", 1, 8, 8, 6000, 300, 4000, -1,
                    [](FakePluginApp& app, Instrument& e)
                    {
                        fourOperators(app, e);
                        e.setPhaseMapMode(0, 0);
                        e.setPhaseMapMode(1, 1);
                        e.setPhaseMapDepth(0, 0.6f);
                        e.setPhaseMapDepth(1, 0.3f);
                    },
                    2000,
                    [](FakePluginApp&, Instrument& e)
                    {
                        e.setPhaseMapDepth(0, 0.0f); // back to rest while the notes sound
                        e.setPhaseMapDepth(2, 0.8f);
                    }});
    list.push_back({"pans-unison-8-notes-2x", 1, 8, 4, 6000, 300, 3000, 4700,
                    [](FakePluginApp& app, Instrument& e)
                    {
                        fourOperators(app, e);
                        e.setOperatorPan(0, -100.0f);
                        e.setOperatorPan(1, 60.0f);
                        e.setOperatorPan(2, -25.0f);
                        e.setOperatorPan(3, 100.0f);
                        e.setUnison(0, 2);
                        e.setUnison(1, 40);
                        e.setUnison(2, 80);
                    },
                    2000, [](FakePluginApp&, Instrument& e) { e.setOperatorPan(1, -60.0f); }});
    for (int type = 0; type < 9; ++type)
        list.push_back({"filter-type-" + std::to_string(type) + "-4-notes-2x", 1, 8, 4, 5000, 300, 3000, -1,
                        [type](FakePluginApp&, Instrument& e) { filterRoutes(e, type, (type + 4) % 9); },
                        2200, [](FakePluginApp&, Instrument& e) { e.setFilterCutoff(0, 700.0f); }});
    list.push_back({"series-filters-4-notes-2x",
                    1,
                    8,
                    4,
                    5000,
                    300,
                    3000,
                    -1,
                    [](FakePluginApp&, Instrument& e)
                    {
                        filterRoutes(e, 6, 1);
                        e.setFilterSeries(true);
                    },
                    -1,
                    {}});
    list.push_back({"modulation-24-notes-2x", 1, 24, 24, 8000, 300, 5000, -1, modulateMany, -1, {}});
    list.push_back({"effects-8-notes-2x",
                    1,
                    8,
                    8,
                    8000,
                    300,
                    3000,
                    -1,
                    [](FakePluginApp& app, Instrument& e)
                    {
                        fourOperators(app, e);
                        for (int index = 0; index < 7; ++index)
                            e.setEffectEnabled(true, index);
                    },
                    -1,
                    {}});
    // One voice gliding from key to key (mono, legato), with the pitch bent and the concert pitch moved.
    list.push_back({"mono-glide-pitch-bend-2x", 1, 1, 1, 9000, 300, 8000, 2500,
                    [](FakePluginApp& app, Instrument& e)
                    {
                        fourOperators(app, e);
                        e.setVoiceMode(2);
                        e.setLegato(true);
                        e.setGlide(0.5f); // about 40 ms
                    },
                    5000,
                    [](FakePluginApp&, Instrument& e)
                    {
                        e.setPitchBendRatio(1.0594631f);
                        e.setConcertPitch(442);
                    },
                    7});
    // Envelopes with a long hold, a slow decay to a quiet sustain, and a slow attack, on eight voices.
    list.push_back({"envelope-stages-8-notes-2x",
                    1,
                    8,
                    8,
                    9000,
                    300,
                    7000,
                    -1,
                    [](FakePluginApp& app, Instrument& e)
                    {
                        fmMatrix(app, e);
                        for (int k = 0; k < 4; ++k)
                        {
                            // In the stages' units: about 8 to 90 ms of attack, 0 to 50 ms of hold,
                            // 30 ms of decay to sustain levels down to about -15 dB.
                            e.setEnvelopeStage(k, 0, 1.0f + 0.5f * (float)k);
                            e.setEnvelopeStage(k, 1, 1.0f * (float)k);
                            e.setEnvelopeStage(k, 2, 1.5f);
                            e.setEnvelopeStage(k, 3, -30.0f * (float)k);
                            e.setEnvelopeStage(k, 4, 1.0f);
                        }
                    },
                    -1,
                    {}});
    // Held long enough for every pan to come to rest: steady voices, with operators panned apart, routed to
    // both filters and straight out, in parallel and in series.
    for (const bool series : {false, true})
        list.push_back({series ? "steady-series-filters-8-notes-4x" : "steady-filters-8-notes-2x",
                        series ? 2 : 1,
                        8,
                        8,
                        50000,
                        300,
                        49000,
                        -1,
                        [series](FakePluginApp& app, Instrument& e)
                        {
                            fourOperators(app, e);
                            filterRoutes(e, series ? 6 : 1, series ? 3 : 5);
                            e.setFilterSeries(series);
                            static constexpr float pans[4] = {-60.0f, 40.0f, 0.0f, 80.0f};
                            for (int k = 0; k < 4; ++k)
                                e.setOperatorPan(k, pans[k]);
                        },
                        -1,
                        {},
                        0,
                        42000});
    // A long release into silence, then settings change while the voice is quiet, then it plays again.
    list.push_back({"quiet-voice-wakes-1x", 0, 4, 1, 90000, 100, 1500, 80000,
                    [](FakePluginApp&, Instrument& e) { e.setFilterCutoff(0, 400.0f); }, 60000,
                    [](FakePluginApp&, Instrument& e)
                    {
                        e.setFilterType(0, 2);
                        e.setFilterCutoff(0, 9000.0f);
                        e.setOperatorPan(0, 30.0f);
                        e.setOperatorMix(1, 0.5f);
                    }});

    // What changes from one sample to the next while notes play: releases ending and voices stolen (the
    // phrases), sequencer steps, morph motion, operator gains moving to and from 0, the sustain pedal.
    list.push_back({"sequencer-3-keys-2x",
                    1,
                    8,
                    3,
                    30000,
                    300,
                    26000,
                    -1,
                    [](FakePluginApp& app, Instrument& e)
                    {
                        fmMatrix(app, e);
                        releases(e, 6.0f);
                        app.setTempo(150.0, 4);
                        e.tempoChanged();
                        e.sequencers[0]->setSwing(0.0f);
                        e.sequencers[0]->setSyncedRate(5);
                        e.setSequencerEnabled(true);
                    },
                    -1,
                    {}});
    list.push_back({"motion-4-notes-2x", 1, 8, 4, 30000, 300, 25000, -1, morphMotion, -1, {}});
    // Drawn shapes (cosine, cubic, square mixed with cosine) built again at every motion step, while point
    // LFOs carry operator 1's points past their neighbours now and then (segments that write nothing).
    list.push_back({"drawn-shapes-motion-2x",
                    1,
                    8,
                    4,
                    30000,
                    300,
                    25000,
                    -1,
                    [](FakePluginApp& app, Instrument& e)
                    {
                        morphMotion(app, e);
                        e.setWaveType(0, 2);
                        e.setWaveType(1, 3);
                        e.setWaveType(2, 1);
                        e.setDestWaveType(2, 2);
                        e.setWaveTypeMix(2, 0.4f);
                        e.setInterpType(1, 5);
                        e.setInterpAmp(1, 0.3f);
                        e.setInterpCycle(1, 2.0);
                        for (int point = 0; point < 4; ++point)
                        {
                            e.setPointLfoRange(0, 1, point, 0.25f);
                            e.setPointLfoSpeed(0, 1, point, 3.0f + (float)point);
                        }
                        e.setPointLfosEnabled(1, true);
                    },
                    -1,
                    {}});
    list.push_back({"gain-ramps-8-notes-2x",
                    1,
                    8,
                    8,
                    12000,
                    300,
                    10000,
                    -1,
                    fourOperators,
                    -1,
                    {},
                    0,
                    0,
                    {},
                    [](FakePluginApp&, Instrument& e, int start)
                    {
                        if (start == 2000)
                        {
                            e.setOperatorMix(1, 0.0f); // down to 0: switched off at the end of the ramp
                            e.setOperatorMix(2, 0.9f);
                        }
                        if (start == 4000)
                            e.setOperatorMix(1, 0.6f); // on again
                        if (start == 6000)
                            e.setOperatorMix(0, 0.0f);
                        if (start == 6200)
                            e.setOperatorMix(0, 0.3f); // back before the ramp ends
                    }});
    for (const int factor : {0, 1, 2})
        list.push_back({"phrase-releases-" + std::to_string(1 << factor) + "x",
                        factor,
                        8,
                        0,
                        30000,
                        0,
                        0,
                        -1,
                        [](FakePluginApp& app, Instrument& e)
                        {
                            fourOperators(app, e);
                            releases(e, 6.0f);
                        },
                        -1,
                        {},
                        0,
                        0,
                        playedPhrase(200, 900, 3000, 28)});
    list.push_back({"phrase-fm-steals-pedal-2x",
                    1,
                    4,
                    0,
                    30000,
                    0,
                    0,
                    -1,
                    [](FakePluginApp& app, Instrument& e)
                    {
                        fmMatrix(app, e);
                        releases(e, 5.0f);
                    },
                    -1,
                    {},
                    0,
                    0,
                    [phrase = playedPhrase(100, 700, 2600, 36)](int start, int n, juce::MidiBuffer& midi)
                    {
                        phrase(start, n, midi);
                        for (const auto& [at, down] : {std::pair{9000, true}, std::pair{15000, false}})
                            if (at >= start && at < start + n)
                                midi.addEvent(juce::MidiMessage::controllerEvent(1, 64, down ? 127 : 0),
                                              at - start);
                    }});
    list.push_back({"fm-chain-8-notes-2x", 1, 8, 8, 9000, 300, 6000, -1, fmChain, -1, {}});
    for (const int factor : {0, 2})
        list.push_back({"phrase-fm-chain-" + std::to_string(1 << factor) + "x",
                        factor,
                        8,
                        0,
                        24000,
                        0,
                        0,
                        -1,
                        [](FakePluginApp& app, Instrument& e)
                        {
                            fmChain(app, e);
                            // The modulating operators ring out before the ones they modulate.
                            for (int k = 0; k < 4; ++k)
                                e.setEnvelopeStage(k, 4, k == 0 ? 6.0f : 3.0f + 0.5f * (float)k);
                        },
                        -1,
                        {},
                        0,
                        0,
                        playedPhrase(100, 800, 2400, 24)});
    // Point LFOs move operator 0's wave points: its table is built again every control period and fades
    // to the new one step by step while the voices play, some of them in their releases.
    list.push_back({"point-lfos-phrase-2x",
                    1,
                    8,
                    0,
                    24000,
                    0,
                    0,
                    -1,
                    [](FakePluginApp& app, Instrument& e)
                    {
                        fmChain(app, e);
                        releases(e, 5.0f);
                        for (int point = 0; point < 4; ++point)
                            for (int axis = 0; axis < 2; ++axis)
                            {
                                e.setPointLfoRange(axis, 0, point, 0.3f);
                                e.setPointLfoSpeed(axis, 0, point, 2.0f + (float)(point * 2 + axis));
                            }
                        e.setPointLfosEnabled(0, true);
                    },
                    -1,
                    {},
                    0,
                    0,
                    playedPhrase(200, 1500, 4000, 14)});
    list.push_back({"phrase-noise-operator-2x",
                    1,
                    8,
                    0,
                    20000,
                    0,
                    0,
                    -1,
                    [](FakePluginApp& app, Instrument& e)
                    {
                        fourOperators(app, e);
                        e.setWaveType(3, 7); // noise, from generators seeded alike in every run
                        e.forEachSynth(
                            [](Synth& synth)
                            {
                                for (int k = 0; k < 4; ++k)
                                    synth.getOperator(k)->noiseGenerator.setSeed(1000 + k);
                            });
                        releases(e, 4.0f);
                    },
                    -1,
                    {},
                    0,
                    0,
                    playedPhrase(300, 1100, 2500, 16)});
    list.push_back({"mono-legato-phrase-2x",
                    1,
                    8,
                    0,
                    20000,
                    0,
                    0,
                    -1,
                    [](FakePluginApp& app, Instrument& e)
                    {
                        fmMatrix(app, e);
                        releases(e, 6.0f);
                        e.setVoiceMode(2);
                        e.setLegato(true);
                        e.setGlide(0.4f);
                        e.setUnison(0, 2);
                    },
                    -1,
                    {},
                    0,
                    0,
                    playedPhrase(300, 1300, 1900, 14)});
    // One voice (mono, legato) whose operators modulate each other in a chain, gliding from key to key:
    // its carriers sit alone at their steps of the chain.
    for (int factor = 0; factor < 3; ++factor)
        list.push_back({"mono-fm-chain-phrase-" + std::to_string(1 << factor) + "x",
                        factor,
                        8,
                        0,
                        24000,
                        0,
                        0,
                        -1,
                        [](FakePluginApp& app, Instrument& e)
                        {
                            fmChain(app, e);
                            releases(e, 4.0f);
                            e.setVoiceMode(2);
                            e.setLegato(true);
                            e.setGlide(0.4f);
                        },
                        -1,
                        {},
                        0,
                        0,
                        playedPhrase(200, 1500, 2600, 14)});
    // Both filter cutoffs follow modulators (a 24 dB biquad and a 12 dB band-pass) while a chord holds and
    // a phrase starts voices at other points of their slots' control periods. Every voice plays a long
    // note first, so that its pans have come to rest when the frames kept begin.
    list.push_back({"cutoff-modulation-phrase-2x",
                    1,
                    8,
                    3,
                    84000,
                    300,
                    80000,
                    -1,
                    [](FakePluginApp& app, Instrument& e)
                    {
                        modulatedParameterRanges(app);
                        fourOperators(app, e);
                        filterRoutes(e, 7, 4);
                        releases(e, 3.0f);
                        e.bindMacroControls();
                        e.assignMacroControl(0, 0, true, 0.3f, false, 0);
                        e.assignMacroControl(1, 1, true, 0.25f, false, 0);
                        // Curves that keep moving: a loop over a rise and a fall.
                        e.modulatorBank.getModulator(0)->setDragPoints(
                            {{0.0f, 0.2f}, {0.4f, 0.9f}, {1.0f, 0.1f}}, {1.5f, 0.7f, 1.0f}, 0, 2);
                        e.modulatorBank.getModulator(1)->setDragPoints(
                            {{0.0f, 0.8f}, {0.5f, 0.1f}, {1.0f, 0.8f}}, {1.0f, 2.0f, 1.0f}, 0, 2);
                        e.modulatorBank.setModulatorSyncRate(0, 1);
                        e.modulatorBank.setModulatorSyncRate(1, 3);
                    },
                    -1,
                    {},
                    0,
                    60000,
                    [](int start, int n, juce::MidiBuffer& midi)
                    {
                        playedPhrase(100, 10, 55000, 5)(start, n, midi);
                        playedPhrase(60000, 1300, 3000, 12)(start, n, midi);
                    }});
    // Both filter cutoffs follow retriggered modulators while two chords play in unison, the second
    // started while the first holds and still held while the first releases: the voices of each chord
    // update their slots alike and ramp their cutoffs together, each filter kind in its own pair of slots.
    list.push_back({"cutoff-modulation-unison-2x",
                    1,
                    12,
                    2,
                    30000,
                    300,
                    24000,
                    12000,
                    [](FakePluginApp& app, Instrument& e)
                    {
                        modulatedParameterRanges(app);
                        fourOperators(app, e);
                        filterRoutes(e, 7, 4);
                        releases(e, 1.0f);
                        e.setUnison(0, 3);
                        e.setUnison(1, 30);
                        e.bindMacroControls();
                        e.assignMacroControl(0, 0, true, 0.3f, false, 0);
                        e.assignMacroControl(1, 1, true, 0.25f, false, 0);
                        e.modulatorBank.getModulator(0)->setDragPoints(
                            {{0.0f, 0.2f}, {0.4f, 0.9f}, {1.0f, 0.1f}}, {1.5f, 0.7f, 1.0f}, 0, 2);
                        e.modulatorBank.getModulator(1)->setDragPoints(
                            {{0.0f, 0.8f}, {0.5f, 0.1f}, {1.0f, 0.8f}}, {1.0f, 2.0f, 1.0f}, 0, 2);
                        e.modulatorBank.setModulatorSyncRate(0, 1);
                        e.modulatorBank.setModulatorSyncRate(1, 3);
                        e.modulatorBank.setModulatorRetrigger(0, true);
                        e.modulatorBank.setModulatorRetrigger(1, true);
                    },
                    -1,
                    {},
                    5});
    // A vibrato on two detuned saws of a mono unison pair, held long and then moved legato: the pitch moves
    // every control period, mostly within one band-limit bin, so the shared tables keep being built again;
    // the envelopes decay slowly meanwhile.
    list.push_back({"vibrato-unison-legato-2x",
                    1,
                    8,
                    0,
                    60000,
                    0,
                    0,
                    -1,
                    [](FakePluginApp& app, Instrument& e)
                    {
                        modulatedParameterRanges(app);
                        e.setOperatorMix(1, 0.8f);
                        e.setOperatorMix(2, 0.4f);
                        e.setWaveType(0, 5);
                        e.setWaveType(1, 5);
                        e.setWaveType(2, 6);
                        e.setOperatorPitch(1, 2, 14);
                        e.setOperatorPitch(0, 2, -8);
                        e.setOperatorPitch(2, 0, -1);
                        e.setVoiceMode(2);
                        e.setLegato(true);
                        e.setGlide(0.3f);
                        e.setUnison(0, 2);
                        e.setUnison(1, 22);
                        // Slow decays to sustains below full level: the envelopes keep decaying while held.
                        for (int k = 0; k < 3; ++k)
                        {
                            e.setEnvelopeStage(k, 0, 1.0f);
                            e.setEnvelopeStage(k, 2, k == 2 ? 3.3f : 7.0f);
                            e.setEnvelopeStage(k, 3, k == 2 ? -6.0f : -4.0f);
                        }
                        e.bindMacroControls();
                        e.assignMacroControl(0, 24, true, 0.04f, false, 0);
                        e.assignMacroControl(0, 25, true, 0.04f, false, 0);
                        e.modulatorBank.getModulator(0)->setDragPoints(
                            {{0.0f, 0.5f}, {0.25f, 0.5f}, {0.5f, 0.62f}, {0.75f, 0.38f}, {1.0f, 0.62f}},
                            {1.0f, 1.0f, 1.0f, 1.0f, 1.0f}, 2, 4);
                        e.modulatorBank.setModulatorSyncRate(0, 1);
                    },
                    -1,
                    {},
                    0,
                    0,
                    playedPhrase(300, 14000, 14500, 4)});
    // Both filter slots' cutoffs keep moving under a held chord and a phrase, in series and then side by
    // side: the chord's voices ramp together, later keys alone or with others that started with them.
    list.push_back({"ramping-filter-slots-phrase-2x", 1, 8, 3, 24000, 300, 20000, -1,
                    [](FakePluginApp&, Instrument& e)
                    {
                        filterRoutes(e, 7, 2);
                        e.setFilterSeries(true);
                    },
                    12000, [](FakePluginApp&, Instrument& e) { e.setFilterSeries(false); }, 0, 0,
                    playedPhrase(2500, 1700, 5000, 8),
                    [](FakePluginApp&, Instrument& e, int start)
                    {
                        if (start % 1400 != 0)
                            return;
                        const int k = start / 1400;
                        e.setFilterCutoff(0, 400.0f + 900.0f * (float)(k % 5));
                        e.setFilterCutoff(1, 5000.0f - 700.0f * (float)(k % 4));
                    }});
    // Notes started apart ramp from cutoffs apart by rounding whenever the cutoffs move: several voices at
    // once each ramp alone. A state-variable slot feeds a 24 dB one in series, then both run in parallel
    // with the second a 12 dB biquad.
    list.push_back({"lone-ramps-phrase-2x", 1, 8, 0, 21000, 0, 0, -1,
                    [](FakePluginApp&, Instrument& e)
                    {
                        filterRoutes(e, 1, 7);
                        e.setFilterSeries(true);
                    },
                    10600,
                    [](FakePluginApp&, Instrument& e)
                    {
                        e.setFilterSeries(false);
                        e.setFilterType(1, 5);
                    },
                    0, 0, playedPhrase(100, 330, 2300, 56),
                    [](FakePluginApp&, Instrument& e, int start)
                    {
                        if (start % 400 != 0)
                            return;
                        const int k = start / 400;
                        e.setFilterCutoff(0, 500.0f + 610.0f * (float)(k % 7));
                        e.setFilterCutoff(1, 6000.0f - 450.0f * (float)(k % 5));
                    }});
    return list;
}

inline void playChord(Instrument& e, juce::MidiBuffer& midi, int notes, int position, bool on, int shift = 0)
{
    for (int i = 0; i < notes; ++i)
    {
        const int note = 36 + (i * 7) % 48 + shift;
        midi.addEvent(on ? juce::MidiMessage::noteOn(1, note, (juce::uint8)(60 + (i * 7) % 67))
                         : juce::MidiMessage::noteOff(1, note),
                      position);
    }
    juce::ignoreUnused(e);
}

// Interleaved left and right of the whole case; with a kernel, the voices' lanes use it.
inline std::vector<float> render(const Case& c, operator_lanes::Kernel kernel = nullptr)
{
    FakePluginApp app;
    app.setSampleRate(44100.0);
    Instrument engine(&app);
    if (kernel != nullptr)
        engine.laneKernel = kernel;
    engine.prepare();
    engine.setOversampling(c.oversamplingIndex);
    engine.setPolyphony(c.polyphony);
    c.setUp(app, engine);

    constexpr int block = 200;
    std::vector<float> out;
    out.reserve((size_t)c.samples * 2);
    std::vector<float> left(block), right(block);
    for (int start = 0; start < c.samples; start += block)
    {
        const int n = std::min(block, c.samples - start);
        if (c.change && start == c.changeAt)
            c.change(app, engine);
        if (c.atBlock)
            c.atBlock(app, engine, start);
        juce::MidiBuffer midi;
        if (c.events)
            c.events(start, n, midi);
        auto inBlock = [&](int at) { return at >= start && at < start + n; };
        if (c.notes > 0)
        {
            if (inBlock(c.noteOnAt))
                playChord(engine, midi, c.notes, c.noteOnAt - start, true);
            if (inBlock(c.noteOffAt))
                playChord(engine, midi, c.notes, c.noteOffAt - start, false);
            if (c.secondChord >= 0 && inBlock(c.secondChord))
                playChord(engine, midi, c.notes, c.secondChord - start, true, c.secondChordShift);
        }
        float* channels[2] = {left.data(), right.data()};
        engine.render(channels, 2, midi, n);
        for (int i = 0; i < n; ++i)
            if (start + i >= c.keepFrom)
            {
                out.push_back(left[(size_t)i]);
                out.push_back(right[(size_t)i]);
            }
    }
    return out;
}

// How a test names a case.
inline void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

inline std::string fileName(const Case& c)
{
    return c.name + ".f32";
}
} // namespace golden
