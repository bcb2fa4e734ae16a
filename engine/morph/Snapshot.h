#pragma once

#include <juce_core/juce_core.h>

#include "engine/PluginApp.h"
#include "engine/EngineMath.h"
#include "engine/Relaxed.h"
#include "engine/operator/CtrlPtWavetable.h"
#include "engine/sequencer/VxClock.h"

#include <array>
#include <atomic>
#include <vector>

class Instrument;

// Four stored sounds at the corners of an XY pad, blended at one point of the pad (the main point),
// and the motion that moves that point along a drawn path on the Snapshot's own step clock.
//
// A stored sound is the normalised values of the parameters in the morph and the four movable wave
// control points of each operator. Blending sets those parameters through the plug-in (without telling
// the host) and hands the blended points to the operators.
//
// Threads: blends run on the audio thread (motion steps) and on whichever thread sets the main point;
// corners, lists and the path are edited from the message thread or a state load. Every list has fixed
// storage, so no lock is ever held across an allocation, and a blend copies what it needs under the
// locks and applies it after releasing them. Lock order: motionLock, listsLock, pointsLock; a template
// operator's point lock only inside listsLock, or after the Snapshot's locks are released.
class Snapshot : public VxClock
{
public:
    static constexpr int numCorners = 4;
    static constexpr int numOperators = 4;
    static constexpr int numPoints = 4;
    // The path holds at most this many points; more from a document are ignored.
    static constexpr int maxMotionPoints = 128;
    static constexpr int maxMorphParameters = PluginApp::numParameters;
    static constexpr int stepsPerBeat = 128;
    static constexpr double motionStepLength = 1.0 / stepsPerBeat;

    enum Direction
    {
        forwardDirection = 0,
        backwardDirection,
        palindromeDirection,
        circularForward,
        circularBackward,
        numDirections
    };

    enum SpeedCurve
    {
        linearCurve = 0,
        easeInCurve,
        easeOutCurve,
        easeInOutCurve,
        bounceCurve,
        immediateCurve,
        stutter1Curve,
        stutter2Curve,
        stutter3Curve,
        stutter4Curve,
        numSpeedCurves
    };

    // Corner points of one operator, and of all four.
    using OperatorPoints = std::array<CurvePoint, numPoints>;
    using CornerPoints = std::array<OperatorPoints, numOperators>;

    // A parameter in the morph (by its index) with its normalised value at corners A, B, C, D.
    struct MorphRecord
    {
        int parameterIndex = -1;
        std::array<float, numCorners> cornerValues{};
    };

    explicit Snapshot(Instrument* owner);
    ~Snapshot() override;

    // ---- corners and blending ----
    // Default corner points (x 0.2, 0.4, 0.6, 0.8 at y 0) for every operator and corner, every operator in
    // the morph, the main point in the middle and the motion at the path's start. The path stays.
    void reset();
    // Every morphable parameter's current value becomes its last known value at all four corners.
    void captureMorphableParameters();
    // Before a state is applied: the motion stops, the morph parameters and the path go, no corner is
    // stored any more, and reset.
    void clearForStateLoad();
    // The corner button: corner k (0 to 3) takes the current sound; see the morph rules in the .cpp.
    void storeCorner(int corner);
    // Blends the four corners at xy (each clamped to 0..1). Does not move the main point.
    void morphTo(CurvePoint xy);

    void addMorphParameter(int parameterIndex);
    void addMorphRecord(const MorphRecord& record);
    void removeMorphParameter(int parameterIndex);
    void clearMorphParameters();
    std::vector<MorphRecord> getMorphParameters() const;
    // Sets one corner value of a parameter in the morph; other parameters are ignored.
    void setStoredCornerValue(int corner, int parameterIndex, float value);

    void setOperatorInMorph(int op, bool inMorph);
    bool isOperatorInMorph(int op) const;
    CornerPoints getCornerPoints(int corner) const;
    void setCornerPoints(int corner, const CornerPoints& points);
    CornerPoints getBlendedPoints() const;

    bool hasStoredSnapshots() const { return haveStoredSnapshots; }
    // Sets the flag and clears the four corner flags.
    void setHaveStoredSnapshots(bool stored);
    bool isCornerStored(int corner) const;
    void setCornerStored(int corner, bool stored);

    void setMainPointX(float x);
    void setMainPointY(float y);
    CurvePoint getMainPoint() const { return {mainX, mainY}; }
    static CurvePoint clampToUnit(CurvePoint p);

