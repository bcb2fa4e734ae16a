#pragma once

#include <atomic>

// A scalar shared between threads without ordering needs: reads and writes are whole and relaxed,
// and it reads like the plain field it replaces.
template <typename T> class Relaxed
{
public:
    Relaxed(T v = T()) : value(v) {}
    Relaxed(const Relaxed& other) : value(other.get()) {}
    Relaxed& operator=(const Relaxed& other)
    {
        set(other.get());
        return *this;
    }
    Relaxed& operator=(T v)
    {
        set(v);
        return *this;
    }
    operator T() const { return get(); }
    T get() const { return value.load(std::memory_order_relaxed); }
    void set(T v) { value.store(v, std::memory_order_relaxed); }

private:
    std::atomic<T> value;
};
