/*
 * Draws breakpoints into a sampled curve and walks each slot's own read position along it, one
 * step per 10 ms control period. An edit changes the points under pointsLock, then stages the
 * drawn curve with its sustain, end and loop positions; installPendingCurve later copies both to
 * where advance reads them. Position and release state live in the slot, so one modulator can
 * drive many slots at different phases. The target list has its own lock, taken after the engine
 * lock where both are held. AtkRlsModulator steps a smoothed value instead of reading the curve.
 */
#include "engine/modulation/Modulator.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/Instrument.h"
#include "engine/modulation/EngineParameter.h"

namespace
{
// buildCurve maps a height y to 2y - 1, so these points stand for 0, 0.98 and 0.
const std::vector<CurveShape::Point> defaultPoints{{0.0f, 0.5f}, {0.5f, 0.99f}, {1.0f, 0.5f}};

float clampUnit(float v)
{
    // A NaN fails both comparisons and comes back unchanged, so callers test for finite values
    // first.
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}
} // namespace

Modulator::Modulator(Instrument* o, int i) : owner(o), index(i)
{
    for (int r = 0; r < numSyncRates; ++r)
        syncRateLabels[r] = juce::String((int)syncBeats[r]) + " Beats";
    // The cast to int drops fractions, so the labels of the two rates below one beat are written
    // by hand.
    syncRateLabels[0] = "1/4 Beats";
    syncRateLabels[1] = "1/2 Beats";

    targets.reserve(maxTargets);
    points.reserve(maxPoints);
    curveRatios.reserve(maxPoints);
    if (index == velocityIndex)
        freeRun = false;
    points = defaultPoints;
    curveRatios.assign(points.size(), 1.0f);
    buildCurve(points, curveRatios, shownCurve);
    // In place at once, without the bank's crossfade: the bank is being built.
    stagePending(nullptr);
    // stagePending has just set the flag; left set, it would make the next installPendingCurve
    // install this same curve again.
    curvePending.store(false);
    std::memcpy(curve, shownCurve, sizeof(curve));
    applyShape(pendingShape);
    updateRate();
}

Modulator::~Modulator() = default;

juce::CriticalSection& Modulator::engineLock()
{
    // A modulator without an engine locks itself, so the same code runs in both cases.
    return owner != nullptr ? owner->engineLock : ownLock;
}

// ---- curve ----

std::vector<Modulator::Point> Modulator::getDragPoints()
{
    const juce::ScopedLock sl(pointsLock);
    return points;
}

const std::vector<float>* Modulator::getCurveRatios()
{
    return &curveRatios;
}

// Points, ratios and loop indices are copied under one lock, so the indices fit the points they
// come with. assign reuses the caller's capacity where it is large enough.
void Modulator::copyCurve(std::vector<Point>& pointsOut, std::vector<float>& ratiosOut, int& loopStart,
                          int& loopEnd)
{
    const juce::ScopedLock sl(pointsLock);
    pointsOut.assign(points.begin(), points.end());
    ratiosOut.assign(curveRatios.begin(), curveRatios.end());
    loopStart = loopStartIndex;
    loopEnd = loopEndIndex;
}

void Modulator::clearLoop()
{
    {
        const juce::ScopedLock pl(pointsLock);
        clearLoopIndices();
        // A loop changes no curve value, so null leaves shownCurve alone and stages just the
        // positions.
        stagePending(nullptr);
    }
    installUnlessBlocksRun();
}

// Call with pointsLock held, and before stagePending, which reads these fields.
void Modulator::clearLoopIndices()
{
    loopAsked = false;
    loopStartIndex = -1;
    loopEndIndex = -1;
}

