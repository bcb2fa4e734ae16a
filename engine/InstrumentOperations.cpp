// The Instrument's setters for operator, FM, effect and global settings: each keeps the template
// Synth and the 24 voice Synths in agreement. Values arrive in parameter units; skewed ones are mapped
// here with the parameter's own range.
#include "engine/Instrument.h"

#include "engine/ParameterRanges.h"

#include <cmath>

namespace
{
// Operators are numbered from 0, so 3 is the last valid index. Callers drop a request that fails
// this check instead of clamping it to a neighbouring operator.
bool isOperator(int op)
{
    return op >= 0 && op < 4;
}

// Tests an index counted from 0, as the point LFO arrays use it. setControlPointPosition counts
// from 1 and has its own check.
bool isControlPoint(int point)
{
    return point >= 0 && point < CtrlPtWavetable::numControlPoints;
}

// Concert pitch 420 to 460 Hz as whole cents from 440 Hz.
int concertPitchCents(int hz)
{
    // Rounding to the nearest cent: 442 Hz is 7.85 cents above 440 and gives 8, 420 Hz gives -81
    // and 460 Hz gives 77.
    return (int)std::lround(1200.0 * std::log2((double)hz / 440.0));
}
} // namespace

// Runs fn on the same operator of each Synth that forEachSynth visits. An index outside 0 to 3
// does nothing, so callers that only forward a value need no check of their own.
template <typename Fn> void Instrument::forEachOperatorCopy(int op, Fn&& fn)
{
    if (!isOperator(op))
        return;
    forEachSynth([&](Synth& s) { fn(*s.getOperator(op)); });
}

void Instrument::setControlPointPosition(int axis, int op, int point, float value)
{
    // point counts the movable points from 1; the two ends are fixed.
    if (point < 1 || point > CtrlPtWavetable::numControlPoints || !std::isfinite(value))
        return;
    forEachOperatorCopy(op,
                        [&](CtrlPtWavetable& o)
                        {
                            if (axis == 0)
                                o.setControlPointX(point, value);
                            else
                                o.setControlPointY(point, value);
                        });
}

void Instrument::setPointLfosEnabled(int op, bool on)
{
    forEachOperatorCopy(op,
                        [&](CtrlPtWavetable& o)
                        {
                            // The LFOs go off before the points are restored, so they cannot move
                            // the restored points again.
                            o.setPointLfosEnabled(on);
                            // Switched off, the wave goes back to the points as drawn.
                            if (!on)
                                o.restoreBasePoints();
                        });
}

// Changes only the flag and leaves the LFO's speed as it was. setPointLfoSpeed reads this flag to
// interpret its value, so after a change of sync the speed has to be sent again, flag first.
void Instrument::setPointLfoSync(int axis, int op, int point, bool on)
{
    if (!isControlPoint(point))
        return;
    forEachOperatorCopy(op, [&](CtrlPtWavetable& o) { (axis == 0 ? o.xSync : o.ySync)[point] = on; });
}

// The range is passed on without a skew, unlike the speed. A value that is not finite leaves the
// previous amplitude in place.
void Instrument::setPointLfoRange(int axis, int op, int point, float range)
{
    if (!isControlPoint(point) || !std::isfinite(range))
        return;
    forEachOperatorCopy(op, [&](CtrlPtWavetable& o)
                        { (axis == 0 ? o.xLfos : o.yLfos)[point].setAmplitude(range); });
}

void Instrument::setPointLfoSpeed(int axis, int op, int point, float hz)
{
    // The operator is checked here as well, because the template's operator is read directly
    // below, before forEachOperatorCopy can reject a bad index.
    if (!isControlPoint(point) || !isOperator(op) || !std::isfinite(hz))
        return;
    // A free speed is a knob value; a synced one was derived from the tempo already.
    const bool synced =
        (axis == 0 ? templateSynth.getOperator(op)->xSync : templateSynth.getOperator(op)->ySync)[point];
    // A synced 2 stays 2 Hz, which is 0.02 of a cycle per tick or 50 ticks per cycle. A free value
    // goes through the skewed range, which ends at 13 Hz.
    const float speed = synced ? hz : parameter_ranges::pointLfoSpeed(hz);
    // The LFOs tick once per control period: speed / 100 is the rate's share of a 10 ms period.
    forEachOperatorCopy(op, [&](CtrlPtWavetable& o)
                        { (axis == 0 ? o.xLfos : o.yLfos)[point].setFrequency(speed, 100.0); });
}