    // ---- motion ----
    // The motion switch and hold go through the engine's setting queue (applied by the next block while
    // blocks run); the apply functions make the change, with the engine lock held.
    void setMotionEnabled(bool on);
    void applyMotionEnabled(bool on);
    bool isMotionEnabled() const { return motionEnabled; }
    // While enabled, hold runs the motion without notes; off stops it even with keys held.
    void setHold(bool on);
    void applyHold(bool on);
    bool isHeld() const { return hold; }
    void setRetrigger(bool on) { retrigger = on; }
    bool isRetrigger() const { return retrigger; }
    void setSpeedCurve(int curve) { speedCurve = curve; }
    int getSpeedCurve() const { return speedCurve; }
    void setDirection(int d);
    int getDirection() const { return direction; }
    // Only a time above 0 (beats per segment) is taken.
    void setMotionTime(float beats);
    float getMotionTime() const { return motionTime; }
    // Whether the motion runs and owns the main point, with any motion switch still queued applied first.
    bool isMotionRunning() const;
    // With retrigger on, the indices go back to the path's start (its end for BACKWARD); then the
    // direction is applied again. A start and a state load do this.
    void restartMotionIndices();

    void addMotionPoint(CurvePoint p);
    void moveMotionPoint(int index, CurvePoint p);
    void removeMotionPoint(int index);
    void clearMotionPoints();
    int getNumMotionPoints() const;
    // (0, 0) outside the path.
    CurvePoint getMotionPoint(int index) const;
    // The whole path at one moment (a copy; message thread).
    std::vector<CurvePoint> getMotionPath() const;

    // VxClock: the motion starts once (later starts while it runs do nothing) and stops only itself.
    void start(double rate, double stepLength, double increment, double startPosition, bool exact,
               bool hostSync) override;
    void stop() override;
    bool step() override;

    // The pad point at phase t of the current segment.
    CurvePoint motionPosition(float t) const;
    float applySpeedCurve(float t) const;
    static float applySpeedCurve(int curve, float t, float stutterFactor);
    void drawStutterFactor();
    static float easeIn(float t, float k);
    static float easeOut(float t, float k);

    // Read by the editor and tests.
    float getPhase() const { return phase; }
    int getCurrentPoint() const { return currentPoint; }
    int getNextPoint() const { return nextPoint; }

private:
    // Which next point and heading follow from current under direction d (the lock is held).
    void applyDirectionLocked(int d);
    // The direction a segment change follows: IMMEDIATE plays FORWARD and BACKWARD as closed loops.
    int effectiveDirection() const;
    void advanceSegmentLocked();
    void startMotionClock(double startPosition, bool exact);
    void readOperatorPoints(int op, OperatorPoints& out) const;
    int findRecord(const MorphRecord* list, int count, int parameterIndex) const;
    void eraseMorphRecord(int position);
    void addMorphRecordLocked(const MorphRecord& record);
    EngineParameter* parameter(int index) const;

    // Marks the calling thread as blending for the length of one blend; nested is set when it already was.
    struct BlendGuard
    {
        explicit BlendGuard(Snapshot& owner);
        ~BlendGuard();
        Snapshot& snapshot;
        int slot = -1;
        bool nested = false;
    };

    juce::CriticalSection pointsLock;
    juce::CriticalSection listsLock;
    juce::CriticalSection motionLock;
    Instrument* const instrument;
    std::array<CornerPoints, numCorners> cornerPoints{};
    std::array<CurvePoint, maxMotionPoints> motionPoints{};
    int numMotionPoints = 0;
    CornerPoints blendedPoints{};

    Relaxed<bool> motionEnabled{false};
    Relaxed<bool> motionRunning{false};
    Relaxed<float> phase{0.0f};
    Relaxed<int> currentPoint{0};
    Relaxed<int> nextPoint{1};
    Relaxed<float> mainX{0.5f}, mainY{0.5f};
    Relaxed<int> direction{forwardDirection};
    Relaxed<bool> forward{true};
    Relaxed<int> speedCurve{linearCurve};
    Relaxed<float> stutterFactor{1.0f};
    Relaxed<float> motionTime{0.5f};
    Relaxed<float> phaseStep{0.0f};
    Relaxed<bool> retrigger{true};
    Relaxed<bool> hold{false};
    Relaxed<bool> operatorInMorph[numOperators];
    Relaxed<bool> haveStoredSnapshots{false};
    Relaxed<bool> cornerStored[numCorners];

    std::array<MorphRecord, maxMorphParameters> morphParameters{};
    int numMorphParameters = 0;
    std::array<MorphRecord, maxMorphParameters> storedValues{};
    int numStoredValues = 0;

    // The threads inside a blend now (null: a free entry).
    std::array<std::atomic<juce::Thread::ThreadID>, 8> blendingThreads{};

    // The stutter draw: rand()-like values 0 to 32767, the range the draw's formula assumes.
    LegacyRandom stutterRandom;

    JUCE_DECLARE_NON_COPYABLE(Snapshot)
};
