// The Instrument's effect settings and the effects' share of the sample-rate set-up. Every setter that
// redesigns coefficients or moves a ramp does so under the engine lock, so the render never runs on
// half of a new design; each is a handful of arithmetic with no allocation, so the lock is held only
// briefly. Modulation calls the same setters from inside the render, where the lock is already held.
#include "engine/Instrument.h"

#include "engine/ParameterRanges.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float sqrtHalf = 0.70710677f;

// The reverb's damping, fixed: at 0.5 its tails lose their highs as they decay, as a room's do; near 0
// (0.02, say) they would ring on bright and metallic.
constexpr float reverbDamping = 0.5f;

constexpr int fxDist = 305, chorusFreq = 308, chorusDepth = 309, chorusMix = 310;
constexpr int phaserRate = 311, phaserFeedback = 312, phaserDepth = 313;
constexpr int delayFeedback = 316, delayLoCut = 317, delayHiCut = 318;
constexpr int reverbWidth = 324, reverbSize = 325, reverbMix = 326;
constexpr int eqGains[3] = {293, 294, 295}, eqFrequencies[3] = {296, 297, 298};
constexpr int distDestination = 4;

// The equaliser's bands as a new engine holds them: low shelf, peak, high shelf, all flat.
struct EqBandDefault
{
    int type;
    float freq, width;
};
constexpr EqBandDefault eqDefaults[3] = {{FxBiquad::lowShelf, 120.0f, sqrtHalf},
                                         {FxBiquad::peaking, 4000.0f, 1.2f},
                                         {FxBiquad::highShelf, 12000.0f, sqrtHalf}};

float unit(float v)
{
    return std::clamp(v, 0.0f, 1.0f);
}
} // namespace

void Instrument::prepareEffects(double sr)
{
    settleDistortionDrive();
    const auto tenMs = (int32_t)std::floor(sr * 0.01);

    // Bands keep what they were last set to; a new engine starts them flat at their default places.
    for (int band = 0; band < 3; ++band)
    {
        if (equaliser.left[band].width > 0.0f)
        {
            equaliser.left[band].redesign(sr);
            equaliser.right[band].redesign(sr);
        }
        else
            equaliser.design(band, eqDefaults[band].type, eqDefaults[band].freq, sr, eqDefaults[band].width,
                             0.0, true);
    }
    for (int band = 0; band < 3; ++band)
        reapply({eqFrequencies[band], eqGains[band]});
    reapply({fxDist});

    for (auto* d : {&distortionLeft, &distortionRight})
    {
        d->setSampleRate(sr);
        for (auto* r : {&d->amount, &d->drive, &d->mix})
            r->setLength(tenMs);
    }

    chorus.prepare((float)sr);
    reapply({chorusFreq, chorusDepth, chorusMix});
    chorus.depth.setLength(tenMs);
    chorus.mix.setLength(tenMs);

    for (auto* p : {&phaserLeft, &phaserRight})
    {
        p->setRange(sr);
        p->setRate(p->rate, sr);
    }
    reapply({phaserRate, phaserFeedback, phaserDepth});

    delay.allocateLines();
    delay.setSampleRate((float)sr);
    reapply({delayFeedback});
    delay.mix.setLength(tenMs);

    for (auto* s : {&delay.loCutLeft, &delay.loCutRight})
        if (s->width > 0.0f)
            s->redesign(sr);
        else
            s->design(FxBiquad::highPass, 150.0, sr, sqrtHalf, 0.0, false);
    for (auto* s : {&delay.hiCutLeft, &delay.hiCutRight})
        if (s->width > 0.0f)
            s->redesign(sr);
        else
            s->design(FxBiquad::lowPass, 12000.0, sr, sqrtHalf, 0.0, false);
    reapply({delayLoCut, delayHiCut});

    FxReverb::Parameters p;
    p.roomSize = app->getParameterUnits(reverbSize);
    p.damping = reverbDamping;
    p.wetLevel = app->getParameterUnits(reverbMix);
    p.dryLevel = 1.0f - p.wetLevel;
    p.width = app->getParameterUnits(reverbWidth);
    p.freezeMode = 0.0f;
    reverb.setParameters(p);
    reverb.setSampleRate(sr);
    reverb.reset();

    reverb.wetEq.design(0, FxBiquad::highPass, 160.0, sr, sqrtHalf, 0.0, false);
    reverb.wetEq.design(1, FxBiquad::peaking, 4100.0, sr, 2.68907f, -6.0, true);
    reverb.wetEq.design(2, FxBiquad::lowPass, 4400.0, sr, 0.848352f, 0.0, false);

    reapply({fxDist});
}

