#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

#include "core/DravelAudioProcessor.h"

// A host that automates from its own thread while its audio thread renders, and a message thread that
// saves and restores the state and draws phase maps meanwhile. Run long under the thread sanitizer by
// scripts/sanitize.sh (TORVEX_STORM_SECONDS); the regular suite runs a short storm.

namespace
{
double stormSeconds()
{
    if (const char* text = std::getenv("TORVEX_STORM_SECONDS"))
    {
        const double s = std::atof(text);
        if (s > 0.0)
            return s;
    }
    return 1.0;
}

constexpr int stormBlock = 256;
constexpr int learnedController = 21;
} // namespace

TEST(ParameterStorm, EveryParameterFromAnotherThreadWhileTheAudioThreadRenders)
{
    DravelAudioProcessor p;
    p.prepareToPlay(48000.0, stormBlock);
    p.instrument.controllerMap[learnedController] = 409; // "Master Polyphony Size"
    p.instrument.setAftertouchTarget(411);               // "Master Unison"

    std::atomic<bool> stop{false};
    std::atomic<long> blocks{0}, parameterRounds{0}, stateRounds{0};
    std::atomic<int> badSample{-1};

    std::thread audio(
        [&]
        {
            std::mt19937 random(7);
            juce::AudioBuffer<float> buffer(2, stormBlock);
            juce::MidiBuffer midi;
            int note = 36;
            while (!stop.load())
            {
                midi.clear();
                midi.addEvent(juce::MidiMessage::noteOn(1, note, (juce::uint8)(40 + random() % 80)),
                              (int)(random() % stormBlock));
                midi.addEvent(juce::MidiMessage::noteOff(1, 36 + (note + 17) % 48),
                              (int)(random() % stormBlock));
                midi.addEvent(juce::MidiMessage::controllerEvent(1, learnedController, (int)(random() % 128)),
                              (int)(random() % stormBlock));
                midi.addEvent(juce::MidiMessage::aftertouchChange(1, note, (int)(random() % 128)),
                              (int)(random() % stormBlock));
                midi.addEvent(juce::MidiMessage::pitchWheel(1, (int)(random() % 16384)),
                              (int)(random() % stormBlock));
                note = 36 + (note - 36 + 7) % 48;
                {
                    // As the plug-in wrapper calls it.
                    const juce::ScopedLock sl(p.getCallbackLock());
                    p.processBlock(buffer, midi);
                }
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < stormBlock; ++i)
                        if (!std::isfinite(buffer.getSample(ch, i)) && badSample.load() < 0)
                            badSample.store((int)(blocks.load() * stormBlock + i));
                ++blocks;
            }
        });

    std::thread automation(
        [&]
        {
            std::mt19937 random(11);
            std::uniform_real_distribution<float> unit(0.0f, 1.0f);
            std::vector<int> order((size_t)PluginApp::numParameters);
            for (int i = 0; i < PluginApp::numParameters; ++i)
                order[(size_t)i] = i;
            while (!stop.load())
            {
                // Every parameter once per round, in a new order each time.
                std::shuffle(order.begin(), order.end(), random);
                for (size_t i = 0; i < order.size() && !stop.load(); ++i)
                {
                    p.setParameter(order[i], unit(random));
                    // Paced like a host's automation, so that voices sound between rebuilds.
                    if (i % 16 == 15)
                        std::this_thread::sleep_for(std::chrono::microseconds(100));
                }
                ++parameterRounds;
            }
        });

    std::thread message(
        [&]
        {
            std::mt19937 random(13);
            std::uniform_real_distribution<float> unit(0.0f, 1.0f);
            while (!stop.load())
            {
                juce::MemoryBlock state;
                p.getStateInformation(state);
                p.setStateInformation(state.getData(), (int)state.getSize());
                for (int op = 0; op < 4; ++op)
                    p.instrument.setPhaseMapPoints(
                        op, {{0.0f, unit(random)}, {unit(random), unit(random)}, {1.0f, 1.0f}},
                        {1.0f, 2.0f * unit(random), 1.0f});
                // The sequencer page draws on the grids and rebuilds while the patterns play.
                for (auto* sequencer : p.instrument.sequencers)
                {
                    auto& grid = sequencer->getMap();
                    for (int step = 0; step < DvSeqMap::maxSteps; ++step)
                    {
                        grid.setNormalisedValue((int)(unit(random) * DvSeqMap::numRows), step, unit(random));
                        grid.onOff[(size_t)step] = unit(random) < 0.8f;
                        grid.link[(size_t)step] = unit(random) < 0.2f;
                    }
                    sequencer->rebuildEvents();
                    sequencer->collectPlayedNotes();
                }
                // The morph panel between state loads: corners, the path and the lists, while the host's
                // automation moves the main point and switches the motion and its hold.
                Snapshot& snapshot = p.instrument.snapshot;
                for (int edit = 0; edit < 20 && !stop.load(); ++edit)
                {
                    const int k = (int)(random() % 4);
                    snapshot.storeCorner(k);
                    snapshot.addMotionPoint({unit(random), unit(random)});
                    snapshot.moveMotionPoint((int)(random() % 8), {unit(random), unit(random)});
                    if (snapshot.getNumMotionPoints() > 6)
                        snapshot.removeMotionPoint((int)(random() % 8));
                    snapshot.setOperatorInMorph(k, edit % 3 != 0);
                    if (edit % 5 == 0)
                        snapshot.removeMorphParameter(284);
                    snapshot.addMorphParameter(284);
                    snapshot.setStoredCornerValue(k, 284, unit(random));
                    (void)snapshot.getMorphParameters();
                    (void)snapshot.getCornerPoints(k);
                    (void)snapshot.getBlendedPoints();
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
                ++stateRounds;
            }
        });

    std::this_thread::sleep_for(std::chrono::duration<double>(stormSeconds()));
    // However slow the machine, every thread has done its part before the storm ends.
    while (blocks.load() < 20 || parameterRounds.load() < 2 || stateRounds.load() < 2)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    stop.store(true);
    audio.join();
    automation.join();
    message.join();

    EXPECT_EQ(badSample.load(), -1) << "first sample that is not a number";
}
