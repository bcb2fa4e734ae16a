/*
 * Works out the coefficients of a fourth-order low-pass filter and clears its history.
 * designForOversampling takes the cutoff from the host rate and passes it to design with the
 * oversampled rate. The a and b written there are what process reads for each sample, so a new
 * design takes effect from the next sample on.
 */
#include "engine/dsp/ButterworthLowpass.h"

#include <algorithm>
#include <cmath>
#include <complex>

#include "engine/EngineMath.h"

namespace
{
constexpr double pi = 3.14159265358979323846;
}

void ButterworthLowpass::design(float cutoffHz, float sampleRate)
{
    if (!engine_math::isPositiveFinite(cutoffHz) || !engine_math::isPositiveFinite(sampleRate))
        return;
    // At or above the Nyquist frequency the poles reach -1 and the filter rings without end.
    cutoffHz = std::min(cutoffHz, maxCutoffRatio * sampleRate);
    const float fcf = cutoffHz / (sampleRate * 0.5f);
    const float theta = (float)pi * fcf;
    const float s = (float)std::sin((double)theta);
    const float c = (float)std::cos((double)theta);

    // Poles of the analogue prototype mapped through the bilinear transform; multiply out
    // (X + p0)(X + p1)(X + p2)(X + p3) one factor at a time.
    std::complex<float> coeffs[4] = {};
    for (int k = 0; k < 4; ++k)
    {
        // The last two angles mirror the first two: equal sines, opposite cosines. The poles
        // therefore form conjugate pairs and the product's imaginary parts cancel, apart from
        // rounding.
        const double phi = pi * (double)(2 * k + 1) / 8.0;
        const float d = 1.0f + s * (float)std::sin(phi);
        const std::complex<float> p(-c / d, -s * (float)std::cos(phi) / d);
        // j runs downward so that coeffs[j - 1] still belongs to the previous product when it is
        // read.
        for (int j = 3; j >= 1; --j)
            coeffs[j] += p * coeffs[j - 1];
        coeffs[0] += p;
    }
    a[0] = 1.0f;
    for (int j = 0; j < 4; ++j)
        a[j + 1] = coeffs[j].real();

    const float halfSin = (float)std::sin((double)theta / 2.0);
    // The denominator sums to 16 x sf at DC, as do the binomial weights times sf, hence the unit
    // gain.
    const float sf = (halfSin * halfSin * halfSin * halfSin) /
                     ((1.0f + s * (float)std::sin(pi / 8.0)) * (1.0f + s * (float)std::sin(3.0 * pi / 8.0)));
    const float binomial[5] = {1.0f, 4.0f, 6.0f, 4.0f, 1.0f};
    for (int j = 0; j < 5; ++j)
        b[j] = sf * binomial[j];
}

float ButterworthLowpass::cutoffForHostRate(double hostRate)
{
    // A host rate of 22050 Hz gives 9000 Hz.
    const double scaled = hostRate * (double)decimationCutoffHz / 44100.0;
    return scaled < (double)decimationCutoffHz ? (float)scaled : decimationCutoffHz;
}

bool ButterworthLowpass::designForOversampling(double hostRate, int factor)
{
    if (!engine_math::isPositiveFinite(hostRate) || factor < 1)
        return false;
    const float oversampledRate = (float)((double)factor * hostRate);
    design(cutoffForHostRate(hostRate), oversampledRate);
    return true;
}

void ButterworthLowpass::reset()
{
    for (int i = 0; i < 4; ++i)
    {
        x[i] = 0.0f;
        y[i] = 0.0f;
    }
}
