#pragma once

#include "engine/Smoothing.h"
#include "engine/fx/FxBiquad.h"

#include <cstdint>
#include <memory>

// The stereo echo: two circular lines of their own length, one feedback for both, a high-pass (LoCut)
// and a low-pass (HiCut) on each side's echo, and a ramped wet share.
struct FxDelay
{
    static constexpr int32_t lineLength = 1536000; // 8 s at 192 kHz
    static constexpr float maxSeconds = 8.0f;

    FxDelay();

    int32_t posLeft = 0, posRight = 0;
    int32_t lengthLeft = 0, lengthRight = 0;
    float outLeft = 0.0f, outRight = 0.0f;
    float timeLeft = 0.0f, timeRight = 0.0f;
    float feedback = 0.0f;
    LinearRamp mix;
    std::unique_ptr<float[]> lineLeft, lineRight;
    FxBiquad loCutLeft, loCutRight;
    FxBiquad hiCutLeft, hiCutRight;

    bool hasLines() const { return lineLeft != nullptr; }
    // Allocates and zeroes both lines the first time; later calls only zero them.
    void allocateLines();

    // A time above 8 s is ignored and the old one stays. Lengths never exceed the lines, whatever the rate.
    void setTimeLeft(float seconds, float sampleRate);
    void setTimeRight(float seconds, float sampleRate);
    // Both lengths again from the times in seconds, at a new rate.
    void setSampleRate(float sampleRate);
    void setFeedback(float f) { feedback = f; }
    void setMix(float m) { mix.setTarget(m); }

    // Lines, positions, outputs and the echo filters' state to zero.
    void clear();

    // Reads one stereo sample and leaves the result in outLeft and outRight. Without lines it passes the
    // input through.
    void process(float left, float right)
    {
        if (!hasLines())
        {
            outLeft = left;
            outRight = right;
            return;
        }
        const float readLeft = lineLeft[posLeft];
        const float readRight = lineRight[posRight];
        lineLeft[posLeft++] = readLeft * feedback + left;
        lineRight[posRight++] = readRight * feedback + right;
        const float m = mix.next();
        const float wetLeft = loCutLeft.process(hiCutLeft.process(readLeft));
        outLeft = (1.0f - m) * left + m * wetLeft;
        const float wetRight = loCutRight.process(hiCutRight.process(readRight));
        outRight = (1.0f - m) * right + m * wetRight;
        if (posLeft >= lengthLeft)
            posLeft = 0;
        if (posRight >= lengthRight)
            posRight = 0;
    }

    // process over n samples, in place.
    void processBlock(float* left, float* right, int n);

private:
    static bool lengthFor(float seconds, float sampleRate, int32_t& length);
};
