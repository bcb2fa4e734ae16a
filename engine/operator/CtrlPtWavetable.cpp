#include "engine/operator/CtrlPtWavetable.h"

#include "engine/PluginApp.h"
#include "engine/dsp/DspAvx2.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <emmintrin.h>

namespace
{
// Keeps a drawn or overlaid value inside the table's range; a value that is not a number
// (from absurd point heights) becomes silence rather than poison for the whole table.
float limitUnit(float v)
{
    if (v >= 1.0f)
        return 1.0f;
    if (v <= -1.0f)
        return -1.0f;
    return v == v ? v : 0.0f;
}

// limitUnit (table[i] + term) over a whole table, four entries at a time: the bounds clamp as its
// comparisons do, and max and min give their bound where the value is not a number, which then becomes 0.
void limitUnitAll(float* table, float term)
{
    const __m128 add = _mm_set1_ps(term), low = _mm_set1_ps(-1.0f), high = _mm_set1_ps(1.0f);
    for (int i = 0; i < CtrlPtWavetable::N; i += 4)
    {
        const __m128 v = _mm_add_ps(_mm_loadu_ps(table + i), add);
        const __m128 clamped = _mm_min_ps(_mm_max_ps(v, low), high);
        _mm_storeu_ps(table + i, _mm_andnot_ps(_mm_cmpunord_ps(v, v), clamped));
    }
}

// Table index of a point's x, rounding halves away from zero; pinned to 0..N so that points
// outside the cycle cannot write outside the table.
int pointIndex(float x, int size)
{
    const float r = std::round((float)size * x);
    if (!(r > 0.0f))
        return 0;
    if (r >= (float)size)
        return size;
    return (int)r;
}

bool isUsablePointList(const CurvePoint* list, int count)
{
    if (list == nullptr || count < 3 || count > CtrlPtWavetable::maxPointListSize)
        return false;
    for (int i = 0; i < count; ++i)
        if (!std::isfinite(list[i].x) || !std::isfinite(list[i].y))
            return false;
    return true;
}

// The overlay types that draw on the shape; any other adds the same term (0 x amp) everywhere.
bool isOverlay(int type)
{
    return type >= CtrlPtWavetable::interpSine && type <= CtrlPtWavetable::interpSmoothRandom;
}

// The classic sine, entry by entry as a build would work it out: tables of moving points rebuild often.
struct SineShape
{
    float values[CtrlPtWavetable::N];
    SineShape()
    {
        for (int i = 0; i < CtrlPtWavetable::N; ++i)
            values[i] = std::sin((float)i / (float)CtrlPtWavetable::N * 6.2831855f) * 0.75f;
    }
    float operator[](int i) const { return values[i]; }
};
const SineShape sineShape;

// Operators built in the same millisecond must not share their start-phase sequence, or unison
// voices would start in step.
std::atomic<unsigned int> operatorsBuilt{0};

const bool wideCrossfade = dsp_avx2::available();
} // namespace

void addCrossfadeStep(float* dest, const float* step, int count)
{
    // While a table fades, every tenth engine sample adds a whole step to it.
    if (wideCrossfade)
        dsp_avx2::addAvx2(dest, step, (size_t)count);
    else
        juce::FloatVectorOperations::add(dest, step, count);
}

