#pragma once

#include <array>
#include <atomic>
#include <cstddef>

// Fixed-capacity queue of (code, value) pairs: any thread pushes without allocating or locking, the
// message thread pops. A full queue drops the new pair (the editor refreshes itself on the next one).
class EditorNotificationQueue
{
public:
    static constexpr size_t capacity = 256;

    EditorNotificationQueue()
    {
        for (size_t i = 0; i < capacity; ++i)
            cells[i].sequence.store(i, std::memory_order_relaxed);
    }

    bool push(int code, int value)
    {
        size_t pos = enqueuePos.load(std::memory_order_relaxed);
        for (;;)
        {
            Cell& cell = cells[pos % capacity];
            const size_t seq = cell.sequence.load(std::memory_order_acquire);
            const auto diff = (std::ptrdiff_t)seq - (std::ptrdiff_t)pos;
            if (diff == 0)
            {
                if (enqueuePos.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed))
                {
                    cell.code = code;
                    cell.value = value;
                    cell.sequence.store(pos + 1, std::memory_order_release);
                    return true;
                }
            }
            else if (diff < 0)
                return false;
            else
                pos = enqueuePos.load(std::memory_order_relaxed);
        }
    }

    // Single consumer.
    bool pop(int& code, int& value)
    {
        const size_t pos = dequeuePos.load(std::memory_order_relaxed);
        Cell& cell = cells[pos % capacity];
        const size_t seq = cell.sequence.load(std::memory_order_acquire);
        if ((std::ptrdiff_t)seq - (std::ptrdiff_t)(pos + 1) < 0)
            return false;
        code = cell.code;
        value = cell.value;
        dequeuePos.store(pos + 1, std::memory_order_relaxed);
        cell.sequence.store(pos + capacity, std::memory_order_release);
        return true;
    }

    void clear()
    {
        int c, v;
        while (pop(c, v))
        {
        }
    }

private:
    struct Cell
    {
        std::atomic<size_t> sequence{0};
        int code = 0;
        int value = 0;
    };

    std::array<Cell, capacity> cells;
    std::atomic<size_t> enqueuePos{0};
    std::atomic<size_t> dequeuePos{0};
};
