/*
 * Turns cutoff, resonance and mode into the coefficients that the inline process runs on. A
 * section's setters store their value and call design, which works in double and rounds to float
 * last. The two-section filter designs nothing itself: it forwards each setting to both sections,
 * then copies the first one's values into its inherited fields, which the base class's getters and
 * steadiness tests read.
 */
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
    // At 1000 Hz, 44100 Hz and a Q of 0.7071, w0 is 0.1425, alpha 0.1004 and the low-pass's nb0
    // 0.0046.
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
        // The three b values sum to 0, so a constant input dies out.
        b0 = (1.0 + (double)cs) / 2.0;
        b1 = -(1.0 + (double)cs);
        b2 = b0;
        break;
    default:
        // The b values sum to 2 - 2cs, as a0 + a1 + a2 do, so the gain at 0 Hz is 1.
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

void VxBiquad::copyDesign(const VxFilter& twin)
{
    // The callers compare kind first, which makes this cast valid. The past inputs and outputs
    // stay this filter's own.
    const auto& t = static_cast<const VxBiquad&>(twin);
    alpha = t.alpha;
    a0 = t.a0;
    a1 = t.a1;
    a2 = t.a2;
    b0 = t.b0;
    b1 = t.b1;
    b2 = t.b2;
    nb0 = t.nb0;
    nb1 = t.nb1;
    nb2 = t.nb2;
    na1 = t.na1;
    na2 = t.na2;
}

bool VxSeriesBiquad::designsLike(const VxFilter& twin) const
{
    if (!sameInputsAs(twin))
        return false;
    const auto& t = static_cast<const VxSeriesBiquad&>(twin);
    return first.designsLike(t.first) && second.designsLike(t.second);
}

void VxSeriesBiquad::setCutoffLike(const VxFilter& twin, float cutoffHz, double rate)
{
    if (kind != twin.kind)
    {
        setCutoff(cutoffHz, rate);
        return;
    }
    const auto& t = static_cast<const VxSeriesBiquad&>(twin);
    first.setCutoffLike(t.first, cutoffHz, rate);
    second.setCutoffLike(t.second, cutoffHz, rate);
    mirrorFirst();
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
    // The sections take the same calls, so they usually design alike: the second then takes the first's
    // design instead of working it out again.
    const bool twins = second.designsLike(first);
    // The comparison comes before this call, which moves first's ramp on and would make the
    // sections differ.
    first.setCutoff(cutoffHz, rate);
    if (twins)
        second.setCutoffLike(first, cutoffHz, rate);
    else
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
