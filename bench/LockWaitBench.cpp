// How long the audio thread waits for the engine lock while a host automates from its own thread. A
// second thread sets every parameter to random values in a loop (as a host's automation thread would,
// rebuilds and filter type changes included), optionally next to busy threads that load every core;
// with saves on, a third thread stands for the host's main thread and the open editor: every 5 ms it
// saves the plug-in's state (as hosts do for their undo history and autosave), copies and pastes an
// operator, assigns a modulation (following the key switch every other time), redraws a modulator's
// curve, and now and then presses PANIC, resets the morph snapshots or clears what a random sound clears. The
// audio thread renders a block with notes every millisecond, at normal or at real-time priority (as hosts run
// it; the engine lock passes its priority on to a thread that holds it), and records how long each block
// waited to take the engine lock. Counters: the longest wait, the 99.9th and 99th percentiles, the median and
// the mean, in microseconds. The engine lock's holds are recorded as well (LockHolds.cpp): for the threads
// other than the audio thread, the longest hold and its 99.9th percentile by the wall clock and by the
// holder's processor time (the work done inside), and how many holds did more than 50 microseconds of work;
// the call stack of the hold with the most work goes to the standard error; and the machine's steal time over
// the run (the share of its processors' time that the hypervisor gave to other guests). engineLockHoldCauses
// runs the loaded case with what each hold's thread went through recorded, beside a control loop that does a
// setter's few microseconds of work without any lock: it tells work under the lock from the machine taking
// the processor away.

#include <benchmark/benchmark.h>

#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "LockHolds.h"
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

// What a host thread does while it holds the lock: a parameter's index, or one of these.
constexpr int stateSaveTag = -1, operatorCopyTag = -2, operatorPasteTag = -3, renderTag = -4,
              modulationTag = -5, curveTag = -6, panicTag = -7, randomSoundTag = -8, snapshotResetTag = -9;

std::string describe(DravelAudioProcessor& p, int what)
{
    if (what == stateSaveTag)
        return "state save";
    if (what == operatorCopyTag)
        return "operator copy";
    if (what == operatorPasteTag)
        return "operator paste";
    if (what == renderTag)
        return "a block";
    if (what == modulationTag)
        return "modulation assignment";
    if (what == curveTag)
        return "curve edit";
    if (what == panicTag)
        return "panic";
    if (what == randomSoundTag)
        return "random sound's clear";
    if (what == snapshotResetTag)
        return "snapshot reset";
    if (what >= 0 && what < p.getParameters().size())
        return std::to_string(what) + " \"" + p.getParameters()[what]->getName(64).toStdString() + "\"";
    return std::to_string(what);
}

// Processor time also counts while the machine's hypervisor or an interrupt takes the processor: a
// single long hold may be noise, a long median hold is work.
void printWorst(DravelAudioProcessor& p, const lock_holds::Summary& s)
{
    std::fprintf(stderr, "  most work in one hold:");
    for (const auto& [what, us] : s.worstTags)
        std::fprintf(stderr, " %s %.0f us;", describe(p, what).c_str(), us);
    std::fprintf(stderr, "\n  most work in the median hold:");
    for (const auto& [what, us] : s.typicalTags)
        std::fprintf(stderr, " %s %.0f us;", describe(p, what).c_str(), us);
    std::fprintf(stderr, "\n");
}

double threadMicros()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (double)t.tv_sec * 1e6 + (double)t.tv_nsec * 1e-3;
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

// The machine's processor time so far from /proc/stat, all processors together: the whole and the part
// the hypervisor gave to others while this machine's processors wanted to run (steal), in clock ticks.
struct MachineTime
{
    unsigned long long total = 0, steal = 0;
};

MachineTime machineTime()
{
    MachineTime t;
    if (std::FILE* f = std::fopen("/proc/stat", "r"))
    {
        unsigned long long v[8] = {};
        if (std::fscanf(f, "cpu %llu %llu %llu %llu %llu %llu %llu %llu", &v[0], &v[1], &v[2], &v[3], &v[4],
                        &v[5], &v[6], &v[7]) == 8)
        {
            for (auto x : v)
                t.total += x;
            t.steal = v[7];
        }
        std::fclose(f);
    }
    return t;
}

// A control beside the holds: the same few microseconds of work in a loop without any lock, each
// round timed by the thread's processor time. Rounds with more than 50 us count as outliers: if they come
// at the rate of the long holds, those holds are the machine's, not the work under the lock.
struct ControlRounds
{
    size_t rounds = 0, over50us = 0;
    double maxUs = 0.0, p999Us = 0.0, medianUs = 0.0;
};

