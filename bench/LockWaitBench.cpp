// How long the audio thread waits for the engine lock while a host automates from its own thread. A
// second thread sets every parameter to random values in a loop (as a host's automation thread would,
// rebuilds and filter type changes included), optionally next to busy threads that load every core;
// with saves on, a third thread stands for the host's main thread and the open editor: every 5 ms it
// saves the plug-in's state (as hosts do for their undo history and autosave) and copies and pastes an
// operator. The audio thread renders a block with notes every millisecond, at normal or at real-time
// priority (as hosts run it; the engine lock passes its priority on to a thread that holds it), and
// records how long each block waited to take the engine lock. Counters: the longest wait, the 99.9th
// and 99th percentiles and the mean, in microseconds.

#include <benchmark/benchmark.h>

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

#include "core/DravelAudioProcessor.h"

namespace
{
using Clock = std::chrono::steady_clock;
constexpr int blockSize = 256;
constexpr int blocks = 8000;

double micros(Clock::duration d)
{
    return std::chrono::duration<double, std::micro>(d).count();
}

// Renders the blocks on the calling thread; returns each block's wait for the engine lock.
std::vector<double> renderAndMeasure(DravelAudioProcessor& p)
{
    std::vector<double> waits;
    waits.reserve(blocks);
    juce::AudioBuffer<float> buffer(2, blockSize);
    for (int b = 0; b < blocks; ++b)
    {
        juce::MidiBuffer midi;
        const int root = 48 + (b / 40) % 12;
        if (b % 40 == 0)
            for (int n = 0; n < 6; ++n)
                midi.addEvent(juce::MidiMessage::noteOn(1, root + 2 * n, (juce::uint8)100), n);
        if (b % 40 == 30)
            for (int n = 0; n < 6; ++n)
                midi.addEvent(juce::MidiMessage::noteOff(1, root + 2 * n), n);
        {
            const auto before = Clock::now();
            const juce::ScopedLock sl(p.instrument.engineLock);
            waits.push_back(micros(Clock::now() - before));
            p.processBlock(buffer, midi);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return waits;
}

void engineLockWaitUnderAutomation(benchmark::State& state)
{
    const int busyThreads = (int)state.range(0);
    const bool realtime = state.range(1) != 0;
    const bool saves = state.range(2) != 0;
    const juce::ScopedJuceInitialiser_GUI juce;

    for (auto _ : state)
    {
        DravelAudioProcessor p;
        p.prepareToPlay(48000.0, blockSize);
        std::atomic<bool> stop{false};

        std::vector<std::thread> busy;
        for (int i = 0; i < busyThreads; ++i)
            busy.emplace_back(
                [&stop]
                {
                    volatile unsigned x = 0;
                    while (!stop.load(std::memory_order_relaxed))
                        x = x * 1664525u + 1013904223u;
                });

        std::thread automation(
            [&]
            {
                std::mt19937 random(5);
                std::uniform_real_distribution<float> unit(0.0f, 1.0f);
                while (!stop.load())
                    for (int i = 0; i < PluginApp::numParameters; ++i)
                        p.setParameter(i, unit(random));
            });

        std::thread mainThread(
            [&]
            {
                for (int k = 0; saves && !stop.load(); ++k)
                {
                    juce::MemoryBlock chunk;
                    p.getStateInformation(chunk);
                    p.copyOperatorSettings(k % 4);
                    p.pasteOperatorSettings((k + 1) % 4);
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
            });

        std::vector<double> waits;
        bool priorityRefused = false;
        std::thread audio(
            [&]
            {
                if (realtime)
                {
                    sched_param param{};
                    param.sched_priority = 70;
                    priorityRefused = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) != 0;
                    if (priorityRefused)
                        return;
                }
                waits = renderAndMeasure(p);
            });
        audio.join();

        stop.store(true);
        automation.join();
        mainThread.join();
        for (auto& t : busy)
            t.join();

        if (priorityRefused)
        {
            state.SkipWithError("real-time priority refused (needs CAP_SYS_NICE or an rtprio limit)");
            return;
        }
        std::sort(waits.begin(), waits.end());
        double sum = 0.0;
        for (double w : waits)
            sum += w;
        state.counters["wait_max_us"] = waits.back();
        state.counters["wait_p999_us"] = waits[(size_t)((double)waits.size() * 0.999)];
        state.counters["wait_p99_us"] = waits[(size_t)((double)waits.size() * 0.99)];
        state.counters["wait_mean_us"] = sum / (double)waits.size();
    }
}
} // namespace

BENCHMARK(engineLockWaitUnderAutomation)
    ->ArgNames({"busy_threads", "realtime", "saves"})
    ->Args({0, 0, 0})
    ->Args({8, 0, 0})
    ->Args({0, 1, 0})
    ->Args({8, 1, 0})
    ->Args({0, 0, 1})
    ->Args({8, 0, 1})
    ->Args({0, 1, 1})
    ->Args({8, 1, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
