#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "core/PluginApp.h"
#include "engine/Relaxed.h"
#include "engine/Smoothing.h"
#include "engine/StandIns.h"

// The sound engine of one plug-in instance: owns every engine object and renders stereo output one
// sample at a time.
class Instrument : public ModulatorListener
{
public:
    static constexpr int numVoiceSynths = 24;
    static constexpr int numGlobalSlots = 136;
    static constexpr int numControllers = 130;

    explicit Instrument(PluginApp* app);
    ~Instrument() override;

    void prepare();
    void tempoChanged();
    void render(float* const* channels, int numChannels, juce::MidiBuffer& midi, int numSamples);

    void modulationValueChanged(const MacroControl&, float) override {}

    // Slot of a global destination id (the 152 ids less the per-voice ones), or nullptr.
    MacroControl* getGlobalSlot(int destinationId);
    int getControlPeriod() const { return controlPeriod; }

    PluginApp* app;
    Relaxed<double> songPosition{0.0};
    juce::CriticalSection engineLock;
    Relaxed<bool> bulkPointEdit{false};
    Relaxed<int> polyphony{8};
    VoicePool voicePool;
    ModulatorBank modulatorBank;
    NoteTracker noteTracker;
    juce::OwnedArray<Synth> voiceSynths;
    juce::Array<MacroControl*> playingLists[8];
    Synth templateSynth;
    MacroControl globalSlots[numGlobalSlots];
    juce::Array<MacroControl*> globalUpdateList;
    FxEq equaliser;
    FxDelay delay;
    FxPhaser phaserLeft, phaserRight;
    FxChorus chorus;
    FxReverb reverb;
    FxDistortion distortionLeft, distortionRight;

    enum EffectSwitch
    {
        fxEqualiser,
        fxChorus,
        fxPhaser,
        fxDelay,
        fxReverb,
        fxDistortion,
        numEffectSwitches
    };
    Relaxed<bool> effectSwitches[numEffectSwitches];

    int controlCounter = 0, tableCounter = 0, modulationCounter = 0;
    Relaxed<int> operatorRoutes[4];
    Relaxed<int> filterSeries{0};
    Relaxed<int> unisonCount{1}, unisonDetune{25}, unisonWidth{60};
    LinearRamp operatorGains[4];
    Relaxed<float> operatorPans[4];
    Relaxed<bool> mono{false};
    Relaxed<float> glide{0.0f};
    Relaxed<bool> legato{false};
    Relaxed<bool> sequencerOn{false}, sequencerHold{false}, sequencerInputQuantize{false};
    Relaxed<int> activeSequencer{0};
    juce::OwnedArray<DvSequencer> sequencers;
    juce::OwnedArray<DvModSequencer> modSequencers;
    Snapshot snapshot;
    const float* velocityCurve;
    Relaxed<float> pitchBendRatio{1.0f};
    OnePoleSmoother masterGain;
    int controllerMap[numControllers];
    Relaxed<int> aftertouchTarget{-1}, controllerLearnTarget{-1}, keySwitchLearn{-1};
    Relaxed<int> keySwitchNotes[8];
    Relaxed<float> concertPitchRatio{1.0f};
    juce::CriticalSection routingLock;
    int controlPeriod = 441;

    // Entry v = v / 127: the velocity curve the engine starts with.
    static const float* linearVelocityCurve();

private:
    void smoothFilterCutoffs() {}
    void smoothDistortionDrive() {}
    void reapply(std::initializer_list<int> indices);

    JUCE_DECLARE_NON_COPYABLE(Instrument)
};
