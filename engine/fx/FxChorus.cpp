/*
 * Applies two swept effects to stereo audio: a chorus that reads a pair of delay lines at
 * sine-modulated distances, and a phaser that runs the signal through six all-pass sections with a
 * moving coefficient. Each has a per-sample path and a block path that work on the same
 * oscillator, ramp and filter state. The block paths compute sines and control values for a short
 * stretch first, then do the audio work. Delay lines must have been sized before any sample is
 * read or written.
 */
#include "engine/fx/FxChorus.h"

#include "engine/fx/FxChorusAvx2.h"
#include "engine/fx/LfoSines.h"
#include "engine/fx/PhaserKernel.h"
#include "engine/operator/TableRead.h"

#include <xmmintrin.h>

#include <algorithm>
#include <cmath>

float SineOsc::tick()
{
    // Bypass holds the phase still, so the sweep resumes where it stopped.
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
    // At least one slot keeps the modulo below from dividing by zero. Old contents are dropped for
    // zeros, and position is folded into the new length: 500 in a line of 300 becomes 200.
    n = std::max<int32_t>(n, 1);
    data.reset(new float[(size_t)n]());
    size = n;
    position %= n;
}

void FloatBuffer::release()
{
    // Position is left as it is; setSize must run again before the line is used.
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
    // Gives the lines memory at construction, so processing does not depend on a later prepare.
    prepare(44100.0f);
}

// Clears both lines and puts the sweeps back to 0.7 and 0.9 Hz, so a rate chosen with setRate has
// to be set again afterwards.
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
    // Unequal rates make the two sides drift against each other: 0.5 Hz on the left means 0.6 Hz
    // on the right.
    lfoRight.setFrequency(hz * 1.2f);
}

