#include "engine/voice/Synth.h"

#include <cmath>

#include "engine/Instrument.h"
#include "engine/voice/VelocityCurves.h"
#include "engine/voice/Voice.h"

Synth::Synth(Instrument* owner, bool isTemplateSynth) : instrument(owner), isTemplate(isTemplateSynth)
{
    for (int k = 0; k < numOperators; ++k)
    {
        for (auto& s : pans[k])
        {
            s.initSlow();
            s.init(0.00035f, -0.99965f);
        }
        panTarget[k][0] = 0.0f;
        panTarget[k][1] = 0.0f;
        operators[k] = std::make_unique<CtrlPtWavetable>(this, k);
        on[k] = false;
        solo[k] = false;
        audible[k] = true;
    }
    designDecimators();
    for (int k = 0; k < numOperators; ++k)
    {
        outputs[k] = 0.0f;
        operators[k]->envelope.listener = this;
        // Each operator can be modulated by all four operators of its own Synth, itself included.
        for (int i = 0; i < numOperators; ++i)
            operators[k]->fmInputs[i].source = operators[i].get();
    }
}

Synth::~Synth() = default;

void Synth::designDecimators()
{
    const PluginApp& tempo = *instrument->app;
    decimatorRate = tempo.sampleRate;
    decimatorFactor = tempo.oversamplingFactor;
    for (auto& d : decimators)
        d.designForOversampling(decimatorRate, decimatorFactor);
}

void Synth::renderSample()
{
    for (auto& o : outputs)
        o = 0.0f;

    if (++controlCount >= instrument->controlPeriod)
    {
        for (auto& op : operators)
            op->updateMacroControls();
        controlCount = 0;
    }

    const PluginApp& tempo = *instrument->app;
    const int factor = juce::jlimit(1, 4, (int)tempo.oversamplingFactor);
    // The decimators follow the host rate and the factor (designed at construction for the defaults).
    if (ButterworthLowpass::isUsedAtFactor(factor) &&
        (factor != decimatorFactor || (double)tempo.sampleRate != decimatorRate))
        designDecimators();

    for (int step = 0; step < factor; ++step)
    {
        for (int k = 0; k < numOperators; ++k)
        {
            CtrlPtWavetable& op = *operators[k];
            if (!on[k] || !op.sounding)
                continue;
            float x;
            if (op.rendered)
                x = op.lastOutput; // another operator pulled it in as a source during this step
            else
            {
                float acc = 0.0f;
                op.renderSample(&acc);
                x = acc;
            }
            if (!audible[k])
                x = 0.0f; // muted by solo: it still rendered, so it still modulates
            x = decimators[k].processAtFactor(x, factor);
            if (step == factor - 1)
                outputs[k] = x;
        }
        for (auto& op : operators)
        {
            op->visitCount = 0;
            op->rendered = false;
        }
    }
}

void Synth::startNote(NoteEvent& event, bool retrigger)
{
    note = event.note;
    event.velocity = juce::jlimit(0, 127, (int)event.velocity);

    const float* curve = instrument->velocityCurve;
    if (curve == nullptr)
        curve = VelocityCurves::table(VelocityCurves::linear);
    // A flat curve would make every sequencer step equally loud: the sequencer plays through the linear one.
    if (instrument->sequencerOn && curve == VelocityCurves::table(VelocityCurves::flat))
        curve = VelocityCurves::table(VelocityCurves::linear);
    velocityGain = curve[event.velocity];

    for (auto& op : operators)
    {
        op->setDetune(event.detune);
        op->startNote(event.note, retrigger);
    }
    updatePan(event.widthOffset);
}

void Synth::legatoTo(int key)
{
    note = key;
    for (auto& op : operators)
        op->legatoNote(key);
}

void Synth::releaseAll()
{
    for (auto& op : operators)
        op->envelope.startRelease();
}

void Synth::setFastRelease()
{
    const float rate = instrument->app->oversampledRate;
    for (auto& op : operators)
        op->envelope.setFastRelease(rate);
}

void Synth::fadeOut()
{
    for (auto& op : operators)
        op->envelope.fadeOut();
}