// The points must ascend in x, since the search resumes at the last segment found. The caller
// fills out beforehand, because entries before the first point are not written. With fewer than
// two points nothing is written at all.
void Modulator::buildCurve(const std::vector<Point>& pts, const std::vector<float>& ratios, float* out)
{
    const int last = (int)pts.size() - 2; // index of the last segment
    int s = 0;
    for (int i = 0; i < curveSize; ++i)
    {
        const float x = (float)i / (float)(curveSize - 1);
        // The search starts at the segment last found and moves s only when it finds one: an entry
        // before the first point must not push s past the segments still to come.
        int found = -1;
        for (int j = s; j <= last && found < 0; ++j)
        {
            // The right end is exclusive, so at a shared x the later segment wins and two points
            // at one x make a clean step.
            const bool inside = pts[(size_t)j].x <= x && x < pts[(size_t)j + 1].x;
            // The last entry takes the last segment, so a curve ending at x = 1 reaches its end.
            const bool end = i == curveSize - 1 && j == last && x >= pts[(size_t)j + 1].x;
            if (inside || end)
                found = j;
        }
        if (found < 0)
            continue; // an entry no segment covers keeps its previous value
        s = found;
        const Point& a = pts[(size_t)s];
        const Point& b = pts[(size_t)s + 1];
        const float width = b.x - a.x;
        // A last segment of zero width is reached by the final entry; t = 1 gives it the end
        // point's height and avoids dividing by zero.
        const float t = width > 0.0f ? (x - a.x) / width : 1.0f;
        const float ratio = (size_t)s < ratios.size() ? ratios[(size_t)s] : 1.0f;
        out[i] = CurveShape::curveValue(t, ratio, a.y, b.y) * 2.0f - 1.0f;
    }
}

// Outside the constructor, pointsLock must be held, with the points and loop indices already
// final.
void Modulator::stagePending(const float* built)
{
    const size_t n = points.size();
    Shape shape;
    const float lastX = n > 0 ? points.back().x : 0.0f;
    // A last point at x = 1 would land on curveSize, one past the last entry, hence the limit.
    shape.endPosition = std::min(lastX * (float)curveSize, (float)(curveSize - 1));
    if (n >= 2)
    {
        // The second-to-last point is where a held note waits, which leaves the last segment for
        // the release.
        shape.sustainPosition = points[n - 2].x * (float)curveSize;
        if (shape.sustainPosition >= (float)curveSize)
            shape.sustainPosition = (float)(curveSize - 1);
    }
    shape.loopOn = loopAsked;
    if (loopAsked)
    {
        // The indices were checked against the point count in setDragPoints. These positions are
        // not limited: a loop end at x = 1 equals curveSize, and interpolateCurve copes with
        // positions past the last entry.
        shape.loopStartPosition = points[(size_t)(int)loopStartIndex].x * (float)curveSize;
        shape.loopEndPosition = points[(size_t)(int)loopEndIndex].x * (float)curveSize;
    }
    pendingShape = shape;
    if (built != nullptr)
        std::memcpy(shownCurve, built, sizeof(shownCurve));
    curvePending.store(true);
}

void Modulator::installUnlessBlocksRun()
{
    if (owner != nullptr)
    {
        // An owned modulator just tells the engine that a curve is waiting; one without an owner
        // installs it at once under its own lock.
        owner->modulatorCurveStaged();
        return;
    }
    const juce::ScopedLock el(ownLock);
    installPendingCurve(false);
}

// tryOnly is for callers that must not wait: if an edit holds pointsLock, the curve stays pending
// for a later call. The first test costs no lock, and the exchange under the lock decides, so a
// staged curve is installed once even when two callers get past that test.
void Modulator::installPendingCurve(bool tryOnly)
{
    if (!curvePending.load())
        return;
    if (tryOnly)
    {
        const juce::ScopedTryLock pl(pointsLock);
        if (pl.isLocked() && curvePending.exchange(false))
            installCurve(shownCurve, pendingShape);
        return;
    }
    const juce::ScopedLock pl(pointsLock);
    if (curvePending.exchange(false))
        installCurve(shownCurve, pendingShape);
}

void Modulator::installCurve(const float* newCurve, const Shape& shape)
{
    std::memcpy(curve, newCurve, sizeof(curve));
    applyShape(shape);
    // Told last, when the new curve and its positions are both in place.
    if (owner != nullptr)
        owner->modulatorBank.curveReplaced(*this);
}

