// Cost of the voices: a fixed phrase rendered through the whole engine with 1, 8 and 24 sounding voices at
// 2x oversampling. Reported as the real-time factor (seconds of audio per CPU second) and as CPU seconds
// per voice-second. The modulated run plays 24 voices with all eight modulators driving both filter
// cutoffs, every operator's three pitch destinations and the sixteen FM amounts; the held run plays the
// same sound with those settings at their knob values. Modulated less held is what control-rate
// modulation adds.

#include <benchmark/benchmark.h>

#include <vector>

#include "golden/GoldenCases.h"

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

// The parameters the modulated run drives, with their ranges and a value inside them; the engine
// takes the same values as plain settings.
void holdTheModulatedSettings(FakePluginApp& app, Instrument& engine)
{
    golden::modulatedParameterRanges(app);
    for (int j = 0; j < 16; ++j)
        engine.setFmAmount(j % 4, j / 4, 0.2f);
    engine.setFilterCutoff(0, 3000.0f);
    engine.setFilterCutoff(1, 3000.0f);
    engine.setOperatorMix(1, 0.5f); // a second operator sounds
}

void modulateEverything(Instrument& engine)
{
    engine.bindMacroControls();
    // Cutoffs from modulators 1 and 2, pitches from 3 to 6, FM amounts from 7 and 8.
    engine.assignMacroControl(0, 0, true, 0.3f, false, 0);
    engine.assignMacroControl(1, 1, true, 0.3f, false, 0);
    for (int id = 24; id < 36; ++id)
        engine.assignMacroControl(2 + (id - 24) / 3, id, true, 0.05f, false, 0);
    for (int id = 48; id < 64; ++id)
        engine.assignMacroControl(6 + (id - 48) % 2, id, true, 0.2f, false, 0);
    for (int m = 0; m < 8; ++m)
        engine.modulatorBank.setModulatorSyncRate(m, m % 4); // 1/4 to 2 beats: busy curves
}

enum class Run
{
    plain,
    held,
    modulated
};

void runVoices(benchmark::State& state, Run run)
{
    const int voices = (int)state.range(0);
    FakePluginApp app;
    app.setSampleRate(sampleRate);
    Instrument engine(&app);
    engine.prepare();
    engine.setOversampling(1);
    engine.setPolyphony(voices);
    if (run != Run::plain)
        holdTheModulatedSettings(app, engine);
    if (run == Run::modulated)
        modulateEverything(engine);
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

void voicesAtTwiceOversampling(benchmark::State& state)
{
    runVoices(state, Run::plain);
}

void heldVoicesAtTwiceOversampling(benchmark::State& state)
{
    runVoices(state, Run::held);
}

void modulatedVoicesAtTwiceOversampling(benchmark::State& state)
{
    runVoices(state, Run::modulated);
}
} // namespace

BENCHMARK(voicesAtTwiceOversampling)->Arg(1)->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond);
BENCHMARK(heldVoicesAtTwiceOversampling)->Arg(24)->Unit(benchmark::kMillisecond);
BENCHMARK(modulatedVoicesAtTwiceOversampling)->Arg(24)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
