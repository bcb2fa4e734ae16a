#pragma once

#include <cmath>
#include <vector>

// Frequency measurements for tests that listen to what the engine or the plug-in renders.

inline double scanPeak(const std::vector<double>& w, double rate, double lo, double hi, double step)
{
    const size_t n = w.size();
    double best = lo, bestMag = -1.0;
    for (double f = lo; f <= hi; f += step)
    {
        // Goertzel.
        const double c = 2.0 * std::cos(2.0 * M_PI * f / rate);
        double s1 = 0.0, s2 = 0.0;
        for (size_t i = 0; i < n; ++i)
        {
            const double s0 = w[i] + c * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        const double mag = s1 * s1 + s2 * s2 - c * s1 * s2;
        if (mag > bestMag)
        {
            bestMag = mag;
            best = f;
        }
    }
    return best;
}

// The frequency in [lo, hi] with the largest Hann-windowed DFT magnitude: a 0.5 Hz scan, then 0.005 Hz
// steps around its best.
inline double dominantFrequency(const std::vector<float>& x, double rate, double lo, double hi)
{
    const size_t n = x.size();
    std::vector<double> w(n);
    for (size_t i = 0; i < n; ++i)
        w[i] = x[i] * (0.5 - 0.5 * std::cos(2.0 * M_PI * (double)i / (double)(n - 1)));
    const double coarse = scanPeak(w, rate, lo, hi, 0.5);
    return scanPeak(w, rate, coarse - 1.0, coarse + 1.0, 0.005);
}
