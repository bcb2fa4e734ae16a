#include "engine/fx/FxReverb.h"

#include <algorithm>
#include <cmath>

namespace
{
// Adding and removing 0.1 flushes values too small for single precision to zero: a decaying tail would
// otherwise turn denormal and cost far more than its sound.
inline float flushed(float v)
{
    v += 0.1f;
    v -= 0.1f;
    return v;
}
} // namespace

void ReverbLine::setSize(int32_t n)
{
    n = std::max<int32_t>(n, 1);
    if (n != size)
    {
        index = 0;
        buffer.reset(new float[(size_t)n]);
        size = n;
    }
    clear();
}

void ReverbLine::clear()
{
    std::fill(buffer.get(), buffer.get() + size, 0.0f);
}

FxReverb::FxReverb()
{
    setParameters(Parameters());
    setSampleRate(44100.0);
}

void FxReverb::setParameters(const Parameters& p)
{
    dryGain.setTarget(p.dryLevel);
    const float w = p.wetLevel * 3.0f * 0.5f;
    wetGain1.setTarget((p.width + 1.0f) * w);
    wetGain2.setTarget((1.0f - p.width) * w);
    const bool frozen = p.freezeMode >= 0.5f;
    gain = frozen ? 0.0f : 0.015f;
    parameters = p;
    if (frozen)
        setDampingAndFeedback(0.0f, 1.0f);
    else
        setDampingAndFeedback(p.damping * 0.4f, p.roomSize * 0.28f + 0.7f);
}

void FxReverb::setDampingAndFeedback(float d, float f)
{
    damping.setTarget(d);
    feedback.setTarget(f);
}

void FxReverb::setSampleRate(double sampleRate)
{
    const auto n = (int64_t)sampleRate;
    for (int j = 0; j < numCombs; ++j)
    {
        combs[0][j].setSize((int32_t)(n * combTunings[j] / 44100));
        combs[1][j].setSize((int32_t)(n * (combTunings[j] + stereoSpread) / 44100));
    }
    for (int j = 0; j < numAllpasses; ++j)
    {
        allpasses[0][j].setSize((int32_t)(n * allpassTunings[j] / 44100));
        allpasses[1][j].setSize((int32_t)(n * (allpassTunings[j] + stereoSpread) / 44100));
    }
    const auto tenMs = (int32_t)std::floor(sampleRate * 0.01);
    for (auto* r : {&damping, &feedback, &dryGain, &wetGain1, &wetGain2})
        r->setLength(tenMs);
}

void FxReverb::reset()
{
    for (auto& channel : combs)
        for (auto& c : channel)
            c.clear();
    for (auto& channel : allpasses)
        for (auto& a : channel)
            a.clear();
    wetEq.clear();
}

void FxReverb::processStereoSample(float& left, float& right)
{
    const float input = (left + right) * gain;
    const float d = damping.next();
    const float f = feedback.next();

    float sum[2] = {0.0f, 0.0f};
    for (int j = 0; j < numCombs; ++j)
        for (int ch = 0; ch < 2; ++ch)
        {
            ReverbComb& c = combs[ch][j];
            const float out = c.buffer[c.index];
            c.last = flushed(out * (1.0f - d) + c.last * d);
            c.buffer[c.index] = flushed(c.last * f + input);
            if (++c.index >= c.size)
                c.index = 0;
            sum[ch] += out;
        }
    for (int j = 0; j < numAllpasses; ++j)
        for (int ch = 0; ch < 2; ++ch)
        {
            ReverbAllpass& a = allpasses[ch][j];
            const float b = a.buffer[a.index];
            a.buffer[a.index] = flushed(b * 0.5f + sum[ch]);
            if (++a.index >= a.size)
                a.index = 0;
            sum[ch] = b - sum[ch];
        }

    const float dry = dryGain.next();
    const float w1 = wetGain1.next();
    const float w2 = wetGain2.next();
    float wetL = w1 * sum[0] + w2 * sum[1];
    float wetR = w1 * sum[1] + w2 * sum[0];
    wetEq.process(wetL, wetR);
    left = dry * left + wetL;
    right = dry * right + wetR;
}

void FxReverb::processBlock(float* left, float* right, int n)
{
    for (int i = 0; i < n; ++i)
        processStereoSample(left[i], right[i]);
}