CtrlPtWavetable::CtrlPtWavetable(OperatorHost* o, int index)
    : owner(o), operatorIndex(index), isTemplate(o->isTemplateSynth())
{
    currentTable = std::make_unique<float[]>(N);
    newTable = std::make_unique<float[]>(N);
    tableStep = std::make_unique<float[]>(N);
    currentMap = std::make_unique<float[]>(N);
    newMap = std::make_unique<float[]>(N);
    mapStep = std::make_unique<float[]>(N);

    readTable = currentTable.get();
    readMap = currentMap.get();
    if (!isTemplate)
    {
        if (auto* shared = owner->templateOperator(index))
        {
            readTable = shared->currentTable.get();
            readMap = shared->currentMap.get();
        }
    }

    fft.init(N);
    if (isTemplate)
    {
        lastBandLimitInput = std::make_unique<float[]>(N);
        lastSpectrum = std::make_unique<float[]>(2 * N);
        lastBandLimitOutput = std::make_unique<float[]>(N);
    }

    for (auto* list : {&buildPoints, &points, &basePoints, &mapPoints})
        list->reserve(maxPointListSize);
    mapCurveRatios.reserve(maxPointListSize);
    for (int i = 0; i <= numControlPoints + 1; ++i)
        buildPoints.push_back({(float)i / 5.0f, 0.0f});
    points = buildPoints;
    basePoints = buildPoints;

    writeFixedMap(0);
    resetPhaseMapPoints();
    depth.setLength((int32_t)std::floor(owner->pluginApp().oversampledRate * 0.01f));

    // The overlay's random values depend only on the operator index, so operator k sounds the same
    // in every instance and every run.
    phaseRandom.seed((unsigned int)operatorIndex);
    for (auto& v : randomValues)
        v = ((float)phaseRandom.next() / (float)LegacyRandom::maxValue) * 2.0f - 1.0f;
    phaseRandom.seed(engine_math::monotonicMilliseconds() + 7919u * operatorsBuilt.fetch_add(1));

    noiseGenerator.setSeedRandomly();

    for (int i = 0; i < 3; ++i)
    {
        pitchSlots[i].destinationId = 24 + 4 * i + operatorIndex;
        pitchSlots[i].owner = this;
    }
}

CtrlPtWavetable::~CtrlPtWavetable() = default;

// ---- control points ----

float CtrlPtWavetable::pointLimitLow(const CurvePointList& list, int index) const
{
    return index >= 1 ? list[(size_t)index - 1].x + 0.01f : 0.01f;
}

float CtrlPtWavetable::pointLimitHigh(const CurvePointList& list, int index) const
{
    return index < (int)list.size() - 1 ? list[(size_t)index + 1].x - 0.01f : 0.99f;
}

void CtrlPtWavetable::setControlPointX(int index, float x)
{
    takeOwedSteps();
    if (!std::isfinite(x))
        return;
    const juce::ScopedLock cp(controlPointLock);
    takeTemplatePointsLocked();
    // Only the movable points; the ends stay at 0 and 1.
    if (index < 1 || index > (int)basePoints.size() - 2)
        return;
    float stored = x;
    // The editor's point randomiser sets all x at once, in order, so it skips the neighbour rule.
    if (!owner->bulkPointEdit())
    {
        const float lo = pointLimitLow(basePoints, index);
        const float hi = pointLimitHigh(basePoints, index);
        stored = x > hi ? hi : juce::jmax(lo, x);
    }
    basePoints[(size_t)index].x = stored;
    points = basePoints;
    tableDirty = true;
}

CurvePointList CtrlPtWavetable::getControlPoints()
{
    const juce::ScopedLock cp(controlPointLock);
    takeTemplatePointsLocked();
    return points;
}

bool CtrlPtWavetable::copyDisplayTable(float* out)
{
    // A build owed from the silence would change what is shown: the wave screen asks again.
    if (!takeOwedSteps())
        return false;
    const juce::ScopedTryLock tl(tableLock);
    if (!tl.isLocked())
        return false;
    std::copy(displayTable, displayTable + N, out);
    return true;
}

void CtrlPtWavetable::setControlPointY(int index, float y)
{
    takeOwedSteps();
    if (!std::isfinite(y))
        return;
    const juce::ScopedLock cp(controlPointLock);
    takeTemplatePointsLocked();
    if (index < 1 || index > (int)basePoints.size() - 2)
        return;
    basePoints[(size_t)index].y = y;
    points = basePoints;
    tableDirty = true;
}

void CtrlPtWavetable::setControlPoints(const CurvePointList& list, bool alsoBase)
{
    setControlPoints(list.data(), (int)list.size(), alsoBase);
}

