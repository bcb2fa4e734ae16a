#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

// A bounded first-in first-out queue that any number of threads push to and pop from without a lock:
// each cell carries a sequence number that says whether it waits for a push or for a pop (the
// well-known bounded multi-producer, multi-consumer design). Items pushed by one thread pop in the
// order it pushed them; a push into a full queue fails and changes nothing.
template <typename T, size_t Capacity> class SettingQueue
{
    static_assert(Capacity >= 2 && (Capacity & (Capacity - 1)) == 0, "the capacity is a power of two");

public:
    SettingQueue()
    {
        for (size_t i = 0; i < Capacity; ++i)
            cells[i].sequence.store(i, std::memory_order_relaxed);
    }
    SettingQueue(const SettingQueue&) = delete;
    SettingQueue& operator=(const SettingQueue&) = delete;

    // pushedAt, when given, receives the pushed item's position.
    bool push(const T& item, size_t* pushedAt = nullptr)
    {
        size_t position = tail.load(std::memory_order_relaxed);
        for (;;)
        {
            Cell& cell = cells[position & mask];
            const size_t sequence = cell.sequence.load(std::memory_order_acquire);
            const auto lead = (std::ptrdiff_t)(sequence - position);
            if (lead == 0)
            {
                if (tail.compare_exchange_weak(position, position + 1, std::memory_order_relaxed))
                {
                    cell.item = item;
                    cell.sequence.store(position + 1, std::memory_order_release);
                    if (pushedAt != nullptr)
                        *pushedAt = position;
                    return true;
                }
            }
            else if (lead < 0)
                return false; // full
            else
                position = tail.load(std::memory_order_relaxed);
        }
    }

    // False when nothing is left, or when the next item's push has not finished yet (it pops next time).
    bool pop(T& item)
    {
        size_t position = head.load(std::memory_order_relaxed);
        for (;;)
        {
            Cell& cell = cells[position & mask];
            const size_t sequence = cell.sequence.load(std::memory_order_acquire);
            const auto lead = (std::ptrdiff_t)(sequence - (position + 1));
            if (lead == 0)
            {
                if (head.compare_exchange_weak(position, position + 1, std::memory_order_relaxed))
                {
                    item = cell.item;
                    cell.sequence.store(position + Capacity, std::memory_order_release);
                    return true;
                }
            }
            else if (lead < 0)
                return false;
            else
                position = head.load(std::memory_order_relaxed);
        }
    }

    // Items claimed for a push so far, finished or not: a pushed item's position is below it.
    size_t pushedSoFar() const { return tail.load(std::memory_order_acquire); }
    // Items popped so far: every item at a position below it has left the queue.
    size_t poppedSoFar() const { return head.load(std::memory_order_acquire); }

private:
    static constexpr size_t mask = Capacity - 1;
    struct Cell
    {
        std::atomic<size_t> sequence;
        T item{};
    };
    Cell cells[Capacity];
    alignas(64) std::atomic<size_t> head{0};
    alignas(64) std::atomic<size_t> tail{0};
};
