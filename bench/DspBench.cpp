#include <benchmark/benchmark.h>

#include "support/Signals.h"

#include <cmath>
#include <random>
#include <vector>

#include "engine/FakePluginApp.h"
#include "engine/Instrument.h"
#include "engine/dsp/ButterworthLowpass.h"
#include "engine/dsp/Convolver.h"
#include "engine/dsp/DspAvx2.h"
#include "engine/dsp/Fft.h"
#include "engine/filter/FilterFactory.h"
#include "engine/fx/CabinetImpulse.h"
#include "engine/fx/FxDistortion.h"

namespace
{

// The distortion's built-in cabinet response.
std::vector<float> cabinetResponse()
{
    std::vector<float> ir(cabinet_impulse::length);
    for (int i = 0; i < cabinet_impulse::length; ++i)
        ir[(size_t)i] = cabinet_impulse::samples[i] / 32768.0f;
    return ir;
}

constexpr double rate = 44100.0;

// One voice filter per sample with a steady cutoff (no design), as most samples run.
void BM_VoiceFilterSteady(benchmark::State& state)
{
    auto filter = voice_filter::create((int)state.range(0));
    filter->prepare(rate);
    filter->setCutoff(2000.0f, rate);
    filter->setResonance(2.0f, rate);
    const auto x = randomSignal(4096, 1);
    size_t i = 0;
    for (auto _ : state)
    {
        filter->setCutoff(2000.0f, rate);
        benchmark::DoNotOptimize(filter->process(x[i++ & 4095]));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_VoiceFilterSteady)->DenseRange(0, 8);

// One voice filter per sample with a cutoff that moves every sample (a design per sample).
void BM_VoiceFilterModulated(benchmark::State& state)
{
    auto filter = voice_filter::create((int)state.range(0));
    filter->prepare(rate);
    filter->setResonance(2.0f, rate);
    const auto x = randomSignal(4096, 2);
    std::vector<float> cutoffs(4096);
    for (size_t k = 0; k < cutoffs.size(); ++k)
        cutoffs[k] = 2000.0f + 1500.0f * (float)std::sin(6.283185307 * (double)k / 4096.0);
    size_t i = 0;
    for (auto _ : state)
    {
        filter->setCutoff(cutoffs[i & 4095], rate);
        benchmark::DoNotOptimize(filter->process(x[i & 4095]));
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_VoiceFilterModulated)->DenseRange(0, 8);

// The cabinet: a 4352-sample response with a 128-sample head block, in place, in calls of range(0)
// samples; items are samples.
void BM_ImprovConvCabinet(benchmark::State& state)
{
    const auto ir = cabinetResponse();
    fftconvolver::ImprovConv conv;
    conv.init(128, ir.data(), ir.size());
    const size_t callLength = (size_t)state.range(0);
    auto buffer = randomSignal(callLength, 3);
    for (auto _ : state)
    {
        conv.process(buffer.data(), buffer.data(), callLength);
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)callLength);
}
BENCHMARK(BM_ImprovConvCabinet)->Arg(1)->Arg(32)->Arg(128)->Arg(512);

// A long response that uses the tail stage too (computed once per 4096 samples).
void BM_ImprovConvLong(benchmark::State& state)
{
    auto ir = randomSignal(20000, 4);
    for (size_t i = 0; i < ir.size(); ++i)
        ir[i] *= (float)std::exp(-(double)i / 5000.0);
    fftconvolver::ImprovConv conv;
    conv.init(128, ir.data(), ir.size());
    auto buffer = randomSignal(512, 5);
    for (auto _ : state)
    {
        conv.process(buffer.data(), buffer.data(), buffer.size());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK(BM_ImprovConvLong);

void BM_R4FftRoundTrip(benchmark::State& state)
{
    const size_t n = (size_t)state.range(0);
    audiofft::R4Fft fft;
    fft.init(n);
    auto x = randomSignal(n, 6);
    std::vector<float> re(n / 2 + 1), im(n / 2 + 1);
    for (auto _ : state)
    {
        fft.fft(x.data(), re.data(), im.data());
        fft.ifft(x.data(), re.data(), im.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_R4FftRoundTrip)->Arg(256)->Arg(1024)->Arg(8192);

// One operator's decimator per oversampled step.
void BM_ButterworthLowpass(benchmark::State& state)
{
    ButterworthLowpass f;
    f.designForOversampling(rate, 2);
    const auto x = randomSignal(4096, 7);
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(f.process(x[i++ & 4095]));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ButterworthLowpass);

// The effects chain as the render runs it, per stereo sample, on an engine whose effect settings are
// the parameter table's defaults: range(0) selects one effect (the engine's switch order: equaliser,
// chorus, phaser, delay, reverb, distortion with its cabinet), at 6 all six at once, at 7 the distortion
// without its cabinet, at 8 that and the phaser. Blocks of 512 samples in segments of 128 (the distortion's
// drive smoothing included), the cabinet once per block. Items are stereo samples.
void BM_EffectsChain(benchmark::State& state)
{
    const int only = (int)state.range(0);
    static const char* names[] = {"equaliser", "chorus",           "phaser",
                                  "delay",     "reverb",           "distortion+cabinet",
                                  "all six",   "distortion alone", "distortion and phaser"};
    state.SetLabel(names[only]);

    FakePluginApp app;
    app.setSampleRate(rate);
    Instrument engine(&app);
    engine.prepare();
    // The parameter table's defaults, in units.
    const float defaults[18] = {0.66f, 0.319999f, 1.0f, 0.5f, 0.5f,  0.5f, 0.7f, 0.113636f, 0.6f,
                                0.25f, 0.125f,    0.2f, 6241, 13213, 0.5f, 0.5f, 0.5f,      0.2f};
    for (int i = 0; i < 18; ++i)
        engine.setEffectParameter(defaults[i], i);
    engine.setEqBand(0, 0, 160.0f);
    for (int i = 0; i < Instrument::numEffectSwitches; ++i)
        engine.effectSwitches[i] = only == 6 || only == i || (only >= 7 && i == 5) || (only == 8 && i == 2);
    engine.setEffectEnabled(only < 7, 1); // cabinet

    constexpr int block = 512;
    const auto input = randomSignal(block * 2, 8);
    std::vector<float> left(block), right(block);
    float* channels[2] = {left.data(), right.data()};
    for (auto _ : state)
    {
        for (int i = 0; i < block; ++i)
        {
            left[(size_t)i] = 0.1f * input[(size_t)(2 * i)];
            right[(size_t)i] = 0.1f * input[(size_t)(2 * i + 1)];
        }
        // In segments, as the render runs them.
        for (int i = 0; i < block; i += 128)
            engine.applyEffects(left.data() + i, right.data() + i, 128, true);
        engine.applyCabinets(channels, 2, block);
        benchmark::DoNotOptimize(left.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * block);
    const double audioSeconds = (double)state.iterations() * block / rate;
    state.counters["realtime_factor"] = benchmark::Counter(audioSeconds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EffectsChain)->DenseRange(0, 8)->Unit(benchmark::kMicrosecond);

// The distortion alone while its drive rests, in each form of its resting run the processor has (0 plain,
// 1 AVX2, 2 AVX-512). Items are stereo samples.
void BM_DistortionRestingRun(benchmark::State& state)
{
    using Run = FxDistortion::RestingRun;
    const Run form = (Run)state.range(0);
    static const char* names[] = {"plain", "AVX2", "AVX-512"};
    state.SetLabel(names[state.range(0)]);
    if ((form == Run::avx2 && !dsp_avx2::available()) ||
        (form == Run::avx512 && !distortion_avx512::available()))
    {
        state.SkipWithError("not on this processor");
        return;
    }
    FxDistortion::useRestingRun(form);
    FxDistortion left, right;
    constexpr int block = 512;
    const auto input = randomSignal(block * 2, 8);
    std::vector<float> l(block), r(block);
    for (int settle = 0; settle < 4; ++settle) // past the ramps of a new unit
        FxDistortion::processPairBlock(left, right, l.data(), r.data(), block);
    for (auto _ : state)
    {
        for (int i = 0; i < block; ++i)
        {
            l[(size_t)i] = 0.1f * input[(size_t)(2 * i)];
            r[(size_t)i] = 0.1f * input[(size_t)(2 * i + 1)];
        }
        FxDistortion::processPairBlock(left, right, l.data(), r.data(), block);
        benchmark::DoNotOptimize(l.data());
        benchmark::ClobberMemory();
    }
    FxDistortion::useRestingRun(std::nullopt);
    state.SetItemsProcessed(state.iterations() * block);
}
BENCHMARK(BM_DistortionRestingRun)->DenseRange(0, 2);
} // namespace