// Like the other wave and interpolation setters below, this writes to the copies at once, without
// the settings queue, and hands the value on unchanged.
void Instrument::setWaveType(int op, int type)
{
    forEachOperatorCopy(op, [&](CtrlPtWavetable& o) { o.setWaveType(type); });
}

void Instrument::setDestWaveType(int op, int type)
{
    forEachOperatorCopy(op, [&](CtrlPtWavetable& o) { o.setDestWaveType(type); });
}

void Instrument::setWaveTypeMix(int op, float mix)
{
    forEachOperatorCopy(op, [&](CtrlPtWavetable& o) { o.setWaveTypeMix(mix); });
}

void Instrument::setInterpType(int op, int type)
{
    forEachOperatorCopy(op, [&](CtrlPtWavetable& o) { o.setInterpType(type); });
}

void Instrument::setDestInterpType(int op, int type)
{
    forEachOperatorCopy(op, [&](CtrlPtWavetable& o) { o.setDestInterpType(type); });
}

void Instrument::setInterpTypeMix(int op, float mix)
{
    forEachOperatorCopy(op, [&](CtrlPtWavetable& o) { o.setInterpTypeMix(mix); });
}

void Instrument::setInterpWindow(int op, int window)
{
    forEachOperatorCopy(op, [&](CtrlPtWavetable& o) { o.setInterpWindow(window); });
}

void Instrument::setInterpCycle(int op, double cycles)
{
    forEachOperatorCopy(op, [&](CtrlPtWavetable& o) { o.setInterpCycle(cycles); });
}

void Instrument::setInterpAmp(int op, float amp)
{
    forEachOperatorCopy(op, [&](CtrlPtWavetable& o) { o.setInterpAmp(amp); });
}

void Instrument::setPhaseMapMode(int op, int mode)
{
    // The fixed warps overwrite the map the voices read sample by sample: never while a block renders.
    // (A drawn map is built beside it and crossfaded in by the render itself, but it takes its turn in
    // the queue so that modes switched in a row end on the last one.)
    if (isOperator(op))
        changeSetting({QueuedSetting::phaseMapMode, op, mode, 0.0f});
}

// The half of setPhaseMapMode that does the work. Calling it directly skips the queue and could
// change the map in the middle of a block.
void Instrument::applyPhaseMapMode(int op, int mode)
{
    forEachOperatorCopy(op, [&](CtrlPtWavetable& o) { o.setPhaseMapMode(mode); });
}

void Instrument::setPhaseMapDepth(int op, float depth)
{
    // The depth travels in the float slot and the integer slot stays 0: operator 2 at depth 0.5 is
    // queued as {phaseMapDepth, 2, 0, 0.5}.
    if (isOperator(op) && std::isfinite(depth))
        changeSetting({QueuedSetting::phaseMapDepth, op, 0, depth});
}

void Instrument::applyPhaseMapDepth(int op, float depth)
{
    forEachOperatorCopy(op, [&](CtrlPtWavetable& o) { o.setPhaseMapDepth(depth); });
}

void Instrument::setPhaseMapPoints(int op, const CurvePointList& points,
                                   const std::vector<float>& curveRatios)
{
    forEachOperatorCopy(op, [&](CtrlPtWavetable& o) { o.setDragPoints(points, curveRatios, -1, -1); });
}

// Gives every operator three points on the diagonal, where output equals input, with one ratio per
// point. Mode and depth are not touched.
void Instrument::resetPhaseMapPoints()
{
    const CurvePointList straight{{0.0f, 0.0f}, {0.5f, 0.5f}, {1.0f, 1.0f}};
    const std::vector<float> ratios{1.0f, 1.0f, 1.0f};
    for (int op = 0; op < Synth::numOperators; ++op)
        setPhaseMapPoints(op, straight, ratios);
}

void Instrument::clearFmInputs()
{
    forEachSynth(
        [](Synth& s)
        {
            for (int op = 0; op < Synth::numOperators; ++op)
                s.getOperator(op)->disableFmInputs();
        });
}

