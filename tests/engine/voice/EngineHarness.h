#pragma once

#include <cmath>
#include <memory>
#include <vector>

#include "../FakePluginApp.h"
#include "engine/Instrument.h"

// An engine on a fake plug-in, prepared at 44100 Hz with 2x oversampling, fed MIDI and rendered in blocks.
struct EngineHarness
{
    FakePluginApp app;
    std::unique_ptr<Instrument> engine;
    std::vector<float> left, right;

    explicit EngineHarness(double rate = 44100.0)
    {
        app.setSampleRate(rate);
        engine = std::make_unique<Instrument>(&app);
        engine->prepare();
        // Let the template operators build and crossfade their first tables, then forget the set-up.
        render(1024);
        clearOutput();
        app.notifications.clear();
        app.parameterWrites.clear();
        app.reapplied.clear();
    }

    // Renders n samples with the given events at sample 0; appends to left and right.
    void render(int n, const std::vector<juce::MidiMessage>& events = {})
    {
        juce::MidiBuffer midi;
        for (const auto& e : events)
            midi.addEvent(e, 0);
        constexpr int block = 256;
        std::vector<float> l(block), r(block);
        bool first = true;
        for (int done = 0; done < n; done += block)
        {
            const int count = std::min(block, n - done);
            float* channels[2] = {l.data(), r.data()};
            juce::MidiBuffer empty;
            engine->render(channels, 2, first ? midi : empty, count);
            first = false;
            left.insert(left.end(), l.begin(), l.begin() + count);
            right.insert(right.end(), r.begin(), r.begin() + count);
        }
    }

    void send(const juce::MidiMessage& m) { engine->handleMidiMessage(m, false); }
    void noteOn(int note, int velocity = 100)
    {
        send(juce::MidiMessage::noteOn(1, note, (juce::uint8)velocity));
    }
    void noteOff(int note) { send(juce::MidiMessage::noteOff(1, note)); }

    int activeVoices() const
    {
        int n = 0;
        for (int i = 0; i < engine->voicePool.getSlotCount(); ++i)
            n += engine->voicePool.getSlot(i)->active ? 1 : 0;
        return n;
    }

    void clearOutput()
    {
        left.clear();
        right.clear();
    }
};

inline float peakOf(const std::vector<float>& x, size_t from = 0)
{
    float p = 0.0f;
    for (size_t i = from; i < x.size(); ++i)
        p = std::max(p, std::abs(x[i]));
    return p;
}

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