void Instrument::setEffectEnabled(bool on, int index)
{
    switch (index)
    {
    case 0:
        effectSwitches[fxDistortion] = on;
        break;
    case 1:
        distortionLeft.cabinetBypass = distortionRight.cabinetBypass = !on;
        break;
    case 2:
        effectSwitches[fxChorus] = on;
        break;
    case 3:
        effectSwitches[fxPhaser] = on;
        break;
    case 4:
        effectSwitches[fxDelay] = on;
        break;
    case 5:
        effectSwitches[fxReverb] = on;
        break;
    case 6:
        effectSwitches[fxEqualiser] = on;
        break;
    default:
        break;
    }
}

void Instrument::setEqBand(int which, int band, float value)
{
    if (band >= 0 && band < FxEq::numBands && (which == 0 || which == 1) && std::isfinite(value))
        changeSetting({QueuedSetting::eqBand, which, band, value});
}

void Instrument::applyEqBand(int which, int band, float value)
{
    const FxBiquad& stored = equaliser.left[band];
    if (value == (which == 0 ? stored.freq : stored.gainDb))
        return;
    const double freq = which == 0 ? value : stored.freq;
    const double gain = which == 1 ? value : stored.gainDb;
    equaliser.design(band, stored.type, freq, app->sampleRate, stored.width, gain, stored.useBandwidth);
}

void Instrument::setEffectParameter(float value, int index)
{
    if (std::isfinite(value))
        changeSetting({QueuedSetting::effectParameter, index, 0, value});
}

void Instrument::applyEffectParameter(float value, int index)
{
    const double sr = app->sampleRate;
    switch (index)
    {
    case 0:
    {
        const float amount = parameter_ranges::fxDist(value);
        settleDistortionDrive();
        distortionLeft.setTone(amount, sr);
        distortionRight.setTone(amount, sr);
        break;
    }
    case 1:
        distortionLeft.setDrive(value);
        distortionRight.setDrive(value);
        break;
    case 2:
        distortionLeft.setMix(unit(value));
        distortionRight.setMix(unit(value));
        break;
    case 3:
        chorus.setRate(std::max(0.0f, value));
        break;
    case 4:
        chorus.depth.setTarget(unit(value));
        break;
    case 5:
        chorus.mix.setTarget(unit(value));
        break;
    case 6:
    {
        const float hz = parameter_ranges::phaserRate(value);
        phaserLeft.setRate(hz, sr);
        phaserRight.setRate(hz, sr);
        break;
    }
    case 7:
        phaserLeft.feedback = phaserRight.feedback = value;
        break;
    case 8:
        phaserLeft.depth = phaserRight.depth = value;
        break;
    case 9:
        delay.setTimeLeft(value, (float)sr);
        break;
    case 10:
        delay.setTimeRight(value, (float)sr);
        break;
    case 11:
        delay.setFeedback(value);
        break;
    case 12:
    case 13:
    {
        const double hz = parameter_ranges::delayCut(value);
        const int type = index == 12 ? FxBiquad::highPass : FxBiquad::lowPass;
        FxBiquad* sides[2] = {index == 12 ? &delay.loCutLeft : &delay.hiCutLeft,
                              index == 12 ? &delay.loCutRight : &delay.hiCutRight};
        for (auto* s : sides)
            s->design(type, hz, sr, s->width > 0.0f ? s->width : sqrtHalf, 0.0, false);
        break;
    }
    case 14:
        delay.setMix(unit(value));
        break;
    case 15:
    case 16:
    case 17:
    {
        auto p = reverb.getParameters();
        if (index == 15)
            p.width = unit(value);
        else if (index == 16)
            p.roomSize = unit(value);
        else
        {
            p.wetLevel = unit(value);
            p.dryLevel = 1.0f - p.wetLevel;
        }
        reverb.setParameters(p);
        break;
    }
    default:
        break;
    }
}

