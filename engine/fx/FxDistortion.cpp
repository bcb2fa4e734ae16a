/*
 * Distorts audio in eight steps per host sample: the interpolated input is driven, filtered by the
 * gain stage, clamped, shaped by a diode table and low-passed, and the last step is kept. Two
 * paths work on the same state: stepByStep walks the steps when takesSteps asks for it, otherwise
 * channelStep uses rows that weigh derives from the coefficients, so a new design has to clear
 * weighed. processPairBlock goes sample by sample until neither side needs steps, then hands the
 * rest to a block kernel. The cabinet is a separate convolution that process does not call.
 */
#include "engine/fx/FxDistortion.h"

#include "engine/dsp/DspAvx2.h"
#include "engine/fx/CabinetImpulse.h"
#include "engine/fx/DistortionKernel.h"
#include "engine/fx/FxChorus.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

// First-order low-pass by the bilinear transform, with K the cotangent that puts the cutoff
// exactly at cutoffHz. At a cutoff of 1/16 of the rate K is about 5.03, so nb0 and nb1 are about
// 0.166 and na1 about -0.668, which gives a gain of 1 at DC.
void OnePoleLowpass::design(float cutoffHz, float rate)
{
    const float K = (float)(1.0 / std::tan(M_PI * (double)cutoffHz / (double)rate));
    a0 = 1.0f + K;
    a1 = 1.0f - K;
    b0 = b1 = 1.0f;
    nb0 = nb1 = 1.0f / a0;
    na1 = a1 / a0;
}

namespace
{
// Solves x = y + 0.02 sinh(y / 0.026) by Newton's method, kept inside a shrinking bracket.
double diodeCurve(double x)
{
    constexpr double is = 0.02, vt = 0.026;
    double lo = -std::fabs(x), hi = std::fabs(x);
    // The first guess solves the sinh term alone. Leaving out the y term makes it overshoot, so
    // for a positive x it starts above the root.
    double y = std::copysign(vt * std::asinh(std::fabs(x) / is), x);
    for (int i = 0; i < 100; ++i)
    {
        // f rises strictly with y, so its sign tells which side of the root y lies on, and the
        // slope Newton divides by is never below 1.
        const double f = y + is * std::sinh(y / vt) - x;
        if (f == 0.0)
            return y;
        if (f > 0.0)
            hi = y;
        else
            lo = y;
        const double next = y - f / (1.0 + is / vt * std::cosh(y / vt));
        // A Newton step that leaves the bracket is replaced by the bracket's midpoint, so the
        // search cannot run away.
        const double inside = (next >= lo && next <= hi) ? next : 0.5 * (lo + hi);
        if (std::fabs(inside - y) < 1.0e-16)
            return inside;
        y = inside;
    }
    return y;
}

std::vector<float> makeDiodeTable()
{
    std::vector<float> table((size_t)FxDistortion::tableSize);
    // There are 1000 entries per unit of input, with zero at entry 5000: entry 9500 holds the
    // curve at 4.5.
    for (int i = 0; i < FxDistortion::tableSize; ++i)
        table[(size_t)i] = (float)diodeCurve((double)(i - 5000) / 1000.0);
    table[5000] = 0.0f;
    return table;
}
} // namespace

const float* FxDistortion::diodeTable()
{
    // Built on the first call and shared by every instance, so that first call carries the cost of
    // solving the whole curve.
    static const std::vector<float> table = makeDiodeTable();
    return table.data();
}

const CurveCoefficients& FxDistortion::curveCoefficients()
{
    static const std::unique_ptr<const CurveCoefficients> coefficients = []
    {
        auto c = std::make_unique<CurveCoefficients>();
        const float* table = diodeTable();
        // Entries without four neighbours are never read: the clamp keeps whole indices within 500 to 9500.
        for (int k = 1; k + 2 < tableSize; ++k)
        {
            const auto cubic =
                distortion_kernel::cubicThrough(table[k - 1], table[k], table[k + 1], table[k + 2]);
            // Coefficients lie in pairs, c0 beside c1 and c2 beside c3: entry 5000 has its pair at
            // 10000 and 10001 of each array.
            c->low[2 * k] = cubic.c0;
            c->low[2 * k + 1] = cubic.c1;
            c->high[2 * k] = cubic.c2;
            c->high[2 * k + 1] = cubic.c3;
        }
        return c;
    }();
    return *coefficients;
}

