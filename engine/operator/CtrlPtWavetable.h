#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "engine/CurveShape.h"
#include "engine/EngineMath.h"
#include "engine/Relaxed.h"
#include "engine/Smoothing.h"
#include "engine/dsp/Fft.h"
#include "engine/modulation/MacroControl.h"
#include "engine/operator/AmpEnvelope.h"
#include "engine/operator/FmInput.h"
#include "engine/operator/OperatorHost.h"
#include "engine/operator/PointLfo.h"
#include "engine/operator/UnitGen.h"

#include <bit>
#include <cstdint>
#include <memory>
#include <vector>

// Control points and drawn map points: x and y, the plain pair the curve editors use too.
using CurvePoint = CurveShape::Point;
using CurvePointList = std::vector<CurvePoint>;

// One operator: a phase running through a 1024-entry single-cycle table, bent by a
// phase-distortion map and shaped by its own envelope, modulated by the other operators of its
// Synth.
//
// Tables and maps live once per operator index, in the template Synth's operators: they are
// built, band limited and crossfaded there, and every voice operator of the same index reads them.
// The table side (points, shapes, overlay, band limit, crossfade, point LFOs) is in
// CtrlPtWavetable.cpp, the phase-distortion map in PhaseMap.cpp, the render side in
// OperatorRender.cpp.
class CtrlPtWavetable : public UnitGen, public ModulatorListener, public CurveShape::DragPointMapListener
{
public:
    static constexpr int N = 1024;
    static constexpr int numControlPoints = 4;
    static constexpr int tableCrossfadeSteps = 50;
    static constexpr int mapCrossfadeSteps = 45;
    static constexpr int randomCount = 4;
    static constexpr int numRandomValues = randomCount * 6;
    // Point lists up to this long are copied without allocating.
    static constexpr int maxPointListSize = 16;
    // Phase offset in table positions per unit of (smoothed amount x source output).
    static constexpr float fmDepth = 5500.0f;

    enum WaveType
    {
        linearWave = 0,
        squareWave,
        cosineWave,
        cubicWave,
        sineWave,
        sawWave,
        triangleWave,
        noiseWave
    };

    enum InterpType
    {
        interpNone = 0,
        interpSine,
        interpTriangle,
        interpSquare,
        interpTriSquare,
        interpSmoothSquare,
        interpRandom,
        interpTriRandom,
        interpSmoothRandom
    };

    CtrlPtWavetable(OperatorHost* owner, int operatorIndex);
    ~CtrlPtWavetable() override;

    // ---- table side ----
    void setControlPointX(int index, float x);
    void setControlPointY(int index, float y);
    void setControlPoints(const CurvePointList& list, bool alsoBase);
    void setControlPoints(const CurvePoint* list, int count, bool alsoBase);
    // Copies up to maxCount movable points as set (without the point LFOs' offsets); returns how many.
    int getBaseMovablePoints(CurvePoint* out, int maxCount);
    // A voice copy's points become the template operator's, taken when they are next read or edited: the
    // morph moves every copy at once at each of its steps, and nothing reads a copy's points meanwhile.
    void followTemplatePoints() { pointsFromTemplate.store(true, std::memory_order_release); }

    void setWaveType(int type);
    void setDestWaveType(int type);
    void setInterpType(int type);
    void setDestInterpType(int type);
    void setInterpWindow(int window);
    void setWaveTypeMix(float mix);
    void setInterpCycle(float cycles);
    void setInterpCycle(double cycles) { setInterpCycle((float)cycles); }
    void setInterpTypeMix(float mix);
    void setInterpAmp(float amp);

    void rebuildTable(const CurvePointList& list, bool fromPoints);
    void bandLimitTable(float* table, int size);
    // First bin cleared by the band limit for a pitch at a host rate, or -1 when the table stays
    // as it is (the pitch is too low to need it, or not a number).
    static int bandLimitBin(float frequency, double hostRate, int size);
    float interpShape(int type) const;
    float interpWindow(int type) const;

    void updateTableIfDirty();
    void stepTableCrossfade();
    // Table steps from now that leave the table and the phase map as they are, given that nothing else
    // reaches the operator meanwhile; quietForever when no step would change them until it is marked for
    // a build (and 0 then, when mayBeMarked: a voice rendering meanwhile may mark it).
    static constexpr int quietForever = 1 << 30;
    int quietTableSteps(bool mayBeMarked) const;

    void setPointLfosEnabled(bool on);
    // The points as set, without the LFOs' offsets, and a rebuild from them (the LFOs were switched off).
    void restoreBasePoints();
    void tickPointLfos();
    void applyPointLfos();
    void resetPointLfoPhases();

    // The template operator's upkeep, driven by the engine's render loop: once per control period,
    // and every 10 engine samples.
    void controlPeriodTick();
    void tableTick();

