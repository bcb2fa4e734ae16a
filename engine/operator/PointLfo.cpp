#include "engine/operator/PointLfo.h"

#include <juce_core/juce_core.h>

#include <cmath>

void Lfo::tick(float* out)
{
    float p = phase;
    *out = std::sin(juce::MathConstants<float>::twoPi * p) * amplitude;
    lastOutput = *out;
    p += increment;
    p -= std::floor(p);
    // A speed that is not a number would otherwise stick the phase there for good.
    if (!(p >= 0.0f && p < 1.0f))
        p = 0.0f;
    phase = p;
}