ControlRounds runControl(const std::atomic<bool>& stop)
{
    std::vector<double> took;
    took.reserve(1u << 24);
    volatile unsigned x = 1;
    while (!stop.load(std::memory_order_relaxed) && took.size() < took.capacity())
    {
        const double before = lock_holds::threadCpuMicros();
        for (int k = 0; k < 2000; ++k)
            x = x * 1664525u + 1013904223u;
        took.push_back(lock_holds::threadCpuMicros() - before);
        // A host's setter calls come one after another; the control yields as often as a setter loop.
        if (took.size() % 64 == 0)
            sched_yield();
    }
    ControlRounds c;
    c.rounds = took.size();
    if (took.empty())
        return c;
    for (double t : took)
        c.over50us += t > 50.0 ? 1 : 0;
    std::sort(took.begin(), took.end());
    c.maxUs = took.back();
    c.p999Us = took[(size_t)((double)took.size() * 0.999)];
    c.medianUs = took[took.size() / 2];
    return c;
}

void runUnderAutomation(benchmark::State& state, int busyThreads, bool realtime, bool saves, bool inDetail)
{
    const juce::ScopedJuceInitialiser_GUI juce;

    for (auto _ : state)
    {
        DravelAudioProcessor p;
        p.prepareToPlay(48000.0, blockSize);
        std::atomic<bool> stop{false};
        const MachineTime machineBefore = machineTime();
        lock_holds::watch(&p.instrument.engineLock, inDetail);

        ControlRounds control;
        std::thread controlThread;
        if (inDetail)
            controlThread = std::thread([&] { control = runControl(stop); });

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
                    {
                        lock_holds::tag(i);
                        p.setParameter(i, unit(random));
                    }
            });

        std::thread mainThread(
            [&]
            {
                for (int k = 0; saves && !stop.load(); ++k)
                {
                    juce::MemoryBlock chunk;
                    lock_holds::tag(stateSaveTag);
                    p.getStateInformation(chunk);
                    lock_holds::tag(operatorCopyTag);
                    p.copyOperatorSettings(k % 4);
                    lock_holds::tag(operatorPasteTag);
                    p.pasteOperatorSettings((k + 1) % 4);
                    // The editor's knob menu: a modulation that follows the key switch every other time.
                    lock_holds::tag(modulationTag);
                    const bool follow = k % 2 == 0;
                    const auto mark = p.instrument.markQueuedSettings();
                    if (follow)
                        p.instrument.waitForQueuedSettings(mark);
                    p.instrument.assignMacroControl(k % 8, 128 + k % 8, true, 0.5f, follow, -1, &mark);
                    lock_holds::tag(curveTag);
                    const float y = (float)(k % 10) / 10.0f;
                    p.instrument.modulatorBank.getModulator(k % 8)->setDragPoints(
                        {{0.0f, y}, {0.3f, 1.0f - y}, {0.7f, 0.5f}, {1.0f, y}}, {1.0f, 2.0f, 0.5f, 1.0f}, 1,
                        2);
                    if (k % 20 == 0)
                    {
                        lock_holds::tag(panicTag);
                        p.instrument.fadeOutAllVoices();
                    }
                    if (k % 10 == 3)
                    {
                        lock_holds::tag(randomSoundTag);
                        p.instrument.clearMorphAndFmInputs();
                    }
                    if (k % 10 == 8)
                    {
                        lock_holds::tag(snapshotResetTag);
                        p.instrument.resetSnapshots();
                    }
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
                lock_holds::markAudioThread();
                waits = renderAndMeasure(p);
            });
        audio.join();

        stop.store(true);
        automation.join();
        mainThread.join();
        for (auto& t : busy)
            t.join();
        if (controlThread.joinable())
            controlThread.join();
        lock_holds::stop();
        const MachineTime machineAfter = machineTime();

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
        state.counters["wait_median_us"] = waits[waits.size() / 2];

        const auto others = lock_holds::summarise(false);
        state.counters["hold_max_us"] = others.wallMaxUs;
        state.counters["hold_p999_us"] = others.wallP999Us;
        state.counters["hold_work_max_us"] = others.cpuMaxUs;
        state.counters["hold_work_p999_us"] = others.cpuP999Us;
        state.counters["holds_over_50us_work"] = (double)others.cpuOverThreshold;
        std::fprintf(stderr, "busy %d, real-time %d, saves %d: longest hold by work (%.1f us) released in:\n",
                     busyThreads, (int)realtime, (int)saves, others.cpuMaxUs);
        for (const auto& frame : others.longestStack)
            std::fprintf(stderr, "    %s\n", frame.c_str());
        printWorst(p, others);

        const auto ticks = machineAfter.total - machineBefore.total;
        state.counters["steal_percent"] =
            ticks > 0 ? 100.0 * (double)(machineAfter.steal - machineBefore.steal) / (double)ticks : 0.0;
        if (!inDetail)
            continue;
        const auto c = lock_holds::causes(false);
        const auto share = [](size_t part, size_t whole)
        { return whole > 0 ? 100.0 * (double)part / (double)whole : 0.0; };
        state.counters["heavy_holds"] = (double)c.heavy.holds;
        state.counters["heavy_holds_per_million"] =
            1e6 * (double)c.heavy.holds / (double)std::max<size_t>(1, c.heavy.holds + c.light.holds);
        state.counters["control_over_50us_per_million"] =
            1e6 * (double)control.over50us / (double)std::max<size_t>(1, control.rounds);
        state.counters["control_max_us"] = control.maxUs;
        std::fprintf(
            stderr,
            "  holds over 50 us of work: %zu of %zu (%.0f per million), work %.0f us in all; of them "
            "%.1f%% switched involuntarily, %.1f%% waited to run (%.0f us in all), %.1f%% minor and "
            "%.1f%% major page faults, %zu with none of these\n",
            c.heavy.holds, c.heavy.holds + c.light.holds,
            1e6 * (double)c.heavy.holds / (double)std::max<size_t>(1, c.heavy.holds + c.light.holds),
            c.heavy.workUs, share(c.heavy.switched, c.heavy.holds), share(c.heavy.delayed, c.heavy.holds),
            c.heavy.runDelayUs, share(c.heavy.minorFaults, c.heavy.holds),
            share(c.heavy.majorFaults, c.heavy.holds), c.heavyUnexplained);
        std::fprintf(
            stderr,
            "  the other holds: %.2f%% switched involuntarily, %.2f%% waited to run, %.2f%% minor and "
            "%.2f%% major page faults\n",
            share(c.light.switched, c.light.holds), share(c.light.delayed, c.light.holds),
            share(c.light.minorFaults, c.light.holds), share(c.light.majorFaults, c.light.holds));
        std::fprintf(
            stderr,
            "  control without the lock: %zu rounds, median %.1f us, p99.9 %.1f us, longest %.0f us, "
            "%zu over 50 us (%.0f per million); steal %.2f%% of the machine's time\n",
            control.rounds, control.medianUs, control.p999Us, control.maxUs, control.over50us,
            1e6 * (double)control.over50us / (double)std::max<size_t>(1, control.rounds),
            state.counters["steal_percent"].value);
    }
}