FxDistortion::FxDistortion()
{
    for (auto* r : {&amount, &drive, &mix})
        r->setLength(441);
    setTone(0.9f, 44100.0);
    drive.setTarget(1.0f);
    mix.setTarget(1.0f);
    // setTone designs the gain stage only. This call also designs the low-pass and resets the
    // state.
    setSampleRate(sampleRate);
    loadCabinet();
}

namespace
{
// The gain stage's coefficients (not normalised) for an amount at a host rate.
struct GainStage
{
    float b0, b1, b2, a0, a1, a2;
};

// Bilinear transform of a second-order stage whose numerator and denominator differ only in the
// middle term, q against p. The gain is therefore 1 at DC and at the top of the band, and peaks at
// q / p between them: about 2 for a value of 0 (R is 1004700) and about 205 for a value of 1 (R is
// 4700).
GainStage gainStageFor(float value, float rate)
{
    constexpr double C1 = 0.047e-6, C2 = 10.0e-12, Rf = 1.0e6;
    const float R = (1.0f - value) * 1.0e6f + 4700.0f;
    const double k = 2.0 * FxDistortion::oversampling * (double)rate;
    const double p = (C1 * R + C2 * Rf) * k;
    const double q = (C1 * R + C2 * Rf + C1 * Rf) * k;
    const double r = C1 * C2 * R * Rf * k * k;
    return {(float)(1.0 + q + r), (float)(2.0 - 2.0 * r), (float)(1.0 - q + r),
            (float)(1.0 + p + r), (float)(2.0 - 2.0 * r), (float)(1.0 - p + r)};
}
} // namespace

// Keeps the raw coefficients for gainStageCoefficient and for the a0 test in the tone setters, and
// the normalised ones for the audio. Clearing weighed matters because the rows still describe the
// previous coefficients.
void FxDistortion::designGainStage(float value, float rate)
{
    const GainStage g = gainStageFor(value, rate);
    a0 = g.a0;
    a1 = g.a1;
    a2 = g.a2;
    b0 = g.b0;
    b1 = g.b1;
    b2 = g.b2;
    n0 = b0 / a0;
    n1 = b1 / a0;
    n2 = b2 / a0;
    c1 = a1 / a0;
    c2 = a2 / a0;
    designMoved = true;
    weighed = false;
}

// Each call moves the amount's ramp by one step, so a change takes repeated calls to arrive. The
// rate is taken up only along with a changed amount; setSampleRate is the way to change the rate
// alone.
void FxDistortion::setTone(float newAmount, double rate)
{
    if (!std::isfinite(newAmount) || !std::isfinite(rate) || !(rate > 0.0))
        return;
    amount.setTarget(newAmount);
    const float value = amount.next();
    // a0 is 0 only before the first design, which must happen whatever the first value is.
    if (value == appliedAmount && a0 != 0.0f)
    {
        // followTone may have recorded this same amount without designing for it, so an unchanged
        // value can still leave work to do.
        designIfOwed();
        return;
    }
    appliedAmount = value;
    sampleRate = (float)rate;
    designOwed = false;
    designGainStage(value, sampleRate);
}

// Moves the ramp as setTone does but only notes that a design is due. If 64 calls in a row each
// move the amount, one design at the end replaces 64, while the coefficients in use stay as they
// were until then.
void FxDistortion::followTone(float newAmount, double rate)
{
    if (!std::isfinite(newAmount) || !std::isfinite(rate) || !(rate > 0.0))
        return;
    amount.setTarget(newAmount);
    const float value = amount.next();
    if (value == appliedAmount && a0 != 0.0f)
        return;
    appliedAmount = value;
    sampleRate = (float)rate;
    // Only the last design counts, and it depends on nothing but these two.
    designOwed = true;
}

// A rate that is not finite and positive keeps the old one, yet the design and the reset still
// happen. The gain stage is designed from the amount already applied, without moving its ramp.
void FxDistortion::setSampleRate(double newRate)
{
    if (std::isfinite(newRate) && newRate > 0.0)
        sampleRate = (float)newRate;
    designOwed = false;
    designGainStage(appliedAmount, sampleRate);
    lowpass.design(sampleRate / 2.0f, (float)oversampling * sampleRate);
    // Cleared after the low-pass design too, since the rows s, lx1 and ly1 come from its
    // coefficients.
    weighed = false;
    reset();
}