// which selects octave (0), semitone (1) or cents (2); any other number returns before the pitch
// is recalculated.
void Instrument::setOperatorPitch(int op, int which, int value)
{
    forEachSynth(
        [&](Synth& s)
        {
            if (!isOperator(op))
                return;
            auto& o = *s.getOperator(op);
            if (which == 0)
                o.octave = value;
            else if (which == 1)
                o.semitone = value;
            else if (which == 2)
                o.cents = value;
            else
                return;
            // Storing the number is not enough: the pitch is worked out again from the note this
            // Synth is on, so each voice follows its own note.
            o.updatePitch(s.currentNote());
        });
}

void Instrument::setOperatorContinuous(int op, float value)
{
    if (!std::isfinite(value))
        return;
    forEachSynth(
        [&](Synth& s)
        {
            if (!isOperator(op))
                return;
            s.getOperator(op)->continuous = value;
            s.getOperator(op)->updatePitch(s.currentNote());
        });
}

void Instrument::setOperatorHarmonic(int op, float value)
{
    if (!std::isfinite(value))
        return;
    forEachSynth(
        [&](Synth& s)
        {
            if (!isOperator(op))
                return;
            s.getOperator(op)->harmonic = value;
            s.getOperator(op)->updatePitch(s.currentNote());
        });
}

void Instrument::setOperatorRandomPhase(int op, bool on)
{
    forEachOperatorCopy(op, [&](CtrlPtWavetable& o) { o.setRandomPhase(on); });
}

// The route is kept once in the Instrument, not in each Synth, so there are no copies to update.
void Instrument::setOperatorFilterRoute(int op, int route)
{
    if (isOperator(op))
        operatorRoutes[op] = route;
}

// Target and source may be the same operator, as in "FM11". Only the voices are written here, not
// the template.
void Instrument::setFmAmount(int target, int source, float units)
{
    if (!isOperator(target) || !isOperator(source) || !std::isfinite(units))
        return;
    const float amount = parameter_ranges::fmAmount(units);
    // The source is taken from the same Synth as the target, so a voice is modulated by its own
    // operators and not by those of another note.
    for (auto* s : voiceSynths)
        s->getOperator(target)->setFmAmount(s->getOperator(source), amount);
}

void Instrument::setFilterSeries(bool series)
{
    // There is no operator here, so the first integer slot carries the flag as 1 or 0.
    changeSetting({QueuedSetting::filterSeries, series ? 1 : 0, 0, 0.0f});
}

void Instrument::setPitchBendRatio(float ratio)
{
    // A frequency ratio must be above zero, with 1 meaning no bend. Anything else is ignored and
    // the last good ratio stays.
    if (std::isfinite(ratio) && ratio > 0.0f)
        pitchBendRatio = ratio;
}

void Instrument::setMasterVolume(float volume)
{
    // The finite check has to come first, since NaN fails both comparisons in jlimit and would
    // pass through. Infinity is ignored too, not clamped to 2.
    if (std::isfinite(volume))
        masterVolume = juce::jlimit(0.0f, 2.0f, volume);
}

void Instrument::setConcertPitch(int hz)
{
    // Clamping first also keeps the logarithm's argument above zero.
    hz = juce::jlimit(420, 460, hz);
    // Cents become semitones, then octaves: 442 Hz gives 8 cents and a ratio of about 1.00463,
    // while 440 Hz gives exactly 1.
    concertPitchRatio = std::pow(2.0f, (float)concertPitchCents(hz) / 100.0f / 12.0f);
}

// The velocity modulator sits in the Instrument's modulator bank, so one call is enough. Attack
// and release are set directly, while reverse goes through the settings queue.
void Instrument::setVelocityModAttack(float t)
{
    modulatorBank.getVelocityModulator().setAttack(t);
}

void Instrument::setVelocityModRelease(float t)
{
    modulatorBank.getVelocityModulator().setRelease(t);
}

void Instrument::setVelocityModReverse(bool on)
{
    changeSetting({QueuedSetting::velocityModReverse, on ? 1 : 0, 0, 0.0f});
}

void Instrument::applyVelocityModReverse(bool on)
{
    modulatorBank.getVelocityModulator().setReverse(on);
}