void CtrlPtWavetable::setControlPoints(const CurvePoint* list, int count, bool alsoBase)
{
    takeOwedSteps();
    if (!isUsablePointList(list, count))
        return;
    const juce::ScopedLock cp(controlPointLock);
    takeTemplatePointsLocked();
    // The lists keep their capacity (reserved at construction), so this never allocates.
    if (alsoBase)
        basePoints.assign(list, list + count);
    points.assign(list, list + count);
    tableDirty = true;
}

int CtrlPtWavetable::getBaseMovablePoints(CurvePoint* out, int maxCount)
{
    const juce::ScopedLock cp(controlPointLock);
    takeTemplatePointsLocked();
    const int movable = juce::jmin(maxCount, (int)basePoints.size() - 2);
    for (int i = 0; i < movable; ++i)
        out[i] = basePoints[(size_t)i + 1];
    return juce::jmax(0, movable);
}

// ---- layer and overlay settings ----

void CtrlPtWavetable::setWaveType(int type)
{
    takeOwedSteps();
    if (type == waveType)
        return;
    waveType = type;
    noise = waveType == noiseWave || destWaveType == noiseWave;
    rebuildTable(buildPoints, false);
    if (!isTemplate)
        owner->pluginApp().notifyEditor(EditorNotification::refreshOperator, operatorIndex);
}

void CtrlPtWavetable::setDestWaveType(int type)
{
    takeOwedSteps();
    if (type == destWaveType)
        return;
    destWaveType = type;
    noise = waveType == noiseWave || destWaveType == noiseWave;
    rebuildTable(buildPoints, false);
    if (!isTemplate)
        owner->pluginApp().notifyEditor(EditorNotification::refreshOperator, operatorIndex);
}

void CtrlPtWavetable::setInterpType(int type)
{
    takeOwedSteps();
    if (type == interpType)
        return;
    interpType = type;
    rebuildTable(buildPoints, false);
}

void CtrlPtWavetable::setDestInterpType(int type)
{
    takeOwedSteps();
    if (type == destInterpType)
        return;
    destInterpType = type;
    rebuildTable(buildPoints, false);
}

void CtrlPtWavetable::setInterpWindow(int window)
{
    takeOwedSteps();
    if (window == interpWindowType)
        return;
    interpWindowType = window;
    rebuildTable(buildPoints, false);
}

void CtrlPtWavetable::setWaveTypeMix(float mix)
{
    takeOwedSteps();
    if (!std::isfinite(mix) || mix == waveTypeMix)
        return;
    waveTypeMix = mix;
    settingsChanged = true;
}

void CtrlPtWavetable::setInterpCycle(float cycles)
{
    takeOwedSteps();
    if (!std::isfinite(cycles) || cycles == interpCycles)
        return;
    interpCycles = cycles;
    settingsChanged = true;
}

void CtrlPtWavetable::setInterpTypeMix(float mix)
{
    takeOwedSteps();
    if (!std::isfinite(mix) || mix == interpTypeMix)
        return;
    interpTypeMix = mix;
    settingsChanged = true;
}

void CtrlPtWavetable::setInterpAmp(float amp)
{
    takeOwedSteps();
    if (!std::isfinite(amp))
        return;
    interpAmp = amp;
    settingsChanged = true;
}

// ---- table build ----

void CtrlPtWavetable::rebuildTable(const CurvePointList& list, bool fromPoints)
{
    takeOwedSteps();
    const juce::ScopedLock tl(tableLock);
    buildLocked(list, fromPoints);
}