    // What the editor's wave screen shows of the template operator: the points the table is built
    // from now (the fixed ends, the four control points moved by their LFOs), a copy.
    CurvePointList getControlPoints();
    // The wave screen's copy of displayTable (N values), taken only while no build holds the table:
    // false, with out untouched, while one does. The render never waits for it.
    bool copyDisplayTable(float* out);
    // The render's upkeep of the template operator, done at once: a pending table is built from the
    // points and the crossfades of table and phase map end. For when nothing renders (no audio device,
    // a host that has not started processing), so that the editor shows what the voices will play;
    // the caller keeps the render out meanwhile (the engine lock). True when the table or map changed.
    bool settleWhileStopped();

    // ---- phase-distortion map ----
    void setPhaseMapMode(int mode);
    void setPhaseMapDepth(float depth);
    // The depth last set, as the editor's phase-map panel shows it (the render moves towards it).
    float getPhaseMapDepth() const { return phaseMapDepth; }
    void buildPhaseMapFromPoints();
    void updatePhaseMapIfDirty();
    void stepPhaseMapCrossfade();
    void resetPhaseMapPoints();
    float readPhaseMap(float phase);

    CurvePointList getDragPoints() override;
    const std::vector<float>* getCurveRatios() override;
    // A copy of the ratios, taken under the table lock (the editor may replace them meanwhile).
    std::vector<float> copyCurveRatios();
    void clearLoop() override {}
    int getLoopStart() override { return -1; }
    int getLoopEnd() override { return -1; }
    bool isLoopOn() override { return false; }
    const float* getCurveTable() override;
    // Under the table lock, which the render's crossfade only tries for: the editor never sees a
    // half-stepped map, and the audio thread never waits for it.
    void copyCurveTable(float* destination) override;
    void setDragPoints(const CurvePointList& newPoints, const std::vector<float>& curveRatios, int loopStart,
                       int loopEnd) override;

    // ---- render side ----
    void renderSample(float* accumulator);
    // The same with the engine's pitch-bend and concert-pitch ratios read once for the engine sample.
    void renderSample(float* accumulator, float pitchBend, float concertPitch);
    void setFrequency(float hz);
    void updatePitch(int key);
    void noteOn(int key);
    void startNote(int key, bool retrigger);
    void legatoNote(int key);
    void stepGlide();
    void stepGlide(float pitchBend, float concertPitch);
    void stop();
    void modulationValueChanged(const MacroControl& slot, float value) override;
    bool isNoteReleased() const override { return owner->noteReleased(); }
    void updateMacroControls();
    void setFmAmount(CtrlPtWavetable* source, float amount);
    void disableFmInputs();
    void setRandomPhase(bool on) { randomPhase = on; }
    void setDetune(int c) { detune = c; }

    bool isTemplateOperator() const { return isTemplate; }

    // ---- table-side fields ----
    OperatorHost* const owner;
    const int32_t operatorIndex;
    const int32_t tableSize = N;
    const bool isTemplate;

    std::unique_ptr<float[]> currentTable;
    std::unique_ptr<float[]> newTable;
    std::unique_ptr<float[]> tableStep;
    const float* readTable = nullptr;
    // Written under the table lock; the render reads it first without one.
    Relaxed<int32_t> tableCrossfadeCount{0};
    // The running crossfade's steps change no entry (the build gave the table it already plays): they
    // only count.
    Relaxed<bool> tableFadeQuiet{false};
    // The last build drew noise alone for an operator that plays noise: its crossfade only counts its steps.
    // Written under the table lock; the render reads it first without one.
    Relaxed<bool> noiseOnlyTable{false};
    float displayTable[N] = {};
    float scratchTable[N] = {};
    // The cosine shape's weights at each entry, and the place (first entry, length) of each segment they
    // were worked out for.
    float cosineWeights[N] = {};
    int32_t cosineSegments[maxPointListSize][2] = {};
    bool cosineSegmentValid[maxPointListSize] = {};
    int32_t cosineSegmentCount = -1;

    CurvePointList buildPoints;
    CurvePointList points;
    CurvePointList basePoints;
    std::atomic<bool> pointsFromTemplate{false};
    int32_t controlPointCount = numControlPoints;

    Relaxed<bool> tableDirty{false};
    Relaxed<bool> settingsChanged{false};
    Relaxed<bool> rebuildRequested{false};

    Relaxed<int32_t> waveType{0};
    Relaxed<int32_t> destWaveType{0};
    Relaxed<float> waveTypeMix{0.0f};
    Relaxed<bool> noise{false};
    Relaxed<int32_t> interpType{0};
    Relaxed<int32_t> destInterpType{0};
    Relaxed<float> interpTypeMix{0.0f};
    Relaxed<int32_t> interpWindowType{0};
    Relaxed<float> interpCycles{-1.0f};
    Relaxed<float> interpAmp{0.5f};
    float overlayPosition = 0.0f;
    float randomValues[numRandomValues] = {};

