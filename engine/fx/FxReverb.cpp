#include "engine/fx/FxReverb.h"

#include "engine/dsp/DspAvx2.h"
#include "engine/fx/FxReverbAvx2.h"

#include <emmintrin.h>
#include <xmmintrin.h>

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

inline __m128 flushed(__m128 v)
{
    return _mm_sub_ps(_mm_add_ps(v, _mm_set1_ps(0.1f)), _mm_set1_ps(0.1f));
}

// The ramp's next n values; at rest every one is its target, without a test per sample.
void steps(LinearRamp& ramp, float* out, int n)
{
    if (ramp.remaining <= 0)
    {
        std::fill(out, out + n, ramp.target);
        return;
    }
    for (int t = 0; t < n; ++t)
        out[t] = ramp.next();
}

// One comb step, as processStereoSample takes it: returns what the line held.
inline float combStep(ReverbComb& c, float* line, float input, float d, float f)
{
    const float out = *line;
    c.last = flushed(out * (1.0f - d) + c.last * d);
    *line = flushed(c.last * f + input);
    return out;
}
} // namespace

void ReverbLine::setSize(int32_t n)
{
    n = std::max<int32_t>(n, 1);
    if (n != size)
    {
        index = 0;
        mirrored = std::min(n, mirrorLength);
        buffer.reset(new float[(size_t)(n + mirrored)]);
        size = n;
    }
    clear();
}

void ReverbLine::clear()
{
    std::fill(buffer.get(), buffer.get() + size + mirrored, 0.0f);
}

