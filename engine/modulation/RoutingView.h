#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/modulation/ModulationDestinations.h"

// The enabled modulation assignments as a state save writes them, published by whoever holds the engine
// lock (the blocks at their end, the setters that assign off the audio thread) and read with no lock:
// a sequence counter is odd while the words change, and a reader whose copy spans a change copies again.
// Every word is an atomic, so a torn copy is only ever thrown away, never undefined.
class RoutingView
{
public:
    static constexpr int fieldsPerEntry = 5;
    static constexpr int maxWords = modulation_destinations::numDestinations * fieldsPerEntry;

    struct Modulation
    {
        int destination = 0, source = 0;
        float depth = 0.0f;
        bool follow = false;
        int sequencer = 0;
    };

    // What the publisher fills in, under the engine lock.
    struct Draft
    {
        int count = 0;
        int32_t words[maxWords] = {};
        void add(const Modulation& m)
        {
            int32_t* w = words + count * fieldsPerEntry;
            int32_t depthBits = 0;
            std::memcpy(&depthBits, &m.depth, sizeof(depthBits));
            w[0] = m.destination;
            w[1] = m.source;
            w[2] = depthBits;
            w[3] = m.follow ? 1 : 0;
            w[4] = m.sequencer;
            ++count;
        }
    };

    // One publisher at a time (the engine lock). Changes nothing when the draft equals what is published;
    // settled: the setting queue's position that the draft has applied up to.
    void publish(const Draft& draft, uint64_t settled)
    {
        if (published.load(std::memory_order_relaxed) && draft.count == count.load(std::memory_order_relaxed))
        {
            bool same = true;
            for (int i = 0; i < draft.count * fieldsPerEntry && same; ++i)
                same = words[i].load(std::memory_order_relaxed) == draft.words[i];
            // The same assignments: whatever position a reader pairs them with is right.
            if (same)
            {
                queueSettled.store(settled, std::memory_order_relaxed);
                return;
            }
        }
        const uint64_t s = sequence.load(std::memory_order_relaxed);
        sequence.store(s + 1, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_release);
        for (int i = 0; i < draft.count * fieldsPerEntry; ++i)
            words[i].store(draft.words[i], std::memory_order_relaxed);
        count.store(draft.count, std::memory_order_relaxed);
        queueSettled.store(settled, std::memory_order_relaxed);
        published.store(true, std::memory_order_relaxed);
        sequence.store(s + 2, std::memory_order_release);
    }

    // With no lock: the published assignments into out (which keeps its capacity), and the queue position
    // they have applied up to. False while nothing was published yet.
    bool read(std::vector<Modulation>& out, uint64_t& settled) const
    {
        for (;;)
        {
            const uint64_t before = sequence.load(std::memory_order_acquire);
            if ((before & 1) != 0)
            {
                std::this_thread::yield();
                continue;
            }
            const bool any = published.load(std::memory_order_relaxed);
            const int n = count.load(std::memory_order_relaxed);
            settled = queueSettled.load(std::memory_order_relaxed);
            out.clear();
            for (int e = 0; e < n && e < modulation_destinations::numDestinations; ++e)
            {
                const std::atomic<int32_t>* w = words + e * fieldsPerEntry;
                Modulation m;
                m.destination = w[0].load(std::memory_order_relaxed);
                m.source = w[1].load(std::memory_order_relaxed);
                const int32_t depthBits = w[2].load(std::memory_order_relaxed);
                std::memcpy(&m.depth, &depthBits, sizeof(depthBits));
                m.follow = w[3].load(std::memory_order_relaxed) != 0;
                m.sequencer = w[4].load(std::memory_order_relaxed);
                out.push_back(m);
            }
            std::atomic_thread_fence(std::memory_order_acquire);
            if (sequence.load(std::memory_order_relaxed) == before)
                return any;
        }
    }

private:
    std::atomic<uint64_t> sequence{0};
    std::atomic<bool> published{false};
    std::atomic<int> count{0};
    std::atomic<uint64_t> queueSettled{0};
    std::atomic<int32_t> words[maxWords] = {};
};
