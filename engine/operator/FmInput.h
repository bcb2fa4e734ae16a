#pragma once

#include "engine/Relaxed.h"

class CtrlPtWavetable;

// One frequency-modulation input of an operator: the source operator of the same Synth and the
// smoothed modulation amount. The amount is written from the parameter thread.
struct FmInput
{
    CtrlPtWavetable* source = nullptr;
    float state = 0.0f;
    float b0 = 0.0015f;
    float a1 = -0.9985f;
    Relaxed<float> amount{0.0f};
    Relaxed<bool> enabled{false};

    float stepAmount()
    {
        state = b0 * amount - a1 * state;
        return state;
    }
};