void Modulator::applyShape(const Shape& shape)
{
    sustainPosition = shape.sustainPosition;
    endPosition = shape.endPosition;
    loopStartPosition = shape.loopStartPosition;
    loopEndPosition = shape.loopEndPosition;
    loopOn = shape.loopOn;
}

void Modulator::rebuildCurve()
{
    {
        const juce::ScopedLock pl(pointsLock);
        float built[curveSize];
        // Starts from the shown curve so that entries no segment covers keep their values.
        std::memcpy(built, shownCurve, sizeof(built));
        buildCurve(points, curveRatios, built);
        stagePending(built);
    }
    installUnlessBlocksRun();
}

// Checks the whole input before touching any member, so a refused call changes nothing. The curve
// is drawn from local copies outside pointsLock, which is held just to copy and to swap.
void Modulator::setDragPoints(const std::vector<Point>& newPoints, const std::vector<float>& newRatios,
                              int loopStart, int loopEnd)
{
    const size_t n = newPoints.size();
    if (n < 2 || n > (size_t)maxPoints)
        return;
    std::vector<Point> pts;
    // The swap below hands this buffer to points, so it needs the same reserve as the member.
    pts.reserve(maxPoints);
    for (const auto& p : newPoints)
    {
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return;
        const Point q{clampUnit(p.x), clampUnit(p.y)};
        if (!pts.empty() && q.x < pts.back().x)
            return; // the curve search walks the points in ascending x
        pts.push_back(q);
    }
    // Clamping can cause this: x values of 1.2 and 1.5 both become 1.
    if (!(pts.back().x > pts.front().x))
        return; // all at one x: there is no curve to draw

    std::vector<float> ratios;
    ratios.reserve(maxPoints);
    // Missing ratios become 1 and surplus ones are dropped.
    for (size_t i = 0; i < n; ++i)
        ratios.push_back(i < newRatios.size() ? newRatios[i] : 1.0f);

    // An invalid loop does not refuse the edit; the curve is taken without a loop.
    const bool loop = loopStart >= 0 && loopEnd > loopStart && (size_t)loopEnd < n;

    float built[curveSize];
    {
        const juce::ScopedLock pl(pointsLock);
        std::memcpy(built, shownCurve, sizeof(built));
    }
    buildCurve(pts, ratios, built);

    {
        const juce::ScopedLock pl(pointsLock);
        // The old vectors are freed when the function returns, after the lock is released.
        points.swap(pts);
        curveRatios.swap(ratios);
        if (loop)
        {
            loopAsked = true;
            loopStartIndex = loopStart;
            loopEndIndex = loopEnd;
        }
        else
            clearLoopIndices();
        stagePending(built);
    }
    installUnlessBlocksRun();
}

void Modulator::resetToDefault()
{
    {
        const juce::ScopedLock el(engineLock());
        const juce::ScopedLock tl(targetsLock);
        // Slots are cleared directly: removeTarget would erase from the list being walked, and
        // would send each owner a value.
        for (auto* t : targets)
        {
            if (owner != nullptr)
                owner->removePlayingMacroControl(t);
            t->clear();
        }
        targets.clear();
    }
    {
        const juce::ScopedLock pl(pointsLock);
        points = defaultPoints;
        curveRatios.assign(points.size(), 1.0f);
        clearLoopIndices();
    }
    rebuildCurve();
}

// Truncates without interpolating, so 10.9 reads entry 10; a position that is not finite reads
// entry 0.
float Modulator::curveAt(float position) const
{
    int i = std::isfinite(position) ? (int)position : 0;
    i = std::max(0, std::min(curveSize - 1, i));
    return curve[i];
}