void ReverbLine::advance(int32_t n)
{
    float* const b = buffer.get();
    const int32_t end = index + n;
    // Positions past the end were written to the copy: the line's first positions take them.
    if (end > size)
        std::copy(b + size, b + end, b);
    // Mirrored positions written in the line itself: the copy takes them.
    if (index < mirrored)
    {
        const int32_t last = std::min(end, mirrored);
        std::copy(b + index, b + last, b + size + index);
    }
    index = end >= size ? end - size : end;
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
            c.write(flushed(c.last * f + input));
            if (++c.index >= c.size)
                c.index = 0;
            sum[ch] += out;
        }
    for (int j = 0; j < numAllpasses; ++j)
        for (int ch = 0; ch < 2; ++ch)
        {
            ReverbAllpass& a = allpasses[ch][j];
            const float b = a.buffer[a.index];
            a.write(flushed(b * 0.5f + sum[ch]));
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
    // Runs no longer than a line's mirrored stretch, so every line reads and writes a run as one stretch
    // past its end. A line is read before it is written at each position, and no position is read after
    // being written within a run, so each stage can take a run's samples four at a time: the combs four
    // lines side by side, the allpasses four samples side by side.
    constexpr int maxRun = ReverbLine::mirrorLength;
    int shortest = maxRun;
    for (int ch = 0; ch < 2; ++ch)
    {
        for (const auto& c : combs[ch])
            shortest = std::min(shortest, c.mirrored);
        for (const auto& a : allpasses[ch])
            shortest = std::min(shortest, a.mirrored);
    }
    alignas(16) float input[maxRun], keep[maxRun], damp[maxRun], fb[maxRun];
    alignas(16) float sum[2][maxRun];
    int done = 0;
    while (done < n)
    {
        const int run = std::min(n - done, shortest);
        float* const l = left + done;
        float* const r = right + done;
        steps(damping, damp, run);
        steps(feedback, fb, run);
        for (int t = 0; t < run; ++t)
        {
            input[t] = (l[t] + r[t]) * gain;
            keep[t] = 1.0f - damp[t];
        }

        // With AVX2, each channel's eight combs side by side over the run's whole groups of eight samples.
        static const bool wide = dsp_avx2::available();
        int first = 0;
        if (wide && run >= 8)
        {
            reverb_avx2::Combs w;
            for (int ch = 0; ch < 2; ++ch)
            {
                for (int j = 0; j < numCombs; ++j)
                {
                    w.line[ch][j] = combs[ch][j].buffer.get() + combs[ch][j].index;
                    w.last[ch][j] = combs[ch][j].last;
                }
                w.sum[ch] = sum[ch];
            }
            w.input = input;
            w.keep = keep;
            w.damp = damp;
            w.feedback = fb;
            w.n = first = run & ~7;
            reverb_avx2::run(w);
            for (int ch = 0; ch < 2; ++ch)
                for (int j = 0; j < numCombs; ++j)
                    combs[ch][j].last = w.last[ch][j];
        }

        // The four groups of four combs (two per channel) side by side: each group's damping low-pass is
        // a chain of dependent steps, and the others' fill the time it waits.
        constexpr int numGroups = 2 * numCombs / 4;
        ReverbComb* group[numGroups];
        float* line[numGroups][4];
        float* groupSum[numGroups];
        __m128 last[numGroups];
        for (int g = 0; g < numGroups; ++g)
        {
            const int ch = g / 2;
            group[g] = &combs[ch][4 * (g % 2)];
            groupSum[g] = sum[ch];
            for (int j = 0; j < 4; ++j)
                line[g][j] = group[g][j].buffer.get() + group[g][j].index;
            last[g] = _mm_setr_ps(group[g][0].last, group[g][1].last, group[g][2].last, group[g][3].last);
        }
        std::fill(sum[0] + first, sum[0] + run, 0.0f);
        std::fill(sum[1] + first, sum[1] + run, 0.0f);
        const int whole = run & ~3;
        for (int t = first; t < whole; t += 4)
            for (int g = 0; g < numGroups; ++g)
            {
                // Rows: a line's four samples; after the transpose, one sample's four lines.
                __m128 o0 = _mm_loadu_ps(line[g][0] + t), o1 = _mm_loadu_ps(line[g][1] + t);
                __m128 o2 = _mm_loadu_ps(line[g][2] + t), o3 = _mm_loadu_ps(line[g][3] + t);
                float* const s = groupSum[g] + t;
                __m128 acc = _mm_load_ps(s);
                acc = _mm_add_ps(acc, o0);
                acc = _mm_add_ps(acc, o1);
                acc = _mm_add_ps(acc, o2);
                acc = _mm_add_ps(acc, o3);
                _mm_store_ps(s, acc);
                _MM_TRANSPOSE4_PS(o0, o1, o2, o3);
                const __m128 o[4] = {o0, o1, o2, o3};
                __m128 w[4];
                for (int u = 0; u < 4; ++u)
                {
                    const int at = t + u;
                    last[g] = flushed(_mm_add_ps(_mm_mul_ps(o[u], _mm_set1_ps(keep[at])),
                                                 _mm_mul_ps(last[g], _mm_set1_ps(damp[at]))));
                    w[u] =
                        flushed(_mm_add_ps(_mm_mul_ps(last[g], _mm_set1_ps(fb[at])), _mm_set1_ps(input[at])));
                }
                _MM_TRANSPOSE4_PS(w[0], w[1], w[2], w[3]);
                for (int j = 0; j < 4; ++j)
                    _mm_storeu_ps(line[g][j] + t, w[j]);
            }
        for (int g = 0; g < numGroups; ++g)
        {
            ReverbComb* const c = group[g];
            alignas(16) float lasts[4];
            _mm_store_ps(lasts, last[g]);
            for (int j = 0; j < 4; ++j)
                c[j].last = lasts[j];
            for (int t = whole; t < run; ++t)
                for (int j = 0; j < 4; ++j)
                    groupSum[g][t] += combStep(c[j], line[g][j] + t, input[t], damp[t], fb[t]);
            for (int j = 0; j < 4; ++j)
                c[j].advance(run);
        }

        for (int ch = 0; ch < 2; ++ch)
        {
            float* const s = sum[ch];
            for (auto& a : allpasses[ch])
            {
                float* const line = a.buffer.get() + a.index;
                int t = 0;
                for (; t + 4 <= run; t += 4)
                {
                    const __m128 b = _mm_loadu_ps(line + t), x = _mm_load_ps(s + t);
                    _mm_storeu_ps(line + t, flushed(_mm_add_ps(_mm_mul_ps(b, _mm_set1_ps(0.5f)), x)));
                    _mm_store_ps(s + t, _mm_sub_ps(b, x));
                }
                for (; t < run; ++t)
                {
                    const float b = line[t];
                    line[t] = flushed(b * 0.5f + s[t]);
                    s[t] = b - s[t];
                }
                a.advance(run);
            }
        }

        // The wet equaliser takes the run's both channels side by side.
        alignas(16) float dry[maxRun], w1[maxRun], w2[maxRun], wetLeft[maxRun], wetRight[maxRun];
        steps(dryGain, dry, run);
        steps(wetGain1, w1, run);
        steps(wetGain2, w2, run);
        for (int t = 0; t < run; ++t)
        {
            wetLeft[t] = w1[t] * sum[0][t] + w2[t] * sum[1][t];
            wetRight[t] = w1[t] * sum[1][t] + w2[t] * sum[0][t];
        }
        wetEq.processBlock(wetLeft, wetRight, run);
        for (int t = 0; t < run; ++t)
        {
            l[t] = dry[t] * l[t] + wetLeft[t];
            r[t] = dry[t] * r[t] + wetRight[t];
        }
        done += run;
    }
}
