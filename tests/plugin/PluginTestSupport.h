#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>
#include <vector>

// What the tests of the built plug-in share: its vendor-specific calls and a measure of brightness.

constexpr juce::int32 effVendorSpecific = 50;

inline juce::pointer_sized_int vendorCall(juce::AudioPluginInstance& plugin, juce::int32 index,
                                          juce::pointer_sized_int value, float opt)
{
    return juce::VSTPluginFormat::dispatcher(&plugin, effVendorSpecific, index, value, nullptr, opt);
}

// How bright each 50 ms of the left channel is: the RMS of the first difference over the RMS of the
// signal, which rises with the share of high partials.
inline std::vector<double> brightnessOverTime(const juce::AudioBuffer<float>& audio, double from, double to)
{
    std::vector<double> result;
    const int window = 2205;
    const float* x = audio.getReadPointer(0);
    for (int start = (int)(from * 44100.0);
         start + window <= std::min(audio.getNumSamples(), (int)(to * 44100.0)); start += window)
    {
        double energy = 0.0, slope = 0.0;
        for (int i = start + 1; i < start + window; ++i)
        {
            energy += (double)x[i] * x[i];
            slope += ((double)x[i] - x[i - 1]) * ((double)x[i] - x[i - 1]);
        }
        result.push_back(energy > 0.0 ? std::sqrt(slope / energy) : 0.0);
    }
    return result;
}
