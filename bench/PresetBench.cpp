// The factory sounds through the plug-in's processor, as a host plays them: 44.1 kHz, 512-sample blocks,
// a transport running at 120 bpm (so sequencers and synced motion run), each sound as designed (its own
// polyphony, oversampling, sequencer and morph motion). Two phrases: 8 held notes, and keys started one
// after another (8 a second, each held for a second and then let go, so that about 8 are down at a time
// and released ones ring out). A profile of one case: --benchmark_filter='Space Ameba/phrase'.
// Counters: real-time factor, nanoseconds per output sample, the voices sounding (the pool's active
// voices, mean over the timed blocks) and nanoseconds per voice-sample: a phrase whose releases ring
// out keeps more voices busy than the keys down, and a mono sound plays one.

#include <benchmark/benchmark.h>

#include <vector>

#include "FactoryPresets.h"
#include "core/DravelAudioProcessor.h"

namespace
{
constexpr double sampleRate = 44100.0;
constexpr int blockSize = 512;
constexpr int blocksPerRun = 86; // about one second

class RunningTransport : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm(120.0);
        info.setTimeSignature(TimeSignature{4, 4});
        info.setIsPlaying(true);
        info.setTimeInSamples(samples);
        info.setPpqPosition((double)samples / sampleRate * 2.0);
        return info;
    }
    juce::int64 samples = 0;
};

enum class Phrase
{
    held,
    played
};

// The notes of one block: the held chord starts in the first block; the played phrase starts a key every
// 1/8 s and lets it go a second later.
void fillBlock(Phrase phrase, juce::int64 start, juce::MidiBuffer& midi)
{
    midi.clear();
    if (phrase == Phrase::held)
    {
        if (start == 0)
            for (int i = 0; i < 8; ++i)
                midi.addEvent(juce::MidiMessage::noteOn(1, 36 + (i * 7) % 48, (juce::uint8)(60 + i)), 0);
        return;
    }
    static constexpr int keys[16] = {48, 55, 60, 64, 67, 72, 62, 57, 53, 65, 69, 74, 50, 59, 71, 76};
    constexpr juce::int64 step = (juce::int64)(sampleRate / 8.0);
    constexpr juce::int64 length = step * 8 - step / 4;
    for (juce::int64 n = start / step - 9; n <= (start + blockSize) / step; ++n)
    {
        if (n < 0)
            continue;
        const int key = keys[n % 16];
        const juce::int64 on = n * step, off = on + length;
        if (on >= start && on < start + blockSize)
            midi.addEvent(juce::MidiMessage::noteOn(1, key, (juce::uint8)(70 + (n * 13) % 50)),
                          (int)(on - start));
        if (off >= start && off < start + blockSize)
            midi.addEvent(juce::MidiMessage::noteOff(1, key), (int)(off - start));
    }
}

void playPreset(benchmark::State& state, const factory_presets::Design* design, Phrase phrase)
{
    DravelAudioProcessor processor;
    factory_presets::apply(*design, processor);
    RunningTransport transport;
    processor.setPlayHead(&transport);
    processor.setRateAndBufferSizeDetails(sampleRate, blockSize);
    processor.prepareToPlay(sampleRate, blockSize);

    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    auto renderBlock = [&]
    {
        fillBlock(phrase, transport.samples, midi);
        processor.processBlock(buffer, midi);
        transport.samples += blockSize;
    };
    // Tables built, the phrase under way.
    for (int b = 0; b < 2 * blocksPerRun; ++b)
        renderBlock();

    double voiceBlocks = 0.0;
    for (auto _ : state)
    {
        for (int b = 0; b < blocksPerRun; ++b)
        {
            renderBlock();
            voiceBlocks += processor.instrument.voicePool.getActiveVoices().size();
        }
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
        benchmark::ClobberMemory();
    }
    processor.setPlayHead(nullptr);

    const double samples = (double)state.iterations() * blocksPerRun * blockSize;
    state.counters["realtime_factor"] = benchmark::Counter(samples / sampleRate, benchmark::Counter::kIsRate);
    state.counters["ns_per_sample"] =
        benchmark::Counter(samples / 1.0e9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    const double voices = voiceBlocks / ((double)state.iterations() * blocksPerRun);
    state.counters["voices"] = voices;
    if (voices > 0.0)
        state.counters["ns_per_voice_sample"] = benchmark::Counter(
            samples * voices / 1.0e9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    for (const auto& design : factory_presets::designs())
        for (const auto& [name, phrase] :
             {std::pair{"held", Phrase::held}, std::pair{"phrase", Phrase::played}})
            benchmark::RegisterBenchmark((design.name + "/" + name).toRawUTF8(), playPreset, &design, phrase)
                ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