void CtrlPtWavetable::buildLocked(const CurvePointList& list, bool fromPoints)
{
    // Nothing reads or shows a voice operator's own table, so only the template builds.
    if (!isTemplate)
        return;
    if (fromPoints)
    {
        if (list.empty())
            return;
        buildPoints = list;
    }

    const float mix = waveTypeMix;
    const int layerTypes[2] = {waveType, destWaveType};
    const float layerWeights[2] = {1.0f - mix, mix};
    bool first = true;
    for (int layer = 0; layer < 2; ++layer)
    {
        const float weight = layerWeights[layer];
        if (weight == 0.0f)
            continue;
        layerShape(layerTypes[layer], buildPoints);
        if (first)
            juce::FloatVectorOperations::copyWithMultiply(newTable.get(), scratchTable, weight, N);
        else
            juce::FloatVectorOperations::addWithMultiply(newTable.get(), scratchTable, weight, N);
        first = false;
    }

    std::copy(newTable.get(), newTable.get() + N, displayTable);
    // An operator that plays noise draws its own values and reads no table. A table of noise alone is then
    // shown, but neither band limited nor faded to (its values are random draws either way); its builds keep
    // their pace.
    noiseOnlyTable = noise && (layerWeights[0] == 0.0f || layerTypes[0] == noiseWave) &&
                     (layerWeights[1] == 0.0f || layerTypes[1] == noiseWave);
    if (noiseOnlyTable)
    {
        tableFadeQuiet = true;
        tableCrossfadeCount = 0;
        return;
    }
    bandLimitTable(newTable.get(), N);

    // A pitch that moves within one bin's width rebuilds the table being played: each step then rounds
    // back to the entry it is added to, and the whole crossfade leaves the table as it is.
    uint32_t moves = 0;
    for (int i = 0; i < N; ++i)
    {
        const float step = (newTable[i] - currentTable[i]) / (float)tableCrossfadeSteps;
        tableStep[i] = step;
        moves |= std::bit_cast<uint32_t>(currentTable[i] + step) ^ std::bit_cast<uint32_t>(currentTable[i]);
    }
    tableFadeQuiet = moves == 0;
    tableCrossfadeCount = 0;
}

void CtrlPtWavetable::layerShape(int type, const CurvePointList& list)
{
    if (type >= linearWave && type <= cubicWave)
    {
        if (list.size() >= 2)
            drawSegments(type, list);
    }
    else if (type >= sineWave && type <= triangleWave)
    {
        classicShape(type);
    }
    else if (type == noiseWave)
    {
        for (auto& v : scratchTable)
            v = noiseGenerator.nextFloat() - 0.5f;
    }
    // Any other type leaves the scratch table as it was.
}