// The order is b0, b1, b2, a0, a1, a2, and an index outside 0 to 5 gives 0. An owed design is
// computed on the side and stays owed.
float FxDistortion::gainStageCoefficient(int i) const
{
    // An owed design's, as it will be made.
    const GainStage g =
        designOwed ? gainStageFor(appliedAmount, sampleRate) : GainStage{b0, b1, b2, a0, a1, a2};
    const float c[6] = {g.b0, g.b1, g.b2, g.a0, g.a1, g.a2};
    return i >= 0 && i < 6 ? c[i] : 0.0f;
}

namespace
{
// The stage's output limited to +-4.5 before the table; written so that a NaN lands on the table's edge
// instead of outside it.
inline float clampToTable(float g)
{
    return g < FxDistortion::clampLevel ? (g > -FxDistortion::clampLevel ? g : -FxDistortion::clampLevel)
                                        : FxDistortion::clampLevel;
}

// readShape from the cubic coefficients of each entry, the same bits with a third of the operations.
inline float readCubic(const CurveCoefficients& cc, const float* table, float c)
{
    // An input of 0.0304 gives t = 5030.4, so entry 5030 is evaluated at a fraction of 0.4.
    const float t = c * 1000.0f + 5000.0f;
    const int k = (int)t; // t is 500 to 9500 here: truncation is the floor
    const float f = t - (float)k;
    if (f == 0.0f)
        return table[k];
    return distortion_kernel::evaluate(
        distortion_kernel::Cubic<float>{cc.c0(k), cc.c1(k), cc.c2(k), cc.c3(k)}, f);
}

inline float readShape(const float* table, float c)
{
    const float t = c * 1000.0f + 5000.0f;
    const int k = (int)t; // t is 500 to 9500 here: truncation is the floor
    const float f = t - (float)k;
    // A whole index returns its entry unchanged, so an input of 0 gives exactly the 0 stored at
    // entry 5000.
    if (f == 0.0f)
        return table[k];
    return distortion_kernel::interpolate(table[k - 1], table[k], table[k + 1], table[k + 2], f);
}

// The gain stage over one sample's eight steps in double precision, from its coefficients in use: stage
// inputs v (steps 1 to 8), the last two inputs and outputs before them; out receives the eight outputs.
void stageSteps(const float* n, const float* c, const double* v, double x1, double x2, double y1, double y2,
                double* out)
{
    for (int k = 0; k < 8; ++k)
    {
        const double g = (double)n[0] * v[k] + (double)n[1] * x1 + (double)n[2] * x2 - (double)c[0] * y1 -
                         (double)c[1] * y2;
        x2 = x1;
        x1 = v[k];
        y2 = y1;
        y1 = g;
        out[k] = g;
    }
}

void storeRow(float* row, const double* w)
{
    for (int k = 0; k < 8; ++k)
        row[k] = (float)w[k];
}
} // namespace

float FxDistortion::shape(float x)
{
    return readShape(diodeTable(), clampToTable(x));
}