    juce::Random noiseGenerator;
    Relaxed<float> bandLimitFrequency{0.0f};
    audiofft::R4Fft fft;
    float spectrumRe[N] = {};
    float spectrumIm[N] = {};
    // The template's last band-limited input and its spectrum: a new pitch over the same shape (a played
    // note) needs no new forward transform.
    std::unique_ptr<float[]> lastBandLimitInput;
    std::unique_ptr<float[]> lastSpectrum;
    bool lastSpectrumValid = false;
    // What that input gave, cut at lastBandLimitBin (-1: nothing kept yet).
    std::unique_ptr<float[]> lastBandLimitOutput;
    int lastBandLimitBin = -1;

    Lfo xLfos[numControlPoints];
    Lfo yLfos[numControlPoints];
    float xOffsets[numControlPoints] = {};
    float yOffsets[numControlPoints] = {};
    Relaxed<bool> lfosOn{false};
    Relaxed<bool> lfoTicked{false};
    Relaxed<bool> xSync[numControlPoints];
    Relaxed<bool> ySync[numControlPoints];

    juce::CriticalSection controlPointLock;
    juce::CriticalSection tableLock;

    // ---- phase-map fields ----
    Relaxed<int32_t> mapMode{0};
    std::unique_ptr<float[]> currentMap;
    std::unique_ptr<float[]> newMap;
    std::unique_ptr<float[]> mapStep;
    const float* readMap = nullptr;
    Relaxed<int32_t> mapCrossfadeCount{0};
    CurvePointList mapPoints;
    std::vector<float> mapCurveRatios;
    Relaxed<bool> mapPointsDirty{false};
    LinearRamp depth;
    Relaxed<float> phaseMapDepth{0.0f};

    // ---- render-side fields ----
    float phase = 0.0f;
    Relaxed<float> increment{0.0f};
    Relaxed<float> baseIncrement{0.0f};
    float lastOutput = 0.0f;
    // One float step above 0.222.
    const float level = std::bit_cast<float>(0x3E6353F9u);
    Relaxed<int32_t> finalNote{0};
    int32_t previousNote = 0;
    Relaxed<int32_t> octave{0};
    Relaxed<int32_t> semitone{0};
    Relaxed<int32_t> cents{0};
    Relaxed<int32_t> detune{0};
    Relaxed<float> harmonic{1.0f};
    Relaxed<float> continuous{1.0f};
    float glideStep = 0.0f;
    float glideTarget = 0.0f;
    float glideRatio = 0.0f;
    bool sounding = false;
    Relaxed<bool> randomPhase{true};
    FmInput fmInputs[4];
    AmpEnvelope envelope;
    // Modulation of "Pitch Cent", "Pitch Continuous" and "Pitch Harmonic" (destinations 24, 28 and 32
    // plus the operator index).
    MacroControl pitchSlots[3];
    // Start phases; seeded per operator, never the process-wide generator.
    LegacyRandom phaseRandom;

private:
    // The template's table steps owed from the engine's silence, taken before its tables are read or what
    // they are built from changes; false while they stay owed.
    bool takeOwedSteps() { return !isTemplate || owner->takeOwedTableSteps(); }
    // Under controlPointLock: a voice copy that follows the template takes its points.
    void takeTemplatePointsLocked();
    void glideFromPreviousNote();
    void layerShape(int type, const CurvePointList& list);
    void drawSegments(int type, const CurvePointList& list);
    void classicShape(int type);
    void buildLocked(const CurvePointList& list, bool fromPoints);
    void buildMapLocked();
    void writeFixedMap(int mode);
    float pointLimitLow(const CurvePointList& list, int index) const;
    float pointLimitHigh(const CurvePointList& list, int index) const;

    JUCE_DECLARE_NON_COPYABLE(CtrlPtWavetable)
};

// A crossfade step of a table or map: dest += step, entry by entry.
void addCrossfadeStep(float* dest, const float* step, int count);

// Per oversampled step, so kept where the render can inline it.
inline float CtrlPtWavetable::readPhaseMap(float p)
{
    // Resting at depth 0, the map gives back the position (already inside the table): it is not read.
    if (depth.remaining == 0 && depth.target == 0.0f && p >= 0.0f && p < (float)N)
        return p;
    const float d = depth.next();
    const int mode = mapMode;
    if (mode < 0 || mode > 2)
        return p;
    const int index = p >= 0.0f ? juce::jmin((int)p, N - 1) : 0;
    const float q = d * readMap[index] + (1.0f - d) * p;
    // Whatever the depth or map, the table is read inside the cycle.
    constexpr float highest = 1023.99994f; // the float just below N
    static_assert(N == 1024);
    if (!(q >= 0.0f))
        return 0.0f;
    return q > highest ? highest : q;
}
