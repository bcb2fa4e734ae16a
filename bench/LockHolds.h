#pragma once

// How long threads hold one lock (see LockHolds.cpp): the audio thread's holds apart from the others'.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace lock_holds
{
// Starts recording the holds of the lock at this address (a juce::CriticalSection), forgetting earlier ones.
// In detail, each hold also records what the holding thread went through meanwhile (involuntary context
// switches, page faults, time spent ready to run but waiting for a processor); that costs a few
// microseconds at each end of a hold.
void watch(const void* lock, bool inDetail = false);
void stop();
// The calling thread's holds count as the audio thread's.
void markAudioThread();
// Labels the calling thread's holds from here on (what it is doing: a parameter index, say).
void tag(int what);

struct Summary
{
    size_t holds = 0;
    double wallMaxUs = 0.0, wallP999Us = 0.0, cpuMaxUs = 0.0, cpuP999Us = 0.0;
    size_t cpuOverThreshold = 0;                     // holds with more than 50 us of work
    std::vector<std::string> longestStack;           // where the hold with the most work was released
    std::vector<std::pair<int, double>> worstTags;   // the labels with the most work in one hold, most first
    std::vector<std::pair<int, double>> typicalTags; // the labels with the most work in their median hold
};

// The recorded holds of the audio thread, or of every other thread.
Summary summarise(bool audio);

// What happened to the holding threads during holds, recorded in detail: for the holds with more than
// 50 us of work and for the others, how many there were and how many of them saw an involuntary context
// switch, a minor or a major page fault, or waited to run (the scheduler's run delay).
struct Causes
{
    struct Group
    {
        size_t holds = 0, switched = 0, minorFaults = 0, majorFaults = 0, delayed = 0;
        double runDelayUs = 0.0; // in all of them
        double workUs = 0.0;     // in all of them
    };
    Group heavy, light;
    // Heavy holds that none of these explain: work that the thread's clock counts with nothing visible.
    size_t heavyUnexplained = 0;
};
Causes causes(bool audio);

// The calling thread's processor time, in microseconds.
double threadCpuMicros();
} // namespace lock_holds
