#include "engine/filter/VxBiquad.h"

#include <cmath>

void VxBiquad::setResonance(float r, double)
{
    if (!acceptResonance(r, resonance))
        return;
    design();
}

void VxBiquad::setMode(int m)
{
    mode = clampMode(m);
    design();
}

void VxBiquad::design()
{
    const float w0 = 6.2831855f * designCutoff() / sampleRate;
    const float cs = std::cos(w0);
    const float sn = std::sin(w0);
    alpha = (double)sn / (2.0 * (double)resonance);

    a0 = 1.0 + alpha;
    a1 = -2.0 * (double)cs;
    a2 = 1.0 - alpha;
    switch (mode)
    {
    case 1:
        b0 = alpha;
        b1 = 0.0;
        b2 = -alpha;
        break;
    case 2:
        b0 = (1.0 + (double)cs) / 2.0;
        b1 = -(1.0 + (double)cs);
        b2 = b0;
        break;
    default:
        b0 = (1.0 - (double)cs) / 2.0;
        b1 = 1.0 - (double)cs;
        b2 = b0;
        break;
    }

    nb0 = (float)(b0 / a0);
    nb1 = (float)(b1 / a0);
    nb2 = (float)(b2 / a0);
    na1 = (float)(a1 / a0);
    na2 = (float)(a2 / a0);
}

void VxSeriesBiquad::mirrorFirst()
{
    applied = first.getAppliedCutoff();
    resonance = first.getResonance();
    mode = first.getMode();
    sampleRate = first.getSampleRate();
    // Both sections take the same calls, so the first one's ramp is the pair's.
    cutoff = first.getCutoffRamp();
}

void VxSeriesBiquad::setCutoff(float cutoffHz, double rate)
{
    first.setCutoff(cutoffHz, rate);
    second.setCutoff(cutoffHz, rate);
    mirrorFirst();
}

void VxSeriesBiquad::setResonance(float r, double rate)
{
    first.setResonance(r, rate);
    second.setResonance(r, rate);
    mirrorFirst();
}

void VxSeriesBiquad::setMode(int m)
{
    first.setMode(m);
    second.setMode(m);
    mirrorFirst();
}

void VxSeriesBiquad::resetCutoff(float cutoffHz)
{
    first.resetCutoff(cutoffHz);
    second.resetCutoff(cutoffHz);
    mirrorFirst();
}

void VxSeriesBiquad::prepare(double rate)
{
    first.prepare(rate);
    second.prepare(rate);
    mirrorFirst();
}