float Modulator::interpolateCurve(float position, const float* c)
{
    if (!std::isfinite(position))
        return c[0];
    int i = (int)position;
    i = std::max(0, std::min(curveSize - 1, i));
    const float f = position - (float)i;
    if (f == 0.0f || std::abs(f) < 1.1920929e-7f)
        return c[i];
    // The last entry has no right-hand neighbour, so positions at or past it give its value.
    // Elsewhere 10.25 between entries of 0.2 and 0.6 gives 0.3.
    if (i == curveSize - 1)
        return c[curveSize - 1];
    return c[i] + (c[i + 1] - c[i]) * f;
}

// ---- rate ----

void Modulator::setLength(float seconds)
{
    // A length of zero would make updateRate divide by zero.
    if (!std::isfinite(seconds) || !(seconds > 0.0f))
        return;
    length = seconds;
    updateRate();
}

// The rate is in curve entries per control period. At 44100 Hz a period is 441 samples, so a
// length of 2 s takes 200 periods and the rate is 1024 / 200 = 5.12.
void Modulator::updateRate()
{
    const double sr = owner != nullptr ? (double)owner->app->sampleRate : 44100.0;
    const double period = sr * 10.0 / 1000.0;
    rate = (float)(1024.0 / ((double)length * sr / period));
}

// Stored as a curve position, so 0.5 becomes 511.5. MacroControl::trigger starts slots there;
// positions already running do not move.
void Modulator::setStartOffset(float normalised)
{
    if (std::isfinite(normalised))
        startPosition = clampUnit(normalised) * 1023.0f;
}

// ---- targets ----

void Modulator::addTarget(MacroControl* slot)
{
    if (slot == nullptr)
        return;
    const juce::ScopedLock tl(targetsLock);
    // A second entry would have the slot triggered twice. A full list turns the slot away, so the
    // vector never reallocates.
    if (std::find(targets.begin(), targets.end(), slot) == targets.end() &&
        targets.size() < targets.capacity())
        targets.push_back(slot);
}

void Modulator::removeTarget(MacroControl* slot)
{
    const juce::ScopedLock tl(targetsLock);
    auto it = std::find(targets.begin(), targets.end(), slot);
    if (it == targets.end())
        return;
    // Hands the destination back its unmodulated value in units. The owner is called with
    // targetsLock held, so take the engine lock first, as applyAssignment does.
    if (slot->owner != nullptr && slot->parameter != nullptr)
        slot->owner->modulationValueChanged(*slot, slot->parameter->getUnits());
    targets.erase(it);
}

// Sends the owner nothing, for slots that are moving to another source or being detached. A slot
// that is not listed is no error.
void Modulator::forgetTarget(MacroControl* slot)
{
    const juce::ScopedLock tl(targetsLock);
    targets.erase(std::remove(targets.begin(), targets.end(), slot), targets.end());
}

bool Modulator::hasTarget(const MacroControl* slot) const
{
    const juce::ScopedLock tl(targetsLock);
    return std::find(targets.begin(), targets.end(), slot) != targets.end();
}

int Modulator::getNumTargets() const
{
    const juce::ScopedLock tl(targetsLock);
    return (int)targets.size();
}

void Modulator::retriggerTargets()
{
    if (freeRun && !retrigger)
        return;
    const juce::ScopedLock tl(targetsLock);
    // Passing false puts positions back to the start but also takes the slots out of the playing
    // lists and clears their started flag.
    for (auto* t : targets)
        t->trigger(false);
}

bool Modulator::noKeyHeld() const
{
    // Without an engine there are no keys, which counts as none held.
    return owner == nullptr || !owner->noteTracker.hasPressedKeys();
}

// With two keys down and one lifted, the ended voice's slots release while a global slot waits for
// the last key.
void Modulator::releaseIfNoteEnded(MacroControl& slot, bool noKeyHeld)
{
    if (slot.isPerVoice())
    {
        if (slot.owner != nullptr && slot.owner->isNoteReleased())
            slot.release();
    }
    else if (noKeyHeld)
        slot.release();
}

