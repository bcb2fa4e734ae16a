#include "engine/fx/FxDistortion.h"

#include "engine/fx/CabinetImpulse.h"

#include <algorithm>
#include <cmath>
#include <vector>

void OnePoleLowpass::design(float cutoffHz, float rate)
{
    const float K = (float)(1.0 / std::tan(M_PI * (double)cutoffHz / (double)rate));
    a0 = 1.0f + K;
    a1 = 1.0f - K;
    b0 = b1 = 1.0f;
    nb0 = nb1 = 1.0f / a0;
    na1 = a1 / a0;
}

namespace
{
// Solves x = y + 0.02 sinh(y / 0.026) by Newton's method, kept inside a shrinking bracket.
double diodeCurve(double x)
{
    constexpr double is = 0.02, vt = 0.026;
    double lo = -std::fabs(x), hi = std::fabs(x);
    double y = std::copysign(vt * std::asinh(std::fabs(x) / is), x);
    for (int i = 0; i < 100; ++i)
    {
        const double f = y + is * std::sinh(y / vt) - x;
        if (f == 0.0)
            return y;
        if (f > 0.0)
            hi = y;
        else
            lo = y;
        const double next = y - f / (1.0 + is / vt * std::cosh(y / vt));
        const double inside = (next >= lo && next <= hi) ? next : 0.5 * (lo + hi);
        if (std::fabs(inside - y) < 1.0e-16)
            return inside;
        y = inside;
    }
    return y;
}

std::vector<float> makeDiodeTable()
{
    std::vector<float> table((size_t)FxDistortion::tableSize);
    for (int i = 0; i < FxDistortion::tableSize; ++i)
        table[(size_t)i] = (float)diodeCurve((double)(i - 5000) / 1000.0);
    table[5000] = 0.0f;
    return table;
}
} // namespace

const float* FxDistortion::diodeTable()
{
    static const std::vector<float> table = makeDiodeTable();
    return table.data();
}

FxDistortion::FxDistortion()
{
    for (auto* r : {&amount, &drive, &mix})
        r->setLength(441);
    diodeTable();
    setTone(0.9f, 44100.0);
    drive.setTarget(1.0f);
    mix.setTarget(1.0f);
    setSampleRate(sampleRate);
    loadCabinet();
}

void FxDistortion::designGainStage(float value, float rate)
{
    constexpr double C1 = 0.047e-6, C2 = 10.0e-12, Rf = 1.0e6;
    const float R = (1.0f - value) * 1.0e6f + 4700.0f;
    const double k = 2.0 * oversampling * (double)rate;
    const double p = (C1 * R + C2 * Rf) * k;
    const double q = (C1 * R + C2 * Rf + C1 * Rf) * k;
    const double r = C1 * C2 * R * Rf * k * k;
    a0 = (float)(1.0 + p + r);
    a1 = (float)(2.0 - 2.0 * r);
    a2 = (float)(1.0 - p + r);
    b0 = (float)(1.0 + q + r);
    b1 = (float)(2.0 - 2.0 * r);
    b2 = (float)(1.0 - q + r);
}

void FxDistortion::setTone(float newAmount, double rate)
{
    if (!std::isfinite(newAmount) || !std::isfinite(rate) || !(rate > 0.0))
        return;
    amount.setTarget(newAmount);
    const float value = amount.next();
    // a0 is 0 only before the first design, which must happen whatever the first value is.
    if (value == appliedAmount && a0 != 0.0f)
        return;
    appliedAmount = value;
    sampleRate = (float)rate;
    designGainStage(value, sampleRate);
}

void FxDistortion::setSampleRate(double newRate)
{
    if (std::isfinite(newRate) && newRate > 0.0)
        sampleRate = (float)newRate;
    designGainStage(appliedAmount, sampleRate);
    lowpass.design(sampleRate / 2.0f, (float)oversampling * sampleRate);
    reset();
}

float FxDistortion::gainStageCoefficient(int i) const
{
    const float c[6] = {b0, b1, b2, a0, a1, a2};
    return i >= 0 && i < 6 ? c[i] : 0.0f;
}

namespace
{
// The stage's output limited to +-4.5 before the table; written so that a NaN lands on the table's edge
// instead of outside it.
inline float clampToTable(float g)
{
    return g < FxDistortion::clampLevel ? (g > -FxDistortion::clampLevel ? g : -FxDistortion::clampLevel)
                                        : FxDistortion::clampLevel;
}

inline float readShape(const float* table, float c)
{
    const float t = c * 1000.0f + 5000.0f;
    const int k = (int)t; // t is 500 to 9500 here: truncation is the floor
    const float f = t - (float)k;
    if (f == 0.0f)
        return table[k];
    // Optimal 2x four-point third-order interpolation (z-form).
    const float ym1 = table[k - 1], y0 = table[k], y1 = table[k + 1], y2 = table[k + 2];
    const float z = f - 0.5f;
    const float even1 = y1 + y0, odd1 = y1 - y0;
    const float even2 = y2 + ym1, odd2 = y2 - ym1;
    const float c0 = even1 * 0.45868972f + even2 * 0.04131402f;
    const float c1 = odd1 * 0.48068026f + odd2 * 0.17577925f;
    const float c2 = even1 * -0.246185f + even2 * 0.24614027f;
    const float c3 = odd1 * -0.36030924f + odd2 * 0.10174986f;
    return ((c3 * z + c2) * z + c1) * z + c0;
}
} // namespace

float FxDistortion::shape(float x)
{
    return readShape(diodeTable(), clampToTable(x));
}

void FxDistortion::process(float& sample)
{
    const float x = sample;
    const float d = (x - previous) / (float)oversampling;
    float last = 0.0f;
    for (int i = 1; i <= oversampling; ++i)
    {
        const float u = previous + (float)i * d;
        const float v = drive.next() * 1.5f * u;
        const float g = (b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2) / a0;
        x2 = x1;
        x1 = v;
        y2 = y1;
        y1 = g;
        last = lowpass.process(readShape(table, clampToTable(g)));
    }
    previous = x;
    const float wet = last * outputGain;
    const float m = mix.next();
    sample = (1.0f - m) * x + m * wet * 0.38f;
}

void FxDistortion::loadCabinet()
{
    for (int i = 0; i < cabinet_impulse::length; ++i)
        impulse[i] = (float)cabinet_impulse::samples[i] / 32768.0f;
    cabinet.reset();
    cabinet.init((size_t)cabinetHeadBlock, impulse, (size_t)cabinet_impulse::length);
}

void FxDistortion::processCabinet(float* buffer, int numSamples)
{
    if (cabinetBypass || numSamples <= 0)
        return;
    for (int i = 0; i < numSamples; ++i)
        buffer[i] *= 0.02f;
    cabinet.process(buffer, buffer, (size_t)numSamples);
    for (int i = 0; i < numSamples; ++i)
        buffer[i] *= 2.7f;
}
