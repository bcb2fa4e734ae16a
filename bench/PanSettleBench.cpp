// Voices left silent while their pans still glide (after a pan change, as from automation): 24 voices at
// 44.1 kHz in blocks of 512, woken by the operator pan setter every `blocks` blocks and quiet again at
// once. The quiet voices skip the mix and owe their pan steps; these are taken at the end of each block
// on the audio thread, and whatever is still owed when the setter wakes them is replayed under the engine
// lock. Counters: the mean block and the mean and longest setter call in microseconds, and the pan steps
// (of eight smoothers) the setter replayed per call.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "engine/Instrument.h"
#include "engine/FakePluginApp.h"

namespace
{
using Clock = std::chrono::steady_clock;
constexpr int blockSize = 512;

double micros(Clock::duration d)
{
    return std::chrono::duration<double, std::micro>(d).count();
}

int64_t replayed(Instrument& engine)
{
    int64_t n = 0;
    for (int v = 0; v < engine.voicePool.getSlotCount(); ++v)
        n += engine.voicePool.getSlot(v)->synth->panStepsReplayed;
    return n;
}

void panSetterOnQuietVoices(benchmark::State& state)
{
    const int blocks = (int)state.range(0);
    FakePluginApp app;
    app.setSampleRate(44100.0);
    Instrument engine(&app);
    engine.prepare();
    engine.setOversampling(1);
    engine.setPolyphony(24);
    std::vector<float> left(blockSize), right(blockSize);
    float* channels[2] = {left.data(), right.data()};
    juce::MidiBuffer empty;
    for (int b = 0; b < 8; ++b)
        engine.render(channels, 2, empty, blockSize);

    double setterSum = 0.0, setterMax = 0.0, blockSum = 0.0;
    int64_t calls = 0, rendered = 0, steps = 0;
    float pan = 100.0f;
    for (auto _ : state)
    {
        const int64_t before = replayed(engine);
        const auto start = Clock::now();
        engine.setOperatorPan(0, pan);
        const double took = micros(Clock::now() - start);
        steps += replayed(engine) - before;
        setterSum += took;
        setterMax = std::max(setterMax, took);
        ++calls;
        pan = -pan;
        const auto renderStart = Clock::now();
        for (int b = 0; b < blocks; ++b)
            engine.render(channels, 2, empty, blockSize);
        blockSum += micros(Clock::now() - renderStart);
        rendered += blocks;
        benchmark::DoNotOptimize(left.data());
    }
    state.counters["setter_mean_us"] = setterSum / (double)calls;
    state.counters["setter_max_us"] = setterMax;
    state.counters["setter_steps"] = (double)steps / (double)calls;
    state.counters["block_us"] = blockSum / (double)rendered;
}
} // namespace

BENCHMARK(panSetterOnQuietVoices)->ArgName("blocks")->Arg(1)->Arg(8)->Arg(86)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
