// The engine operations the snapshot morph and its motion use.
#include "engine/Instrument.h"

#include <cmath>

void Instrument::setOperatorControlPoints(int op, const CurvePoint* points, int count)
{
    if (op < 0 || op >= Synth::numOperators)
        return;
    templateSynth.getOperator(op)->setControlPoints(points, count, true);
    // The voice copies take the template's points when something next reads them.
    for (auto* s : voiceSynths)
        s->getOperator(op)->followTemplatePoints();
}

void Instrument::setMorphMotionSwitch(int which, bool on)
{
    // Counted before it is queued, so that the main point's setter never misses it.
    motionAsked[which == 0 ? 0 : 1] = on;
    ++queuedMotionSwitches;
    changeSetting({QueuedSetting::morphMotionSwitch, which, on ? 1 : 0, 0.0f});
}

void Instrument::setMorphMotionTime(float beats)
{
    if (!(beats > 0.0f) || !std::isfinite(beats))
        return;
    changeSetting({QueuedSetting::morphMotionTime, 0, 0, beats});
}
