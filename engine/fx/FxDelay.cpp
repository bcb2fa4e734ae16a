/*
 * Keeps a stereo echo in two circular lines and turns times in seconds into line lengths in
 * samples. The setters store a time together with its length, so that setSampleRate can derive the
 * lengths again. processBlock feeds each line with its input plus its own echo, filters the echo
 * on the way out and blends it with the dry signal in place. allocateLines has to run before there
 * is any echo; until then the input passes unchanged.
 */
#include "engine/fx/FxDelay.h"

#include <algorithm>
#include <cmath>

FxDelay::FxDelay()
{
    mix.setLength(441);
    mix.setTarget(1.0f); // a new delay fades its echo in
}

void FxDelay::allocateLines()
{
    if (!hasLines())
    {
        // hasLines looks at the left line alone, so both must be allocated together.
        lineLeft.reset(new float[(size_t)lineLength]);
        lineRight.reset(new float[(size_t)lineLength]);
    }
    clear();
}

bool FxDelay::lengthFor(float seconds, float sampleRate, int32_t& length)
{
    if (!std::isfinite(seconds) || seconds > maxSeconds || !std::isfinite(sampleRate) || !(sampleRate > 0.0f))
        return false;
    // Above 192 kHz eight seconds no longer fit: the line's own length is the longest echo.
    const float samples = std::max(0.0f, seconds) * sampleRate;
    // Compared as floats before the cast, so that a long echo is cut to the line: 8 s at 384 kHz
    // is 3072000 samples and becomes 1536000.
    length = samples >= (float)lineLength ? lineLength : (int32_t)samples;
    return true;
}

void FxDelay::setTimeLeft(float seconds, float sampleRate)
{
    if (lengthFor(seconds, sampleRate, lengthLeft))
        timeLeft = std::max(0.0f, seconds);
}

void FxDelay::setTimeRight(float seconds, float sampleRate)
{
    if (lengthFor(seconds, sampleRate, lengthRight))
        timeRight = std::max(0.0f, seconds);
}

void FxDelay::setSampleRate(float sampleRate)
{
    setTimeLeft(timeLeft, sampleRate);
    setTimeRight(timeRight, sampleRate);
}

void FxDelay::clear()
{
    if (hasLines())
    {
        std::fill(lineLeft.get(), lineLeft.get() + lineLength, 0.0f);
        std::fill(lineRight.get(), lineRight.get() + lineLength, 0.0f);
    }
    posLeft = posRight = 0;
    outLeft = outRight = 0.0f;
    for (auto* section : {&loCutLeft, &loCutRight, &hiCutLeft, &hiCutRight})
        section->clear();
}

void FxDelay::processBlock(float* left, float* right, int n)
{
    if (n <= 0)
        return;
    if (!hasLines())
    {
        if (n > 0)
        {
            outLeft = left[n - 1];
            outRight = right[n - 1];
        }
        return;
    }
    // The echo feeds back before its filters, so the lines run ahead over runs in which neither wraps,
    // then both sides' filters take the run side by side.
    constexpr int maxRun = 64;
    float wetLeft[maxRun], wetRight[maxRun];
    FxBiquad* const filtersLeft[2] = {&hiCutLeft, &loCutLeft};
    FxBiquad* const filtersRight[2] = {&hiCutRight, &loCutRight};
    int done = 0;
    while (done < n)
    {
        // No line wraps inside a run, so no slot is read after the run has written it. The floor
        // of 1 keeps the loop moving when a length is 0 or was cut below its position: at position
        // 900 with length 500 the run is 1, and the position then folds to 0.
        const int run =
            std::max(1, std::min({n - done, maxRun, lengthLeft - posLeft, lengthRight - posRight}));
        float* const l = left + done;
        float* const r = right + done;
        float* const lineL = lineLeft.get() + posLeft;
        float* const lineR = lineRight.get() + posRight;
        for (int t = 0; t < run; ++t)
        {
            wetLeft[t] = lineL[t];
            lineL[t] = wetLeft[t] * feedback + l[t];
        }
        for (int t = 0; t < run; ++t)
        {
            wetRight[t] = lineR[t];
            lineR[t] = wetRight[t] * feedback + r[t];
        }
        posLeft += run;
        posRight += run;
        if (posLeft >= lengthLeft)
            posLeft = 0;
        if (posRight >= lengthRight)
            posRight = 0;
        FxBiquad::processChains(filtersLeft, filtersRight, 2, wetLeft, wetRight, run);
        for (int t = 0; t < run; ++t)
        {
            const float m = mix.next();
            // One ramp step serves both sides, as in process, so the blend moves at the same pace
            // on either path.
            l[t] = (1.0f - m) * l[t] + m * wetLeft[t];
            r[t] = (1.0f - m) * r[t] + m * wetRight[t];
        }
        done += run;
    }
    outLeft = left[n - 1];
    outRight = right[n - 1];
}
