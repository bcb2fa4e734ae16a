#pragma once

#include <cstdint>
#include <memory>

#include "engine/Relaxed.h"
#include "engine/Smoothing.h"
#include "engine/dsp/ButterworthLowpass.h"
#include "engine/voice/NoteEvent.h"
#include "engine/voice/lanes/OperatorLanes.h"

#include "engine/operator/CtrlPtWavetable.h"
#include "engine/operator/EnvelopeListener.h"
#include "engine/operator/OperatorHost.h"

class Instrument;
class Voice;

// Which operators of a Synth render in an oversampled step and how they feed each other, for the
// operator lanes: the scalar render's recursion through modulation sources, without its arithmetic.
struct OperatorLayout
{
    bool rendered[4] = {}; // rendered every step: mixed, or a source of one that is
    bool mixed[4] = {};    // switched on and sounding: decimated into the Synth's outputs
    bool noise[4] = {};
    // The modulation inputs each rendered operator reads (bit i: operator i's output).
    uint8_t inputs[4] = {};
    // 0 without inputs from other operators, else one above the highest of its sources.
    int level[4] = {};
};

// The four operators of one voice (or of the template the editor shows): renders them with
// oversampling and decimation, keeps their outputs and pan gains for the engine's mix, and learns from
// its operators when the voice has fallen silent.
class Synth : public EnvelopeListener, public OperatorHost
{
public:
    static constexpr int numOperators = 4;
    // +3 dB at the near side of a hard pan: 10^(3/20) - 1.
    static constexpr float panBoost = 0.41253754f;

    Synth(Instrument* owner, bool isTemplate);
    ~Synth() override;
    Synth(const Synth&) = delete;
    Synth& operator=(const Synth&) = delete;

    // One engine sample of the four operators into outputs; designs the decimators first when the host
    // rate or the oversampling factor moved.
    void renderSample();
    // The engine's form: the engine keeps the decimators designed (designForCurrentRate) and reads the
    // pitch ratios once per engine sample.
    void renderEngineSample(int factor, float pitchBend, float concertPitch);
    // The per-control-period part of an engine sample: the operators' pitch modulation.
    void controlTick();
    void updateOperatorMacroControls();
    // The oversampled steps of one engine sample into outputs.
    void renderSteps(int factor, float pitchBend, float concertPitch);
    // Designs the decimators for the engine's rate and factor when they changed.
    void designForCurrentRate();

    // ---- side by side with other voices (engine/voice/lanes) ----
    // Whether the operators can render in lanes (no noise, no release, shared tables), and the key of
    // their visiting order: Synths with the same key run the same program.
    bool laneKey(uint32_t& key) const;
    // Whether this Synth's lane data may share a vector with first's (same tables, maps and modes).
    bool sharesLanesWith(const Synth& first) const;
    void loadLane(operator_lanes::State& state, int lane) const;
    void storeLane(const operator_lanes::State& state, int lane);
    // After a control period's pitch change: the lane takes the new base increments.
    void reloadLanePitch(operator_lanes::State& state, int lane) const;
    // Whether the operators can render one lane each: tables in place, and every source rendered before
    // the operators it modulates (no loop through modulation inputs).
    bool operatorLayout(OperatorLayout& layout) const;
    // Engine samples (at most limit) before an operator's release ends in a step of this layout.
    int samplesBeforeStop(const OperatorLayout& layout, int limit, int factor) const;
    // Operator k into lane `lane` of the operator lanes; its inputs' sources sit in lanes[i].
    void loadOperatorLane(operator_lanes::OpLaneState& state, int lane, int k, const OperatorLayout& layout,
                          const int* lanes) const;
    void storeOperatorLane(const operator_lanes::OpLaneState& state, int lane, int k);
    // After a control period's pitch change: operator k's lane takes its new base increment.
    void reloadOperatorLanePitch(operator_lanes::OpLaneState& state, int lane, int k) const;

    // Where the engine finds this Synth's outputs for a segment: a lane group of voices side by side, or
    // (with laneGroup -1) operator lanes when inOperatorLanes; otherwise it renders with the mix.
    int laneGroup = -1;
    int laneIndex = 0;
    bool inOperatorLanes = false;
    int operatorLanes[4] = {};
    // Operator k's output at engine sample j of the segment: laneOutputs[k][j * laneStride].
    const float* laneOutputs[4] = {};
    int laneStride = 0;
    // Whether operator k sounds in the lanes (else its outputs are zeros).
    bool laneMixed[4] = {};
    bool rendersAhead() const { return laneGroup >= 0 || inOperatorLanes; }
    // Whether a modulation moves an operator's pitch (so its control periods may ask for new tables).
    bool hasPitchModulation() const;

    void startNote(NoteEvent& event, bool retrigger);
    void legatoTo(int key);

    void releaseAll();
    void setFastRelease();
    void fadeOut();