void Instrument::applyEffects(float& L, float& R, bool stereo)
{
    if (effectSwitches[fxEqualiser])
        equaliser.process(L, R);
    if (effectSwitches[fxDistortion])
    {
        settleDistortionDrive();
        distortionLeft.designIfOwed();
        distortionRight.designIfOwed();
        if (stereo)
            FxDistortion::processPair(distortionLeft, distortionRight, L, R);
        else
            distortionLeft.process(L);
    }
    if (effectSwitches[fxChorus])
        chorus.process(L, R);
    if (effectSwitches[fxPhaser])
    {
        L = phaserLeft.process(L);
        R = phaserRight.process(R);
    }
    if (effectSwitches[fxDelay])
    {
        delay.process(L, R);
        L = delay.outLeft;
        R = delay.outRight;
    }
    if (effectSwitches[fxReverb])
        reverb.processStereoSample(L, R);
}

void Instrument::applyEffects(float* L, float* R, int n, bool stereo)
{
    if (effectSwitches[fxEqualiser])
        equaliser.processBlock(L, R, n);
    // The drive follows its smoothed parameter (or its modulation) after every sample; while nothing
    // moves, a step would change nothing, and the distortion runs over the segment in one go.
    const bool distortion = effectSwitches[fxDistortion];
    if (distortion)
    {
        settleDistortionDrive();
        distortionLeft.designIfOwed();
        distortionRight.designIfOwed();
    }
    const bool resting = distortion && stereo && distortionDriveRests();
    if (resting && effectSwitches[fxPhaser] && FxPhaser::sweepAlike(phaserLeft, phaserRight))
    {
        distortChorusAndPhase(L, R, n);
        if (effectSwitches[fxDelay])
            delay.processBlock(L, R, n);
        if (effectSwitches[fxReverb])
            reverb.processBlock(L, R, n);
        return;
    }
    if (resting)
        FxDistortion::processPairBlock(distortionLeft, distortionRight, L, R, n);
    else if (distortion)
    {
        for (int i = 0; i < n; ++i)
        {
            if (stereo)
                FxDistortion::processPair(distortionLeft, distortionRight, L[i], R[i]);
            else
                distortionLeft.process(L[i]);
            smoothDistortionDrive();
        }
    }
    else
        oweDistortionDrive(n);
    if (effectSwitches[fxChorus])
        chorus.processBlock(L, R, n);
    if (effectSwitches[fxPhaser])
        FxPhaser::processPair(phaserLeft, phaserRight, L, R, n);
    if (effectSwitches[fxDelay])
        delay.processBlock(L, R, n);
    if (effectSwitches[fxReverb])
        reverb.processBlock(L, R, n);
}

void Instrument::distortChorusAndPhase(float* L, float* R, int n)
{
    // The phasers' chains wait on each step's whole latency; they run a stretch behind, in the distortion's
    // loop over the next stretch, whose work fills that time. Every sample meets the three effects in
    // their order, as it would a whole segment at a time.
    constexpr int stretch = PhaserStretch::maxLength;
    PhaserStretch behind;
    bool begun = false;
    for (int at = 0; at < n; at += stretch)
    {
        const int m = std::min(stretch, n - at);
        if (begun)
        {
            FxDistortion::processPairBlock(distortionLeft, distortionRight, L + at, R + at, m, behind);
            FxPhaser::endStretch(phaserLeft, phaserRight, behind);
        }
        else
            FxDistortion::processPairBlock(distortionLeft, distortionRight, L + at, R + at, m);
        if (effectSwitches[fxChorus])
            chorus.processBlock(L + at, R + at, m);
        FxPhaser::beginStretch(phaserLeft, phaserRight, L + at, R + at, m, behind);
        begun = true;
    }
    if (begun)
    {
        FxPhaser::runStretch(behind);
        FxPhaser::endStretch(phaserLeft, phaserRight, behind);
    }
}

void Instrument::applyCabinets(float* const* channels, int numChannels, int numSamples)
{
    if (!effectSwitches[fxDistortion] || numSamples <= 0)
        return;
    if (numChannels > 1)
        FxDistortion::processCabinetPair(distortionLeft, distortionRight, channels[0], channels[1],
                                         numSamples);
    else
        distortionLeft.processCabinet(channels[0], numSamples);
}

void Instrument::clearDelayAndReverb()
{
    const juce::ScopedLock sl(engineLock);
    delay.clear();
    reverb.reset();
}

bool Instrument::distortionDriveRests()
{
    float units = 0.0f;
    if (!app->parameterSmootherRests(fxDist, units))
        return false;
    const MacroControl* modulation = getGlobalSlot(distDestination);
    const float input = modulation->enabled ? modulation->realValue : units;
    return input == mappedDriveInput && distortionLeft.isToneSteadyAt(mappedDriveAmount) &&
           distortionRight.isToneSteadyAt(mappedDriveAmount);
}

