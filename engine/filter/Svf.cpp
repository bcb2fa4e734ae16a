/*
 * Computes the coefficients that the process steps of the two state-variable filters read. An
 * accepted resonance is followed by the sample rate and then design, which depends on both.
 */
#include "engine/filter/Svf.h"

#include <cmath>

#include "engine/filter/StmlibSvf.h"

void Svf::setResonance(float res, double rate)
{
    if (!acceptResonance(res, resonance))
        return;
    takeSampleRate(rate);
    design();
}

void Svf::design()
{
    g = std::tan((float)(designCutoff() * 3.1415927f) / sampleRate);
    k = 1.0f / resonance;
    a1 = 1.0f / (1.0f + g * (g + k));
    a2 = g * a1;
    a3 = g * a2;
}

namespace stmlib
{
float Svf::qForResonance(float resonance)
{
    return (resonance - 0.70710677f) / 5.2928934f * 19.5f + 0.5f;
}

void Svf::setResonance(float res, double rate)
{
    if (!acceptResonance(res, resonance))
        return;
    // Must come before design, which derives the damping r from q. The ends map as 0.70710677 to
    // 0.5 and 6 to 20.
    q = qForResonance(resonance);
    takeSampleRate(rate);
    design();
}

void Svf::design()
{
    const float f = (float)((double)designCutoff() / (double)sampleRate);
    const float f2 = f * f;
    g = f * (3.1415927f +
             f2 * (10.335365f + f2 * (40.8207f + f2 * (161.2053f + f2 * (86.462036f + f2 * 2799.8835f)))));
    r = 1.0f / q;
    h = 1.0f / (r * g + 1.0f + g * g);
}
} // namespace stmlib
