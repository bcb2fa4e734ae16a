#pragma once

#include <memory>

#include "engine/Relaxed.h"
#include "engine/modulation/Modulator.h"

class Instrument;

// The eight drawn modulators and the velocity follower of one engine, the key switch that selects one
// of the eight, and the crossfaded copy of the selected curve that key-switch-following slots read.
class ModulatorBank
{
public:
    static constexpr int numModulators = 8;
    static constexpr int crossfadeSamples = 200;

    explicit ModulatorBank(Instrument* owner);
    ~ModulatorBank();

    // 0-7 the drawn modulators; 8 or more the velocity follower; null below 0.
    Modulator* getModulator(int index);
    AtkRlsModulator& getVelocityModulator() { return *velocity; }

    // "Length Time" in its units (while not synced).
    void setModulatorLength(int m, float units);
    // "Length" item - 1 (while synced): that many beats of the tempo block.
    void setModulatorSyncRate(int m, int rateIndex);
    void setModulatorStartOffset(int m, float normalised);
    void setModulatorFreeRun(int m, bool on);
    void setModulatorRetrigger(int m, bool on);
    // Through the engine's setting queue (Instrument::setModulatorDynamic): applied by the next block
    // while blocks run.
    void setModulatorDynamic(int m, bool on);
    // The change itself, with the engine lock held.
    void applyModulatorDynamic(int m, bool on);
    bool isModulatorDynamic(int m) const;
    bool anyModulatorDynamic() const;

    // "Mod KeySwitch Modulator": moves the following slots to m and crossfades the key-switch curve to
    // m's curve in 200 samples. Nothing happens while m takes no part in key switching. Through the
    // engine's setting queue, as setModulatorDynamic.
    void selectKeySwitchModulator(int m);
    // The change itself, with the engine lock held.
    void applyKeySwitchModulator(int m);
    int getSelectedModulator() const { return selected; }
    // Sets the slot's follow flag; a following slot takes the selected modulator as its source (and
    // moves into its target list).
    void setKeySwitchFollow(MacroControl* slot, bool follow);

    void retriggerAll();
    void releaseTargets();
    void resetAll();

    // One output sample of the key-switch crossfade (the render loop, before the control periods).
    void stepKeySwitchCrossfade()
    {
        if (crossfadeCounter >= crossfadeSamples)
            return;
        for (int i = 0; i < Modulator::curveSize; ++i)
            keySwitchCurve[i] += crossfadeStep[i];
        ++crossfadeCounter;
    }
    bool isCrossfading() const { return crossfadeCounter < crossfadeSamples; }
    const float* getKeySwitchCurve() const { return keySwitchCurve; }

    // A modulator's curve was replaced (engine lock held): the key-switch curve follows an edit of
    // the selected modulator.
    void curveReplaced(const Modulator& m);

private:
    bool isModulator(int m) const { return m >= 0 && m < numModulators; }
    // Moves a slot from its source's target list to next's (engine lock held).
    static void moveSlot(MacroControl& slot, Modulator& next);
    // Moves every key-switch-following slot of from's target list to to (engine lock held).
    void moveFollowingSlots(Modulator& from, Modulator& to);
    void startCrossfadeTo(const Modulator& m);

    Instrument* owner;
    std::unique_ptr<Modulator> modulators[numModulators];
    std::unique_ptr<AtkRlsModulator> velocity;
    float keySwitchCurve[Modulator::curveSize] = {};
    float crossfadeStep[Modulator::curveSize] = {};
    int crossfadeCounter = crossfadeSamples;
    Relaxed<int> selected{0};
};