void CtrlPtWavetable::drawSegments(int type, const CurvePointList& list)
{
    const int overlay = interpType;
    const float amp = interpAmp;
    const int count = (int)list.size();
    const bool overlaid = isOverlay(overlay);
    // Without an overlay the shape gives 0 and the window 1 everywhere: the term is worked out once. An
    // overlay at amplitude 0 adds a zero (shape and window are finite for a finite phase), which leaves
    // every entry but -0 as it is: only there does its sign count.
    const float plainTerm = 0.0f * amp * 1.0f;
    const bool silentOverlay = amp == 0.0f && std::fabs((float)interpCycles) <= 1.0e30f;

    // The cosine's weights depend only on a segment's length: kept at the segment's entries, and worked out
    // again only for a segment whose place changed or whose entries another segment wrote over.
    if (type == cosineWave && cosineSegmentCount != count - 1)
    {
        cosineSegmentCount = count - 1;
        std::fill(std::begin(cosineSegmentValid), std::end(cosineSegmentValid), false);
    }
    int previousEnd = 0;

    for (int j = 0; j < count - 1; ++j)
    {
        const float y0 = list[(size_t)j].y;
        const float y1 = list[(size_t)j + 1].y;
        int i0 = pointIndex(list[(size_t)j].x, N);
        int i1 = pointIndex(list[(size_t)j + 1].x, N);
        // Points on the same index still get one entry.
        if (i0 == i1)
        {
            if (i1 >= N - 1)
                --i0;
            else
                ++i1;
        }
        const int len = i1 - i0;
        // A reversed segment (points crossed by their LFOs) writes nothing.
        if (len <= 0)
        {
            if (type == cosineWave)
                cosineSegmentValid[j] = false;
            continue;
        }

        float* v = scratchTable + i0;
        const float d = len - 1 <= 0 ? 1.0f : (float)(len - 1);
        switch (type)
        {
        case linearWave:
        {
            const float rise = y1 - y0;
            for (int k = 0; k < len; ++k)
                v[k] = y0 + (float)k * rise / (float)len;
            break;
        }
        case squareWave:
        {
            const float level = (y0 + y1) / 2.0f;
            for (int k = 0; k < len; ++k)
                v[k] = level;
            break;
        }
        case cosineWave:
        {
            float* c = cosineWeights + i0;
            const bool inOrder = i0 >= previousEnd;
            // Entries of an earlier segment lie here: their weights are gone.
            if (!inOrder)
                std::fill(cosineSegmentValid, cosineSegmentValid + j, false);
            if (!(inOrder && cosineSegmentValid[j] && cosineSegments[j][0] == i0 &&
                  cosineSegments[j][1] == len))
                for (int k = 0; k < len; ++k)
                {
                    const float u = (float)k / d;
                    c[k] = (1.0f - std::cos((float)((double)u * juce::MathConstants<double>::pi))) / 2.0f;
                }
            cosineSegments[j][0] = i0;
            cosineSegments[j][1] = len;
            cosineSegmentValid[j] = true;
            for (int k = 0; k < len; ++k)
                v[k] = (1.0f - c[k]) * y0 + c[k] * y1;
            break;
        }
        default:
        {
            // The cubic closes the cycle over the fixed end points.
            const float before = j == 0 ? list[(size_t)count - 2].y : list[(size_t)j - 1].y;
            const float after = j + 1 == count - 1 ? list[1].y : list[(size_t)j + 2].y;
            const float a0 = after - y1 - before + y0;
            const float a1 = before - y0 - a0;
            const float a2 = y1 - before;
            const float a3 = y0;
            for (int k = 0; k < len; ++k)
            {
                const float u = (float)k / d;
                v[k] = a0 * u * u * u + a1 * u * u + a2 * u + a3;
            }
            break;
        }
        }
        previousEnd = std::max(previousEnd, i1);

        // The overlay and the limit, entry by entry as each value was drawn.
        if (overlaid && !silentOverlay)
            for (int k = 0; k < len; ++k)
            {
                overlayPosition = (float)k / (float)len;
                v[k] = limitUnit(v[k] + interpShape(overlay) * amp * interpWindow(overlay));
            }
        else
            for (int k = 0; k < len; ++k)
            {
                if (overlaid && std::bit_cast<uint32_t>(v[k]) == 0x80000000u)
                {
                    overlayPosition = (float)k / (float)len;
                    v[k] = limitUnit(v[k] + interpShape(overlay) * amp * interpWindow(overlay));
                }
                else
                    v[k] = limitUnit(v[k] + plainTerm);
            }
    }
}

