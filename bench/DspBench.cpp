#include <benchmark/benchmark.h>

#include "support/Signals.h"

#include <cmath>
#include <random>
#include <vector>

#include "engine/dsp/ButterworthLowpass.h"
#include "engine/dsp/Convolver.h"
#include "engine/dsp/Fft.h"
#include "engine/filter/FilterFactory.h"

namespace
{

// A cabinet-like response: 4352 samples, decaying, the last 78 silent.
std::vector<float> cabinetResponse()
{
    auto ir = randomSignal(4352, 99);
    for (size_t i = 0; i < ir.size(); ++i)
        ir[i] = i < 4274 ? ir[i] * (float)std::exp(-(double)i / 300.0) : 0.0f;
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
} // namespace
