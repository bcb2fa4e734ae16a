#include "engine/fx/FxChorus.h"

#include "engine/operator/TableRead.h"

#include <algorithm>
#include <cmath>

float SineOsc::tick()
{
    if (bypass)
        return 0.0f;
    const float out = std::sin(phase);
    phase += increment;
    while (phase >= period)
        phase -= period;
    return out;
}

void SineOsc::setFrequency(float hz)
{
    frequency = hz;
    updateIncrement();
}

void SineOsc::setSampleRate(double rate)
{
    sampleRate = (float)rate;
    updateIncrement();
}

void FloatBuffer::setSize(int32_t n)
{
    n = std::max<int32_t>(n, 1);
    data.reset(new float[(size_t)n]());
    size = n;
    position %= n;
}

void FloatBuffer::release()
{
    data.reset();
    size = 0;
}

FxChorus::FxChorus()
{
    for (auto* ramp : {&depth, &mix})
    {
        ramp->target = 0.5f; // at rest
        ramp->setLength(441);
    }
    prepare(44100.0f);
}

void FxChorus::prepare(float sampleRate)
{
    const auto n = std::max((int32_t)(sampleRate * lineSeconds), minLineLength);
    lineLeft.setSize(n);
    lineRight.setSize(n);
    delayLeft = 0.0f;
    lfoLeft.setSampleRate(sampleRate);
    lfoLeft.setFrequency(0.7f);
    lfoRight.setSampleRate(sampleRate);
    lfoRight.setFrequency(0.9f);
}

void FxChorus::setRate(float hz)
{
    lfoLeft.setFrequency(hz);
    lfoRight.setFrequency(hz * 1.2f);
}

namespace
{
float readLine(const FloatBuffer& line, float delay)
{
    float p = (float)line.position - delay;
    while (p < 0.0f)
        p += (float)line.size;
    while (p >= (float)line.size)
        p -= (float)line.size;
    return readTableLinear(p, line.data.get(), line.size);
}

// The position stays inside the line (setSize folds it in), so a step wraps without a division.
void writeLine(FloatBuffer& line, float value)
{
    line.data[(size_t)line.position] = value;
    if (++line.position >= line.size)
        line.position = 0;
}
} // namespace

void FxChorus::process(float& left, float& right)
{
    const float d = depth.next();
    const float l = lfoLeft.tick();
    const float sweepLeft = (float)(((double)l + 1.01) * (double)d * 100.0);
    const float r = lfoRight.tick();
    const float sweepRight = (float)(((double)r + 1.01) * (double)d * 100.0);
    delayLeft = (float)((double)(base * 200.0f + sweepLeft) + 0.002);
    delayRight = (float)((double)(sweepRight + base * 220.0f) + 0.0015);

    const float inLeft = left, inRight = right;
    const float readLeft = readLine(lineLeft, delayLeft);
    const float readRight = readLine(lineRight, delayRight);
    writeLine(lineLeft, feedback * readRight + inLeft);
    writeLine(lineRight, feedback * readLeft + inRight);

    const float m = mix.next();
    left = (1.0f - m) * inLeft + m * readLeft;
    right = (1.0f - m) * inRight + m * readRight;
}

void FxChorus::processBlock(float* left, float* right, int n)
{
    for (int i = 0; i < n; ++i)
        process(left[i], right[i]);
}

void FxPhaser::processPair(FxPhaser& left, FxPhaser& right, float* l, float* r, int n)
{
    for (int i = 0; i < n; ++i)
    {
        l[i] = left.process(l[i]);
        r[i] = right.process(r[i]);
    }
}

float FxPhaser::process(float x)
{
    const float s = std::sin(lfoPhase);
    lfoPhase += lfoIncrement;
    if (lfoPhase >= twoPi)
        lfoPhase -= twoPi;
    const float delay = dmin + (dmax - dmin) * (s + 1.0f) / 2.0f;
    const float a = (1.0f - delay) / (1.0f + delay);
    for (auto& section : sections)
        section.a1 = a;
    float v = x + zm1 * feedback;
    for (int i = 5; i >= 0; --i)
    {
        auto& section = sections[i];
        const float y = -section.a1 * v + section.zm1;
        section.zm1 = section.a1 * y + v;
        v = y;
    }
    zm1 = v;
    return x + v * depth;
}