void CtrlPtWavetable::classicShape(int type)
{
    const int overlay = interpType;
    const float amp = interpAmp;
    const int q = N / 4;
    const int h = N / 2;
    const float sawSlope = 2.0f / (float)N;
    const float triSlope = 1.0f / ((float)N * 0.25f);
    const bool overlaid = isOverlay(overlay);
    const float plainTerm = 0.0f * amp * 1.0f;
    const bool silentOverlay = amp == 0.0f && std::fabs((float)interpCycles) <= 1.0e30f;

    // The shape first, in loops without branches, then the overlay and the limit entry by entry.
    float* t = scratchTable;
    if (type == sineWave)
        for (int i = 0; i < N; ++i)
            t[i] = sineShape[i];
    else if (type == sawWave)
    {
        for (int i = 0; i < h; ++i)
            t[i] = ((float)(i + h) * sawSlope - 1.0f) * 0.75f;
        for (int i = h; i < N; ++i)
            t[i] = ((float)(i - h) * sawSlope - 1.0f) * 0.75f;
    }
    else
    {
        for (int i = 0; i < q; ++i)
            t[i] = (float)i * triSlope * 0.75f;
        for (int i = q; i < 3 * N / 4; ++i)
            t[i] = -((float)i - (float)N * 0.5f) * triSlope * 0.75f;
        for (int i = 3 * N / 4; i < N; ++i)
            t[i] = (float)(i - N) * triSlope * 0.75f;
    }
    if (overlaid && !silentOverlay)
    {
        for (int i = 0; i < N; ++i)
        {
            overlayPosition = (float)(i % q) / (float)q;
            t[i] = limitUnit(t[i] + interpShape(overlay) * amp * interpWindow(overlay));
        }
        return;
    }
    // A silent overlay works only on the -0 entries: the rest take the plain term, all at once.
    float shape[N];
    if (overlaid)
        std::copy(t, t + N, shape);
    limitUnitAll(t, plainTerm);
    if (overlaid)
        for (int block = 0; block < N; block += 16)
        {
            // Blocks without a -0 are passed over whole.
            uint32_t any = 0;
            for (int i = block; i < block + 16; ++i)
                any |= std::bit_cast<uint32_t>(shape[i]) == 0x80000000u ? 1u : 0u;
            if (any == 0)
                continue;
            for (int i = block; i < block + 16; ++i)
                if (std::bit_cast<uint32_t>(shape[i]) == 0x80000000u)
                {
                    overlayPosition = (float)(i % q) / (float)q;
                    t[i] = limitUnit(shape[i] + interpShape(overlay) * amp * interpWindow(overlay));
                }
        }
}

float CtrlPtWavetable::interpShape(int type) const
{
    const float t = overlayPosition;
    const float c = interpCycles;
    switch (type)
    {
    case interpSine:
        return std::sin(juce::MathConstants<float>::twoPi * t * c);
    case interpTriangle:
    {
        const float f = std::fmod(t * c, 1.0f);
        if (f < 0.25f)
            return 4.0f * f;
        if (f < 0.5f)
            return 1.0f - 4.0f * (f - 0.25f);
        if (f < 0.75f)
            return -4.0f * (f - 0.5f);
        return 4.0f * (f - 0.75f) - 1.0f;
    }
    case interpSquare:
    case interpTriSquare:
    case interpSmoothSquare:
        return std::fmod(t * c, 1.0f) < 0.5f ? 1.0f : -1.0f;
    case interpRandom:
    case interpTriRandom:
    case interpSmoothRandom:
    {
        // Cycle counts beyond the parameter's range (or below 0) would index past the values.
        const float r = std::round(t * c * (float)randomCount);
        const int i = r > 0.0f ? (int)juce::jmin(r, (float)(numRandomValues - 1)) : 0;
        return randomValues[i];
    }
    default:
        return 0.0f;
    }
}

float CtrlPtWavetable::interpWindow(int type) const
{
    const float t = overlayPosition;
    if (type == interpTriSquare || type == interpTriRandom)
        return 1.0f - std::fabs(2.0f * t - 1.0f);
    if (type == interpSmoothSquare || type == interpSmoothRandom)
        return 0.54f - 0.46f * std::cos(juce::MathConstants<float>::twoPi * t);
    return 1.0f;
}

// ---- band limiting ----

int CtrlPtWavetable::bandLimitBin(float frequency, double hostRate, int size)
{
    const float binWidth = (float)(hostRate / (double)size);
    const float ratio = frequency / binWidth;
    // Also refuses a pitch or rate that is not a number.
    if (!(ratio > 1.0f))
        return -1;
    const float k = std::floor((float)size / ratio * 0.5f);
    return k > 0.0f ? (int)juce::jmin(k, (float)(size / 2)) : 0;
}

