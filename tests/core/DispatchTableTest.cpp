// Every parameter index against a recording engine: what setting the parameter asks of the engine,
// operation by operation, with the converted arguments.
#include <gtest/gtest.h>

#include "core/ParameterDispatchEntries.h"
#include "core/parameters/EngineSetters.h"
#include "support/ProcessorUnits.h"

#include <array>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace
{
// Each call as its name and arguments ("%g"), e.g. "setPointLfoSpeed 0 1 2 6.5".
struct Recorder
{
    // Borrowed from the RecordingEngine. Its parts share one log, so the order of calls across
    // different parts is kept.
    std::vector<std::string>* calls = nullptr;
    std::string prefix;

    // Takes at least one argument, since an empty braced list cannot be looped over. Everything
    // becomes a double first: true prints as 1, an enum or int as its number, and 0.1f as 0.1
    // because %g rounds to six significant digits.
    template <typename... Args> void record(const char* name, Args... args)
    {
        std::string line = prefix + name;
        for (double a : {(double)args...})
        {
            // The longest %g text of a double, with sign, exponent and the leading space, stays
            // well below 32 characters.
            char number[32];
            std::snprintf(number, sizeof(number), " %g", a);
            line += number;
        }
        calls->push_back(line);
    }
};

// Defines a method that logs its own name and whatever it is given. Being a template by value, it
// accepts any number and mix of numeric arguments, so the table's expected text is what checks the
// count and order of the arguments.
#define RECORDED(name)                                                                                       \
    template <typename... Args> void name(Args... args)                                                      \
    {                                                                                                        \
        record(#name, args...);                                                                              \
    }

// Receives the calls made on the engine's modulatorBank member, which appear in the log with the
// prefix "bank.".
struct RecordingBank : Recorder
{
    RECORDED(setModulatorSyncRate)
    RECORDED(setModulatorLength)
    RECORDED(setModulatorDynamic)
    RECORDED(setModulatorStartOffset)
    RECORDED(setModulatorRetrigger)
    RECORDED(selectKeySwitchModulator)
};

// Receives calls made through the sequencers array. The prefix carries the index, so setDirection
// on the third one logs as "seq2.setDirection".
struct RecordingSequencer : Recorder
{
    RECORDED(setSyncedRate)
    RECORDED(setDirection)
};

// Keeps the main point as real state besides logging, because the dispatch reads it back for the
// morph. The motion is reported as resting throughout.
struct RecordingSnapshot : Recorder
{
    RECORDED(setMotionEnabled)
    RECORDED(setDirection)
    RECORDED(setSpeedCurve)
    RECORDED(setRetrigger)
    RECORDED(setHold)
    bool isMotionRunning() const { return false; }
    // The new x has to be stored before the dispatch asks for the point: setting index 490 to 0.25
    // then logs "morphTo 0.25 0.5", with y still at its initial 0.5.
    void setMainPointX(float x)
    {
        main.x = x;
        record("setMainPointX", x);
    }
    void setMainPointY(float y)
    {
        main.y = y;
        record("setMainPointY", y);
    }
    CurvePoint getMainPoint() const { return main; }
    // Logs the point without blending any parameters, so a morph row shows just the request.
    void morphTo(CurvePoint p) { record("morphTo", p.x, p.y); }
    CurvePoint main{0.5f, 0.5f};
};

// A controller-map entry: reads as its parameter index, records every write.
struct RecordedMapEntry
{
    Recorder* recorder = nullptr;
    int controller = 0;
    // -1 means that no parameter is assigned to this controller.
    int target = -1;
    // Assigning an int is what gets logged, for example "controllerMap 14 490". Assigning another
    // RecordedMapEntry uses the implicit copy assignment and logs nothing.
    RecordedMapEntry& operator=(int t)
    {
        target = t;
        recorder->record("controllerMap", controller, t);
        return *this;
    }
    // Lets the entry be read where an int is expected. Reads leave no trace in the log.
    operator int() const { return target; }
};

struct RecordingEngine : Recorder
{
    // Wires the parts to this object's own log and storage by address. The engine must therefore
    // stay where it was built: a copy's parts would still write to the first engine's log.
    RecordingEngine()
    {
        calls = &log;
        for (Recorder* r : std::initializer_list<Recorder*>{&modulatorBank, &snapshot})
            r->calls = &log;
        modulatorBank.prefix = "bank.";
        snapshot.prefix = "snapshot.";
        // The engine exposes its sequencers as pointers, so the recorders live in sequencerStore
        // and the array merely points at them.
        for (int s = 0; s < 4; ++s)
        {
            sequencerStore[(size_t)s].calls = &log;
            sequencerStore[(size_t)s].prefix = "seq" + std::to_string(s) + ".";
            sequencers[(size_t)s] = &sequencerStore[(size_t)s];
        }
        // Assigns a whole entry rather than the int -1, so that filling the map is not logged as a
        // series of writes.
        for (int c = 0; c < Instrument::numControllers; ++c)
            controllerMap[(size_t)c] = RecordedMapEntry{this, c, -1};
    }

    RECORDED(setPointLfoSpeed)
    RECORDED(setPointLfoRange)
    RECORDED(setPointLfosEnabled)
    RECORDED(setPointLfoSync)
    RECORDED(setControlPointPosition)
    RECORDED(setWaveType)
    RECORDED(setDestWaveType)
    RECORDED(setWaveTypeMix)
    RECORDED(setInterpType)
    RECORDED(setDestInterpType)
    RECORDED(setInterpTypeMix)
    RECORDED(setInterpWindow)
    RECORDED(setInterpCycle)
    RECORDED(setInterpAmp)
    RECORDED(setPhaseMapMode)
    RECORDED(setPhaseMapDepth)
    RECORDED(setEnvelopeStage)
    RECORDED(setOperatorPitch)
    RECORDED(setOperatorContinuous)
    RECORDED(setOperatorHarmonic)
    RECORDED(setOperatorPan)
    RECORDED(setOperatorFilterRoute)
    RECORDED(setOperatorMix)
    RECORDED(setOperatorSolo)
    RECORDED(setOperatorRandomPhase)
    RECORDED(setFmAmount)
    RECORDED(setFilterCutoff)
    RECORDED(setFilterResonance)
    RECORDED(setFilterType)
    RECORDED(setFilterSeries)
    RECORDED(setEffectEnabled)
    RECORDED(setEqBand)
    RECORDED(setEffectParameter)
    RECORDED(setModulatorFreeRun)
    RECORDED(setKeySwitchNote)
    RECORDED(setMorphMotionTime)
    RECORDED(setVoiceMode)
    RECORDED(setPolyphony)
    RECORDED(setLegato)
    RECORDED(setUnison)
    RECORDED(setGlide)
    RECORDED(setVelocityCurve)
    RECORDED(setPitchBendRatio)
    RECORDED(setMasterVolume)
    RECORDED(setSustainPedal)
    RECORDED(setSequencerEnabled)
    RECORDED(setSequencerHold)
    RECORDED(setSequencerInputQuantize)
    RECORDED(setVelocityModAttack)
    RECORDED(setVelocityModRelease)
    RECORDED(setVelocityModReverse)
    RECORDED(setOversampling)
    RECORDED(setConcertPitch)
    RECORDED(selectSequencer)
    RECORDED(setSequencerTime)
    RECORDED(setSequencerSwing)
    RECORDED(setSequencerSteps)
    RECORDED(setModSequencerSyncedRate)
    RECORDED(setModSequencerTime)
    RECORDED(setModSequencerSteps)

    void setKeySwitchLearn(int m)
    {
        // The value is kept as well as logged, so code that reads the member after the call sees
        // the new state.
        keySwitchLearn = m;
        record("setKeySwitchLearn", m);
    }
    void setCcLearnTarget(int parameter)
    {
        controllerLearnTarget = parameter;
        record("setCcLearnTarget", parameter);
    }
    // Scans from controller 0 up and returns the lowest one mapped to the parameter, or -1 when
    // there is none. The search itself is not logged.
    int findControllerOfParameter(int parameter) const
    {
        for (int c = 0; c < Instrument::numControllers; ++c)
            if (controllerMap[(size_t)c].target == parameter)
                return c;
        return -1;
    }

    // In call order, across the engine and its parts. The test clears it once the starting state
    // of a row is set.
    std::vector<std::string> log;
    RecordingBank modulatorBank;
    RecordingSnapshot snapshot;
    std::array<RecordingSequencer, 4> sequencerStore;
    std::array<RecordingSequencer*, 4> sequencers{};
    std::array<RecordedMapEntry, Instrument::numControllers> controllerMap;
    // -1 means that nothing is being learned.
    int keySwitchLearn = -1, controllerLearnTarget = -1;
};
#undef RECORDED

// While it lives, every parameter of every processor reaches the recording engine instead of its own.
class RecordingDispatch
{
public:
    // The engine is published before the first setter is replaced, because record reads it. Each
    // setter is saved before its slot is overwritten, so the destructor can put back exactly what
    // was there.
    explicit RecordingDispatch(RecordingEngine& engine)
    {
        active = &engine;
        for (int i = 0; i < PluginApp::numParameters; ++i)
        {
            saved[(size_t)i] = engine_setters::get(i);
            engine_setters::install(i, &record);
        }
    }
    // The original setters return before the pointer is cleared, the reverse of the constructor's
    // order.
    ~RecordingDispatch()
    {
        for (int i = 0; i < PluginApp::numParameters; ++i)
            engine_setters::install(i, saved[(size_t)i]);
        active = nullptr;
    }

private:
    // Installed as a plain function with no object behind it, so it finds the engine through the
    // static pointer. A parameter whose owner is not a DravelAudioProcessor is ignored.
    static void record(DvParameter& p)
    {
        if (auto* processor = dynamic_cast<DravelAudioProcessor*>(p.owner);
            processor != nullptr && active != nullptr)
            parameter_dispatch::dispatchTo(*processor, *active, p);
    }
    // Shared by all instances, so one RecordingDispatch may live at a time: a second would
    // redirect the first and clear the pointer when it ends.
    static inline RecordingEngine* active = nullptr;
    std::array<engine_setters::Setter, PluginApp::numParameters> saved{};
};

// One case: starting from reset parameters, the given values are set, then index is set to units,
// and the calls of that last step must equal expected. An index may have several rows, for example
// one with a sync switch on and one with it off.
struct Row
{
    int index;
    // In the parameter's own units, such as 900 for a cutoff, not the normalised range from 0 to
    // 1.
    float units;
    std::string expected; // the calls, joined by "; "
    // Index and units pairs set beforehand. Their own calls are cleared from the log and not
    // compared.
    std::vector<std::pair<int, float>> given{};
    // Optional look at the processor afterwards, for effects on other parameters that the call log
    // cannot show.
    std::function<void(DravelAudioProcessor&)> check{};
};

std::string str(int i)
{
    return std::to_string(i);
}

// The operator rows, for operator k at 67k + r.
void addOperatorRows(std::vector<Row>& t, int k)
{
    // Operators take 67 consecutive indices each, so four of them fill 0 to 267. Index 69 is 67 +
    // 2: operator 1, row 2.
    const int b = 67 * k;
    const std::string K = str(k);
    // These blocks hold four neighbouring indices, one for each point. In the LFO calls the first
    // argument tells the two LFO sets apart, followed by the operator and the point.
    for (int p = 0; p < 4; ++p)
    {
        const std::string P = str(p);
        t.push_back({b + p, 6.5f, "setPointLfoSpeed 0 " + K + " " + P + " 6.5"});
        t.push_back({b + 4 + p, 0.1f, "setPointLfoRange 0 " + K + " " + P + " 0.1"});
        t.push_back({b + 8 + p, 6.5f, "setPointLfoSpeed 1 " + K + " " + P + " 6.5"});
        t.push_back({b + 12 + p, 0.25f, "setPointLfoRange 1 " + K + " " + P + " 0.25"});
        // A sync switch re-sends its sync value: item 6 is 8 beats at 120 bpm in 4/4, 4 Hz.
        t.push_back({b + 17 + p, 1,
                     "setPointLfoSync 0 " + K + " " + P + " 1; setPointLfoSpeed 0 " + K + " " + P + " 4"});
        t.push_back({b + 21 + p, 1,
                     "setPointLfoSync 1 " + K + " " + P + " 1; setPointLfoSpeed 1 " + K + " " + P + " 4"});
        // With the matching sync switch given first, the sync value is passed on as a speed: item
        // 3 arrives as 0.5.
        t.push_back({b + 25 + p, 3, "setPointLfoSpeed 0 " + K + " " + P + " 0.5", {{b + 17 + p, 1}}});
        t.push_back({b + 29 + p, 3, "setPointLfoSpeed 1 " + K + " " + P + " 0.5", {{b + 21 + p, 1}}});
        // Points are counted from 1 in this call: p = 0 moves point 1, and no row here addresses
        // point 0.
        t.push_back({b + 33 + p, 0.5f, "setControlPointPosition 0 " + K + " " + str(p + 1) + " 0.5"});
        t.push_back({b + 37 + p, 0.5f, "setControlPointPosition 1 " + K + " " + str(p + 1) + " 0.5"});
    }
    t.push_back({b + 16, 1, "setPointLfosEnabled " + K + " 1"});
    // Choice parameters like this one count from 1 while the engine counts from 0, so item 3
    // arrives as 2. Numeric ones such as the mix pass through unchanged.
    t.push_back({b + 41, 3, "setWaveType " + K + " 2"});
    t.push_back({b + 42, 3, "setDestWaveType " + K + " 2"});
    t.push_back({b + 43, 0.5f, "setWaveTypeMix " + K + " 0.5"});
    t.push_back({b + 44, 3, "setInterpType " + K + " 2"});
    t.push_back({b + 45, 3, "setDestInterpType " + K + " 2"});
    t.push_back({b + 46, 0.5f, "setInterpTypeMix " + K + " 0.5"});
    t.push_back({b + 47, 2, "setInterpWindow " + K + " 1"});
    t.push_back({b + 48, 2.5f, "setInterpCycle " + K + " 2.5"});
    t.push_back({b + 49, 0.25f, "setInterpAmp " + K + " 0.25"});
    t.push_back({b + 50, 3, "setPhaseMapMode " + K + " 2"});
    t.push_back({b + 51, 0.5f, "setPhaseMapDepth " + K + " 0.5"});
    // One value for each of the five stages. The negative fourth value shows that the sign
    // survives the conversion.
    const float stages[5] = {4, 5, 10, -50, 10};
    for (int s = 0; s < 5; ++s)
    {
        char v[16];
        // The same %g format as in the recorder. std::to_string would give "4.000000" and never
        // match the logged "4".
        std::snprintf(v, sizeof(v), "%g", stages[s]);
        t.push_back({b + 52 + s, stages[s], "setEnvelopeStage " + K + " " + str(s) + " " + v});
    }
    t.push_back({b + 57, 1, "setOperatorPitch " + K + " 0 1"});
    t.push_back({b + 58, 7, "setOperatorPitch " + K + " 1 7"});
    t.push_back({b + 59, 50, "setOperatorPitch " + K + " 2 50"});
    t.push_back({b + 60, 12, "setOperatorContinuous " + K + " 12"});
    t.push_back({b + 61, 3, "setOperatorHarmonic " + K + " 3"});
    t.push_back({b + 62, 50, "setOperatorPan " + K + " 50"});
    // Unlike the wave and interpolation types, this choice reaches the engine without an offset: 2
    // stays 2.
    t.push_back({b + 63, 2, "setOperatorFilterRoute " + K + " 2"});
    t.push_back({b + 64, 0.5f, "setOperatorMix " + K + " 0.5"});
    t.push_back({b + 65, 1, "setOperatorSolo " + K + " 1"});
    t.push_back({b + 66, 1, "setOperatorRandomPhase " + K + " 1"});
}

std::vector<Row> dispatchTable()
{
    std::vector<Row> t;
    for (int k = 0; k < 4; ++k)
        addOperatorRows(t, k);
    // The 16 FM amounts form a 4 by 4 grid with the first argument running fastest. Index 274 is j
    // = 6, which gives "2 1".
    for (int j = 0; j < 16; ++j)
        t.push_back({268 + j, 0.5f, "setFmAmount " + str(j % 4) + " " + str(j / 4) + " 0.5"});

    // Indices that follow no repeating pattern. An empty expected text means that the value is
    // stored without any call on the engine. Where a free time and a synced one share an engine
    // parameter, the row for the free time first turns the sync switch off. Rows with a check also
    // cover switches that change each other: turning 291 on must leave 290 off.
    const std::vector<Row> fixed = {
        {284, 900, "setFilterCutoff 0 900"},
        {285, 3, "setFilterResonance 0 3"},
        {286, 5, "setFilterType 0 4"},
        {287, 900, "setFilterCutoff 1 900"},
        {288, 3, "setFilterResonance 1 3"},
        {289, 5, "setFilterType 1 4"},
        {290, 1, "setFilterSeries 0"},
        {291,
         1,
         "setFilterSeries 1",
         {},
         [](DravelAudioProcessor& p) { EXPECT_EQ(p.getParameterUnits(290), 0.0f); }},
        {292, 1, "setEffectEnabled 1 6"},
        {293, 12, "setEqBand 1 0 12"},
        {294, 12, "setEqBand 1 1 12"},
        {295, 12, "setEqBand 1 2 12"},
        {296, 260, "setEqBand 0 0 260"},
        {297, 4250, "setEqBand 0 1 4250"},
        {298, 13000, "setEqBand 0 2 13000"},
        {299, 1, "setEffectEnabled 1 0"},
        {300, 1, "setEffectEnabled 1 1"},
        {301, 1, "setEffectEnabled 1 2"},
        {302, 1, "setEffectEnabled 1 3"},
        {303, 1, "setEffectEnabled 1 4"},
        {304, 1, "setEffectEnabled 1 5"},
        {305, 0.75f, "setEffectParameter 0.75 0"},
        {306, 0.5f, "setEffectParameter 0.5 1"},
        {307, 0.5f, "setEffectParameter 0.5 2"},
        {308, 2, "setEffectParameter 2 3"},
        {309, 0.25f, "setEffectParameter 0.25 4"},
        {310, 0.25f, "setEffectParameter 0.25 5"},
        {311, 5, "setEffectParameter 5 6"},
        {312, 0.44f, "setEffectParameter 0.44 7"},
        {313, 0.25f, "setEffectParameter 0.25 8"},
        {314, 1, "setEffectParameter 1 9", {{320, 0}}},
        {314, 1, ""}, // synced: the free time waits
        {315, 1, "setEffectParameter 1 10", {{321, 0}}},
        {316, 0.5f, "setEffectParameter 0.5 11"},
        {317, 9000, "setEffectParameter 9000 12"},
        {318, 9000, "setEffectParameter 9000 13"},
        {319, 0.25f, "setEffectParameter 0.25 14"},
        {320, 0, "setEffectParameter 0.05 9"},
        {321, 0, "setEffectParameter 0.06 10"},
        {322, 1, "setEffectParameter 2 9"}, // 4 x 0.5 s / 1
        {323, 2, "setEffectParameter 1 10"},
        {324, 0.25f, "setEffectParameter 0.25 15"},
        {325, 0.25f, "setEffectParameter 0.25 16"},
        {326, 0.25f, "setEffectParameter 0.25 17"},
        {407, 3, "bank.selectKeySwitchModulator 3"},
        {408, 2, "setVoiceMode 2; setUnison 0 1"},
        {409, 12, "setPolyphony 12"},
        {410,
         1,
         "setVoiceMode 2; setUnison 0 1; setLegato 1",
         {},
         [](DravelAudioProcessor& p) { EXPECT_EQ(p.getParameterUnits(408), 2.0f); }},
        {411, 4, "setUnison 0 4"},
        {412, 50, "setUnison 1 50"},
        {413, 50, "setUnison 2 50"},
        {414, 1.5f, "setGlide 1.5"},
        {415, 4, "setVelocityCurve 3"},
        {416, -1, "setPitchBendRatio 0.5"}, // bottom 13: 12 semitones down
        {416, -1, "setPitchBendRatio 1", {{417, 1}}},
        {417, 5, ""},
        {418, 5, ""},
        {419, 1.5f, "setMasterVolume 1.5"},
        {420, 1, "setSustainPedal 1"},
        {421, 1, "setSequencerEnabled 1"},
        {422, 1, "setSequencerHold 1"},
        {423, 1, "setSequencerInputQuantize 1"},
        {444,
         1,
         "selectSequencer 2",
         {},
         [](DravelAudioProcessor& p)
         {
             // The sequencer switches sit at 424 + 7s + 6, that is 430, 437, 444 and 451. Turning
             // on 444, for s = 2, must leave the other three off.
             for (int other : {430, 437, 451})
                 EXPECT_EQ(p.getParameterUnits(other), 0.0f) << other;
         }},
        {444, 0, ""},
        {484, 1, "snapshot.setMotionEnabled 1"},
        {485, 2, "snapshot.setDirection 1"},
        {486, 3, "snapshot.setSpeedCurve 2"},
        {487, 3, "setMorphMotionTime 4"},
        {488, 1.5f, "setMorphMotionTime 3", {{489, 0}}},
        {489, 0, "setMorphMotionTime 1.4"},
        {490, 0.25f, "snapshot.setMainPointX 0.25; snapshot.morphTo 0.25 0.5"},
        {491, 0.75f, "snapshot.setMainPointY 0.75; snapshot.morphTo 0.5 0.75"},
        {492, 5, "controllerMap 14 490"},
        {493, 5, "controllerMap 14 491"},
        {492, 2, "setCcLearnTarget 490"},
        {494, 0, "snapshot.setRetrigger 0"},
        {495, 1, "snapshot.setHold 1"},
        {496,
         0,
         "setVelocityModAttack 0",
         {},
         [](DravelAudioProcessor&) { EXPECT_EQ(AtkRlsModulator::coefficientFor(0.0f), 1.0f); }},
        {497, 3, "setVelocityModRelease 3"},
        {498, 1, "setVelocityModReverse 1"},
        {499, 0.5f, ""},
        {500, 0.5f, ""},
        {501, 1, "setOversampling 0"},
        {502, 432, "setConcertPitch 432"},
        // A point-LFO speed while its sync switch is on is stored, not applied.
        {69, 6.5f, "", {{86, 1}}},
    };
    // The position of a row does not matter, since each one starts from reset parameters and a new
    // engine.
    t.insert(t.end(), fixed.begin(), fixed.end());

    for (int m = 0; m < 8; ++m)
    {
        // Ten indices for each modulator: m = 0 starts at 327 and m = 7 ends at 406, just before
        // the fixed row for 407.
        const int b = 327 + 10 * m;
        const std::string M = str(m);
        t.push_back({b, 3, "bank.setModulatorSyncRate " + M + " 2"});
        // The free length is sent on directly once the sync switch at b + 2 is off.
        t.push_back({b + 1, 2, "bank.setModulatorLength " + M + " 2", {{b + 2, 0}}});
        // Turning sync off sends the stored free length again. After the reset that is 1, which is
        // the value expected here.
        t.push_back({b + 2, 0, "bank.setModulatorLength " + M + " 1"});
        t.push_back({b + 3, 4, ""});
        t.push_back({b + 4, 0, "setModulatorFreeRun " + M + " 0"});
        t.push_back({b + 5, 1, "bank.setModulatorDynamic " + M + " 1"});
        // Order matters in the text: the old key is cleared with -1 first, then learning starts
        // for this modulator.
        t.push_back({b + 6, 2, "setKeySwitchNote " + M + " -1; setKeySwitchLearn " + M});
        t.push_back({b + 7, 0.5f, "bank.setModulatorStartOffset " + M + " 0.5"});
        t.push_back({b + 8, 0, ""});
        t.push_back({b + 9, 0, "bank.setModulatorRetrigger " + M + " 0"});
    }
    for (int s = 0; s < 4; ++s)
    {
        // Seven indices for each sequencer, 424 to 451. For s = 2 the block runs from 438 to 444,
        // so 444 has a row here besides its two fixed ones.
        const int b = 424 + 7 * s;
        const std::string S = str(s);
        t.push_back({b, 2, "seq" + S + ".setSyncedRate 1"});
        t.push_back({b + 1, 2, "setSequencerTime " + S + " 2", {{b + 5, 0}}});
        t.push_back({b + 2, 0.5f, "setSequencerSwing " + S + " 0.5"});
        t.push_back({b + 3, 3, "seq" + S + ".setDirection 2"});
        t.push_back({b + 4, 16, "setSequencerSteps " + S + " 16"});
        // As with the modulator length, switching sync off sends the stored free time, 0.5 after a
        // reset.
        t.push_back({b + 5, 0, "setSequencerTime " + S + " 0.5"});
        t.push_back({b + 6, 1, "selectSequencer " + S});
    }
    for (int m = 0; m < 8; ++m)
    {
        // Four indices for each mod sequencer: m = 7 starts at 480 and ends at 483, right before
        // the fixed row for 484.
        const int b = 452 + 4 * m;
        const std::string M = str(m);
        t.push_back({b, 2, "setModSequencerSyncedRate " + M + " 1"});
        t.push_back({b + 1, 2, "setModSequencerTime " + M + " 2", {{b + 3, 0}}});
        t.push_back({b + 2, 16, "setModSequencerSteps " + M + " 16"});
        t.push_back({b + 3, 0, "setModSequencerTime " + M + " 0.5"});
    }
    return t;
}

// An empty log gives an empty string, which is how a row that expects no call matches.
std::string joined(const std::vector<std::string>& calls)
{
    std::string s;
    for (const auto& c : calls)
        s += (s.empty() ? "" : "; ") + c;
    return s;
}
} // namespace

TEST(DispatchTable, EveryIndexReachesItsOperationWithItsConvertedArgument)
{
    DravelAudioProcessor p;
    const auto table = dispatchTable();
    // Marked as the rows run, so the loop at the end can name an index that has no row, for
    // instance after a parameter is added.
    std::vector<bool> covered(PluginApp::numParameters, false);
    for (const auto& row : table)
    {
        SCOPED_TRACE("index " + str(row.index) + " (" + p.getDvParameter(row.index)->id.toStdString() + ")");
        covered[(size_t)row.index] = true;
        // New for each row, so the controller map and the main point start from their initial
        // values and nothing carries over.
        RecordingEngine engine;
        // Declared after the engine and so destroyed before it: the original setters are back
        // before the engine they were replaced for goes away.
        const RecordingDispatch recording(engine);
        // Runs with the recorder already installed, as do the given values, so whatever calls they
        // cause land in this row's log.
        p.resetParameters(false);
        for (const auto& [index, units] : row.given)
            setUnits(p, index, units);
        // Drops the calls made by the preparation, leaving just those of the parameter under test
        // to compare.
        engine.log.clear();
        setUnits(p, row.index, row.units);
        EXPECT_EQ(joined(engine.log), row.expected);
        if (row.check)
            row.check(p);
    }
    for (int i = 0; i < PluginApp::numParameters; ++i)
        EXPECT_TRUE(covered[(size_t)i]) << "no row for index " << i;
}