void Instrument::followDistortionDrive(int n)
{
    // Off, the distortion only has to be where it would be when it plays again: the smoother and the
    // tone ramps take every step, the gain stage is designed then.
    const MacroControl* modulation = getGlobalSlot(distDestination);
    const double sr = app->sampleRate;
    for (int i = 0; i < n; ++i)
    {
        const float units = app->stepParameterSmoother(fxDist);
        const float input = modulation->enabled ? modulation->realValue : units;
        if (input != mappedDriveInput)
        {
            mappedDriveInput = input;
            mappedDriveAmount = parameter_ranges::fxDist(input);
        }
        distortionLeft.followTone(mappedDriveAmount, sr);
        distortionRight.followTone(mappedDriveAmount, sr);
    }
}

void Instrument::oweDistortionDrive(int n)
{
    if (driveDebt.steps == 0 && distortionDriveRests())
        return;
    if (!distortionOwesDriveSteps)
    {
        followDistortionDrive(n);
        return;
    }
    // Off, nobody hears the tone ramps: the steps wait for the distortion to play again, or for a change
    // of what they follow (a new target or smoothing of the drive, its modulation, the rate), which the
    // render meets only where a segment starts.
    const OnePoleSmoother smoother = app->getParameterSmoother(fxDist);
    const MacroControl* modulation = getGlobalSlot(distDestination);
    const double sr = app->sampleRate;
    DriveDebt& d = driveDebt;
    const bool settled =
        d.steps > 0 &&
        (smoother.state != d.smoother.state || smoother.b0 != d.smoother.b0 || smoother.a1 != d.smoother.a1 ||
         smoother.target != d.smoother.target || modulation->enabled != d.modulated ||
         (d.modulated && modulation->realValue != d.modulation) || sr != d.rate);
    if (settled)
        settleDistortionDrive();
    if (d.steps == 0)
    {
        // Settling moved the smoother's state on.
        d.smoother = settled ? app->getParameterSmoother(fxDist) : smoother;
        d.modulated = modulation->enabled;
        d.modulation = modulation->realValue;
        d.rate = sr;
    }
    d.steps += n;
}

void Instrument::settleDistortionDrive()
{
    DriveDebt& d = driveDebt;
    if (d.steps == 0)
        return;
    // The steps followDistortionDrive would have taken, on a copy of the smoother and on the left unit's
    // tone alone where the right's is the same. Once a step changes nothing, none after it would: the work
    // is bounded by the drive's glide, however long the distortion stayed off.
    OnePoleSmoother smoother = d.smoother;
    const bool alike = distortionRight.followsToneAs(distortionLeft);
    for (int64_t i = 0; i < d.steps; ++i)
    {
        smoother.step();
        const float input = d.modulated ? d.modulation : smoother.state;
        if (input != mappedDriveInput)
        {
            mappedDriveInput = input;
            mappedDriveAmount = parameter_ranges::fxDist(input);
        }
        distortionLeft.followTone(mappedDriveAmount, d.rate);
        if (!alike)
            distortionRight.followTone(mappedDriveAmount, d.rate);
        if (smoother.rests() && distortionLeft.isToneSteadyAt(mappedDriveAmount) &&
            (alike || distortionRight.isToneSteadyAt(mappedDriveAmount)))
            break;
    }
    if (alike)
        distortionRight.takeToneOf(distortionLeft);
    // A state set since the first owed step (a reset of the smoothing) came after them all and stays.
    if (app->getParameterSmoother(fxDist).state == d.smoother.state)
        app->setParameterSmootherState(fxDist, smoother.state);
    d.steps = 0;
}

void Instrument::smoothDistortionDrive()
{
    const float units = app->stepParameterSmoother(fxDist);
    const MacroControl* modulation = getGlobalSlot(distDestination);
    const float input = modulation->enabled ? modulation->realValue : units;
    // Mapped once per change, not per sample.
    if (input != mappedDriveInput)
    {
        mappedDriveInput = input;
        mappedDriveAmount = parameter_ranges::fxDist(input);
    }
    const float amount = mappedDriveAmount;
    const double sr = app->sampleRate;
    if (!distortionLeft.isToneSteadyAt(amount))
        distortionLeft.setTone(amount, sr);
    if (!distortionRight.isToneSteadyAt(amount))
        distortionRight.setTone(amount, sr);
}
