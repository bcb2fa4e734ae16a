#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <vector>

#include "engine/CurveShape.h"
#include "engine/Relaxed.h"
#include "engine/modulation/MacroControl.h"
#include "engine/modulation/SlotList.h"

class Instrument;

// A breakpoint-curve modulation source: an envelope that runs from its start offset to its sustain
// point (optionally looping) and finishes its curve after note-off, or, free-running, a cyclic LFO.
// Each slot it drives keeps its own read position; once per control period a slot asks for a value in
// -1 to +1 and moves on.
//
// The audio side reads only scalars and the 1024-entry curve. A new curve is built off the audio
// thread and kept with its points under the points lock, where the editor and a state save read it at
// once; the next block copies it in whole (trying the points lock, never waiting for it), or, while no
// blocks run, the setter copies it in under the engine lock.
class Modulator : public CurveShape::DragPointMapListener
{
public:
    using Point = CurveShape::Point;

    static constexpr int curveSize = 1024;
    static constexpr int numSyncRates = 8;
    // Every slot of one engine.
    static constexpr int maxTargets = SlotList::capacity;
    // Longer point lists (from a damaged file) are refused.
    static constexpr int maxPoints = 256;
    static constexpr int velocityIndex = 8;
    static constexpr int sequencerIndex = 9;

    // Length of each sync rate in beats.
    static constexpr float syncBeats[numSyncRates] = {0.25f, 0.5f, 1.0f, 2.0f, 4.0f, 8.0f, 16.0f, 32.0f};

    Modulator(Instrument* owner, int index);
    ~Modulator() override;

    // The value at the slot's position, then the position moves on.
    virtual float advance(MacroControl& slot);

    // CurveShape::DragPointMapListener
    std::vector<Point> getDragPoints() override;
    const std::vector<float>* getCurveRatios() override;
    // The points, their curve ratios and the loop, taken together under the points lock (every change
    // holds it), into the caller's lists, which keep their capacity. Needs no engine lock.
    void copyCurve(std::vector<Point>& pointsOut, std::vector<float>& ratiosOut, int& loopStart,
                   int& loopEnd);
    void clearLoop() override;
    // The loop and the curve as last set, which the audio side may take only at the next block.
    int getLoopStart() override { return loopStartIndex; }
    int getLoopEnd() override { return loopEndIndex; }
    bool isLoopOn() override { return loopAsked; }
    const float* getCurveTable() override { return shownCurve; }
    // The curve the audio side plays.
    const float* getPlayingCurve() const { return curve; }
    // With the engine lock held: puts a curve set since the last call in place for the audio side. On the
    // thread that renders the block (tryOnly) it gives up while a setter holds the points lock, and the
    // next call takes it.
    void installPendingCurve(bool tryOnly);
    // Points must be at least two, finite, in ascending x and not all at one x; otherwise the curve
    // stays as it is. Coordinates are brought into 0..1, missing ratios are 1, and a loop needs
    // 0 <= start < end < number of points (else it is off).
    void setDragPoints(const std::vector<Point>& points, const std::vector<float>& curveRatios, int loopStart,
                       int loopEnd) override;

    // Drops every target (cleared) and restores the default curve without a loop.
    void resetToDefault();
    // Builds the curve from the stored points and puts it in place.
    void rebuildCurve();

    // Seconds for the curve from position 0 to 1024; a length that is not a positive number is ignored.
    void setLength(float seconds);
    void updateRate();
    float getLength() const { return length; }
    // Curve positions per control period. Slots keep their positions when it changes, so a running
    // slot goes on from where it is at the new speed.
    float getRate() const { return rate; }
    void setStartOffset(float normalised);
    float getStartPosition() const { return startPosition; }
    void setDynamic(bool on) { dynamic = on; }
    bool isDynamic() const { return dynamic; }
    void setFreeRun(bool on) { freeRun = on; }
    bool isFreeRunning() const { return freeRun; }
    void setRetrigger(bool on) { retrigger = on; }
    bool retriggers() const { return retrigger; }
    int getIndex() const { return index; }
    Instrument* getOwner() const { return owner; }

