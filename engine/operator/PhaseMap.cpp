#include "engine/operator/CtrlPtWavetable.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
float clampUnit(float v)
{
    return v >= 1.0f ? 1.0f : (v > 0.0f ? v : 0.0f);
}

// The cosine warp (mode 0) and the sine warp (mode 1), computed once: choosing one is a copy, short
// enough to make while the engine waits.
const float* fixedMap(int mode)
{
    using Map = std::array<float, CtrlPtWavetable::N>;
    static const std::array<Map, 2> maps = []
    {
        constexpr int N = CtrlPtWavetable::N;
        const float last = (float)(N - 1);
        const float pi = juce::MathConstants<float>::pi;
        std::array<Map, 2> m;
        for (int i = 0; i < N; ++i)
        {
            m[0][(size_t)i] = (std::cos((float)i * pi / last + pi) * 0.5f + 0.5f) * last;
            m[1][(size_t)i] = (std::sin((float)i * 2.0f * pi / last) * -0.5f + 0.5f) * last;
        }
        return m;
    }();
    return maps[mode == 1 ? 1 : 0].data();
}
} // namespace

void CtrlPtWavetable::writeFixedMap(int mode)
{
    std::memcpy(currentMap.get(), fixedMap(mode), sizeof(float) * N);
}

void CtrlPtWavetable::setPhaseMapMode(int mode)
{
    takeOwedSteps();
    mapMode = mode;
    if (!isTemplate)
        return;
    if (mode == 0 || mode == 1)
    {
        const juce::ScopedLock tl(tableLock);
        writeFixedMap(mode);
        // The fixed maps replace the current one outright; steps left over from a drawn map's
        // crossfade would otherwise be added onto them.
        mapCrossfadeCount = mapCrossfadeSteps;
    }
    else if (mode == 2)
    {
        buildPhaseMapFromPoints();
    }
}

void CtrlPtWavetable::setPhaseMapDepth(float d)
{
    phaseMapDepth = d;
    depth.setTarget(d);
}

void CtrlPtWavetable::buildPhaseMapFromPoints()
{
    takeOwedSteps();
    const juce::ScopedLock tl(tableLock);
    buildMapLocked();
}

void CtrlPtWavetable::buildMapLocked()
{
    if (mapMode != 2 || !isTemplate)
        return;
    const int count = (int)mapPoints.size();
    const float last = (float)(N - 1);
    int j = 0;
    for (int i = 0; i < N; ++i)
    {
        const float u = (float)i / (float)N;
        while (j < count - 1 && u >= mapPoints[(size_t)j + 1].x)
            ++j;
        if (j >= count - 1)
            continue;
        const auto& a = mapPoints[(size_t)j];
        const auto& b = mapPoints[(size_t)j + 1];
        // Before the first point, past the last one, or in an empty segment the entry keeps its value.
        if (!(a.x <= u && u < b.x))
            continue;
        const float f = (u - a.x) / (b.x - a.x);
        const float ratio = j < (int)mapCurveRatios.size() ? mapCurveRatios[(size_t)j] : 1.0f;
        const float v = CurveShape::curveValue(f, ratio, a.y, b.y) * last;
        if (std::isfinite(v))
            newMap[i] = v;
    }
    const float stepScale = 1.0f / (float)mapCrossfadeSteps;
    for (int i = 0; i < N; ++i)
        mapStep[i] = (newMap[i] - currentMap[i]) * stepScale;
    mapCrossfadeCount = 0;
}

void CtrlPtWavetable::updatePhaseMapIfDirty()
{
    if (!mapPointsDirty)
        return;
    const juce::ScopedTryLock tl(tableLock);
    if (!tl.isLocked() || mapCrossfadeCount < mapCrossfadeSteps)
        return;
    // Outside the drawn mode the points wait; choosing that mode builds them.
    buildMapLocked();
    mapPointsDirty = false;
}

void CtrlPtWavetable::stepPhaseMapCrossfade()
{
    if (mapCrossfadeCount >= mapCrossfadeSteps)
        return; // no lock taken while nothing fades
    const juce::ScopedTryLock tl(tableLock);
    if (!tl.isLocked() || mapCrossfadeCount >= mapCrossfadeSteps)
        return;
    addCrossfadeStep(currentMap.get(), mapStep.get(), N);
    mapCrossfadeCount = mapCrossfadeCount + 1;
}

void CtrlPtWavetable::resetPhaseMapPoints()
{
    takeOwedSteps();
    const juce::ScopedLock tl(tableLock);
    mapPoints.assign({{0.0f, 0.0f}, {0.5f, 0.5f}, {1.0f, 1.0f}});
    mapCurveRatios.assign({1.0f, 1.0f, 1.0f});
}

CurvePointList CtrlPtWavetable::getDragPoints()
{
    const juce::ScopedLock tl(tableLock);
    return mapPoints;
}

const std::vector<float>* CtrlPtWavetable::getCurveRatios()
{
    return &mapCurveRatios;
}

std::vector<float> CtrlPtWavetable::copyCurveRatios()
{
    const juce::ScopedLock tl(tableLock);
    return mapCurveRatios;
}

const float* CtrlPtWavetable::getCurveTable()
{
    takeOwedSteps();
    return currentMap.get();
}

void CtrlPtWavetable::copyCurveTable(float* destination)
{
    takeOwedSteps();
    const juce::ScopedLock tl(tableLock);
    std::memcpy(destination, currentMap.get(), sizeof(float) * N);
}

void CtrlPtWavetable::setDragPoints(const CurvePointList& newPoints, const std::vector<float>& curveRatios,
                                    int, int)
{
    // Points come from the editor but also from presets and saved states: each is brought into the
    // unit square, given a usable ratio, and the list is ordered by x, which the build relies on.
    struct Entry
    {
        CurvePoint point;
        float ratio;
    };
    std::vector<Entry> entries;
    const int count = (int)juce::jmin(newPoints.size(), (size_t)N);
    if (count == 0)
        return;
    entries.reserve((size_t)count);
    for (int i = 0; i < count; ++i)
    {
        const auto& p = newPoints[(size_t)i];
        const float r = i < (int)curveRatios.size() ? curveRatios[(size_t)i] : 1.0f;
        entries.push_back({{clampUnit(p.x), clampUnit(p.y)}, std::isfinite(r) && r > 0.0f ? r : 1.0f});
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.point.x < b.point.x; });

    CurvePointList sortedPoints;
    std::vector<float> sortedRatios;
    sortedPoints.reserve((size_t)juce::jmax(count, (int)maxPointListSize));
    sortedRatios.reserve((size_t)juce::jmax(count, (int)maxPointListSize));
    for (const auto& e : entries)
    {
        sortedPoints.push_back(e.point);
        sortedRatios.push_back(e.ratio);
    }

    takeOwedSteps();
    const juce::ScopedLock tl(tableLock);
    mapPoints.swap(sortedPoints);
    mapCurveRatios.swap(sortedRatios);
    mapPointsDirty = true;
}
