#pragma once

#include "engine/Relaxed.h"
#include "engine/operator/UnitGen.h"

// Sine LFO that moves one control point along one axis; ticked once per control period.
class Lfo : public UnitGen
{
public:
    // hz cycles per second when ticked rate times per second.
    void setFrequency(float hz, double rate)
    {
        frequency = hz;
        increment = (float)(hz / rate);
    }
    void setAmplitude(float a) { amplitude = a; }
    void reset() { phase = 0.0f; }
    void tick(float* out);

    Relaxed<float> phase{0.0f};
    Relaxed<float> increment{0.0f};
    Relaxed<float> frequency{0.0f};
    Relaxed<float> amplitude{0.0f};
    float lastOutput = 0.0f;
};
