#include "CabinetGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace cabinet_generator
{
namespace
{
constexpr double rate = 44100.0;
constexpr int n = Target::length;
// The recording's hiss relative to the room's first reflections (about one step of 16 bits at the
// room levels the search settles on).
constexpr double noiseFloor = 0.0004;

// Cookbook sections in double precision, run over the whole response.
struct Section
{
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;

    static Section make(double b0, double b1, double b2, double a0, double a1, double a2)
    {
        return {b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
    }
    static Section highPass(double hz, double q)
    {
        const double w = 2 * M_PI * hz / rate, cs = std::cos(w), alpha = std::sin(w) / (2 * q);
        return make((1 + cs) / 2, -(1 + cs), (1 + cs) / 2, 1 + alpha, -2 * cs, 1 - alpha);
    }
    static Section lowPass(double hz, double q)
    {
        const double w = 2 * M_PI * hz / rate, cs = std::cos(w), alpha = std::sin(w) / (2 * q);
        return make((1 - cs) / 2, 1 - cs, (1 - cs) / 2, 1 + alpha, -2 * cs, 1 - alpha);
    }
    static Section peak(double hz, double q, double db)
    {
        const double w = 2 * M_PI * hz / rate, cs = std::cos(w), alpha = std::sin(w) / (2 * q);
        const double A = std::pow(10.0, db / 40.0);
        return make(1 + alpha * A, -2 * cs, 1 - alpha * A, 1 + alpha / A, -2 * cs, 1 - alpha / A);
    }

    void run(std::vector<double>& x) const
    {
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (auto& v : x)
        {
            const double y = b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = v;
            y2 = y1;
            y1 = y;
            v = y;
        }
    }
};

// The speaker and microphone: a windowed-sinc pulse centred at `centre`, whose leading ripples reach
// back to the first sample, then the cabinet's filters.
std::vector<double> body(int centre)
{
    std::vector<double> x((size_t)n, 0.0);
    constexpr double cutoff = 5200.0 / rate;
    constexpr int half = 24;
    for (int i = centre - half; i <= centre + half; ++i)
    {
        if (i < 0)
            continue;
        const double t = i - centre;
        const double sinc = t == 0 ? 2 * cutoff : std::sin(2 * M_PI * cutoff * t) / (M_PI * t);
        const double window = 0.42 + 0.5 * std::cos(M_PI * t / half) + 0.08 * std::cos(2 * M_PI * t / half);
        x[(size_t)i] = sinc * window;
    }
    for (const auto& s :
         {Section::highPass(82.0, 0.8), Section::peak(115.0, 1.4, 5.0), Section::peak(450.0, 0.9, -3.0),
          Section::peak(1900.0, 1.8, 3.5), Section::peak(3300.0, 2.5, 4.0), Section::lowPass(5000.0, 0.75)})
        s.run(x);
    return x;
}

// The room and the box's air load: decaying noise (a fixed generator, so every run is the same)
// coloured by the cabinet's own filters, over a faint noise floor that lasts until the recording was
// cut at firstZero; and a slow positive swell that sets the response's sum.
std::vector<double> tail()
{
    std::vector<double> x((size_t)n, 0.0), floor((size_t)n, 0.0);
    uint32_t state = 0x2545F491u;
    auto white = [&state]
    {
        state = state * 1664525u + 1013904223u;
        return (double)(state >> 8) / (double)(1u << 24) * 2.0 - 1.0;
    };
    for (int i = 24; i < Target::firstZero; ++i)
        x[(size_t)i] = white() * std::exp(-(i - 24) / 700.0);
    for (const auto& s :
         {Section::highPass(82.0, 0.8), Section::lowPass(5000.0, 0.75), Section::lowPass(5000.0, 0.75)})
        s.run(x);
    for (int i = 0; i < Target::firstZero; ++i)
        x[(size_t)i] += noiseFloor * white();
    return x;
}

std::vector<double> swell()
{
    std::vector<double> x((size_t)n, 0.0);
    for (int i = Target::peakIndex; i < Target::firstZero; ++i)
    {
        const double t = i - Target::peakIndex;
        x[(size_t)i] = (1.0 - std::exp(-t / 40.0)) * std::exp(-t / 350.0);
    }
    return x;
}

double energyShareOf(const std::vector<int16_t>& q, int count)
{
    double head = 0.0, total = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const double e = (double)q[(size_t)i] * q[(size_t)i];
        total += e;
        if (i < count)
            head += e;
    }
    return total > 0.0 ? head / total : 0.0;
}

long sumOf(const std::vector<int16_t>& q)
{
    long s = 0;
    for (auto v : q)
        s += v;
    return s;
}

std::vector<int16_t> quantise(const std::vector<double>& shape, double scale)
{
    std::vector<int16_t> q((size_t)n, 0);
    for (int i = 0; i < Target::firstZero; ++i)
        q[(size_t)i] = (int16_t)std::clamp(std::lround(shape[(size_t)i] * scale), -32768L, 32767L);
    q[0] = (int16_t)Target::firstValue;
    q[Target::peakIndex] = (int16_t)Target::peakValue;
    return q;
}

// Nudges low-level tail samples by one step at a time, spread over the tail, until the sum is right.
void settleSum(std::vector<int16_t>& q)
{
    long diff = Target::sum - sumOf(q);
    const int from = 1200, to = Target::firstZero - 1;
    int i = from;
    while (diff != 0)
    {
        const int step = diff > 0 ? 1 : -1;
        q[(size_t)i] = (int16_t)(q[(size_t)i] + step);
        diff -= step;
        i = i + 7 <= to ? i + 7 : from + (i + 7 - to) % 7;
    }
}
} // namespace

std::vector<int16_t> generate()
{
    // Centre the pulse where the filtered response peaks at peakIndex.
    std::vector<double> shaped;
    for (int centre = 4; centre < 40 && shaped.empty(); ++centre)
    {
        auto b = body(centre);
        int peak = 0;
        for (int i = 1; i < n; ++i)
            if (std::fabs(b[(size_t)i]) > std::fabs(b[(size_t)peak]))
                peak = i;
        if (peak == Target::peakIndex && b[(size_t)peak] > 0.0)
            shaped = std::move(b);
    }
    if (shaped.empty())
        return {};
    const double toPeak = Target::peakValue / shaped[Target::peakIndex];
    for (auto& v : shaped)
        v *= toPeak;

    const auto room = tail();
    const auto air = swell();
    double airSum = 0.0;
    for (auto v : air)
        airSum += v;

    // The room level sets how much energy lies past the first energyCount samples; the air level then
    // brings the sum close, and single steps make it exact.
    auto build = [&](double roomLevel)
    {
        std::vector<double> x = shaped;
        for (int i = 0; i < n; ++i)
            x[(size_t)i] += roomLevel * room[(size_t)i];
        double s = 0.0;
        for (int i = 0; i < Target::firstZero; ++i)
            s += std::round(x[(size_t)i]);
        const double airLevel = (Target::sum - s) / airSum;
        for (int i = 0; i < n; ++i)
            x[(size_t)i] += airLevel * air[(size_t)i];
        auto q = quantise(x, 1.0);
        settleSum(q);
        if (q[Target::firstZero - 1] == 0)
            q[Target::firstZero - 1] = 1;
        settleSum(q);
        return q;
    };

    double lo = 0.0, hi = 20000.0;
    std::vector<int16_t> best;
    for (int iteration = 0; iteration < 200; ++iteration)
    {
        const double mid = 0.5 * (lo + hi);
        auto q = build(mid);
        const double within = energyShareOf(q, Target::energyCount);
        const double before = energyShareOf(q, Target::energyCount - 1);
        if (within >= Target::energyShare && before < Target::energyShare && check(q).empty())
        {
            best = std::move(q);
            break;
        }
        if (within >= Target::energyShare)
            lo = mid; // still more than 99 % early: a louder room
        else
            hi = mid;
    }
    return best;
}

std::vector<std::string> check(const std::vector<int16_t>& q)
{
    std::vector<std::string> misses;
    if ((int)q.size() != n)
        return {"length " + std::to_string(q.size())};
    if (q[0] != Target::firstValue)
        misses.push_back("first sample " + std::to_string(q[0]));
    if (q[Target::peakIndex] != Target::peakValue)
        misses.push_back("peak sample " + std::to_string(q[Target::peakIndex]));
    for (int i = 0; i < n; ++i)
        if (i != Target::peakIndex && std::abs((int)q[(size_t)i]) >= Target::peakValue)
            misses.push_back("sample " + std::to_string(i) + " reaches the peak");
    if (sumOf(q) != Target::sum)
        misses.push_back("sum " + std::to_string(sumOf(q)));
    for (int i = Target::firstZero; i < n; ++i)
        if (q[(size_t)i] != 0)
            misses.push_back("sample " + std::to_string(i) + " is not 0");
    if (q[Target::firstZero - 1] == 0)
        misses.push_back("the response ends before " + std::to_string(Target::firstZero));
    if (energyShareOf(q, Target::energyCount) < Target::energyShare)
        misses.push_back("too little energy in the first " + std::to_string(Target::energyCount));
    if (energyShareOf(q, Target::energyCount - 1) >= Target::energyShare)
        misses.push_back("99 % of the energy already in the first " +
                         std::to_string(Target::energyCount - 1));
    return misses;
}

std::string toSource(const std::vector<int16_t>& q)
{
    std::ostringstream out;
    out << "// Generated by torvex-cabinet-generator (resources/cabinet); do not edit.\n";
    for (size_t i = 0; i < q.size(); ++i)
        out << q[i] << (i + 1 < q.size() ? "," : "") << ((i + 1) % 16 == 0 ? "\n" : " ");
    out << "\n";
    return out.str();
}
} // namespace cabinet_generator