namespace
{
float readLine(const FloatBuffer& line, float delay)
{
    // Delay counts back in samples from the next slot to be written. In a line of 1000 with
    // position 10, a delay of 200.5 gives -190.5, which wraps to 809.5.
    float p = (float)line.position - delay;
    while (p < 0.0f)
        p += (float)line.size;
    // Also catches rounding: a tiny negative p plus the size can round to the size itself, one
    // past the last slot.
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
    const float r = lfoRight.tick();
    step(left, right, l, r, d, mix.next());
}

void FxChorus::step(float& left, float& right, float l, float r, float d, float m)
{
    // The 1.01 keeps the factor above 0 even at the sine's lowest point. At depth 0.5 the sweep
    // runs from 0.5 to 100.5 samples, added to the fixed part from base.
    const float sweepLeft = (float)(((double)l + 1.01) * (double)d * 100.0);
    const float sweepRight = (float)(((double)r + 1.01) * (double)d * 100.0);
    delayLeft = (float)((double)(base * 200.0f + sweepLeft) + 0.002);
    delayRight = (float)((double)(sweepRight + base * 220.0f) + 0.0015);

    const float inLeft = left, inRight = right;
    // Both reads come before both writes because each line is fed from the other's delayed sample;
    // writing first could change what the second read sees.
    const float readLeft = readLine(lineLeft, delayLeft);
    const float readRight = readLine(lineRight, delayRight);
    writeLine(lineLeft, feedback * readRight + inLeft);
    writeLine(lineRight, feedback * readLeft + inRight);

    // At m = 0 only the input remains, at m = 1 only the delayed signal.
    left = (1.0f - m) * inLeft + m * readLeft;
    right = (1.0f - m) * inRight + m * readRight;
}

void SineOsc::sines(float* out, int n)
{
    if (bypass)
    {
        std::fill(out, out + n, 0.0f);
        return;
    }
    // This bounds n: callers must ask for at most maxRun sines at once. The phase advances and
    // wraps just as in tick.
    float phases[chorus_avx2::maxRun];
    for (int k = 0; k < n; ++k)
    {
        phases[k] = phase;
        phase += increment;
        while (phase >= period)
            phase -= period;
    }
    lfo_sines::compute(phases, out, n);
}

void FxChorus::processBlock(float* left, float* right, int n)
{
    // The sweeps' sines, the ramps and then the lines a stretch at a time; the lines' reads reach further
    // back than a stretch, so a stretch's reads never see its own writes.
    constexpr int stretch = chorus_avx2::maxRun;
    const bool vectorised = lfo_sines::vectorised();
    float sineLeft[stretch], sineRight[stretch], depths[stretch], mixes[stretch];
    for (int start = 0; start < n;)
    {
        const int count = std::min(stretch, n - start);
        lfoLeft.sines(sineLeft, count);
        lfoRight.sines(sineRight, count);
        for (int k = 0; k < count; ++k)
        {
            depths[k] = depth.next();
            mixes[k] = mix.next();
        }
        // With 40 samples to go, 25 slots before the left line's end and 60 before the right's,
        // the run is 25; the left line then wraps and the next run takes 15.
        for (int k = 0; k < count;)
        {
            // Runs end where a line wraps.
            const int run =
                std::min({count - k, lineLeft.size - lineLeft.position, lineRight.size - lineRight.position});
            chorus_avx2::Run r;
            r.sineLeft = sineLeft + k;
            r.sineRight = sineRight + k;
            r.depth = depths + k;
            r.mix = mixes + k;
            r.left = left + start + k;
            r.right = right + start + k;
            r.n = run;
            r.lineLeft = lineLeft.data.get();
            r.lineRight = lineRight.data.get();
            r.positionLeft = lineLeft.position;
            r.positionRight = lineRight.position;
            r.sizeLeft = lineLeft.size;
            r.sizeRight = lineRight.size;
            r.baseLeft = base * 200.0f;
            r.baseRight = base * 220.0f;
            r.feedback = feedback;
            // If the vector run declines, step handles the same samples from the sines and ramp
            // values already computed, so oscillators and ramps do not advance twice.
            if (vectorised && run > 0 && chorus_avx2::run(r))
            {
                delayLeft = r.lastDelayLeft;
                delayRight = r.lastDelayRight;
                // A run ends at the line's end at the latest, so position can reach size but not
                // pass it, and one comparison wraps it.
                lineLeft.position += run;
                if (lineLeft.position >= lineLeft.size)
                    lineLeft.position = 0;
                lineRight.position += run;
                if (lineRight.position >= lineRight.size)
                    lineRight.position = 0;
                k += run;
                continue;
            }
            // Taking at least one sample guarantees that k grows and the loop ends.
            for (int j = 0; j < std::max(run, 1); ++j, ++k)
                step(left[start + k], right[start + k], sineLeft[k], sineRight[k], depths[k], mixes[k]);
        }
        start += count;
    }
}

void FxPhaser::processPair(FxPhaser& left, FxPhaser& right, float* l, float* r, int n)
{
    if (!sweepAlike(left, right))
    {
        for (int i = 0; i < n; ++i)
        {
            l[i] = left.process(l[i]);
            r[i] = right.process(r[i]);
        }
        return;
    }
    // Both sides sweep alike, so the sweep's sine and coefficient are taken once per sample, and the two
    // chains run side by side.
    PhaserStretch s;
    for (int i = 0; i < n; i += PhaserStretch::maxLength)
    {
        beginStretch(left, right, l + i, r + i, std::min(PhaserStretch::maxLength, n - i), s);
        runStretch(s);
        endStretch(left, right, s);
    }
}

// Reads the sweep from left alone and writes the advanced phase to both, so it is valid only when
// the two sweeps agree. The stretch keeps pointers to l and r, which must stay valid until
// runStretch is done.
void FxPhaser::beginStretch(FxPhaser& left, FxPhaser& right, float* l, float* r, int n, PhaserStretch& s)
{
    static_assert(PhaserStretch::maxLength <= chorus_avx2::maxRun);
    n = std::clamp(n, 0, PhaserStretch::maxLength);
    float phases[PhaserStretch::maxLength] = {}, sines[PhaserStretch::maxLength];
    float phase = left.lfoPhase;
    const float increment = left.lfoIncrement, dmin = left.dmin, dmax = left.dmax;
    for (int j = 0; j < n; ++j)
    {
        phases[j] = phase;
        phase += increment;
        if (phase >= twoPi)
            phase -= twoPi;
    }
    lfo_sines::compute(phases, sines, n);
    for (int j = 0; j < n; ++j)
    {
        const float delay = dmin + (dmax - dmin) * (sines[j] + 1.0f) / 2.0f;
        // Sine -1 maps to dmin and 1 to dmax; a delay of 0.25 gives 0.75 / 1.25 = 0.6.
        s.coefficient[j] = (1.0f - delay) / (1.0f + delay);
    }
    left.lfoPhase = right.lfoPhase = phase;

    const auto lanes = [](float* to, float a, float b)
    {
        to[0] = a;
        to[1] = b;
        to[2] = to[3] = 0.0f;
    };
    for (int k = 0; k < 6; ++k)
        lanes(s.state[k], left.sections[k].zm1, right.sections[k].zm1);
    lanes(s.loop, left.zm1, right.zm1);
    lanes(s.feedback, left.feedback, right.feedback);
    lanes(s.depth, left.depth, right.depth);
    s.left = l;
    s.right = r;
    s.n = n;
}

void FxPhaser::endStretch(FxPhaser& left, FxPhaser& right, const PhaserStretch& s)
{
    for (int k = 0; k < 6; ++k)
    {
        left.sections[k].zm1 = s.state[k][0];
        right.sections[k].zm1 = s.state[k][1];
        // Leaves the last sample's coefficient behind, as process does; an empty stretch has none,
        // so a1 stays.
        if (s.n > 0)
            left.sections[k].a1 = right.sections[k].a1 = s.coefficient[s.n - 1];
    }
    left.zm1 = s.loop[0];
    right.zm1 = s.loop[1];
}

void FxPhaser::runStretch(PhaserStretch& s)
{
    phaser_kernel::Chains chains(s);
    while (!chains.done())
        chains.step();
    chains.store(s);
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
    // Feedback uses the chain's output from the previous sample.
    float v = x + zm1 * feedback;
    for (int i = 5; i >= 0; --i)
    {
        auto& section = sections[i];
        // An all-pass step: from rest with a1 = 0.6, an input of 1 gives y = -0.6 and stores 0.6 *
        // -0.6 + 1 = 0.64, the next output if silence follows. The store needs the new y and the
        // old v, so v is replaced last.
        const float y = -section.a1 * v + section.zm1;
        section.zm1 = section.a1 * y + v;
        v = y;
    }
    zm1 = v;
    return x + v * depth;
}
