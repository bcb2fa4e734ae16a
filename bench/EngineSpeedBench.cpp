// The engine's speed on held notes, as a host runs it: 44.1 kHz, 512-sample blocks, polyphony 24,
// 2x oversampling. Cases: silence, one note and 24 notes of the default sound, 24 notes of four
// operators, and the same with frequency modulation between them (the golden renders' settings).
// Counters: real-time factor, nanoseconds per output sample and per voice-sample (output sample
// times sounding voices).

#include <benchmark/benchmark.h>

#include <vector>

#include "golden/GoldenCases.h"

namespace
{
constexpr double sampleRate = 44100.0;
constexpr int blockSize = 512;
constexpr int blocksPerRun = 86; // about one second

enum class Sound
{
    defaultSound,
    fourOperators,
    fourOperatorsFm
};

void heldNotes(benchmark::State& state, Sound sound, int notes)
{
    FakePluginApp app;
    app.setSampleRate(sampleRate);
    Instrument engine(&app);
    engine.prepare();
    engine.setOversampling(1);
    engine.setPolyphony(24);
    if (sound == Sound::fourOperators)
        golden::fourOperators(app, engine);
    else if (sound == Sound::fourOperatorsFm)
        golden::fmMatrix(app, engine);

    std::vector<float> left(blockSize), right(blockSize);
    float* channels[2] = {left.data(), right.data()};
    juce::MidiBuffer chord, empty;
    for (int i = 0; i < notes; ++i)
        chord.addEvent(juce::MidiMessage::noteOn(1, 36 + (i * 7) % 48, (juce::uint8)(60 + i)), 0);
    // Tables built, notes past their attack and decay.
    engine.render(channels, 2, chord, blockSize);
    for (int b = 0; b < 40; ++b)
        engine.render(channels, 2, empty, blockSize);

    for (auto _ : state)
    {
        for (int b = 0; b < blocksPerRun; ++b)
            engine.render(channels, 2, empty, blockSize);
        benchmark::DoNotOptimize(left.data());
        benchmark::ClobberMemory();
    }

    const double samples = (double)state.iterations() * blocksPerRun * blockSize;
    state.counters["realtime_factor"] = benchmark::Counter(samples / sampleRate, benchmark::Counter::kIsRate);
    state.counters["ns_per_sample"] =
        benchmark::Counter(samples / 1.0e9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    if (notes > 0)
        state.counters["ns_per_voice_sample"] = benchmark::Counter(
            samples * notes / 1.0e9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void silence(benchmark::State& state)
{
    heldNotes(state, Sound::defaultSound, 0);
}
void oneNoteDefaultSound(benchmark::State& state)
{
    heldNotes(state, Sound::defaultSound, 1);
}
void notes24DefaultSound(benchmark::State& state)
{
    heldNotes(state, Sound::defaultSound, 24);
}
void notes24FourOperators(benchmark::State& state)
{
    heldNotes(state, Sound::fourOperators, 24);
}
void notes24FourOperatorsFm(benchmark::State& state)
{
    heldNotes(state, Sound::fourOperatorsFm, 24);
}
} // namespace

BENCHMARK(silence)->Unit(benchmark::kMillisecond);
BENCHMARK(oneNoteDefaultSound)->Unit(benchmark::kMillisecond);
BENCHMARK(notes24DefaultSound)->Unit(benchmark::kMillisecond);
BENCHMARK(notes24FourOperators)->Unit(benchmark::kMillisecond);
BENCHMARK(notes24FourOperatorsFm)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