    void updatePan(float widthOffset);
    void setOperatorPan(int op, float pan);
    // Left and right pan gains for a pan position p (-100 to 100).
    static void panGains(float p, float& left, float& right);
    // One step of operator op's pan smoothers (the engine's mix calls it once per engine sample).
    void stepPan(int op, float& left, float& right)
    {
        pans[op][0].target = panTarget[op][0];
        pans[op][1].target = panTarget[op][1];
        left = pans[op][0].step();
        right = pans[op][1].step();
    }

    // Whether a pan step would leave every smoother where it is.
    bool pansAtRest() const
    {
        for (int k = 0; k < numOperators; ++k)
            for (int c = 0; c < 2; ++c)
            {
                const OnePoleSmoother& p = pans[k][c];
                if (p.target != panTarget[k][c] || p.b0 * p.target - p.a1 * p.state != p.state)
                    return false;
            }
        return true;
    }

    // Set once a step of every pan smoother changed nothing; a new pan target clears it (under the engine
    // lock, like the mix that reads it).
    bool pansResting = false;

    // A quiet voice is left out of the mix, pan steps included: it owes the steps the mix skipped from the
    // engine's mix clock at its rest, and takes them (up to where its smoothers rest) before anything
    // reads or retargets them.
    // stepTaken: the mix took this sample's step before the voice went quiet.
    void owePanSteps(bool stepTaken = true);
    // With alike, quiet voices owing the same steps take them too (see Instrument::owesSilentSteps).
    void settlePanSteps(bool alike = true);
    // The steps owed so far, taken now (under the engine lock): the voice goes on owing from here while its
    // pans move.
    void payPanDebt();
    // The same for Synths that all owe as many steps as the first, side by side.
    static void payPanDebts(Synth* const* synths, int count);
    // Whether the voice owes pan steps (it is quiet and its pans had not come to rest), and how many.
    bool owesPanSteps() const { return panStepsOwedFrom >= 0; }
    int64_t panStepsOwed() const;
    // Steps of the eight pan smoothers taken to settle a debt, counted for tests and benchmarks.
    int64_t panStepsReplayed = 0;

    void setSolo(int op, bool on);
    void setEnvelopeStage(int op, int stage, float value);
    void setFmAmount(int target, int source, float amount);
    void setPhaseMapDepth(int op, float v);
    void setInterpCycle(int op, float v);
    void setInterpCycle(int op, double v) { setInterpCycle(op, (float)v); }
    void setInterpAmp(int op, float v);
    void setInterpTypeMix(int op, float v);
    void setWaveTypeMix(int op, float v);

    void envelopeFinished() override;

    // What the operators read from their Synth and the engine.
    PluginApp& pluginApp() override;
    bool isTemplateSynth() const override { return isTemplate; }
    CtrlPtWavetable* templateOperator(int index) override;
    bool takeOwedTableSteps() override;
    int currentNote() const override { return note; }
    bool bulkPointEdit() const override;
    bool legatoOn() const override;
    bool monoMode() const override;
    float glideTime() const override;
    float pitchBendRatio() const override;
    float concertPitchRatio() const override;
    void addPlayingMacroControl(MacroControl& slot) override;
    bool noteReleased() const override { return operators[0]->envelope.isReleasing(); }

    // Template upkeep the render loop drives: once per control period, and every 10 engine samples.
    void controlPeriodMaintenance();
    void tableStep();

    // Whether an operator of this Synth still plays a note.
    bool isSounding() const;
    CtrlPtWavetable* getOperator(int op) const { return operators[op & 3].get(); }
    const ButterworthLowpass& getDecimator(int op) const { return decimators[op & 3]; }

    float outputs[numOperators] = {};
    OnePoleSmoother pans[numOperators][2];
    Relaxed<bool> on[numOperators];
    float velocityGain = 0.0f;
    Instrument* instrument;
    const bool isTemplate;
    Voice* voice = nullptr;
    Relaxed<int32_t> note{0};
    Relaxed<bool> solo[numOperators];
    Relaxed<bool> audible[numOperators];
    int32_t controlCount = 0;

private:
    void designDecimators();
    // Synths whose pan smoothers step side by side.
    static constexpr int panBatch = 6;
    // Whether this Synth's pan smoothers and targets hold the same bits as other's: their steps match.
    bool sharesPanSteps(const Synth& other) const;
    // steps steps of the pan smoothers of count (up to panBatch) Synths, fewer once all rest; whether
    // each Synth's smoothers rest.
    static void takePanSteps(Synth* const* synths, int count, int64_t steps, bool* resting);

    // Pan targets are written by the parameter thread and read by the mix.
    Relaxed<float> panTarget[numOperators][2];
    // The mix clock from which the pan steps are owed, or -1.
    int64_t panStepsOwedFrom = -1;
    std::unique_ptr<CtrlPtWavetable> operators[numOperators];
    ButterworthLowpass decimators[numOperators];
    double decimatorRate = 0.0;
    int decimatorFactor = 0;
};
