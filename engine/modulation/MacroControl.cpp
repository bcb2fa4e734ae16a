#include "engine/modulation/MacroControl.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "engine/Instrument.h"
#include "engine/modulation/EngineParameter.h"
#include "engine/modulation/Modulator.h"

void MacroControl::clear()
{
    enabled = false;
    source = nullptr;
    depth = 0.5f;
    currentValue = 0.0f;
    position = 0.0f;
    released = false;
    heldValue = 0.0f;
    releaseScale = 1.0f;
    velocityScale = 1.0f;
    followKeySwitch = false;
    started = false;
    sequencerIndex = 0;
    curvePosition = 0.0f;
}

void MacroControl::bindParameter(EngineParameter* p)
{
    parameter = p;
    if (p != nullptr)
    {
        normalisedValue = p->getNormalisedValue();
        displayValue = normalisedValue;
    }
}

bool MacroControl::updatesLike(const MacroControl& t) const
{
    auto same = [](float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); };
    return enabled == t.enabled && source == t.source && parameter == t.parameter && same(depth, t.depth) &&
           same(currentValue, t.currentValue) && same(position, t.position) && same(lowBound, t.lowBound) &&
           same(highBound, t.highBound) && same(normalisedValue, t.normalisedValue) &&
           same(realValue, t.realValue) && released == t.released && same(heldValue, t.heldValue) &&
           same(releaseScale, t.releaseScale) && same(velocityScale, t.velocityScale) &&
           followKeySwitch == t.followKeySwitch && started == t.started && sequencerIndex == t.sequencerIndex;
}

int MacroControl::getSourceIndex() const
{
    const Modulator* s = source;
    return s != nullptr ? s->getIndex() : -1;
}

bool MacroControl::isPerVoice() const
{
    return (destinationId >= 0 && destinationId <= 3) || (destinationId >= 24 && destinationId <= 35);
}

void MacroControl::update()
{
    Modulator* s = source;
    if (!enabled || s == nullptr || parameter == nullptr)
        return;

    const float v = s->advance(*this);
    curvePosition = position;
    if (released)
        currentValue = v * releaseScale;
    else
    {
        currentValue = v;
        heldValue = v;
    }

    float x = currentValue;
    if (s->getIndex() == Modulator::velocityIndex)
        x *= velocityScale;

    const float base = parameter->getNormalisedValue();
    const float d = depth;
    lowBound = base - d;
    highBound = base + d;
    float n = lowBound + (highBound - lowBound) * (x + 1.0f) * 0.5f;
    if (n > 1.0f)
        n = 1.0f;
    else
        n = std::max(0.0f, n); // also catches a NaN from a damaged value
    const float minimum = parameter->getMinimum();
    const float real = minimum + (parameter->getMaximum() - minimum) * n;

    normalisedValue = n;
    displayValue = n;
    realValue = real;
    if (owner != nullptr)
        owner->modulationValueChanged(*this, real);
}

void MacroControl::trigger(bool noteStart)
{
    Modulator* s = source;
    // A stopping slot leaves every playing list, assigned or not, so that no list keeps a slot whose
    // voice may go away.
    if (!noteStart && s != nullptr && s->getOwner() != nullptr)
        s->getOwner()->removePlayingMacroControl(this);

    if (!enabled || s == nullptr)
        return;
    released = false;

    if (s->getIndex() == Modulator::velocityIndex)
    {
        currentValue = 0.0f;
        position = 0.0f;
        if (parameter != nullptr)
        {
            normalisedValue = parameter->getNormalisedValue();
            realValue = parameter->getUnits();
        }
    }
    else if (s->retriggers() || !s->isFreeRunning())
    {
        position = s->getStartPosition();
        update();
        position = s->getStartPosition();
    }
    else if (noteStart)
    {
        // A free-running source without retrigger: a new voice joins the phase of the newest
        // sounding one; a global slot finds itself and keeps its own phase.
        Instrument* in = s->getOwner();
        if (in != nullptr && !in->voicePool.getActiveVoices().isEmpty())
            if (const MacroControl* leader = in->getMacroControl(destinationId))
                position = leader->position;
        update();
        if ((destinationId == 0 || destinationId == 1) && parameter != nullptr)
            if (auto* voice = dynamic_cast<Voice*>(owner))
                voice->jumpFilterCutoff(destinationId, parameter->getSkewedUnits(realValue));
    }

    displayValue = normalisedValue;
    started = noteStart;
}

void MacroControl::release()
{
    Modulator* s = source;
    if (s == nullptr)
        return;
    if (s->isFreeRunning() && s->getIndex() != Modulator::velocityIndex)
        return;
    // Every later note-off finds a released voice releasing still: its release goes on as it began
    // instead of being scaled again from where it has got to.
    if (released)
        return;

    released = true;
    const float sustain = (float)(int)s->getSustainPosition();
    if (sustain > position)
        position = sustain;

    // A loop may have carried the position past the last entry: the curve is read inside its end.
    const float c = s->curveAt(position);
    if (c == 0.0f)
    {
        releaseScale = 0.0f;
        return;
    }
    releaseScale = s->getIndex() < Modulator::velocityIndex ? std::abs(heldValue / c) : 1.0f;
}
