// The corners and the blend. The motion that moves the main point is in MotionPath.cpp.
#include "engine/morph/Snapshot.h"

#include "engine/Instrument.h"
#include "engine/modulation/EngineParameter.h"

#include <cmath>
#include <utility>

namespace
{
bool isCorner(int k)
{
    return k >= 0 && k < Snapshot::numCorners;
}

bool isOperator(int op)
{
    return op >= 0 && op < Snapshot::numOperators;
}

bool isFinite(CurvePoint p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

// The four corners blended at (x, y) in single precision: A at (0, 0), B (1, 0), C (0, 1), D (1, 1).
float bilinear(const std::array<float, Snapshot::numCorners>& v, float x, float y)
{
    // Blends along x first, then along y. With corners 0.2, 0.6, 0.4, 0.8 at x 0.5, y 0.25 the A-B
    // row gives 0.4 and the C-D row 0.6, so the result is 0.4 * 0.75 + 0.6 * 0.25 = 0.45.
    return ((1.0f - x) * v[0] + x * v[1]) * (1.0f - y) + ((1.0f - x) * v[2] + x * v[3]) * y;
}

// A NaN fails both comparisons and comes back unchanged, so the main point setters test for a
// finite value before they call this.
float clampBetween(float lo, float hi, float v)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

Snapshot::OperatorPoints defaultOperatorPoints()
{
    Snapshot::OperatorPoints points;
    // Five equal gaps: k = 0 gives x 0.2 and k = 3 gives 0.8, which leaves x 0 and 1 to the fixed
    // end points that morphTo adds.
    for (int k = 0; k < Snapshot::numPoints; ++k)
        points[(size_t)k] = {(float)(k + 1) / 5.0f, 0.0f};
    return points;
}

// An exact comparison without tolerance: corners that differ by a single rounding step keep their
// parameter in the morph.
bool allEqual(const std::array<float, Snapshot::numCorners>& v)
{
    return v[0] == v[1] && v[1] == v[2] && v[2] == v[3];
}
} // namespace

Snapshot::Snapshot(Instrument* owner) : instrument(owner)
{
    // reset does not touch these flags, so they need their first value here.
    for (auto& stored : cornerStored)
        stored = false;
    reset();
}

Snapshot::~Snapshot() = default;

EngineParameter* Snapshot::parameter(int index) const
{
    return PluginApp::isParameterIndex(index) ? instrument->app->getEngineParameter(index) : nullptr;
}

// Restores the Snapshot's own members without blending or touching a parameter or operator. The
// morph list, the last known values and the corner flags stay; clearForStateLoad deals with the
// list and the flags itself.
void Snapshot::reset()
{
    const juce::ScopedLock motion(motionLock);
    const juce::ScopedLock lists(listsLock);
    const juce::ScopedLock points(pointsLock);
    CornerPoints defaults;
    defaults.fill(defaultOperatorPoints());
    cornerPoints.fill(defaults);
    blendedPoints = defaults;
    for (auto& inMorph : operatorInMorph)
        inMorph = true;
    mainX = 0.5f;
    mainY = 0.5f;
    phase = 0.0f;
    currentPoint = 0;
    // Fits a forward path; start calls restartMotionIndices, which works the next point out again
    // for the direction in force.
    nextPoint = 1;
}

// The last known values in storedValues survive this; captureMorphableParameters replaces them.
void Snapshot::clearForStateLoad()
{
    stop();
    clearMorphParameters();
    clearMotionPoints();
    setHaveStoredSnapshots(false);
    reset();
}

// These values are what storeCorner compares with to find the parameters that have changed. While
// the list is empty, no parameter joins the morph by being changed.
void Snapshot::captureMorphableParameters()
{
    const juce::ScopedLock lists(listsLock);
    numStoredValues = 0;
    for (int i = 0; i < PluginApp::numParameters; ++i)
        if (auto* p = parameter(i); p != nullptr && p->isMorphable())
        {
            const float v = p->getNormalisedValue();
            // Cannot overflow: storedValues has room for PluginApp::numParameters records and each
            // index adds at most one.
            storedValues[(size_t)numStoredValues++] = {i, {v, v, v, v}};
        }
}

void Snapshot::readOperatorPoints(int op, OperatorPoints& out) const
{
    // The points as set: a point LFO's momentary offset is not part of the stored sound.
    CurvePoint read[numPoints];
    // When fewer than numPoints points come back, the remaining entries of out keep what the
    // caller put there. Both callers therefore fill out with corner points first.
    const int n = instrument->templateSynth.getOperator(op)->getBaseMovablePoints(read, numPoints);
    for (int i = 0; i < n; ++i)
        out[(size_t)i] = read[i];
}

// Works on either record list and returns the first match, or -1. The caller holds listsLock, and
// the position is good only until a record is erased or the lock is released.
int Snapshot::findRecord(const MorphRecord* list, int count, int parameterIndex) const
{
    for (int i = 0; i < count; ++i)
        if (list[i].parameterIndex == parameterIndex)
            return i;
    return -1;
}

// Closes the gap and keeps the order: erasing position 1 of 3 moves record 2 to 1 and leaves 2. It
// does not clear the parameter's in-morph mark, so callers do that as well. References to records
// from this position on then show a different record.
void Snapshot::eraseMorphRecord(int position)
{
    for (int i = position; i + 1 < numMorphParameters; ++i)
        morphParameters[(size_t)i] = morphParameters[(size_t)i + 1];
    --numMorphParameters;
}

// The caller holds listsLock. An unknown or non-morphable parameter, a duplicate and a full list
// are ignored silently, so callers need not check first.
void Snapshot::addMorphRecordLocked(const MorphRecord& record)
{
    auto* p = parameter(record.parameterIndex);
    // Only morphable parameters: the main point and the motion's own parameters would blend again
    // from inside a blend.
    if (p == nullptr || !p->isMorphable() ||
        findRecord(morphParameters.data(), numMorphParameters, record.parameterIndex) >= 0 ||
        numMorphParameters >= maxMorphParameters)
        return;
    morphParameters[(size_t)numMorphParameters++] = record;
    p->setInXYMorph(true);
}

// Example for one parameter last known at 0.5: storing A at 0.2 adds it, finds all corners equal
// at 0.2 and drops it again, with 0.2 as its last known value. Storing B at 0.7 then adds it with
// 0.2 everywhere and ends with 0.2, 0.7, 0.7, 0.7, so it stays.
void Snapshot::storeCorner(int k)
{
    if (!isCorner(k))
        return;
    const juce::ScopedLock lists(listsLock);

    // Starts from the corner's present points, so an operator out of the morph keeps them.
    CornerPoints copy = cornerPoints[(size_t)k];
    for (int op = 0; op < numOperators; ++op)
        if (operatorInMorph[op])
            readOperatorPoints(op, copy[(size_t)op]);
    {
        const juce::ScopedLock points(pointsLock);
        cornerPoints[(size_t)k] = copy;
        cornerStored[k] = true;
        // A first store makes all four corners equal, so blending anywhere keeps the sound.
        for (int c = 0; c < numCorners; ++c)
            if (!cornerStored[c])
                cornerPoints[(size_t)c] = copy;
    }
    // morphTo does nothing until this is set. A blend that starts now still waits for listsLock
    // and so sees the finished lists.
    haveStoredSnapshots = true;

    // A parameter changed since it was last stored joins the morph.
    for (int i = 0; i < numStoredValues; ++i)
    {
        const MorphRecord& record = storedValues[(size_t)i];
        auto* p = parameter(record.parameterIndex);
        if (p == nullptr)
            continue;
        const float v = p->getNormalisedValue();
        bool known = false;
        for (float c : record.cornerValues)
            known = known || c == v;
        // The new record carries the last known values, so corners stored earlier keep the value
        // the parameter had then. A parameter already in the morph is refused as a duplicate and
        // is updated by the loop below.
        if (!known)
            addMorphRecordLocked(record);
    }

    // Corner k takes each morph parameter's value; one whose corners all agree leaves the morph.
    for (int i = 0; i < numMorphParameters;)
    {
        MorphRecord& record = morphParameters[(size_t)i];
        auto* p = parameter(record.parameterIndex);
        const float v = p != nullptr ? p->getNormalisedValue() : record.cornerValues[(size_t)k];
        record.cornerValues[(size_t)k] = v;
        // Corners not stored yet follow the newest store, just as the operator points do above.
        for (int c = 0; c < numCorners; ++c)
            if (!cornerStored[c])
                record.cornerValues[(size_t)c] = v;
        if (!allEqual(record.cornerValues))
        {
            // Advances only past a record that stays: erasing moves the next record into position
            // i, and it would be skipped otherwise.
            ++i;
            continue;
        }
        // The agreed value becomes the last known one, so the parameter rejoins only after another
        // change. This must come before the erase, because record refers into the list being
        // shifted.
        const int stored = findRecord(storedValues.data(), numStoredValues, record.parameterIndex);
        if (stored >= 0)
            storedValues[(size_t)stored].cornerValues = record.cornerValues;
        if (p != nullptr)
            p->setInXYMorph(false);
        eraseMorphRecord(i);
    }
}

// Looks for this thread's own entry first, then claims a free one. Only the thread itself ever
// writes its id, so the first search cannot miss an outer blend that holds an entry. With all
// eight entries taken, slot stays -1 and the blend runs unmarked.
Snapshot::BlendGuard::BlendGuard(Snapshot& owner) : snapshot(owner)
{
    const auto self = juce::Thread::getCurrentThreadId();
    for (auto& t : snapshot.blendingThreads)
        if (t.load() == self)
        {
            nested = true;
            return;
        }
    for (int i = 0; i < (int)snapshot.blendingThreads.size(); ++i)
    {
        // Set again for each entry, because a failed exchange overwrites it with the id it found.
        juce::Thread::ThreadID expected = nullptr;
        if (snapshot.blendingThreads[(size_t)i].compare_exchange_strong(expected, self))
        {
            slot = i;
            return;
        }
    }
}

Snapshot::BlendGuard::~BlendGuard()
{
    // A nested guard has slot -1 and frees nothing, so the outer blend stays marked until its own
    // guard ends.
    if (slot >= 0)
        snapshot.blendingThreads[(size_t)slot].store(nullptr);
}

void Snapshot::morphTo(CurvePoint xy)
{
    if (!haveStoredSnapshots || !isFinite(xy))
        return;
    // A parameter set by this blend may lead back here on this thread (a macro in the morph that
    // drives the main point): the blend under way stands.
    const BlendGuard guard(*this);
    // The guard lives to the end of the function, so it also covers the setter calls at the
    // bottom, where the way back into morphTo begins.
    if (guard.nested)
        return;
    const CurvePoint at = clampToUnit(xy);
    const float x = at.x, y = at.y;

    // Everything the blend hands on is copied here under the locks and applied after them: the setters
    // take other locks, and another thread may blend at the same time with its own copy.
    CornerPoints blended;
    bool handOver[numOperators];
    struct ParameterValue
    {
        int index;
        float value;
    };
    std::array<ParameterValue, maxMorphParameters> values;
    int numValues = 0;
    {
        const juce::ScopedLock lists(listsLock);
        const juce::ScopedLock points(pointsLock);
        for (int op = 0; op < numOperators; ++op)
        {
            // An operator out of the morph has equal corners and is left as it is: it keeps its
            // points, whatever was drawn on it since it left.
            handOver[op] = operatorInMorph[op];
            for (int i = 0; i < numPoints; ++i)
            {
                if (!handOver[op])
                {
                    blended[(size_t)op][(size_t)i] = cornerPoints[0][(size_t)op][(size_t)i];
                    continue;
                }
                std::array<float, numCorners> px, py;
                for (int c = 0; c < numCorners; ++c)
                {
                    px[(size_t)c] = cornerPoints[(size_t)c][(size_t)op][(size_t)i].x;
                    py[(size_t)c] = cornerPoints[(size_t)c][(size_t)op][(size_t)i].y;
                }
                // Wave points use x 0 to 1 but y -1 to 1, unlike the pad, where both run from 0 to
                // 1.
                blended[(size_t)op][(size_t)i] = {clampBetween(0.0f, 1.0f, bilinear(px, x, y)),
                                                  clampBetween(-1.0f, 1.0f, bilinear(py, x, y))};
            }
        }
        blendedPoints = blended;
        for (int r = 0; r < numMorphParameters; ++r)
        {
            const MorphRecord& record = morphParameters[(size_t)r];
            values[(size_t)numValues++] = {record.parameterIndex,
                                           clampBetween(0.0f, 1.0f, bilinear(record.cornerValues, x, y))};
        }
    }

    for (int op = 0; op < numOperators; ++op)
    {
        if (!handOver[op])
            continue;
        // The operator takes six points: the four blended ones between fixed ends at (0, 0) and
        // (1, 0), which are not stored in the corners.
        CurvePoint list[numPoints + 2];
        list[0] = {0.0f, 0.0f};
        for (int i = 0; i < numPoints; ++i)
            list[i + 1] = blended[(size_t)op][(size_t)i];
        list[numPoints + 1] = {1.0f, 0.0f};
        instrument->setOperatorControlPoints(op, list, numPoints + 2);
    }
    for (int i = 0; i < numValues; ++i)
        instrument->app->setParameterValue(values[(size_t)i].index, values[(size_t)i].value, false);
}

void Snapshot::addMorphParameter(int parameterIndex)
{
    const juce::ScopedLock lists(listsLock);
    MorphRecord record;
    record.parameterIndex = parameterIndex;
    // Without a last known value the record keeps its default of 0 at all four corners.
    const int stored = findRecord(storedValues.data(), numStoredValues, parameterIndex);
    if (stored >= 0)
        record.cornerValues = storedValues[(size_t)stored].cornerValues;
    addMorphRecordLocked(record);
}

void Snapshot::addMorphRecord(const MorphRecord& record)
{
    const juce::ScopedLock lists(listsLock);
    addMorphRecordLocked(record);
}

void Snapshot::removeMorphParameter(int parameterIndex)
{
    const juce::ScopedLock lists(listsLock);
    const int i = findRecord(morphParameters.data(), numMorphParameters, parameterIndex);
    if (i < 0)
        return;
    auto* p = parameter(parameterIndex);
    MorphRecord& record = morphParameters[(size_t)i];
    // All corners take the current value, which then becomes the last known one. The next
    // storeCorner thus leaves the parameter out unless it has changed again.
    if (p != nullptr)
        record.cornerValues.fill(p->getNormalisedValue());
    const int stored = findRecord(storedValues.data(), numStoredValues, parameterIndex);
    if (stored >= 0)
        storedValues[(size_t)stored].cornerValues = record.cornerValues;
    if (p != nullptr)
        p->setInXYMorph(false);
    eraseMorphRecord(i);
}

// Unlike removeMorphParameter, this leaves the last known values alone, so a parameter whose
// current value differs from them joins again at the next storeCorner.
void Snapshot::clearMorphParameters()
{
    const juce::ScopedLock lists(listsLock);
    for (int i = 0; i < numMorphParameters; ++i)
        if (auto* p = parameter(morphParameters[(size_t)i].parameterIndex))
            p->setInXYMorph(false);
    numMorphParameters = 0;
}

std::vector<Snapshot::MorphRecord> Snapshot::getMorphParameters() const
{
    std::vector<MorphRecord> copy;
    copy.reserve(maxMorphParameters); // before the lock: nothing allocates while it is held
    const juce::ScopedLock lists(listsLock);
    copy.assign(morphParameters.begin(), morphParameters.begin() + numMorphParameters);
    return copy;
}

void Snapshot::setStoredCornerValue(int corner, int parameterIndex, float value)
{
    // A NaN would pass through the blend's clamp to the parameter, so it is refused here. A finite
    // value outside 0 to 1 is stored as given, and the blended result is clamped.
    if (!isCorner(corner) || !std::isfinite(value))
        return;
    const juce::ScopedLock lists(listsLock);
    const int i = findRecord(morphParameters.data(), numMorphParameters, parameterIndex);
    if (i >= 0)
        morphParameters[(size_t)i].cornerValues[(size_t)corner] = value;
}

void Snapshot::setOperatorInMorph(int op, bool inMorph)
{
    if (!isOperator(op))
        return;
    if (inMorph)
    {
        // The corners still hold the equal points written when the operator left, so until a
        // corner changes, a blend anywhere on the pad gives it those points.
        operatorInMorph[op] = true;
        return;
    }
    // The flag and the corners change under the locks a blend reads them with, so no blend sees
    // the operator out of the morph with corners that still differ.
    const juce::ScopedLock lists(listsLock);
    const juce::ScopedLock points(pointsLock);
    operatorInMorph[op] = false;
    OperatorPoints current = cornerPoints[0][(size_t)op];
    readOperatorPoints(op, current);
    for (auto& corner : cornerPoints)
        corner[(size_t)op] = current;
}

bool Snapshot::isOperatorInMorph(int op) const
{
    return isOperator(op) && operatorInMorph[op];
}

Snapshot::CornerPoints Snapshot::getCornerPoints(int corner) const
{
    if (!isCorner(corner))
        return {};
    // listsLock is enough for reading, since every writer of cornerPoints holds it.
    const juce::ScopedLock lists(listsLock);
    return cornerPoints[(size_t)corner];
}

void Snapshot::setCornerPoints(int corner, const CornerPoints& points)
{
    if (!isCorner(corner))
        return;
    const juce::ScopedLock lists(listsLock);
    const juce::ScopedLock blend(pointsLock);
    // x and y are judged separately, so one bad coordinate does not discard the other. Finite
    // values are not clamped here; morphTo clamps the blended result.
    auto& target = cornerPoints[(size_t)corner];
    // A coordinate that is not a number (a damaged document) keeps the value the corner had.
    for (int op = 0; op < numOperators; ++op)
        for (int i = 0; i < numPoints; ++i)
        {
            const CurvePoint p = points[(size_t)op][(size_t)i];
            CurvePoint& t = target[(size_t)op][(size_t)i];
            if (std::isfinite(p.x))
                t.x = p.x;
            if (std::isfinite(p.y))
                t.y = p.y;
        }
}

Snapshot::CornerPoints Snapshot::getBlendedPoints() const
{
    const juce::ScopedLock points(pointsLock);
    return blendedPoints;
}

// Clears the corner flags even when stored is true, so setCornerStored has to be called after
// this, not before.
void Snapshot::setHaveStoredSnapshots(bool stored)
{
    haveStoredSnapshots = stored;
    for (auto& c : cornerStored)
        c = false;
}

bool Snapshot::isCornerStored(int corner) const
{
    return isCorner(corner) && cornerStored[corner];
}

// Changes the one flag alone: blending depends on haveStoredSnapshots, and the corner flag decides
// whether later stores of other corners overwrite this one.
void Snapshot::setCornerStored(int corner, bool stored)
{
    if (isCorner(corner))
        cornerStored[corner] = stored;
}

// Moves the point without blending; the sound follows when morphTo is called. A value that is not
// finite leaves the point where it was.
void Snapshot::setMainPointX(float x)
{
    if (std::isfinite(x))
        mainX = clampBetween(0.0f, 1.0f, x);
}

void Snapshot::setMainPointY(float y)
{
    if (std::isfinite(y))
        mainY = clampBetween(0.0f, 1.0f, y);
}

CurvePoint Snapshot::clampToUnit(CurvePoint p)
{
    // A coordinate that is not a number goes to 0.
    const auto unit = [](float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; };
    return {unit(p.x), unit(p.y)};
}