void engineLockWaitUnderAutomation(benchmark::State& state)
{
    runUnderAutomation(state, (int)state.range(0), state.range(1) != 0, state.range(2) != 0, false);
}

// The loaded case again, with what each hold's thread went through recorded, and the control loop beside
// it: what the long holds are.
void engineLockHoldCauses(benchmark::State& state)
{
    runUnderAutomation(state, (int)state.range(0), false, true, true);
}

// How long each parameter's setter takes on a host's thread with the instrument playing a chord, over
// random values (switches through every item): an upper bound on the work it can do under the engine
// lock. The time is the thread's processor time, so that other processes' load does not count as work.
// Counters: the slowest parameter's longest call and the 99.9th percentile of all calls, in
// microseconds; the label names the five slowest parameters with their longest call.
void setterTimes(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    for (auto _ : state)
    {
        DravelAudioProcessor p;
        p.prepareToPlay(48000.0, blockSize);
        juce::AudioBuffer<float> buffer(2, blockSize);
        juce::MidiBuffer chord;
        for (int n = 0; n < 6; ++n)
            chord.addEvent(juce::MidiMessage::noteOn(1, 48 + 3 * n, (juce::uint8)100), n);
        p.processBlock(buffer, chord);
        lock_holds::watch(&p.instrument.engineLock);

        std::mt19937 random(11);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        std::vector<double> longest((size_t)PluginApp::numParameters, 0.0), all;
        for (int round = 0; round < 200; ++round)
        {
            for (int i = 0; i < PluginApp::numParameters; ++i)
            {
                const float v = round < 2 ? (float)round : unit(random);
                const double before = threadMicros();
                lock_holds::tag(i);
                p.setParameter(i, v);
                const double took = threadMicros() - before;
                longest[(size_t)i] = std::max(longest[(size_t)i], took);
                all.push_back(took);
            }
            juce::MidiBuffer none;
            lock_holds::tag(renderTag);
            p.processBlock(buffer, none);
        }
        std::vector<int> order((size_t)PluginApp::numParameters);
        for (int i = 0; i < (int)order.size(); ++i)
            order[(size_t)i] = i;
        std::sort(order.begin(), order.end(),
                  [&](int a, int b) { return longest[(size_t)a] > longest[(size_t)b]; });
        std::string label;
        for (int k = 0; k < 5; ++k)
        {
            const int i = order[(size_t)k];
            label += std::to_string(i) + " " + p.getParameters()[i]->getName(64).toStdString() + " " +
                     std::to_string((int)longest[(size_t)i]) + "us; ";
        }
        lock_holds::stop();
        std::fprintf(stderr, "setters, engine lock holds:\n");
        printWorst(p, lock_holds::summarise(false));
        std::sort(all.begin(), all.end());
        state.counters["slowest_max_us"] = longest[(size_t)order[0]];
        state.counters["call_p999_us"] = all[(size_t)((double)all.size() * 0.999)];
        state.SetLabel(label);
    }
}
} // namespace

BENCHMARK(setterTimes)->Iterations(1)->Unit(benchmark::kMillisecond);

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

BENCHMARK(engineLockHoldCauses)
    ->ArgName("busy_threads")
    ->Arg(0)
    ->Arg(8)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
