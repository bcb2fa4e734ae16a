/*
 * Builds the small world in which operators are tested without an engine: fake hosts that answer
 * from plain fields, a listener that counts finished notes, and a rig of template and voice
 * operators. Tests change a host field and the operators see it at their next query. The rig sets
 * rate and oversampling first, then builds the templates, then the voices that read them, and last
 * connects the modulation inputs within each bank. Its renderStep plays one step of the voices;
 * templates move only when a test ticks them.
 */
#pragma once

#include "../FakePluginApp.h"
#include "engine/PluginApp.h"
#include "engine/operator/CtrlPtWavetable.h"
#include "engine/operator/EnvelopeListener.h"

#include <memory>
#include <vector>

namespace operator_test
{
// Stands in for a Synth and its engine.
class FakeOperatorHost : public OperatorHost
{
public:
    FakeOperatorHost(FakePluginApp& a, bool isTemplate) : app(a), templateHost(isTemplate) {}

    PluginApp& pluginApp() override { return app; }
    bool isTemplateSynth() const override { return templateHost; }
    CtrlPtWavetable* templateOperator(int index) override
    {
        // Gives null for an index outside 0 to 3, and also for a template the rig has not
        // registered yet, as happens while that template is being constructed.
        return index >= 0 && index < 4 ? templateOperators[index] : nullptr;
    }
    int currentNote() const override { return note; }
    bool bulkPointEdit() const override { return bulk; }
    bool legatoOn() const override { return legato; }
    bool monoMode() const override { return mono; }
    float glideTime() const override { return glide; }
    float pitchBendRatio() const override { return bend; }
    float concertPitchRatio() const override { return concert; }
    // Counts calls and keeps no list, so adding the same slot twice counts 2.
    void addPlayingMacroControl(MacroControl&) override { ++playingSlotsAdded; }

    FakePluginApp& app;
    bool templateHost;
    CtrlPtWavetable* templateOperators[4] = {};
    int note = 60;
    bool bulk = false;
    bool legato = false;
    bool mono = false;
    float glide = 0.0f;
    float bend = 1.0f;
    float concert = 1.0f;
    int playingSlotsAdded = 0;
};

class CountingEnvelopeListener : public EnvelopeListener
{
public:
    void envelopeFinished() override { ++finished; }
    int finished = 0;
};

// A template Synth's four operators and one voice Synth's four operators reading them, wired as a
// Synth wires them: input i of every operator carries operator i of the same Synth.
struct OperatorRig
{
    explicit OperatorRig(double sampleRate = 44100.0, int oversampling = 2)
    {
        app.oversamplingFactor = oversampling;
        app.setSampleRate(sampleRate);
        for (int k = 0; k < 4; ++k)
        {
            templates[k] = std::make_unique<CtrlPtWavetable>(&templateHost, k);
            templateHost.templateOperators[k] = templates[k].get();
            voiceHost.templateOperators[k] = templates[k].get();
        }
        // The voices come after the templates because their host must already be able to hand out
        // all four template pointers.
        for (int k = 0; k < 4; ++k)
        {
            voices[k] = std::make_unique<CtrlPtWavetable>(&voiceHost, k);
            voices[k]->envelope.listener = &listener;
        }
        for (auto* bank : {&templates, &voices})
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 4; ++i)
                    (*bank)[j]->fmInputs[i].source = (*bank)[i].get();
    }

    CtrlPtWavetable& tmpl(int k = 0) { return *templates[k]; }
    CtrlPtWavetable& voice(int k = 0) { return *voices[k]; }

    // One oversampled step of a voice, as its Synth runs it.
    void renderStep(float* outputs = nullptr)
    {
        for (int k = 0; k < 4; ++k)
        {
            auto& op = *voices[k];
            if (!op.sounding)
                continue;
            float acc = 0.0f;
            float x = op.lastOutput;
            // An operator may already have been rendered in this step as the modulation input of
            // an earlier one; then its stored output is used, since a second render would advance
            // it twice.
            if (!op.rendered)
            {
                op.renderSample(&acc);
                x = acc;
            }
            if (outputs != nullptr)
                outputs[k] = x;
        }
        // The flags are cleared only after all four have run. Clearing them inside the first loop
        // would let a later operator render an earlier one again.
        for (auto& op : voices)
        {
            op->visitCount = 0;
            op->rendered = false;
        }
    }

    // Members are destroyed in reverse order, so app, hosts and listener must stay above the
    // operators that point to them.
    FakePluginApp app;
    FakeOperatorHost templateHost{app, true};
    FakeOperatorHost voiceHost{app, false};
    CountingEnvelopeListener listener;
    std::array<std::unique_ptr<CtrlPtWavetable>, 4> templates;
    std::array<std::unique_ptr<CtrlPtWavetable>, 4> voices;
};

inline CurvePointList pointList(std::initializer_list<CurvePoint> points)
{
    return CurvePointList(points);
}

// Runs the template operator's scheduled upkeep for a number of 10-sample table ticks.
inline void runTableTicks(CtrlPtWavetable& op, int ticks)
{
    for (int i = 0; i < ticks; ++i)
        op.tableTick();
}
} // namespace operator_test

using namespace operator_test;
