// Cost of the voices: a fixed phrase rendered through the whole engine with 1, 8 and 24 sounding voices at
// 2x oversampling. Reported as the real-time factor (seconds of audio per CPU second) and as CPU seconds
// per voice-second.

#include <benchmark/benchmark.h>

#include <vector>

#include "engine/FakePluginApp.h"
#include "engine/Instrument.h"

namespace
{
constexpr double sampleRate = 44100.0;
constexpr int blockSize = 512;
constexpr int chords = 4;
constexpr int samplesPerChord = 11025; // four chords make one second

// One second: four chords of `voices` notes, each held a quarter second and then replaced by the next.
void renderPhrase(Instrument& engine, int voices, std::vector<float>& left, std::vector<float>& right)
{
    static constexpr int roots[chords] = {48, 53, 55, 50};
    float* channels[2] = {left.data(), right.data()};
    for (int c = 0; c < chords; ++c)
    {
        juce::MidiBuffer midi;
        const int previous = roots[(c + chords - 1) % chords];
        for (int i = 0; i < voices; ++i)
            midi.addEvent(juce::MidiMessage::noteOff(1, previous + i), 0);
        for (int i = 0; i < voices; ++i)
            midi.addEvent(juce::MidiMessage::noteOn(1, roots[c] + i, (juce::uint8)(80 + i)), 0);
        for (int done = 0; done < samplesPerChord; done += blockSize)
        {
            juce::MidiBuffer empty;
            engine.render(channels, 2, done == 0 ? midi : empty, std::min(blockSize, samplesPerChord - done));
        }
    }
}

void voicesAtTwiceOversampling(benchmark::State& state)
{
    const int voices = (int)state.range(0);
    FakePluginApp app;
    app.setSampleRate(sampleRate);
    Instrument engine(&app);
    engine.prepare();
    engine.setOversampling(1);
    engine.setPolyphony(voices);
    std::vector<float> left(blockSize), right(blockSize);
    renderPhrase(engine, voices, left, right); // warm up: tables built, voices allocated

    for (auto _ : state)
    {
        renderPhrase(engine, voices, left, right);
        benchmark::DoNotOptimize(left.data());
        benchmark::ClobberMemory();
    }

    const double audioSeconds = (double)state.iterations() * chords * samplesPerChord / sampleRate;
    state.counters["realtime_factor"] = benchmark::Counter(audioSeconds, benchmark::Counter::kIsRate);
    state.counters["cpu_s_per_voice_s"] =
        benchmark::Counter(audioSeconds * voices, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK(voicesAtTwiceOversampling)->Arg(1)->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
