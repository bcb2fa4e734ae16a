#pragma once

// Fourth-order Butterworth low-pass in direct form I, single precision: the decimation filter of one
// operator's oversampled signal. A plain record: coefficients, four past inputs and four past outputs.
struct ButterworthLowpass
{
    // The cutoff used at 44100 Hz; lower host rates scale it down with the rate (see cutoffForHostRate).
    static constexpr float decimationCutoffHz = 18000.0f;

    // A new record holds the coefficients of a cutoff at the Nyquist frequency (22050 Hz at 44100 Hz); its
    // owner designs it before use.
    float a[5] = {1.0f, 4.0f, 6.0f, 4.0f, 1.0f}; // denominator; a[0] is 1 after every design
    float b[5] = {1.0f, 4.0f, 6.0f, 4.0f, 1.0f}; // numerator, unit gain at DC
    float x[4] = {};                             // x[n-1] .. x[n-4]
    float y[4] = {};                             // y[n-1] .. y[n-4]

    // Cutoffs are kept at or below this fraction of the rate.
    static constexpr float maxCutoffRatio = 0.49f;

    // Bilinear-transform design with -3.01 dB at cutoffHz; keeps the history. Allocates nothing. A cutoff
    // or rate that is not finite and positive changes nothing.
    void design(float cutoffHz, float sampleRate);

    // Designs for decimating factor-times oversampled audio back to hostRate: the cutoff is
    // cutoffForHostRate (hostRate) at the oversampled rate factor x hostRate (single-precision product).
    // Returns false and changes nothing for a rate that is not finite and positive or a factor below 1.
    // Call it whenever the host rate or the oversampling factor changes.
    bool designForOversampling(double hostRate, int factor);

    // 18000 Hz at 44100 Hz and above; below, the same fraction (0.408) of the host rate, so the -3 dB point
    // stays under the host's Nyquist frequency at every rate and factor.
    static float cutoffForHostRate(double hostRate);

    // Whether oversampled audio at this factor goes through the decimator at all (factor 2 or more).
    static bool isUsedAtFactor(int factor) { return factor >= 2; }

    float process(float in)
    {
        const float out = (b[0] * in + b[1] * x[0] + b[2] * x[1] + b[3] * x[2] + b[4] * x[3] - a[1] * y[0] -
                           a[2] * y[1] - a[3] * y[2] - a[4] * y[3]) /
                          a[0];
        x[3] = x[2];
        x[2] = x[1];
        x[1] = x[0];
        x[0] = in;
        y[3] = y[2];
        y[2] = y[1];
        y[1] = y[0];
        y[0] = out;
        return out;
    }

    // One oversampled step as the voice runs it: at factor 2 or more the sample goes through the filter; at
    // factor 1 it passes unchanged and the history is left as it was.
    float processAtFactor(float in, int factor) { return isUsedAtFactor(factor) ? process(in) : in; }

    void reset();
};
