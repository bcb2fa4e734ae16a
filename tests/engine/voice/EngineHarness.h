#pragma once

#include "support/AudioAnalysis.h"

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