    void addTarget(MacroControl* slot);
    // Sends the slot's owner the parameter's own value, then drops the slot.
    void removeTarget(MacroControl* slot);
    // Drops the slot without telling its owner (the owner is about to go).
    void forgetTarget(MacroControl* slot);
    bool hasTarget(const MacroControl* slot) const;
    int getNumTargets() const;
    bool hasTargets() const { return getNumTargets() > 0; }
    // Runs fn on every target under the targets lock.
    template <typename Fn> void forEachTarget(Fn&& fn)
    {
        const juce::ScopedLock sl(targetsLock);
        for (auto* t : targets)
            fn(*t);
    }

    void retriggerTargets();
    void releaseTargets();
    void setVelocityScale(float scale);

    float getSustainPosition() const { return sustainPosition; }
    // Where a released or free-running slot ends: the last point, at most 1023.
    float getEndPosition() const { return endPosition; }
    float getLoopStartPosition() const { return loopStartPosition; }
    float getLoopEndPosition() const { return loopEndPosition; }
    // Whether the audio side loops (isLoopOn tells what was last asked for).
    bool loopPlays() const { return loopOn; }
    // Curve entry at int(position), the index kept inside the curve.
    float curveAt(float position) const;
    static float interpolateCurve(float position, const float* curve);

    // Display names of the sync lengths, bound as the value names of the Length parameter.
    juce::String syncRateLabels[numSyncRates];

protected:
    // The note-off rule for one slot (a per-voice slot waits for its voice's release, a global one for
    // the last key up).
    static void releaseIfNoteEnded(MacroControl& slot, bool noKeyHeld);
    bool noKeyHeld() const;
    juce::CriticalSection& engineLock();

    Instrument* const owner;
    const int index;

private:
    // The curve of the given points into out (values -1 to 1).
    static void buildCurve(const std::vector<Point>& points, const std::vector<float>& ratios, float* out);
    // What the audio side reads besides the curve, derived from the points and the loop.
    struct Shape
    {
        float sustainPosition = 0.0f, endPosition = 1023.0f, loopStartPosition = 0.0f, loopEndPosition = 0.0f;
        bool loopOn = false;
    };
    // Under the points lock, with the points and the loop indices in place: their shape and the built
    // curve wait for the audio side.
    void stagePending(const float* built);
    // Then, with no lock held: copied in at once unless blocks run.
    void installUnlessBlocksRun();
    void installCurve(const float* newCurve, const Shape& shape);
    void applyShape(const Shape& shape);
    void clearLoopIndices();

    juce::CriticalSection pointsLock;
    juce::CriticalSection targetsLock;
    juce::CriticalSection ownLock; // stands in for the engine lock of a modulator without an engine

    std::vector<Point> points;
    std::vector<float> curveRatios;
    float curve[curveSize] = {};
    // Under the points lock: the curve of the points, and what the audio side takes with it.
    float shownCurve[curveSize] = {};
    Shape pendingShape;
    std::atomic<bool> curvePending{false};
    Relaxed<bool> loopAsked{false};
    std::vector<MacroControl*> targets;

    Relaxed<float> rate{0.0f};
    Relaxed<float> startPosition{0.0f};
    Relaxed<bool> freeRun{true};
    Relaxed<bool> retrigger{false};
    Relaxed<bool> dynamic{false};
    Relaxed<float> length{2.0f};
    Relaxed<bool> loopOn{false};
    Relaxed<int> loopStartIndex{-1}, loopEndIndex{-1};
    Relaxed<float> loopStartPosition{0.0f}, loopEndPosition{0.0f};
    Relaxed<float> sustainPosition{0.0f};
    Relaxed<float> endPosition{1023.0f};

    JUCE_DECLARE_NON_COPYABLE(Modulator)
};

// The velocity follower: rises from 0 toward +1 (or -1 reversed) while a note is held and falls back
// toward 0 after note-off; the routing scales it by the note's velocity.
class AtkRlsModulator : public Modulator
{
public:
    explicit AtkRlsModulator(Instrument* owner);
    ~AtkRlsModulator() override;

    float advance(MacroControl& slot) override;

    // Seconds to cover 1 - e^-2.2 (about 89 %) of the way; times below 0 or not finite are ignored.
    void setAttack(float seconds);
    void setRelease(float seconds);
    void setReverse(bool on);

    float getAttackCoefficient() const { return attackCoefficient; }
    float getReleaseCoefficient() const { return releaseCoefficient; }
    bool isReversed() const { return reverse; }

    static float coefficientFor(float seconds);

private:
    Relaxed<float> attackCoefficient;
    Relaxed<float> releaseCoefficient;
    Relaxed<bool> reverse{false};
};