void CtrlPtWavetable::bandLimitTable(float* table, int size)
{
    if (size != N)
        return;
    const int k = bandLimitBin(bandLimitFrequency, owner->pluginApp().sampleRate, size);
    if (k < 0)
        return;
    const bool cached =
        lastSpectrumValid && std::memcmp(table, lastBandLimitInput.get(), sizeof(float) * N) == 0;
    // The same shape cut at the same bin (a pitch that moved within one bin's width): the same table.
    if (cached && k == lastBandLimitBin)
    {
        std::copy(lastBandLimitOutput.get(), lastBandLimitOutput.get() + N, table);
        return;
    }
    if (cached)
    {
        std::copy(lastSpectrum.get(), lastSpectrum.get() + N, spectrumRe);
        std::copy(lastSpectrum.get() + N, lastSpectrum.get() + 2 * N, spectrumIm);
    }
    else
    {
        std::fill(spectrumRe, spectrumRe + N, 0.0f);
        std::fill(spectrumIm, spectrumIm + N, 0.0f);
        fft.fft(table, spectrumRe, spectrumIm);
        if (lastSpectrum != nullptr)
        {
            std::copy(table, table + N, lastBandLimitInput.get());
            std::copy(spectrumRe, spectrumRe + N, lastSpectrum.get());
            std::copy(spectrumIm, spectrumIm + N, lastSpectrum.get() + N);
            lastSpectrumValid = true;
        }
    }
    for (int i = k; i <= size - k - 1; ++i)
    {
        spectrumRe[i] = 0.0f;
        spectrumIm[i] = 0.0f;
    }
    fft.ifft(table, spectrumRe, spectrumIm);
    if (lastSpectrumValid)
    {
        std::copy(table, table + N, lastBandLimitOutput.get());
        lastBandLimitBin = k;
    }
}

// ---- scheduled rebuild and crossfade (audio thread) ----

void CtrlPtWavetable::updateTableIfDirty()
{
    if (!(tableDirty || lfoTicked || rebuildRequested))
        return;
    // The audio thread never waits for a setter: a busy lock just defers the work to a later call.
    const juce::ScopedTryLock cp(controlPointLock);
    if (!cp.isLocked())
        return;
    if (!(tableDirty || lfoTicked || rebuildRequested))
        return;
    if (lfosOn)
        applyPointLfos();
    const juce::ScopedTryLock tl(tableLock);
    if (!tl.isLocked() || tableCrossfadeCount < tableCrossfadeSteps)
        return;
    // Cleared before the build, so a change that arrives during it is built next time.
    tableDirty = false;
    lfoTicked = false;
    rebuildRequested = false;
    buildLocked(points, true);
}

bool CtrlPtWavetable::settleWhileStopped()
{
    takeOwedSteps();
    if (!isTemplate)
        return false;
    const juce::ScopedLock cp(controlPointLock);
    const juce::ScopedLock tl(tableLock);
    bool changed = false;
    // The remaining crossfade steps, as the render would take them: the tables end where they would
    // have, and a build starts from there.
    auto finishFades = [&]
    {
        for (; tableCrossfadeCount < tableCrossfadeSteps; tableCrossfadeCount = tableCrossfadeCount + 1)
        {
            if (noiseOnlyTable)
                continue;
            addCrossfadeStep(currentTable.get(), tableStep.get(), N);
            changed = true;
        }
        for (; mapCrossfadeCount < mapCrossfadeSteps; mapCrossfadeCount = mapCrossfadeCount + 1)
        {
            addCrossfadeStep(currentMap.get(), mapStep.get(), N);
            changed = true;
        }
    };
    finishFades();
    if (settingsChanged)
    {
        settingsChanged = false;
        rebuildRequested = true;
    }
    if (tableDirty || lfoTicked || rebuildRequested)
    {
        if (lfosOn)
            applyPointLfos();
        tableDirty = false;
        lfoTicked = false;
        rebuildRequested = false;
        buildLocked(points, true);
    }
    if (mapPointsDirty)
    {
        buildMapLocked();
        mapPointsDirty = false;
    }
    finishFades();
    return changed;
}