void Synth::panGains(float p, float& left, float& right)
{
    const float a = p / 100.0f;
    if (p > 0.0f)
    {
        left = std::abs(1.0f - a);
        right = 1.0f + panBoost * std::abs(a);
    }
    else
    {
        left = 1.0f + panBoost * std::abs(a);
        right = std::abs(1.0f + a);
    }
}

void Synth::updatePan(float widthOffset)
{
    for (int k = 0; k < numOperators; ++k)
    {
        const float p = juce::jlimit(-100.0f, 100.0f, widthOffset + (float)instrument->operatorPans[k]);
        float l, r;
        panGains(p, l, r);
        panTarget[k][0] = l;
        panTarget[k][1] = r;
    }
}

void Synth::setOperatorPan(int op, float pan)
{
    if (op < 0 || op >= numOperators || !std::isfinite(pan))
        return;
    float l, r;
    panGains(pan, l, r);
    panTarget[op][0] = l;
    panTarget[op][1] = r;
    if (voice != nullptr)
        voice->wake();
}

void Synth::setSolo(int op, bool isOn)
{
    if (op < 0 || op >= numOperators)
        return;
    const juce::ScopedLock sl(instrument->engineLock);
    solo[op] = isOn;
    bool any = false;
    for (auto& s : solo)
        any = any || s;
    for (int k = 0; k < numOperators; ++k)
        audible[k] = any ? (bool)solo[k] : true;
}

void Synth::setEnvelopeStage(int op, int stage, float value)
{
    if (op < 0 || op >= numOperators || !std::isfinite(value))
        return;
    AmpEnvelope& env = operators[op]->envelope;
    switch (stage)
    {
    case 0:
        env.attackTime = juce::jmax(value, 0.001f);
        break;
    case 1:
        env.holdTime = value;
        break;
    case 2:
        env.decayTime = value > 0.01f ? value : 0.001f;
        break;
    case 3:
        if (value >= -99.0f && value <= 0.0f)
            env.sustainDb = value;
        break;
    case 4:
        env.releaseTime = juce::jmax(value, 0.001f);
        break;
    default:
        break;
    }
    env.prepare(instrument->app->oversampledRate);
}

void Synth::setFmAmount(int target, int source, float amount)
{
    if (target < 0 || target >= numOperators || source < 0 || source >= numOperators)
        return;
    operators[target]->setFmAmount(operators[source].get(), amount);
}

void Synth::setPhaseMapDepth(int op, float v)
{
    operators[op & 3]->setPhaseMapDepth(v);
}

void Synth::setInterpCycle(int op, float v)
{
    operators[op & 3]->setInterpCycle(v);
}

void Synth::setInterpAmp(int op, float v)
{
    operators[op & 3]->setInterpAmp(v);
}

void Synth::setInterpTypeMix(int op, float v)
{
    operators[op & 3]->setInterpTypeMix(v);
}

void Synth::setWaveTypeMix(int op, float v)
{
    operators[op & 3]->setWaveTypeMix(v);
}

bool Synth::isSounding() const
{
    for (auto& op : operators)
        if (op->sounding)
            return true;
    return false;
}

void Synth::envelopeFinished()
{
    for (int k = 0; k < numOperators; ++k)
        if (operators[k]->sounding && on[k])
            return; // the voice still sounds

    if (voice != nullptr)
        voice->finish();

    for (auto& d : decimators)
        d.reset();
}

PluginApp& Synth::pluginApp()
{
    return *instrument->app;
}

CtrlPtWavetable* Synth::templateOperator(int index)
{
    return instrument->templateSynth.getOperator(index);
}

bool Synth::bulkPointEdit() const
{
    return instrument->bulkPointEdit;
}

bool Synth::legatoOn() const
{
    return instrument->legato;
}

bool Synth::monoMode() const
{
    return instrument->mono;
}

float Synth::glideTime() const
{
    return instrument->glide;
}

float Synth::pitchBendRatio() const
{
    return instrument->pitchBendRatio;
}

float Synth::concertPitchRatio() const
{
    return instrument->concertPitchRatio;
}

void Synth::addPlayingMacroControl(MacroControl& slot)
{
    instrument->addPlayingMacroControl(&slot);
}

void Synth::controlPeriodMaintenance()
{
    for (auto& op : operators)
        op->controlPeriodTick();
}

void Synth::tableStep()
{
    for (auto& op : operators)
        op->tableTick();
}
