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
