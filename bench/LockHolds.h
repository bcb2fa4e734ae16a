#pragma once

// How long threads hold one lock (see LockHolds.cpp): the audio thread's holds apart from the others'.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace lock_holds
{
// Starts recording the holds of the lock at this address (a juce::CriticalSection), forgetting earlier ones.
void watch(const void* lock);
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
} // namespace lock_holds
