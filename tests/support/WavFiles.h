#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

// A reader over a WAV file the program wrote, or null when it is no readable WAV.
inline std::unique_ptr<juce::AudioFormatReader> openWav(const juce::File& file)
{
    juce::WavAudioFormat wav;
    return std::unique_ptr<juce::AudioFormatReader>(
        wav.createReaderFor(file.createInputStream().release(), true));
}
