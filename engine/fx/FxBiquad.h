#pragma once

#include <cstdint>

// One cookbook biquad section in direct form I, single precision: the effects' equaliser bands, the
// delay's echo filters and the reverb's wet equaliser. A new section outputs 0 until it is designed.
struct FxBiquad
{
    enum Type : int32_t
    {
        lowPass = 0,
        highPass = 1,
        bandPass = 2, // 0 dB at the centre
        peaking = 4,
        lowShelf = 5,
        highShelf = 6
    };

    // Design frequencies stay below this share of the rate: at and above half the rate the cookbook
    // formulas turn unstable.
    static constexpr double maxFrequencyRatio = 0.45;
    static constexpr double minFrequencyHz = 1.0;

    float freq = 0.0f;  // as asked for; the design may use less (see maxFrequencyRatio)
    float width = 0.0f; // Q, or bandwidth in octaves
    float gainDb = 0.0f;
    int32_t type = highPass;
    bool useBandwidth = false;
    double alpha = 0.0;
    double a0 = 0.0, a1 = 0.0, a2 = 0.0;
    double b0 = 0.0, b1 = 0.0, b2 = 0.0;
    float nb0 = 0.0f, nb1 = 0.0f, nb2 = 0.0f, na1 = 0.0f, na2 = 0.0f;
    float y1 = 0.0f, y2 = 0.0f, x1 = 0.0f, x2 = 0.0f;

    // New coefficients; the state runs on, so a sounding section can be designed again. Widths are Q
    // unless useBandwidth (octaves; the shelves always take Q). A value that is not finite, a width
    // that is not above 0 or a rate that is not above 0 changes nothing.
    void design(int type, double freq, double sampleRate, double width, double gainDb, bool useBandwidth);
    // The last design again at another rate.
    void redesign(double sampleRate);
    void clear() { y1 = y2 = x1 = x2 = 0.0f; }

    float process(float x)
    {
        const float y = nb0 * x + nb1 * x1 + nb2 * x2 - na1 * y1 - na2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }

    // Magnitude of the current design at hz (for tests and displays).
    double magnitudeAt(double hz, double sampleRate) const;

    // count sections in series on each channel over n samples, the left chain left[0], left[1], ... and
    // the right chain alike, both channels side by side in one vector. Each lane takes process's
    // operations in process's order, so the output is the same to the bit. count is 1 to maxChain;
    // another count changes nothing.
    static constexpr int maxChain = 3;
    static void processChains(FxBiquad* const* left, FxBiquad* const* right, int count, float* l, float* r,
                              int n);
};

// Three sections per channel in series: the engine's equaliser and the reverb's wet-signal equaliser.
struct FxEq
{
    static constexpr int numBands = 3;

    int32_t first = 0, last = numBands - 1;
    FxBiquad left[numBands], right[numBands];

    // Designs a band on both channels alike.
    void design(int band, int type, double freq, double sampleRate, double width, double gainDb,
                bool useBandwidth);
    void redesign(double sampleRate);
    void clear();

    void process(float& l, float& r)
    {
        for (int band = first; band <= last; ++band)
        {
            l = left[band].process(l);
            r = right[band].process(r);
        }
    }
    // process over n samples.
    void processBlock(float* l, float* r, int n);
};
