#pragma once

#include <random>
#include <vector>

// Repeatable white noise in [-1, 1) for tests and benchmarks.
inline std::vector<float> randomSignal(size_t n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> v(n);
    for (auto& x : v)
        x = dist(gen);
    return v;
}