void CtrlPtWavetable::stepTableCrossfade()
{
    if (tableCrossfadeCount >= tableCrossfadeSteps)
        return; // no lock taken while nothing fades
    const juce::ScopedTryLock tl(tableLock);
    if (!tl.isLocked() || tableCrossfadeCount >= tableCrossfadeSteps)
        return;
    if (!tableFadeQuiet && !noiseOnlyTable)
        addCrossfadeStep(currentTable.get(), tableStep.get(), N);
    tableCrossfadeCount = tableCrossfadeCount + 1;
}

int CtrlPtWavetable::quietTableSteps(bool mayBeMarked) const
{
    if (mapCrossfadeCount < mapCrossfadeSteps)
        return 0;
    const int count = tableCrossfadeCount;
    // A step builds only once the crossfade has ended, so a quiet one runs out before anything changes.
    if (count < tableCrossfadeSteps)
        return tableFadeQuiet ? tableCrossfadeSteps - count : 0;
    if (tableDirty || lfoTicked || rebuildRequested || mayBeMarked)
        return 0;
    return quietForever;
}

void CtrlPtWavetable::controlPeriodTick()
{
    if (settingsChanged)
    {
        settingsChanged = false;
        rebuildRequested = true;
    }
    updatePhaseMapIfDirty();
    tickPointLfos();
}

void CtrlPtWavetable::tableTick()
{
    updateTableIfDirty();
    stepTableCrossfade();
    stepPhaseMapCrossfade();
}

// ---- point LFOs ----

void CtrlPtWavetable::setPointLfosEnabled(bool on)
{
    takeOwedSteps();
    const juce::ScopedLock cp(controlPointLock);
    lfosOn = on;
    if (!on)
        resetPointLfoPhases();
}

void CtrlPtWavetable::restoreBasePoints()
{
    takeOwedSteps();
    const juce::ScopedLock cp(controlPointLock);
    takeTemplatePointsLocked();
    const juce::ScopedLock tl(tableLock);
    points = basePoints;
    tableDirty = true;
}

void CtrlPtWavetable::tickPointLfos()
{
    if (!lfosOn)
        return;
    for (int p = 0; p < numControlPoints; ++p)
    {
        xLfos[p].tick(&xOffsets[p]);
        yLfos[p].tick(&yOffsets[p]);
    }
    lfoTicked = true;
}

void CtrlPtWavetable::takeTemplatePointsLocked()
{
    // Cleared before the copy: a morph step that moves the template meanwhile marks this copy again.
    if (!pointsFromTemplate.load(std::memory_order_relaxed) ||
        !pointsFromTemplate.exchange(false, std::memory_order_acquire))
        return;
    CtrlPtWavetable* shared = owner->templateOperator(operatorIndex);
    if (shared == nullptr || shared == this)
        return;
    const juce::ScopedLock sharedPoints(shared->controlPointLock);
    // A copy's points are its base points: only the template applies point LFOs.
    basePoints.assign(shared->basePoints.begin(), shared->basePoints.end());
    points.assign(basePoints.begin(), basePoints.end());
    tableDirty = true;
}

void CtrlPtWavetable::applyPointLfos()
{
    if (points.size() != basePoints.size())
        points = basePoints;
    const int last = juce::jmin(numControlPoints, (int)basePoints.size() - 2);
    for (int i = 1; i <= last; ++i)
    {
        const int p = i - 1;
        const float lo = pointLimitLow(basePoints, i);
        const float hi = pointLimitHigh(basePoints, i);
        const float x = basePoints[(size_t)i].x + xOffsets[p];
        const float y = basePoints[(size_t)i].y + yOffsets[p];
        auto& point = points[(size_t)i];
        point.x = x > hi ? hi : juce::jmax(lo, x);
        point.y = y >= 1.0f ? 1.0f : juce::jmax(-1.0f, y);
    }
}

void CtrlPtWavetable::resetPointLfoPhases()
{
    for (int p = 0; p < numControlPoints; ++p)
    {
        xLfos[p].reset();
        yLfos[p].reset();
    }
}
