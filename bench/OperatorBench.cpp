/*
 * Times two costs of the wavetable operator on their own: rendering one voice operator sample by
 * sample, and rebuilding one template table. Both benchmarks build a Bank, which wires four
 * template and four voice operators to fixed-answer hosts, and do their setup before the timed
 * loop. The reported item rates are per rendered step and per table entry.
 */
#include <benchmark/benchmark.h>

#include "engine/FakePluginApp.h"
#include "engine/operator/CtrlPtWavetable.h"

#include <memory>

namespace
{
// Answers the operators' queries with constants, so no glide, bend or mono logic varies between
// runs; only the template flag and table differ.
class BenchHost : public OperatorHost
{
public:
    BenchHost(FakePluginApp& a, bool t) : app(a), isTemplate(t) {}
    PluginApp& pluginApp() override { return app; }
    bool isTemplateSynth() const override { return isTemplate; }
    // The mask wraps the index into the four slots (5 gives 1, -1 gives 3); a slot is null until
    // Bank fills it.
    CtrlPtWavetable* templateOperator(int index) override { return templates[index & 3]; }
    int currentNote() const override { return 60; }
    bool bulkPointEdit() const override { return false; }
    bool legatoOn() const override { return false; }
    bool monoMode() const override { return false; }
    float glideTime() const override { return 0.0f; }
    float pitchBendRatio() const override { return 1.0f; }
    float concertPitchRatio() const override { return 1.0f; }
    void addPlayingMacroControl(MacroControl&) override {}

    FakePluginApp& app;
    bool isTemplate;
    CtrlPtWavetable* templates[4] = {};
};

// Member order matters: the hosts refer to app, and the operators get host pointers, so operators
// are destroyed first.
struct Bank
{
    Bank()
    {
        for (int k = 0; k < 4; ++k)
        {
            templates[k] = std::make_unique<CtrlPtWavetable>(&templateHost, k);
            templateHost.templates[k] = voiceHost.templates[k] = templates[k].get();
        }
        // Voices come after the templates, when voiceHost can already return all four.
        for (int k = 0; k < 4; ++k)
            voices[k] = std::make_unique<CtrlPtWavetable>(&voiceHost, k);
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i)
                voices[j]->fmInputs[i].source = voices[i].get();
    }

    FakePluginApp app;
    BenchHost templateHost{app, true};
    BenchHost voiceHost{app, false};
    std::unique_ptr<CtrlPtWavetable> templates[4];
    std::unique_ptr<CtrlPtWavetable> voices[4];
};

// One voice operator per oversampled step: phase map, interpolated table read, envelope and one FM
// input whose source renders in the same step.
void operatorRenderSample(benchmark::State& state)
{
    Bank bank;
    bank.templates[0]->setWaveType(CtrlPtWavetable::sawWave);
    auto& carrier = *bank.voices[0];
    auto& modulator = *bank.voices[1];
    carrier.setPhaseMapMode(0);
    carrier.setPhaseMapDepth(0.5f);
    carrier.envelope.sustainDb = -6.0f;
    // Picks the input by its source, relying on the links Bank made.
    carrier.setFmAmount(&modulator, 0.5f);
    carrier.startNote(60, true);
    modulator.startNote(67, true);
    constexpr int block = 256;
    for (auto _ : state)
    {
        float acc = 0.0f;
        for (int i = 0; i < block; ++i)
        {
            carrier.renderSample(&acc);
            // Clears the per-step marks on all four voices, so the next step renders the modulator
            // again instead of finding it done.
            for (auto& op : bank.voices)
            {
                op->visitCount = 0;
                op->rendered = false;
            }
        }
        benchmark::DoNotOptimize(acc);
    }
    state.SetItemsProcessed(state.iterations() * block);
}
BENCHMARK(operatorRenderSample);

// A template table build of two layers with band limiting (forward and inverse FFT), per table entry.
void tableRebuildBandLimited(benchmark::State& state)
{
    Bank bank;
    auto& op = *bank.templates[0];
    op.setWaveType(CtrlPtWavetable::cubicWave);
    op.setDestWaveType(CtrlPtWavetable::sawWave);
    op.setInterpType(CtrlPtWavetable::interpSmoothRandom);
    op.setInterpCycle(3.0f);
    op.setWaveTypeMix(0.5f);
    op.setControlPointY(2, 0.8f);
    op.bandLimitFrequency = 441.0f;
    for (auto _ : state)
    {
        op.rebuildTable(op.points, true);
        benchmark::DoNotOptimize(op.newTable[1]);
    }
    state.SetItemsProcessed(state.iterations() * CtrlPtWavetable::N);
}
BENCHMARK(tableRebuildBandLimited);
} // namespace