// Turns eight recursive steps into weighted sums. The gain stage is linear, so running it with a
// single 1 among its inputs and state yields that value's weight in each of the eight outputs. The
// low-pass is weighed separately because the shaping between the two is not linear.
void FxDistortion::weigh()
{
    const float n[3] = {n0, n1, n2}, c[2] = {c1, c2};
    const double none[8] = {};
    // A weight w1 of y1 and w2 of y2 become w1 + w2 of y1 and -w2 of y1 - y2; the same for x1 and x2.
    double w1[8], w2[8];
    auto levelAndStep = [&](float* level, float* step)
    {
        for (int k = 0; k < 8; ++k)
        {
            // Summed in double before rounding, since the two weights nearly cancel when the poles
            // are close to 1. With c1 = -1.9 and c2 = 0.9 the first step has w1 = 1.9 and w2 =
            // -0.9, giving a level of 1.0 and a step of 0.9.
            level[k] = (float)(w1[k] + w2[k]);
            step[k] = (float)-w2[k];
        }
    };
    stageSteps(n, c, none, 0.0, 0.0, 1.0, 0.0, w1);
    stageSteps(n, c, none, 0.0, 0.0, 0.0, 1.0, w2);
    levelAndStep(rows.yLevel, rows.yStep);
    stageSteps(n, c, none, 1.0, 0.0, 0.0, 0.0, w1);
    stageSteps(n, c, none, 0.0, 1.0, 0.0, 0.0, w2);
    levelAndStep(rows.xLevel, rows.xStep);
    // Step i's input is previous + i (x - previous) / 8: weights w1 of the previous input, w2 of the
    // rise to this one.
    double steady[8], rising[8];
    for (int i = 0; i < 8; ++i)
    {
        steady[i] = 1.0;
        // Going from 0.2 to 1.0, the first step's input is 0.2 + 0.8 / 8 = 0.3 and the eighth is
        // 1.0 itself. Drive is left out of the rows; filtered passes it separately.
        rising[i] = (double)(i + 1) / 8.0;
    }
    stageSteps(n, c, steady, 0.0, 0.0, 0.0, 0.0, w1);
    storeRow(rows.p, w1);
    stageSteps(n, c, rising, 0.0, 0.0, 0.0, 0.0, w2);
    storeRow(rows.rise, w2);

    // The last of eight low-pass steps y = nb0 s + nb1 s1 - na1 y1 over the shaped steps and the state.
    const double b0 = lowpass.nb0, b1 = lowpass.nb1, a1 = lowpass.na1;
    auto last = [&](const double* s, double s1, double y1)
    {
        for (int k = 0; k < 8; ++k)
        {
            y1 = b0 * s[k] + b1 * s1 - a1 * y1;
            s1 = s[k];
        }
        return y1;
    };
    for (int i = 0; i < 8; ++i)
    {
        double unit[8] = {};
        // A lone 1 at shaped step i shows how much of it survives in the eighth output, the only
        // one kept. The last step's weight is nb0 itself, and earlier steps have decayed through
        // na1.
        unit[i] = 1.0;
        rows.s[i] = (float)last(unit, 0.0, 0.0);
    }
    rows.lx1 = (float)last(none, 1.0, 0.0);
    rows.ly1 = (float)last(none, 0.0, 1.0);
    weighed = true;
}

// The direct form of the calculation, for coefficients or a drive in motion. It leaves the filter
// history in the same state that channelStep reads, so the two paths can alternate between
// samples.
float FxDistortion::stepByStep(float x)
{
    DistortionState& s = state;
    const float d = (x - s.previous) / (float)oversampling;
    float last = 0.0f;
    for (int i = 1; i <= oversampling; ++i)
    {
        // Computed from the starting point each time rather than accumulated, so rounding does not
        // build up over the steps.
        const float u = s.previous + (float)i * d;
        // The drive ramp advances once per step, eight times per host sample, whereas the mix ramp
        // advances once per sample.
        const float v = drive.next() * 1.5f * u;
        // The older output's term first: it is known a step ahead, so only the last product waits.
        const float g = n0 * v + n1 * s.x1 + n2 * s.x2 - c2 * s.y2 - c1 * s.y1;
        s.x2 = s.x1;
        s.x1 = v;
        s.y2 = s.y1;
        s.y1 = g;
        const float shaped = readCubic(*curve, table, clampToTable(g));
        last = lowpass.nb0 * shaped + lowpass.nb1 * s.lx1 - lowpass.na1 * s.ly1;
        s.lx1 = shaped;
        s.ly1 = last;
    }
    s.previous = x;
    return last;
}

float FxDistortion::filtered(float x)
{
    if (takesSteps())
    {
        designMoved = false;
        return stepByStep(x);
    }
    // Weighing waits until a sample really needs the rows. It takes six runs of the gain stage and
    // ten of the low-pass, which would be wasted while each new design makes them stale.
    if (!weighed)
        weigh();
    // One drive value covers all eight steps, so this path suits only a drive that has reached its
    // target.
    return distortion_kernel::channelStep(rows, state, table, *curve, x, drive.target * 1.5f);
}

void FxDistortion::process(float& sample)
{
    const float x = sample;
    const float y = filtered(x);
    sample = distortion_kernel::mixOut(x, y, outputGain, mix.next());
}

void FxDistortion::processPair(FxDistortion& left, FxDistortion& right, float& l, float& r)
{
    const float yl = left.filtered(l);
    const float yr = right.filtered(r);
    l = distortion_kernel::mixOut(l, yl, left.outputGain, left.mix.next());
    r = distortion_kernel::mixOut(r, yr, right.outputGain, right.mix.next());
}

void FxDistortion::processPairBlock(FxDistortion& left, FxDistortion& right, float* l, float* r, int n)
{
    restingPairBlock(left, right, l, r, n, nullptr);
}

void FxDistortion::processPairBlock(FxDistortion& left, FxDistortion& right, float* l, float* r, int n,
                                    PhaserStretch& phasers)
{
    // A false return means the phasers have not been stepped, so they are run here. Either way the
    // stretch is stepped exactly once.
    if (!restingPairBlock(left, right, l, r, n, &phasers))
        FxPhaser::runStretch(phasers);
}

