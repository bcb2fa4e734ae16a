#pragma once

#include <cstdint>

// A float that moves linearly to a new target over a fixed number of calls.
struct LinearRamp
{
    float current = 0.0f;
    float target = 0.0f;
    float step = 0.0f;
    int32_t remaining = 0;
    int32_t length = 0;

    void setTarget(float v)
    {
        if (v == target)
            return;
        target = v;
        remaining = length;
        if (length > 0)
            step = (v - current) / (float)length;
        else
            current = v;
    }

    float next()
    {
        if (remaining > 0)
        {
            --remaining;
            current += step;
            return current;
        }
        return target;
    }

    void setLength(int32_t n)
    {
        length = n;
        remaining = 0;
        current = target;
    }
};

// One-pole smoother: state := b0 * target - a1 * state.
struct OnePoleSmoother
{
    float state = 0.0f;
    float b0 = 0.0f;
    float a1 = 0.0f;
    float target = 0.0f;

    float step()
    {
        state = b0 * target - a1 * state;
        return state;
    }

    // Whether a step would leave the state as it is (and so would every later step while the target holds).
    bool rests() const { return b0 * target - a1 * state == state; }

    void init(float newB0, float newA1)
    {
        b0 = newB0;
        a1 = newA1;
    }

    void initSlow() { init(0.00012f, -0.99988f); }
};
