#pragma once

#include "../FakePluginApp.h"
#include "engine/Instrument.h"

#include <memory>

// A plug-in whose parameters take the values the morph writes (each fake parameter's range is 0 to 1,
// so units and normalised values agree), and an engine on it.
struct MorphApp : FakePluginApp
{
    void setParameterValue(int index, float value, bool notifyHost) override
    {
        FakePluginApp::setParameterValue(index, value, notifyHost);
        if (isParameterIndex(index))
            parameters[(size_t)index].units = value;
    }
};

struct MorphHarness
{
    // Three parameters that may join the morph; every other one may not.
    static constexpr int morphable[3] = {10, 284, 499};

    MorphApp app;
    std::unique_ptr<Instrument> engine;

    MorphHarness()
    {
        for (int index : morphable)
        {
            app.parameters[(size_t)index].morphable = true;
            app.parameters[(size_t)index].units = 0.5f;
        }
        engine = std::make_unique<Instrument>(&app);
        engine->prepare();
        snapshot().captureMorphableParameters();
        app.parameterWrites.clear();
    }

    Snapshot& snapshot() { return engine->snapshot; }
    float value(int index) const { return app.parameters[(size_t)index].units; }
    void setValue(int index, float v) { app.parameters[(size_t)index].units = v; }
    bool inMorph(int index) const { return app.parameters[(size_t)index].inXYMorph; }

    // Sets an operator's four movable points as the editor's handles would.
    void setOperatorPoints(int op, const Snapshot::OperatorPoints& p)
    {
        const CurvePoint list[6] = {{0.0f, 0.0f}, p[0], p[1], p[2], p[3], {1.0f, 0.0f}};
        engine->setOperatorControlPoints(op, list, 6);
    }
    Snapshot::OperatorPoints operatorPoints(int op, bool voiceCopy = false)
    {
        CtrlPtWavetable* o =
            voiceCopy ? engine->voiceSynths[23]->getOperator(op) : engine->templateSynth.getOperator(op);
        CurvePoint read[4];
        o->getBaseMovablePoints(read, 4);
        return {read[0], read[1], read[2], read[3]};
    }

    // Four points at x 0.2 .. 0.8, all at height y.
    static Snapshot::OperatorPoints flat(float y)
    {
        return {CurvePoint{0.2f, y}, CurvePoint{0.4f, y}, CurvePoint{0.6f, y}, CurvePoint{0.8f, y}};
    }
};

// Renders n samples in blocks of 256, with the events at the first sample.
inline void renderEngine(Instrument& engine, int n, const std::vector<juce::MidiMessage>& events = {})
{
    juce::MidiBuffer midi;
    for (const auto& e : events)
        midi.addEvent(e, 0);
    std::vector<float> l(256), r(256);
    for (int done = 0; done < n; done += 256)
    {
        float* channels[2] = {l.data(), r.data()};
        juce::MidiBuffer none;
        engine.render(channels, 2, done == 0 ? midi : none, std::min(256, n - done));
    }
}