// Returns true only when a kernel has also stepped the phasers. Both sides take single steps as
// long as either needs them, which keeps the pair at the same sample for the block kernel.
bool FxDistortion::restingPairBlock(FxDistortion& left, FxDistortion& right, float* l, float* r, int n,
                                    PhaserStretch* phasers)
{
    int i = 0;
    for (; i < n && (left.takesSteps() || right.takesSteps()); ++i)
        processPair(left, right, l[i], r[i]);
    if (i >= n)
        return false;
    for (FxDistortion* d : {&left, &right})
        if (!d->weighed)
            d->weigh();
    // States and ramps go in by address, so the kernel moves them on in place. The left side's
    // table and curve serve both channels.
    const PairRun run{&left.rows, &right.rows, &left.state,     &right.state,     &left.drive, &right.drive,
                      &left.mix,  &right.mix,  left.outputGain, right.outputGain, left.table,  left.curve};
    // The processor is asked once and the answer kept; a value in pickedRestingRun takes
    // precedence over it.
    static const RestingRun widest = widestRestingRun();
    switch (pickedRestingRun.value_or(widest))
    {
    case RestingRun::avx512:
        if (phasers != nullptr)
        {
            distortion_avx512::runRestingPair(run, l + i, r + i, n - i, *phasers);
            return true;
        }
        distortion_avx512::runRestingPair(run, l + i, r + i, n - i);
        break;
    case RestingRun::avx2:
        if (phasers != nullptr)
        {
            distortion_avx2::runRestingPair(run, l + i, r + i, n - i, *phasers);
            return true;
        }
        distortion_avx2::runRestingPair(run, l + i, r + i, n - i);
        break;
    // The plain kernel gets no side steps and falls through to the false return, which leaves any
    // phasers to the caller.
    case RestingRun::plain:
    {
        distortion_kernel::NoSideSteps none;
        distortion_kernel::runRestingPair(run, l + i, r + i, n - i, none);
        break;
    }
    }
    return false;
}

FxDistortion::RestingRun FxDistortion::widestRestingRun()
{
    if (distortion_avx512::available())
        return RestingRun::avx512;
    return dsp_avx2::available() ? RestingRun::avx2 : RestingRun::plain;
}

void FxDistortion::loadCabinet()
{
    // Scales 16-bit samples to the range -1 to 1: 16384 becomes 0.5.
    for (int i = 0; i < cabinet_impulse::length; ++i)
        impulse[i] = (float)cabinet_impulse::samples[i] / 32768.0f;
    cabinet.reset();
    cabinet.init((size_t)cabinetHeadBlock, impulse, (size_t)cabinet_impulse::length,
                 (size_t)cabinetTailBlock);
}

// Works in place, with a fixed gain on each side of the convolution, 0.02 x 2.7 = 0.054 overall.
// Under bypass the buffer keeps its level and the convolver receives nothing.
void FxDistortion::processCabinet(float* buffer, int numSamples)
{
    if (cabinetBypass || numSamples <= 0)
        return;
    for (int i = 0; i < numSamples; ++i)
        buffer[i] *= 0.02f;
    cabinet.process(buffer, buffer, (size_t)numSamples);
    for (int i = 0; i < numSamples; ++i)
        buffer[i] *= 2.7f;
}

void FxDistortion::processCabinetPair(FxDistortion& left, FxDistortion& right, float* l, float* r,
                                      int numSamples)
{
    // The joint convolution needs both cabinets active. Otherwise each side goes alone and checks
    // its own bypass, so one can be filtered while the other passes unchanged.
    if (left.cabinetBypass || right.cabinetBypass)
    {
        left.processCabinet(l, numSamples);
        right.processCabinet(r, numSamples);
        return;
    }
    if (numSamples <= 0)
        return;
    for (int i = 0; i < numSamples; ++i)
    {
        l[i] *= 0.02f;
        r[i] *= 0.02f;
    }
    // Uses the same gains before and after as processCabinet, so changing them in one place means
    // changing them in both.
    fftconvolver::ImprovConv::processPair(left.cabinet, right.cabinet, l, r, (size_t)numSamples);
    for (int i = 0; i < numSamples; ++i)
    {
        l[i] *= 2.7f;
        r[i] *= 2.7f;
    }
}