void Modulator::releaseTargets()
{
    // Free-running modulators ignore note-off.
    if (freeRun && index != velocityIndex)
        return;
    // Asked once, before the lock, so each target is judged by the same answer.
    const bool none = noKeyHeld();
    const juce::ScopedLock tl(targetsLock);
    for (auto* t : targets)
        releaseIfNoteEnded(*t, none);
}

void Modulator::setVelocityScale(float scale)
{
    if (!std::isfinite(scale))
        return;
    // MacroControl::update applies the scale only to slots driven by the velocity modulator.
    const juce::ScopedLock tl(targetsLock);
    for (auto* t : targets)
        t->velocityScale = scale;
}

// ---- the value step ----

float Modulator::advance(MacroControl& slot)
{
    float value;
    // A slot that follows the key switch reads the bank's curve, but still moves by this
    // modulator's rate and positions. The value is read before the step, so the start position
    // itself is heard.
    if (slot.followKeySwitch)
        value = dynamic && owner != nullptr
                    ? interpolateCurve(slot.position, owner->modulatorBank.getKeySwitchCurve())
                    : 0.0f;
    else
        value = interpolateCurve(slot.position, curve);

    const float r = rate;
    if (freeRun)
    {
        // Wraps to entry 0, not to the start offset, and drops the overshoot.
        slot.position += r;
        if (slot.position >= endPosition)
            slot.position = 0.0f;
    }
    else if (slot.released)
    {
        const float end = endPosition;
        // After note-off the position runs on to the end and stays there.
        slot.position = std::min(slot.position + r, end);
    }
    else if (sustainPosition > slot.position)
    {
        float p = slot.position + r;
        if (loopOn)
        {
            const float loopEnd = loopEndPosition;
            // The overshoot is kept so the loop holds its length: with a loop from 256 to 512, a
            // step to 514 continues at 258. A position at or past the sustain point waits for the
            // release.
            if (p >= loopEnd)
                p -= loopEnd - loopStartPosition;
            slot.position = p;
        }
        else
            slot.position = std::min((float)sustainPosition, p);
    }
    return value;
}

// ---- velocity follower ----

AtkRlsModulator::AtkRlsModulator(Instrument* o)
    : Modulator(o, velocityIndex), attackCoefficient(coefficientFor(0.02f)),
      releaseCoefficient(coefficientFor(0.05f))
{
    setFreeRun(false);
}

AtkRlsModulator::~AtkRlsModulator() = default;

// Gives the share of the remaining distance covered per period: 0.02 s is two periods, so 1 -
// exp(-1.1), about 0.67.
float AtkRlsModulator::coefficientFor(float seconds)
{
    // seconds / 0.01 control periods of 10 ms; 0 s jumps at once.
    return (float)(1.0 - std::exp(-2.2 / ((double)seconds / 0.01)));
}

void AtkRlsModulator::setAttack(float seconds)
{
    if (std::isfinite(seconds) && seconds >= 0.0f)
        attackCoefficient = coefficientFor(seconds);
}

void AtkRlsModulator::setRelease(float seconds)
{
    if (std::isfinite(seconds) && seconds >= 0.0f)
        releaseCoefficient = coefficientFor(seconds);
}

void AtkRlsModulator::setReverse(bool on)
{
    // advance reads this flag during the audio steps, which the engine lock guards.
    const juce::ScopedLock sl(engineLock());
    reverse = on;
}

// The slot's current value is the whole state; its position is not used. With an attack share of
// 0.67, a slot triggered at 0 goes to about 0.67, then 0.89, towards 1, or towards -1 when
// reversed. A release decays to 0 from either side, and a slot that has not started keeps its
// value.
float AtkRlsModulator::advance(MacroControl& slot)
{
    if (slot.started)
    {
        const float target = reverse ? -1.0f : 1.0f;
        if (slot.released)
            slot.currentValue = (1.0f - releaseCoefficient) * slot.currentValue;
        else
        {
            const float a = attackCoefficient;
            slot.currentValue = (1.0f - a) * slot.currentValue + a * target;
        }
    }
    return slot.currentValue;
}
